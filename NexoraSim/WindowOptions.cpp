/*
 * Lays out the options dialog and moves its values between controls and members. The members come
 * from WindowOptionsValues, and DoDataExchange carries them in both directions. Two click handlers
 * keep dependent controls in step: the autoload switch governs its file controls, and the
 * analog-input choice governs the Single App choice. OnInitDialog runs both once after the
 * controls are filled, so the dialog opens in the same state that clicking would produce.
 */
#include "NexoraSim/WindowOptions.h"

#include "platform/ui/MessageBox.h"

namespace nexora {

// The analog-input box lies hidden on top of the recording program's box; a "meridane"
// installation shows it in that one's place.
const DialogTemplate kWindowOptionsTemplate{IDD_WINDOW_OPTIONS, "Window Options", 330, 262, {
    {IDC_STATIC, ControlKind::GroupBox, "Multiple Windows", 7, 7, 150, 66},
    {IDC_MULTI_RIGTREE, ControlKind::CheckBox, "Hardware Configuration", 14, 19, 130, 10, WS_GROUP},
    {IDC_MULTI_PANEL, ControlKind::CheckBox, "Spike Panel", 14, 32, 130, 10},
    {IDC_MULTI_RASTER, ControlKind::CheckBox, "Raster Plot", 14, 45, 130, 10},
    {IDC_MULTI_SINGLE, ControlKind::CheckBox, "Single Neural Channel", 14, 58, 130, 10},
    {IDC_SORT_LOG_BOX, ControlKind::GroupBox, "Sorting Log Rules", 7, 78, 150, 66},
    {IDC_SORT_LOG_NEVER, ControlKind::RadioButton, "Do Not Log Sort Changes", 14, 90, 138, 10, WS_GROUP},
    {IDC_SORT_LOG_RECORD, ControlKind::RadioButton, "Log Sorting Changes on 'Record'", 14, 103, 138, 10},
    {IDC_SORT_LOG_ALWAYS, ControlKind::RadioButton, "Log Sorting Changes 'Always'", 14, 116, 138, 10},
    {IDC_PCA_LOG, ControlKind::CheckBox, "Log PCA Coordinates on 'Record'", 14, 129, 138, 10, WS_GROUP},
    {IDC_FILE_UI_BOX, ControlKind::GroupBox, "File Storage App Interface", 165, 7, 158, 40},
    {IDC_FILE_UI_RESEARCH, ControlKind::RadioButton, "Research Interface", 172, 19, 140, 10, WS_GROUP},
    {IDC_FILE_UI_TOC, ControlKind::RadioButton, "TOC Interface", 172, 32, 140, 10},
    {IDC_ANAIN_UI_BOX, ControlKind::GroupBox, "Analog Input Properties Interface", 165, 7, 158, 40, 0, true},
    {IDC_ANAIN_UI_GROUP, ControlKind::RadioButton, "Acquisition Group", 172, 19, 140, 10, WS_GROUP, true},
    {IDC_ANAIN_UI_FILTER_RATE, ControlKind::RadioButton, "Filter Rate separate", 172, 32, 140, 10, 0, true},
    {IDC_SINGLE_UI_BOX, ControlKind::GroupBox, "Single App Interface", 165, 52, 158, 40},
    {IDC_SINGLE_UI_PROPERTIES, ControlKind::RadioButton, "Configuration in Properties Dialog", 172, 64, 145, 10,
     WS_GROUP},
    {IDC_SINGLE_UI_WINDOW, ControlKind::RadioButton, "Configuration on Window ", 172, 77, 145, 10},
    {IDC_IMPEDANCE_BOX, ControlKind::GroupBox, "Ohmsweep Interface", 165, 97, 158, 47},
    {IDC_IMPEDANCE_CABLE, ControlKind::RadioButton, "Patient Cable", 172, 109, 140, 10, WS_GROUP},
    {IDC_IMPEDANCE_HALVIX, ControlKind::RadioButton, "Halvix Family", 172, 120, 140, 10},
    {IDC_IMPEDANCE_SWITCH_CHECK, ControlKind::CheckBox, "Periodic Impedance Switch Check", 172, 131, 145, 10,
     WS_GROUP},
    {IDC_WORKSPACE_BOX, ControlKind::GroupBox, "Workspace settings", 7, 149, 150, 53},
    {IDC_WORKSPACE_ALWAYS, ControlKind::RadioButton, "Always restore workspace", 14, 161, 138, 10, WS_GROUP},
    {IDC_WORKSPACE_PROMPT, ControlKind::RadioButton, "Prompt to restore workspace", 14, 174, 138, 10},
    {IDC_WORKSPACE_NEVER, ControlKind::RadioButton, "Never restore workspace", 14, 187, 138, 10},
    {IDC_AUTOLOAD_BOX, ControlKind::GroupBox, "Autoload System Settings", 165, 149, 158, 85},
    {IDC_AUTOLOAD_ENABLED, ControlKind::CheckBox, "Enable Autoload (open dialog if no filename)", 172, 161, 148, 10,
     WS_GROUP},
    {IDC_AUTOLOAD_PROMPT, ControlKind::CheckBox, "Prompt Before Load", 172, 174, 140, 10},
    {IDC_AUTOLOAD_LABEL, ControlKind::Static, "Autoload Filename:", 172, 188, 140, 8},
    {IDC_AUTOLOAD_FILE, ControlKind::Edit, "", 172, 198, 144, 12, WS_DISABLED},
    {IDC_AUTOLOAD_BROWSE, ControlKind::PushButton, "Browse...", 266, 214, 50, 14, WS_DISABLED},
    {IDOK, ControlKind::DefPushButton, "OK", 7, 241, 50, 14, WS_GROUP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 63, 241, 50, 14},
}};

// Both analog-input buttons share one handler, which reads the new choice from the controls.
BEGIN_MESSAGE_MAP(CWindowOptions, CDialog)
  ON_BN_CLICKED(IDC_AUTOLOAD_BROWSE, &CWindowOptions::OnBrowse)
  ON_BN_CLICKED(IDC_AUTOLOAD_ENABLED, &CWindowOptions::OnAutoloadClicked)
  ON_BN_CLICKED(IDC_ANAIN_UI_GROUP, &CWindowOptions::OnAnainUIClicked)
  ON_BN_CLICKED(IDC_ANAIN_UI_FILTER_RATE, &CWindowOptions::OnAnainUIClicked)
END_MESSAGE_MAP()

void CWindowOptions::DoDataExchange(CDataExchange* pDX) {
  // The same lines serve both directions; pDX decides whether controls are read or written.
  // DDX_Radio is given the first button of a group and yields the position within it: for the
  // sorting log 0 is 'Never', 1 is 'Record' and 2 is 'Always'. The positions follow the order in
  // the template, and WS_GROUP marks where a group starts, so moving a button or dropping that
  // style changes what the stored numbers mean.
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_MULTI_RIGTREE, m_bMultiRigtree);
  DDX_Check(pDX, IDC_MULTI_PANEL, m_bMultiPanel);
  DDX_Check(pDX, IDC_MULTI_RASTER, m_bMultiRaster);
  DDX_Check(pDX, IDC_MULTI_SINGLE, m_bMultiSingle);
  DDX_Radio(pDX, IDC_SORT_LOG_NEVER, m_nSortLogRule);
  DDX_Check(pDX, IDC_PCA_LOG, m_bPcaLog);
  DDX_Radio(pDX, IDC_FILE_UI_RESEARCH, m_nFileUI);
  DDX_Radio(pDX, IDC_SINGLE_UI_PROPERTIES, m_nSingleUI);
  DDX_Radio(pDX, IDC_IMPEDANCE_CABLE, m_nImpedanceType);
  DDX_Radio(pDX, IDC_ANAIN_UI_GROUP, m_nAnainUI);
  DDX_Check(pDX, IDC_IMPEDANCE_SWITCH_CHECK, m_bImpedanceSwitchCheck);
  DDX_Radio(pDX, IDC_WORKSPACE_ALWAYS, m_nWorkspaceRule);
  DDX_Text(pDX, IDC_AUTOLOAD_FILE, m_strAutoloadFile);
  DDX_Check(pDX, IDC_AUTOLOAD_ENABLED, m_bAutoloadEnabled);
  DDX_Check(pDX, IDC_AUTOLOAD_PROMPT, m_bAutoloadPrompt);
}

