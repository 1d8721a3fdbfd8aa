#pragma once
// The workspace: the program windows that were open at exit (the status buffer's table,
// which every program keeps for its own windows), saved in the shared settings and
// reopened at the next start. All instances share the saved workspace.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class COvoProfile;
struct qzSTATUSBUFF;

namespace nexora {

class UserQuestions;

constexpr uint32_t kWorkspaceEntries = 10;
constexpr unsigned kWorkspaceLaunchGapMs = 100;

struct WorkspaceLaunch {
  uint32_t entry;        // 1..10
  int program;           // launcher program id
  unsigned channel;
  std::string argument;  // "--workspace=<entry>"
};

// "Workspace\\Workspace01" .. "Workspace\\Workspace10" of the shared settings.
std::string WorkspaceSection(uint32_t entry);

// Writes all ten entries, also those not in use.
void SaveWorkspace(const qzSTATUSBUFF* status, const COvoProfile& profile);
// The programs of the entries in use, in entry order.
std::vector<WorkspaceLaunch> ReadWorkspace(const COvoProfile& profile);

// Whether the workspace is to be reopened: always, never, or as the user answers.
bool WorkspaceRestoreWanted(uint32_t rule, UserQuestions& questions);

// Reopens the programs one after the other with a pause between them; the pauses are
// the caller's timer, so its thread never sleeps.
class WorkspaceRestorer {
 public:
  using Launch = std::function<void(const WorkspaceLaunch&)>;
  // Runs `next` once after `delayMs`.
  using Schedule = std::function<void(unsigned delayMs, std::function<void()> next)>;

  WorkspaceRestorer(Launch launch, Schedule schedule) : launch_(std::move(launch)), schedule_(std::move(schedule)) {}
  // Launches the first program now and each following one a pause after the one before.
  void Start(std::vector<WorkspaceLaunch> launches);
  bool Busy() const { return next_ < launches_.size(); }

 private:
  void LaunchNext();

  Launch launch_;
  Schedule schedule_;
  std::vector<WorkspaceLaunch> launches_;
  size_t next_ = 0;
};

}  // namespace nexora
