#pragma once
// COvoApp: the application base of every GUI program of the suite. It points the
// program's profile at the maker's key, records the program's name, takes the instance
// number from the command line, and answers the questions every program asks alike
// (COvoProfile): which instance, which per-instance registry section, which
// single-instance mutex name, and what the settings shared by all programs
// ("GlobalSettings") say.

#include "instlib/app/OvoProfile.h"
#include "platform/ui/App.h"
#include "platform/ui/Monitors.h"

#include <optional>
#include <string>
#include <vector>

class COvoApp : public CWinApp, public COvoProfile {
 public:
  COvoApp() = default;

  // Registry key "Veltrane", the application name (or "Ovo"; the profile is named after a
  // given name), then ParseInstanceArg. FALSE when the start is refused.
  virtual BOOL InitApp(const char* appName);
  // Takes the instance number from the command line (see ReadInstanceArgument). A
  // number that is not 0..3 refuses the start (RefuseStart) and gives FALSE.
  BOOL ParseInstanceArg();
  // Refuses to start: tells why (on stderr and in a message box) and makes the program's
  // exit status kExitStartRefused. The caller ends InitInstance with FALSE.
  void RefuseStart(const std::string& text);
  // The same for a refusal the program has already told the user about.
  void MarkStartRefused() { m_nExitCode = kExitStartRefused; }
  // The same for a run nobody attends, which asks nothing: why, in one line on standard
  // error, and no box.
  void RefuseUnattendedStart(const std::string& text);
  // The same with `before` (what an attended start would show in its box, or null) ahead
  // of `sentence` on the line.
  void RefuseUnattendedStart(const char* before, const std::string& sentence);
  // The exit status of an unattended run that started, from ExitInstance's `status`: a
  // run that left something undone (`notDone`, its sentence; empty for a run that did its
  // work) says it in one line on standard error and ends with kExitRunFailed, unless the
  // status already says more.
  int UnattendedRunStatus(int status, const std::string& notDone) const;
  static constexpr int kExitRunFailed = 1;
  // The exit status: 0, or kExitStartRefused after RefuseStart.
  int ExitInstance() override;

 private:
  // The program's name that starts its lines on standard error.
  const char* LogName() const;
  int m_nExitCode = 0;
};

// The application object as a COvoApp (null when the program's application is not one).
COvoApp* GetOvoApp();

// The instance number of a command line (argv[0] is the program): an element
// "--instance" (any letter case) followed by a number element, or "--instance=N". Only
// whole elements count, never text inside another option's value. The last number
// 0..3 wins; the first value that is not one (or a "--instance" with nothing after it,
// as "") is `refused`.
struct InstanceArgument {
  std::optional<int> instance;
  std::optional<std::string> refused;
};
InstanceArgument ReadInstanceArgument(const std::vector<std::string>& argv);
// The instance number when one is given and nothing is refused; nothing otherwise.
std::optional<int> ParseInstanceArgument(const std::vector<std::string>& argv);

// Where a saved frame's top-left corner (in work-area coordinates of the monitor nearest to
// it) goes now: the same place on that monitor, moved onto the work areas no further than
// the frame must be to lie whole on them, past any of their edges alike (a frame larger than
// its work area has its top-left corner in it). Nothing when there is no monitor.
std::optional<CPoint> RestoredWindowCorner(const CRect& saved, const std::vector<MonitorInfo>& monitors);

// Puts the main window back where the user left it (section "Window" of the profile,
// per instance) and sets the application's show command (a saved SW_HIDE shows the
// window normally); nothing when it was never saved, unless `showWhenNotSaved` is a show
// command: the window then goes to the work area's top-left corner.
void RestoreWindowPosition(CWnd* mainWindow, int showWhenNotSaved = -1);
// The same on these monitors. With none to place it on, "GetMonitorInfo failed" is shown
// and the window stays where it is.
void RestoreWindowPosition(CWnd* mainWindow, int showWhenNotSaved, const std::vector<MonitorInfo>& monitors);
// The same for a window that keeps its size as well: it is moved as RestoreWindowPosition
// moves it and sized as saved (never saved but given a show command: 0 x 0, which the
// window's minimum size turns into its smallest), and one that can be sized is shown as it
// was saved, maximised included, going back to the saved rectangle from there.
void RestoreWindowPlacement(CWnd* mainWindow, int showWhenNotSaved = -1);
void RestoreWindowPlacement(CWnd* mainWindow, int showWhenNotSaved, const std::vector<MonitorInfo>& monitors);
// A frame that keeps its size as well as its place: the rectangle saved in the instance's
// section "Window" or, with "--workspace=N" and that entry valid, the entry's rectangle,
// moved as RestoredWindowCorner says and sized as saved (shown as RestoreWindowPlacement
// shows a window). Nothing when neither is there; with no monitor to place it on,
// "GetMonitorInfo failed" is shown and the frame stays.
void RestoreFramePlacement(CWnd* frame, const std::vector<std::string>& arguments);
void RestoreFramePlacement(CWnd* frame, const std::vector<std::string>& arguments,
                           const std::vector<MonitorInfo>& monitors);
// Saves the main window's place for RestoreWindowPosition: "Show" (the show command),
// "Left", "Right", "Top", "Bottom" in that order, in the same section. The rectangle is the
// window's normal one, which a window saved maximised goes back to when it is restored.
void SaveWindowPosition(CWnd* mainWindow);
