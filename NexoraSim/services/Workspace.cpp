/*
 * Turns the status buffer's window table into numbered settings sections, reads these back as a
 * list of launches, and starts the listed programs one at a time. SaveWorkspace and ReadWorkspace
 * meet only in the section and value names, so a renamed value has to change in both.
 * WorkspaceRestoreWanted settles whether to reopen at all. WorkspaceRestorer then walks the list
 * with next_ as its only mark of progress.
 */
#include "NexoraSim/services/Workspace.h"

#include "NexoraSim/services/UserQuestions.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/qzStatusBuffer.h"

#include <cstdio>

namespace nexora {

std::string WorkspaceSection(uint32_t entry) {
  char section[32];
  // The precision pads with a zero: 1 gives Workspace01, 10 gives Workspace10. Even a ten-digit
  // number fits: 19 characters, 10 digits and the end mark take 30 of the 32 bytes.
  std::snprintf(section, sizeof section, "Workspace\\Workspace%2.2u", entry);
  return section;
}

void SaveWorkspace(const qzSTATUSBUFF* status, const COvoProfile& profile) {
  for (uint32_t n = 1; n <= kWorkspaceEntries; ++n) {
    uint32_t program = 0, channel = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    const uint32_t used = qzGetWorkspaceWindow(status, n, &program, &channel, &left, &top, &right, &bottom);
    const std::string section = WorkspaceSection(n);
    const char* s = section.c_str();
    // Valid 0 has to be written for an unused entry as well, or ReadWorkspace would reopen a
    // window left there by an earlier save.
    profile.WriteGlobalProfileInt(s, "Valid", used != 0);
    profile.WriteGlobalProfileInt(s, "Application", int(program));
    profile.WriteGlobalProfileInt(s, "Channel", int(channel));
    profile.WriteGlobalProfileInt(s, "Left", left);
    profile.WriteGlobalProfileInt(s, "Top", top);
    profile.WriteGlobalProfileInt(s, "Right", right);
    profile.WriteGlobalProfileInt(s, "Bottom", bottom);
  }
}

std::vector<WorkspaceLaunch> ReadWorkspace(const COvoProfile& profile) {
  std::vector<WorkspaceLaunch> launches;
  for (uint32_t n = 1; n <= kWorkspaceEntries; ++n) {
    const std::string section = WorkspaceSection(n);
    // A section that was never saved reads as 0 here, so the first start yields an empty list.
    if (profile.GetGlobalProfileInt(section.c_str(), "Valid", 0) == 0) continue;
    // The entry keeps its own number, not its place in the list: with only 2 and 5 in use, the
    // arguments are --workspace=2 and --workspace=5.
    launches.push_back({n, int(profile.GetGlobalProfileInt(section.c_str(), "Application", 0)),
                        profile.GetGlobalProfileInt(section.c_str(), "Channel", 0),
                        "--workspace=" + std::to_string(n)});
  }
  return launches;
}

bool WorkspaceRestoreWanted(uint32_t rule, UserQuestions& questions) {
  switch (rule) {
    case 0:
      return true;
    case 1:
      return questions.AskYesNo(
          "Would you like to reload your previous workspace?\nNote: To change your settings go to Tools\\Options.",
          nullptr);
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
  // next_ moves on before the program is launched, so Busy() already tells whether another one
  // remains. Three entries therefore need two pauses, and nothing is scheduled after the last. The
  // callback holds this object's address, so the restorer must outlive a pending pause.
  launch_(launches_[next_++]);
  if (Busy()) schedule_(kWorkspaceLaunchGapMs, [this] { LaunchNext(); });
}

}  // namespace nexora
