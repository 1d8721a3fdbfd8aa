#pragma once
// Dialogs built from templates declared in code, and data exchange with their controls.
//
//   const DialogTemplate kAboutTemplate{100, "About Nexora Suite", 207, 205, {
//       {989, ControlKind::Static, "Nexora Suite", 15, 5, 160, 10},
//       {IDOK, ControlKind::DefPushButton, "OK", 180, 5, 20, 20, WS_GROUP},
//   }};
//   class CDlgAbout : public CDialog { public: CDlgAbout() : CDialog(kAboutTemplate) {} ... };
//
// Positions and sizes are dialog units (a quarter of the average character width and an
// eighth of the character height of the dialog font). A button with id IDOK or IDCANCEL
// runs OnOK or OnCancel; Enter presses the default button and Escape or the close box
// runs OnCancel.

#include "platform/ui/Controls.h"

#include <memory>
#include <string>
#include <vector>

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;
  short x, y, cx, cy;
  DWORD style = 0;  // WS_GROUP starts a radio group; WS_DISABLED; kind-specific styles
  bool hidden = false;
};

struct DialogTemplate {
  UINT id;
  const char* caption;
  short cx, cy;
  std::vector<ControlTemplate> controls;
};

// Dialog units to pixels, with the base units (pixels per 4 units across, per 8 down)
// measured from the dialog font the layer draws with, so a text that fitted its control
// in the font the templates were laid out for fits here too.
CRect MapDialogRect(const CRect& dialogUnits);
CSize DialogBaseUnits();

// A window of the program's own that it shows as a box over the window it belongs to (the
// window of its parent), hiding it and showing it again (a progress window): every time it
// shows it opens centred over that window, as near as the work area holds it whole, as a
// dialog does, wherever the program or the user put it before.
void OpenOverOwnerEveryTime(CWnd& box);

class CDataExchange;

class CDialog : public CWnd {
 public:
  explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
  ~CDialog() override;

  // Shows the dialog modally: -> the code given to EndDialog (IDOK, IDCANCEL, ...).
  virtual INT_PTR DoModal();
  // Creates the dialog modelessly and shows it; OnInitDialog has run when it returns.
  BOOL Create(CWnd* parent = nullptr);
  // Creates the dialog as Create does (no loop of its own: it ends through EndDialog), but
  // like a modal dialog it keeps the keyboard and its owner takes no input until it ends.
  BOOL CreateBlockingOwner(CWnd* parent);
  void EndDialog(int result);
  BOOL IsModal() const { return modal_; }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  // save TRUE: controls -> members (FALSE when a value is refused); FALSE: members -> controls.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  const DialogTemplate& GetTemplate() const { return template_; }
  UINT GetTemplateId() const { return template_.id; }
  CWnd* GetParentWindow() const { return parent_; }

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnClose() override;

 private:
  friend void DDX_Radio(CDataExchange*, int, int&);
  bool Build(CWnd* parent);
  BOOL CreateWithoutLoop(CWnd* parent, bool blockOwner);
  const DialogTemplate& template_;
  CWnd* parent_;
  bool modal_ = false;
  bool ended_ = false;
  int result_ = IDCANCEL;
  std::vector<std::unique_ptr<CWnd>> controls_;
};

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  CDialog* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  // Stops the exchange: the control is given the focus and UpdateData returns FALSE.
  void Fail(int controlId);
  bool Failed() const { return failed_; }
  // The control of an id, which must exist (a missing id is a fault of the template).
  CWnd* Control(int id);
  int LastControl() const { return lastControl_; }

 private:
  bool failed_ = false;
  int lastControl_ = 0;
};

void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, long& value);
void DDX_Text(CDataExchange* pDX, int id, float& value);
void DDX_Text(CDataExchange* pDX, int id, double& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
// The index of the checked button of the group that starts at id, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
void DDX_Slider(CDataExchange* pDX, int id, int& value);
// Makes the member the control's window (once).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minimum, UINT maximum);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minimum, double maximum);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars);
