#pragma once
// The layouts of real programs' windows, for tests that run the programs whole. While a
// ProgramLayouts lives, every program this process starts loads the layout probe (a plugin
// of the toolkit, through the environment it inherits), which tells where the widgets of its
// shown windows lie (LayoutCheck.h) and keeps a picture of each window.

#include "platform/ui/testing/LayoutCheck.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::ui::testing {

class ProgramLayouts {
 public:
  ProgramLayouts();
  ~ProgramLayouts();
  ProgramLayouts(const ProgramLayouts&) = delete;
  ProgramLayouts& operator=(const ProgramLayouts&) = delete;

  // The program's shown windows, asked again until it answers (a program busy elsewhere, or
  // one that was still starting, lets a request go by); nothing once `limitMs` has passed.
  std::optional<std::vector<LaidOutWindow>> Ask(pid_t pid, int limitMs = 120000);
  // Copies the picture of window `index` of the program's last answer to `path` (PNG).
  bool KeepPicture(pid_t pid, size_t index, const std::string& path) const;

 private:
  std::string Path(pid_t pid, const std::string& name) const;
  std::string folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  int asked_ = 0;
  std::vector<std::pair<pid_t, int>> answered_;
};

}  // namespace platform::ui::testing