BOOL CWindowOptions::OnInitDialog() {
  // Must come first: it fills the controls from the members. OnAnainUIClicked below reads the
  // controls back, and without this step it would overwrite the members with the state of unfilled
  // controls.
  CDialog::OnInitDialog();
  if (m_bMeridane) {
    // The two boxes share the same rectangle, so one is hidden before the other is shown.
    // m_bMeridane has to be set before the dialog opens, as it is looked at only here.
    for (int id : {IDC_FILE_UI_BOX, IDC_FILE_UI_RESEARCH, IDC_FILE_UI_TOC, IDC_IMPEDANCE_SWITCH_CHECK})
      GetDlgItem(id)->ShowWindow(SW_HIDE);
    for (int id : {IDC_ANAIN_UI_BOX, IDC_ANAIN_UI_GROUP, IDC_ANAIN_UI_FILTER_RATE}) GetDlgItem(id)->ShowWindow(SW_SHOW);
  }
  // Neither call waits for a click: each derives the enabled state from the values just loaded.
  // The second one also runs when its buttons are hidden, so the stored analog-input choice still
  // governs the Single App choice.
  OnAutoloadClicked();
  OnAnainUIClicked();
  return TRUE;
}

void CWindowOptions::OnAutoloadClicked() {
  // Read from the control and not from m_bAutoloadEnabled, which changes only at the next data
  // exchange. Switching autoload off greys the file name but does not erase it.
  const BOOL enabled = IsDlgButtonChecked(IDC_AUTOLOAD_ENABLED) == BST_CHECKED;
  for (int id : {IDC_AUTOLOAD_PROMPT, IDC_AUTOLOAD_FILE, IDC_AUTOLOAD_BROWSE}) GetDlgItem(id)->EnableWindow(enabled);
}

