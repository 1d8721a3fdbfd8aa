#pragma once
// The about box of every program, and the version of a program file.

#include "platform/ui/Dialog.h"

// The three numbers of a program's file version (platform/kernel/Version.h): the running
// program's is compiled in from the project's version; another program file's is read from
// the version mark that every program of the suite carries.
class CFileVersion {
 public:
  // fileName null: the running program.
  explicit CFileVersion(const char* fileName = nullptr);
  void Format(CString& out) const;       // "%i.%i Build %i"
  void FormatBuild(CString& out) const;  // "%i"
  static void LoadNotice(CString& out);
  static void LoadBuildDate(CString& out);

  int m_nMajor = 0;
  int m_nMinor = 0;
  int m_nBuild = 0;
  bool m_bValid = false;
};

constexpr UINT IDD_ABOUTBOX = 100;
constexpr int IDC_ABOUT_SUITE = 989;
constexpr int IDC_ABOUT_APPLICATION = 997;
constexpr int IDC_ABOUT_PROTOCOL = 998;
constexpr int IDC_ABOUT_BUILD_DATE = 991;
constexpr int IDC_ABOUT_NOTICE = 993;
constexpr int IDC_ABOUT_INSTRUMENTS = 999;
constexpr int IDC_ABOUT_PICTURE = 987;
constexpr const char* kSuiteRelease = "7.7.0";

extern const DialogTemplate kAboutBoxTemplate;

class CDlgAbout : public CDialog {
 public:
  // `applicationLine`: the program's line of the box (null: the application's name).
  explicit CDlgAbout(CWnd* parent = nullptr, const char* applicationLine = nullptr)
      : CDialog(kAboutBoxTemplate, parent), applicationLine_(applicationLine) {}
  BOOL OnInitDialog() override;

 private:
  const char* applicationLine_;
};

// The about entry that dialog programs add to their system menu.
constexpr UINT IDM_ABOUT_ENTRY = 16;
// Appends a separator and the entry (command 16) with `text`; nothing for an empty text.
void AppendAboutEntry(CWnd& window, const char* text);
// Whether a system command is the about entry (its low four bits do not count).
constexpr bool IsAboutEntry(UINT command) { return (command & 0xFFF0) == IDM_ABOUT_ENTRY; }

// One text block per running instrument of the instance (instruments 1 to 3 in order;
// the list ends at the first whose processor record cannot be read).
CString FormatInstrumentLines(unsigned instance = 0);
// The suite line for a cart type: the long line for "meridane" in any letter case.
CString FormatSuiteLine(const char* cartType, bool* longForm = nullptr);
