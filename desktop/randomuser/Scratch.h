#pragma once
// The scratch folder of a run: every folder a program of the suite writes below (home,
// settings, runtime, the suite's root, temporary files, caches, the sanitizers' reports and
// each process's standard error), the object namespace of its instance, and the programs
// started there, confined to write nowhere else.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace randomuser {

class Scratch {
 public:
  // Makes the folders below `folder` and points this process's environment at them (the
  // programs started inherit it). `suppressions` is the leak sanitizer's suppressions file.
  Scratch(const std::string& folder, const std::string& name, const std::string& suppressions);

  const std::string& Folder() const { return folder_; }
  const std::string& ObjectNamespace() const { return namespace_; }
  std::string SanitizerFolder() const { return folder_ + "/sanitizer"; }
  std::string ErrorFile(const std::string& program, int start) const;

  // The shared-memory objects of the run's namespace still in /dev/shm; Remove takes them.
  std::vector<std::string> SharedObjects() const;
  void RemoveSharedObjects() const;

 private:
  std::string folder_;
  std::string namespace_;
};

// Whether this kernel confines a process's writes to folders (Landlock); the programs run
// unconfined, and the report says so, where it does not.
bool CanConfineWrites();

// Starts `path` with `arguments` in its own process: its standard error to `errorFile`, no
// core file, the environment as this process's with `platform` for QT_QPA_PLATFORM, and
// (where the kernel can) its writes, and those of every program it starts, confined to
// `writable` (nowhere confined without). Nothing started when the program could not be.
// With `outputToo`, its standard output goes to `errorFile` as well.
std::optional<pid_t> Start(const std::string& path, const std::vector<std::string>& arguments,
                           const std::string& errorFile, const std::string& platform,
                           const std::vector<std::string>& writable, bool outputToo = false);

// Once the process ended: its exit status, or 128 + the signal that ended it; nothing while
// it runs. `pid` must be a child of this process.
std::optional<int> Ended(pid_t pid);
// Whether the status says a signal ended it (and which).
int SignalOf(int status);

// Every process this one started, and every process those left behind (this process takes
// them over as their parent, `AdoptOrphans`), asked to end by SIGTERM, killed after
// `graceMs`, and reaped; their names, for the report of what was still running.
void AdoptOrphans();
std::vector<std::string> EndEveryDescendant(int graceMs);

}  // namespace randomuser
