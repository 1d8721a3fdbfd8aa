#include "instlib/app/OvoApp.h"

#include "instlib/qzInstance.h"
#include "platform/kernel/Log.h"
#include "platform/ui/MessageBox.h"

#include <QWidget>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

std::optional<int> ParseInstanceNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || number < 0 || number >= long(qzMAX_INSTANCES)) return std::nullopt;
  return static_cast<int>(number);
}

}  // namespace

COvoApp* GetOvoApp() { return dynamic_cast<COvoApp*>(AfxGetApp()); }

InstanceArgument ReadInstanceArgument(const std::vector<std::string>& argv) {
  InstanceArgument result;
  auto take = [&result](const std::string& text) {
    if (const auto number = ParseInstanceNumber(text)) result.instance = number;
    else if (!result.refused) result.refused = text;
  };
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (strcasecmp(arg.c_str(), "--instance") == 0) {
      if (i + 1 < argv.size()) take(argv[++i]);
      else if (!result.refused) result.refused = "";
    } else if (arg.size() >= 11 && strncasecmp(arg.c_str(), "--instance=", 11) == 0) {
      take(arg.substr(11));
    }
  }
  return result;
}

std::optional<int> ParseInstanceArgument(const std::vector<std::string>& argv) {
  const InstanceArgument argument = ReadInstanceArgument(argv);
  return argument.refused ? std::nullopt : argument.instance;
}

BOOL COvoApp::InitApp(const char* appName) {
  SetRegistryKey("Veltrane");
  m_strAppName = appName ? appName : "Ovo";
  // The program's own settings live under its name: Software\Veltrane\<name>.
  if (appName || m_pszAppName.IsEmpty()) m_pszAppName = m_pszProfileName = m_strAppName;
  return ParseInstanceArg();
}

BOOL COvoApp::ParseInstanceArg() {
  const InstanceArgument argument = ReadInstanceArgument(Arguments());
  if (argument.refused) {
    // Running on instance 0 instead would attach to, and send into, another instance.
    RefuseStart("The instance number must be 0, 1, 2 or 3; \"--instance " + *argument.refused +
                "\" cannot be used.");
    return FALSE;
  }
  if (argument.instance) m_nInstance = *argument.instance;
  return TRUE;
}

const char* COvoApp::LogName() const { return m_strAppName.IsEmpty() ? "Ovo" : m_strAppName.c_str(); }

void COvoApp::RefuseStart(const std::string& text) {
  MarkStartRefused();
  platform::LogError(LogName(), "%s", text.c_str());
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONSTOP);
}

void COvoApp::RefuseUnattendedStart(const std::string& text) {
  MarkStartRefused();
  platform::LogError(LogName(), "%s", text.c_str());
}

void COvoApp::RefuseUnattendedStart(const char* before, const std::string& sentence) {
  RefuseUnattendedStart(before && *before ? std::string(before) + ' ' + sentence : sentence);
}

int COvoApp::UnattendedRunStatus(int status, const std::string& notDone) const {
  if (notDone.empty()) return status;
  platform::LogError(LogName(), "%s", notDone.c_str());
  return status != 0 ? status : kExitRunFailed;
}

int COvoApp::ExitInstance() { return m_nExitCode; }

std::optional<CPoint> RestoredWindowCorner(const CRect& saved, const std::vector<MonitorInfo>& monitors) {
  const std::optional<MonitorInfo> monitor = MonitorFromPoint(saved.TopLeft(), monitors);
  if (!monitor) return std::nullopt;
  CRect frame = saved;
  frame.OffsetRect(monitor->rcWork.left - monitor->rcMonitor.left, monitor->rcWork.top - monitor->rcMonitor.top);
  return CornerOnWorkAreas(frame, monitors);
}