void CWindowOptions::OnAnainUIClicked() {
  // The controls are read first, so that edits made elsewhere in the dialog survive the
  // UpdateData(FALSE) below, which rewrites all exchanged controls.
  UpdateData(TRUE);
  if (m_nAnainUI == 0) m_nSingleUI = 0;  // by acquisition group: Single keeps its properties dialog
  // Position 1 is "Filter Rate separate", the one choice that leaves the Single App buttons open
  // to the user. For 0 they are greyed with the first one selected, and the final exchange makes
  // that visible.
  for (int id : {IDC_SINGLE_UI_PROPERTIES, IDC_SINGLE_UI_WINDOW}) GetDlgItem(id)->EnableWindow(m_nAnainUI == 1);
  UpdateData(FALSE);
}

void CWindowOptions::OnBrowse() {
  // Picks up a name typed but not yet stored, so the file dialog starts from it.
  UpdateData(TRUE);
  CFileDialog dialog(FALSE, nullptr, m_strAutoloadFile.c_str(), OFN_HIDEREADONLY,
                     "Tessaly Configuration Files (*.tcf)|*.tcf||", this);
  if (dialog.DoModal() != IDOK) return;
  // Only the edit control changes here; m_strAutoloadFile follows at the next exchange that reads
  // the controls. Leaving the file dialog without OK keeps the old name.
  SetDlgItemText(IDC_AUTOLOAD_FILE, dialog.GetPathName().c_str());
}

}  // namespace nexora
