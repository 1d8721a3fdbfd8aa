#include "NexoraSim/services/Workspace.h"

#include "instlib/app/OvoApp.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/MessageBox.h"

#include <cstdio>

namespace nexora {

std::string WorkspaceSection(uint32_t entry) {
  char section[32];
  std::snprintf(section, sizeof section, "Workspace\\Workspace%2.2u", entry);
  return section;
}

void SaveWorkspace(const qzSTATUSBUFF* status, const COvoApp& app) {
  for (uint32_t n = 1; n <= kWorkspaceEntries; ++n) {
    uint32_t program = 0, channel = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    const uint32_t used = qzGetWorkspaceWindow(status, n, &program, &channel, &left, &top, &right, &bottom);
    const std::string section = WorkspaceSection(n);
    const char* s = section.c_str();
    app.WriteGlobalProfileInt(s, "Valid", used != 0);
    app.WriteGlobalProfileInt(s, "Application", int(program));
    app.WriteGlobalProfileInt(s, "Channel", int(channel));
    app.WriteGlobalProfileInt(s, "Left", left);
    app.WriteGlobalProfileInt(s, "Top", top);
    app.WriteGlobalProfileInt(s, "Right", right);
    app.WriteGlobalProfileInt(s, "Bottom", bottom);
  }
}

std::vector<WorkspaceLaunch> ReadWorkspace(const COvoApp& app) {
  std::vector<WorkspaceLaunch> launches;
  for (uint32_t n = 1; n <= kWorkspaceEntries; ++n) {
    const std::string section = WorkspaceSection(n);
    if (app.GetGlobalProfileInt(section.c_str(), "Valid", 0) == 0) continue;
    launches.push_back({n, int(app.GetGlobalProfileInt(section.c_str(), "Application", 0)),
                        app.GetGlobalProfileInt(section.c_str(), "Channel", 0),
                        "--workspace=" + std::to_string(n)});
  }
  return launches;
}

bool WorkspaceRestoreWanted(uint32_t rule, CWnd* owner) {
  switch (rule) {
    case 0:
      return true;
    case 1:
      return ShowMessageBox(owner,
                            "Would you like to reload your previous workspace?\nNote: To change your settings go "
                            "to Tools\\Options.",
                            nullptr, MB_YESNO) == IDYES;
    default:
      return false;
  }
}

void WorkspaceRestorer::Start(std::vector<WorkspaceLaunch> launches) {
  launches_ = std::move(launches);
  next_ = 0;
  LaunchNext();
}

void WorkspaceRestorer::LaunchNext() {
  if (!Busy()) return;
  launch_(launches_[next_++]);
  if (Busy()) schedule_(kWorkspaceLaunchGapMs, [this] { LaunchNext(); });
}

}  // namespace nexora
