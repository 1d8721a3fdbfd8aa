/*
 * Sets up a temporary folder and environment variables that programs started afterwards inherit,
 * then trades files with them through that folder. Ask writes a numbered request and polls for the
 * answer of the same number; KeepPicture copies a picture belonging to the latest answer, so it
 * needs a successful Ask for that program first. The destructor puts the environment back and
 * deletes the folder, so pictures to be kept must be copied before then.
 */
#include "platform/ui/testing/ProgramLayouts.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace platform::ui::testing {

namespace {
// A program asked again after this long without an answer.
constexpr auto kAskAgain = std::chrono::seconds(2);
}  // namespace

ProgramLayouts::ProgramLayouts() {
  char folder[] = "/tmp/veltrane-layouts.XXXXXX";
  if (mkdtemp(folder)) folder_ = folder;
  const std::pair<const char*, std::string> variables[] = {
      {"QT_PLUGIN_PATH", VELTRANE_LAYOUT_PROBE_PLUGINS},
      {"QT_QPA_GENERIC_PLUGINS", "veltranelayoutprobe"},
      {"VELTRANE_LAYOUT_PROBE", folder_},
  };
  for (const auto& [name, value] : variables) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. A
    // variable that was not set is remembered as such, so the destructor removes it instead of
    // leaving it empty.
    const char* was = getenv(name);
    saved_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
}

ProgramLayouts::~ProgramLayouts() {
  for (const auto& [name, value] : saved_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  std::error_code error;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
}

// The probe builds its file names the same way, from its own process id; the two must stay in
// step.
std::string ProgramLayouts::Path(pid_t pid, const std::string& name) const {
  return folder_ + "/" + std::to_string(pid) + "." + name;
}

std::optional<std::vector<LaidOutWindow>> ProgramLayouts::Ask(pid_t pid, int limitMs) {
  // One counter serves all programs, so no request finds the answer to an earlier one.
  const int request = ++asked_;
  const std::string ask = Path(pid, "ask"), answer = Path(pid, std::to_string(request) + ".layout");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  // The clock's epoch, not now, so that the first pass asks without waiting for kAskAgain.
  auto askedAt = std::chrono::steady_clock::time_point{};
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::ifstream in{answer}) {
      std::ostringstream text;
      text << in.rdbuf();
      // Text without its closing "end" gives nothing here, and the loop simply tries again.
      if (auto layouts = ParseLayouts(text.str())) {
        answered_.emplace_back(pid, request);
        return layouts;
      }
    }
    if (std::chrono::steady_clock::now() - askedAt > kAskAgain) {
      // Written whole, then named: the program never reads half a request.
      const std::string written = ask + ".tmp";
      // The temporary stream closes at the end of this statement, so the number is written out
      // before the rename. Repeats carry the same number, and the probe ignores one it has already
      // answered.
      std::ofstream(written) << request << '\n';
      std::filesystem::rename(written, ask);
      askedAt = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

bool ProgramLayouts::KeepPicture(pid_t pid, size_t index, const std::string& path) const {
  int request = 0;
  // Later answers overwrite earlier ones, leaving the newest; 0 can mean none because Ask counts
  // from 1.
  for (const auto& [answeredPid, number] : answered_)
    if (answeredPid == pid) request = number;
  if (request == 0) return false;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  // A failed copy returns false through `error` instead of throwing.
  return std::filesystem::copy_file(Path(pid, std::to_string(request) + "." + std::to_string(index) + ".png"), path,
                                    std::filesystem::copy_options::overwrite_existing, error);
}

}  // namespace platform::ui::testing