namespace {

// The rectangle of the workspace entry named by "--workspace=N", when that entry is valid.
std::optional<CRect> WorkspaceRectangle(const std::vector<std::string>& arguments) {
  constexpr std::string_view kPrefix = "--workspace=";
  int workspace = -1;
  for (const std::string& argument : arguments)
    if (argument.compare(0, kPrefix.size(), kPrefix) == 0) workspace = std::atoi(argument.c_str() + kPrefix.size());
  const COvoApp* app = GetOvoApp();
  if (workspace < 0 || workspace > 99 || !app) return std::nullopt;
  char section[32];
  std::snprintf(section, sizeof section, "Workspace\\Workspace%2.2d", workspace);
  if (app->GetGlobalProfileInt(section, "Valid", 0) == 0) return std::nullopt;
  return CRect(int(app->GetGlobalProfileInt(section, "Left", 0)), int(app->GetGlobalProfileInt(section, "Top", 0)),
               int(app->GetGlobalProfileInt(section, "Right", 0)), int(app->GetGlobalProfileInt(section, "Bottom", 0)));
}

// The rectangle SaveWindowPosition left in the instance's section "Window", with its show
// command set for the application; nothing when it was never saved, unless
// `showWhenNotSaved` is a show command (the rectangle is then empty at 0, 0).
std::optional<CRect> SavedWindowRectangle(COvoApp& app, int showWhenNotSaved) {
  CString section;
  app.GetInstanceSection(section, "Window");
  const int show = int(app.GetProfileInt(section, "Show", UINT(showWhenNotSaved)));
  if (show == -1) return std::nullopt;
  // A saved "hide" would leave the program without a window to close: it shows normally.
  app.m_nCmdShow = show == SW_HIDE ? SW_SHOWNORMAL : show;
  return CRect(int(app.GetProfileInt(section, "Left", 0)), int(app.GetProfileInt(section, "Top", 0)),
               int(app.GetProfileInt(section, "Right", 0)), int(app.GetProfileInt(section, "Bottom", 0)));
}

// Moves the window to a saved rectangle's corner as it lies on today's monitors, sized as
// saved unless `flags` holds SWP_NOSIZE; a window so sized takes the application's show
// command with it, so that one saved maximised is shown so and goes back to that rectangle.
// With no monitor to place it on, says so and leaves it where it is.
void PlaceOnMonitor(CWnd* window, const CRect& saved, UINT flags, const std::vector<MonitorInfo>& monitors) {
  // A window made at a fixed size keeps it: the user could never have sized it, and a
  // size saved before its template changed would cut it.
  const QWidget* widget = window->GetWidget();
  const bool fixed = widget && widget->minimumSize() == widget->maximumSize();
  const bool sized = !(flags & SWP_NOSIZE) && !fixed;
  // The frame that comes back: the saved one, or the window's own size at the saved corner.
  CRect frame = saved;
  if (!sized) {
    CRect now;
    window->GetWindowRect(&now);
    frame = CRect(saved.left, saved.top, saved.left + now.Width(), saved.top + now.Height());
  }
  // A headless run's screen is nobody's: its windows keep the place they were given, unless
  // their corner lies off it.
  if (!MonitorsSeen()) frame = CRect(frame.left, frame.top, frame.left + 1, frame.top + 1);
  const std::optional<CPoint> corner = RestoredWindowCorner(frame, monitors);
  if (!corner) {
    AfxMessageBox("GetMonitorInfo failed", MB_OK);
    return;
  }
  if (sized) {
    WINDOWPLACEMENT placement;
    const COvoApp* app = GetOvoApp();
    placement.showCmd = UINT(app ? app->m_nCmdShow : SW_SHOWNORMAL);
    placement.rcNormalPosition = CRect(corner->x, corner->y, corner->x + saved.Width(), corner->y + saved.Height());
    window->SetWindowPlacement(&placement);
  } else
    window->SetWindowPos(nullptr, corner->x, corner->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

void RestoreFramePlacement(CWnd* frame, const std::vector<std::string>& arguments) {
  RestoreFramePlacement(frame, arguments, EnumMonitors());
}

void RestoreFramePlacement(CWnd* frame, const std::vector<std::string>& arguments,
                           const std::vector<MonitorInfo>& monitors) {
  COvoApp* app = GetOvoApp();
  if (!app || !frame) return;
  std::optional<CRect> place = SavedWindowRectangle(*app, -1);
  if (const std::optional<CRect> entry = WorkspaceRectangle(arguments)) place = entry;
  if (place) PlaceOnMonitor(frame, *place, 0, monitors);
}

void RestoreWindowPosition(CWnd* mainWindow, int showWhenNotSaved) {
  RestoreWindowPosition(mainWindow, showWhenNotSaved, EnumMonitors());
}

void RestoreWindowPosition(CWnd* mainWindow, int showWhenNotSaved, const std::vector<MonitorInfo>& monitors) {
  COvoApp* app = GetOvoApp();
  if (!app || !mainWindow) return;
  if (const std::optional<CRect> saved = SavedWindowRectangle(*app, showWhenNotSaved))
    PlaceOnMonitor(mainWindow, *saved, SWP_NOSIZE, monitors);
}

void RestoreWindowPlacement(CWnd* mainWindow, int showWhenNotSaved) {
  RestoreWindowPlacement(mainWindow, showWhenNotSaved, EnumMonitors());
}

void RestoreWindowPlacement(CWnd* mainWindow, int showWhenNotSaved, const std::vector<MonitorInfo>& monitors) {
  COvoApp* app = GetOvoApp();
  if (!app || !mainWindow) return;
  if (const std::optional<CRect> saved = SavedWindowRectangle(*app, showWhenNotSaved))
    PlaceOnMonitor(mainWindow, *saved, 0, monitors);
}

void SaveWindowPosition(CWnd* mainWindow) {
  COvoApp* app = GetOvoApp();
  if (!app || !mainWindow || !mainWindow->GetWidget()) return;
  CString section;
  app->GetInstanceSection(section, "Window");
  // A maximised or minimised window keeps the place it goes back to, and comes back so.
  WINDOWPLACEMENT placement;
  mainWindow->GetWindowPlacement(&placement);
  CRect place = placement.rcNormalPosition;
  const int show = int(placement.showCmd);
  // Saved in the coordinates RestoreWindowPosition reads: shifted by the offset of the
  // monitor's work area from the monitor.
  if (const std::optional<MonitorInfo> monitor = MonitorFromPoint(place.TopLeft()))
    place.OffsetRect(monitor->rcMonitor.left - monitor->rcWork.left, monitor->rcMonitor.top - monitor->rcWork.top);
  app->WriteProfileInt(section, "Show", show);
  app->WriteProfileInt(section, "Left", place.left);
  app->WriteProfileInt(section, "Right", place.right);
  app->WriteProfileInt(section, "Top", place.top);
  app->WriteProfileInt(section, "Bottom", place.bottom);
}
