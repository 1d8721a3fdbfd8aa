#pragma once
// Gives a test process a world of its own: a private object namespace
// (VELTRANE_NAMESPACE), runtime folder (XDG_RUNTIME_DIR), settings folder
// (XDG_CONFIG_HOME) and fixed-folder root (VELTRANE_ROOT), all below one temporary
// folder, so tests run in parallel without meeting each other's objects.
//
// Create one per test (a fixture member or a local) before touching any named object.
// Child processes inherit it through the environment. On destruction it restores the
// previous variables, removes shared-memory objects left in its namespace and deletes
// the folder.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

class TestEnvironment {
 public:
  TestEnvironment();
  ~TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

  const std::string& folder() const { return folder_; }
  const std::string& objectNamespace() const { return namespace_; }
  std::string runtimeFolder() const { return folder_ + "/run"; }
  std::string configFolder() const { return folder_ + "/config"; }
  std::string rootFolder() const { return folder_ + "/root"; }
  std::string machineConfigFolder() const { return folder_ + "/machine"; }

  // Names (without the namespace prefix) of the shared-memory objects that exist in
  // this namespace right now.
  std::vector<std::string> SharedObjects() const;
  // Memory a shared-memory object of this namespace really occupies (what it adds to
  // the machine's Shmem); without a name, all of them together.
  uint64_t CommittedBytes(const std::string& name) const;
  uint64_t CommittedBytes() const;

 private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  void SetVariable(const char* name, const std::string& value);

  std::string folder_;
  std::string namespace_;
  std::vector<Saved> saved_;
};

// Environment variables set (a value) or removed (nothing) while it lives, as the programs a
// test starts meanwhile inherit them; each is put back as it was when it goes.
class VariablesChanged {
 public:
  explicit VariablesChanged(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes);
  ~VariablesChanged();
  VariablesChanged(const VariablesChanged&) = delete;
  VariablesChanged& operator=(const VariablesChanged&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

}  // namespace platform::testing
