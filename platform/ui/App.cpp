#include "platform/ui/App.h"

#include "platform/kernel/EndRequest.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Registry.h"
#include "platform/ui/TerminationSignals.h"
#include "platform/ui/detail/DisplayAnswer.h"
#include "platform/ui/detail/DisplayReach.h"
#include "platform/ui/detail/EndingPaths.h"
#include "platform/ui/detail/ToolkitNotices.h"
#include "platform/ui/detail/WindowThreadWatch.h"

#include <QApplication>
#include <QWidget>

namespace {
CWinApp* theApp = nullptr;

// Qt keeps a reference to argc: it must outlive the application.
int qtArgc = 0;
}  // namespace

CWinApp* AfxGetApp() { return theApp; }
CWnd* AfxGetMainWnd() { return theApp ? theApp->m_pMainWnd : nullptr; }

CWinApp::CWinApp(const char* appName) {
  theApp = this;
  if (appName) m_pszAppName = appName;
}

CWinApp::~CWinApp() {
  if (theApp == this) theApp = nullptr;
  qtApp_.reset();
  // Kept for the watch over the toolkit's leave of the display, until it has taken it.
  platform::ui::detail::CloseOwnConnection();
}

int CWinApp::Main(int argc, char** argv) {
  // A signal at any moment of the start ends the program as asked, never by the signal.
  CatchTerminationSignals();
  arguments_.assign(argv, argv + argc);
  if (!arguments_.empty()) {
    const std::string& path = arguments_.front();
    m_pszExeName = path.substr(path.rfind('/') + 1);
    if (m_pszAppName.IsEmpty()) m_pszAppName = m_pszExeName;
  }
  namespace ui = platform::ui::detail;
  ui::KeepHarmlessToolkitNoticesOffTheConsole();
  const std::string program = m_pszExeName.IsEmpty() ? std::string("the program") : std::string(m_pszExeName);
  const ui::DisplaySetting display = ui::DisplaySetting::OfThisProcess(argc, argv);
  const std::vector<std::string> platforms = ui::PlatformsToTry(display);
  ui::EndingsWhileRunningAreCaught(program,
                                   !platforms.empty() && platforms.front() == "xcb" ? ui::X11DisplayOf(display) : "");
  if (!QApplication::instance()) {
    // Without a display the toolkit would abort with a core and advice that fits no such case.
    const std::optional<std::string> line = ui::UnreachableDisplay(program, display, ui::DisplayProbe::Real(program));
    if (line || platform::EndRequested()) {
      platform::LogError(nullptr, "%s", platform::EndRequested() ? ui::AskedToEndWhileStartingLine().c_str() : line->c_str());
      ui::ProgramReturns();
      return kExitStartRefused;
    }
    // From here the toolkit and the program start on the display found: the watch ends a start
    // that a display no longer answering holds.
    ui::WatchTheWindowThread();
    // No window of the suite draws widgets through OpenGL (its OpenGL controls are native
    // windows of their own), so top-level windows need no OpenGL surface, and a program
    // without such a control never loads the OpenGL driver.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    // An OpenGL control in a dialog whose controls scroll (DialogScroller.h) has the widgets
    // round it made native windows, so that the scroll area clips it: its siblings stay
    // drawn in their parent's window, as everywhere else, instead of each becoming a window
    // of its own that the window system stacks over the control (a group box framing it).
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    qtArgc = argc;
    qtApp_ = std::make_unique<QApplication>(qtArgc, argv);
  }
  ui::WatchTheWindowThread();
  ui::ToolkitStarted();
  CloseOnTerminationSignals(CloseMainWindow);
  if (m_pszProfileName.IsEmpty()) m_pszProfileName = m_pszAppName;
  int exitCode = 0;
  if (InitInstance()) exitCode = Run();
  const int exitInstance = ExitInstance();
  const int status = exitCode != 0 ? exitCode : exitInstance;
  ui::ProgramReturns();
  // What is left (the program's objects destroyed, and the toolkit with them) waits on the
  // display for its last answers.
  ui::WatchTheToolkitsLeave(status);
  return status;
}

BOOL CWinApp::InitInstance() { return FALSE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
  if (!m_pMainWnd || !m_pMainWnd->GetWidget()) return 0;
  // The loop ends with the main window (or with PostQuitMessage), never because the last
  // window shown has closed: a program whose main window stays hidden (an unattended run)
  // goes on after its dialogs close.
  const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(m_pMainWnd->GetWidget(), &QObject::destroyed, [] { QCoreApplication::exit(0); });
  platform::ui::detail::ProgramLoopRuns(true);
  const int status = QApplication::exec();
  platform::ui::detail::ProgramLoopRuns(false);
  QApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
  return status;
}

void CWinApp::SetRegistryKey(const char* key) {
  m_pszRegistryKey = key ? key : "";
  if (m_pszProfileName.IsEmpty()) m_pszProfileName = m_pszAppName;
}

CString CWinApp::ProfileKeyPath(const char* section) const {
  CString path = "Software\\" + m_pszRegistryKey + "\\" + m_pszProfileName;
  if (section && *section) path += "\\" + CString(section);
  return path;
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) const {
  const auto value = platform::RegistryTree::CurrentUser().QueryDword(ProfileKeyPath(section).c_str(), entry ? entry : "");
  return value ? *value : UINT(defaultValue);
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) const {
  const auto value = platform::RegistryTree::CurrentUser().QueryString(ProfileKeyPath(section).c_str(), entry ? entry : "");
  return value ? CString(*value) : CString(defaultValue);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) const {
  return platform::RegistryTree::CurrentUser().SetDword(ProfileKeyPath(section).c_str(), entry ? entry : "",
                                                        static_cast<std::uint32_t>(value));
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) const {
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  if (!value) {
    user.Delete(ProfileKeyPath(section).c_str(), entry ? entry : "");
    return TRUE;
  }
  return user.SetString(ProfileKeyPath(section).c_str(), entry ? entry : "", value);
}
