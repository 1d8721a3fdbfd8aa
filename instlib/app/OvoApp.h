#pragma once
// COvoApp: the application base of every GUI program of the suite. It points the
// program's profile at the maker's key, records the program's name, takes the instance
// number from the command line, and answers the questions every program asks alike:
// which instance, which per-instance registry section, which single-instance mutex name,
// and what the settings shared by all programs ("GlobalSettings") say.

#include "platform/ui/App.h"
#include "platform/ui/Monitors.h"

#include <optional>
#include <string>
#include <vector>

class COvoApp : public CWinApp {
 public:
  COvoApp() = default;

  // Registry key "Veltrane", the application name (or "Ovo"; the profile is named after a
  // given name), then ParseInstanceArg.
  virtual BOOL InitApp(const char* appName);
  // Takes the instance number from the command line (see ParseInstanceArgument).
  void ParseInstanceArg();
  int GetInstance() const { return m_nInstance; }
  CString& GetAppName(CString& out) const;
  // "section" for instance 0, else "section\\Instance<N>".
  CString& GetInstanceSection(CString& out, const char* section) const;
  // "qz<name>AppMutex", followed by the instance number for instances 1 to 3. A negative
  // instance means the program's own.
  CString& GetAppMutexName(CString& out, int instance = -1) const;

  // Settings shared by all programs, under Software\Veltrane\GlobalSettings. Integers
  // never get the per-instance suffix; strings do for instances 1 to 3 (on the section,
  // or on the entry when the section is empty), except "AnainUI", "FileUI", "SingleUI".
  // "CartType" and "SystemType" are read from the machine-wide tree only (at most 15
  // characters; anything else gives the default).
  UINT GetGlobalProfileInt(const char* section, const char* entry, int defaultValue) const;
  BOOL WriteGlobalProfileInt(const char* section, const char* entry, int value) const;
  CString& GetGlobalProfileString(CString& out, const char* section, const char* entry, const char* defaultValue) const;
  BOOL WriteGlobalProfileString(const char* section, const char* entry, const char* value) const;

 protected:
  int m_nInstance = 0;
  CString m_strAppName;
};

// The application object as a COvoApp (null when the program's application is not one).
COvoApp* GetOvoApp();

// The instance number of a command line (argv[0] is the program): an element
// "--instance" (any letter case) followed by a number element, or "--instance=N". Only
// whole elements count, never text inside another option's value; a number that is not
// 0..3 is refused. The last accepted one wins; nothing when there is none.
std::optional<int> ParseInstanceArgument(const std::vector<std::string>& argv);

// Where a saved top-left corner (in work-area coordinates of its monitor) goes now: the
// same place on the nearest monitor, or that monitor's work-area corner when the place is
// outside its work area. Nothing when there is no monitor.
std::optional<CPoint> RestoredWindowCorner(CPoint saved, const std::vector<MonitorInfo>& monitors);

// Puts the main window back where the user left it (section "Window" of the profile,
// per instance) and sets the application's show command; nothing when it was never saved.
void RestoreWindowPosition(CWnd* mainWindow);
