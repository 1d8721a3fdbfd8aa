#pragma once
// CWinApp: the application object of a program. main() creates the program's one
// application object and calls Main:
//
//   int main(int argc, char** argv) { CNexoraApp app; return app.Main(argc, argv); }
//
// Main catches SIGTERM, SIGINT and SIGHUP first (TerminationSignals.h), makes the Qt
// application (a program that can reach no display says so and ends with kExitStartRefused;
// one asked to end before it has its windows, or whose display stops answering meanwhile, too:
// detail/WindowThreadWatch.h), runs InitInstance, and when InitInstance returns TRUE
// runs the event loop until the main window is gone or PostQuitMessage; ExitInstance's
// result is the exit code. The profile functions keep the program's settings in the
// registry store under Software\<registry key>\<profile name>\<section>.

#include "platform/ui/String.h"
#include "platform/ui/Wnd.h"

#include <memory>
#include <string>
#include <vector>

class QApplication;

class CWinApp {
 public:
  explicit CWinApp(const char* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  int Main(int argc, char** argv);
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The event loop: -> the exit code.
  virtual int Run();
  // The exit status of a program that could not start: no display to show its window on, or
  // a start the program refused.
  static constexpr int kExitStartRefused = 2;

  // The command line: the program's path followed by its arguments, one element each.
  const std::vector<std::string>& Arguments() const { return arguments_; }
  void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

  void SetRegistryKey(const char* key);
  UINT GetProfileInt(const char* section, const char* entry, int defaultValue) const;
  CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr) const;
  BOOL WriteProfileInt(const char* section, const char* entry, int value) const;
  // A null value removes the entry.
  BOOL WriteProfileString(const char* section, const char* entry, const char* value) const;
  // The registry key path of a section of the profile.
  CString ProfileKeyPath(const char* section) const;

  CWnd* m_pMainWnd = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  CString m_pszAppName;      // the program's name
  CString m_pszProfileName;  // the profile's name (the program's name unless changed)
  CString m_pszRegistryKey;  // the maker key, set by SetRegistryKey
  CString m_pszExeName;

 private:
  std::vector<std::string> arguments_;
  std::unique_ptr<QApplication> qtApp_;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
