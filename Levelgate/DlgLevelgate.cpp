#include "Levelgate/DlgLevelgate.h"

#include "Levelgate/core/ThresholdLevels.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzGetters.h"

#include <bit>

BEGIN_MESSAGE_MAP(CDlgLevelgate, CSingleDialog)
  ON_BN_CLICKED(IDC_SET_ALL, &CDlgLevelgate::OnSetAll)
  ON_BN_CLICKED(IDC_CANCEL_COLLECTION, &CDlgLevelgate::OnCancelCollection)
  ON_BN_CLICKED(IDC_RMS_MODE, &CDlgLevelgate::OnRmsMode)
  ON_BN_CLICKED(IDC_VALUE_MODE, &CDlgLevelgate::OnValueMode)
  ON_EN_CHANGE(IDC_MULTIPLIER, &CDlgLevelgate::OnMultiplierChange)
  ON_MESSAGE(WM_THRESHOLDS_SET, &CDlgLevelgate::OnThresholdsSet)
END_MESSAGE_MAP()

CDlgLevelgate::CDlgLevelgate() : CSingleDialog(kLevelgateTemplate, kLevelgateProgram) { RegisterLevelgateIcon(); }

void CDlgLevelgate::DoDataExchange(CDataExchange* pDX) {
  CSingleDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

void CDlgLevelgate::InitControls() {
  const float multiplier = qzGetRmsMultiplier();
  m_collection.SetMultiplier(multiplier);
  CString text;
  text.Format("%.3f", multiplier);
  SetDlgItemText(IDC_MULTIPLIER, text);  // handed to the main program as typed text is
  SetDlgItemText(IDC_VALUE, kStartValue);
  CheckRadioButton(IDC_RMS_MODE, IDC_VALUE_MODE, IDC_RMS_MODE);
}

void CDlgLevelgate::OnPlaced() {
  CString title = kLevelgateTitle;
  if (COvoApp* app = GetOvoApp(); app && app->GetInstance() != 0)
    title.Format("%s\\Instance%d", kLevelgateTitle, app->GetInstance());
  SetWindowText(title);
}

// ---- the operator ----

void CDlgLevelgate::OnRmsMode() {
  GetDlgItem(IDC_MULTIPLIER)->EnableWindow(TRUE);
  GetDlgItem(IDC_VALUE)->EnableWindow(FALSE);
}

void CDlgLevelgate::OnValueMode() {
  GetDlgItem(IDC_MULTIPLIER)->EnableWindow(FALSE);
  GetDlgItem(IDC_VALUE)->EnableWindow(TRUE);
}

// Only a number is handed on: while "-6.25" is typed, the suite's multiplier never
// passes through 0 for "-"; text that is no number leaves the last number in force.
void CDlgLevelgate::OnMultiplierChange() {
  CString text;
  GetDlgItemText(IDC_MULTIPLIER, text);
  const std::optional<float> multiplier = ParseRmsMultiplier(text.c_str());
  if (!multiplier) return;
  m_collection.SetMultiplier(*multiplier);
  ::PostMessage(HWND(qzGetMainWindow()), qzMSG_SET_RMS_MULTIPLIER, std::bit_cast<uint32_t>(*multiplier), 0);
}

// Enter is "Set All Thresholds", also while the noise is being collected.
void CDlgLevelgate::OnOK() { OnSetAll(); }

void CDlgLevelgate::OnSetAll() {
  if (GetCheckedRadioButton(IDC_RMS_MODE, IDC_VALUE_MODE) == IDC_RMS_MODE)
    StartRmsCollection();
  else
    SetThresholdsByValue();
}

// Whether the box of the chosen mode holds a number: a box that holds none sets no
// threshold (letters would read as 0, a threshold that detects all the time).
bool CDlgLevelgate::HoldsNumber(int id) const {
  if (id == IDC_VALUE) {
    BOOL whole = FALSE;
    GetDlgItemInt(IDC_VALUE, &whole);
    return whole != FALSE;
  }
  CString text;
  GetDlgItemText(id, text);
  return ParseRmsMultiplier(text.c_str()).has_value();
}

bool CDlgLevelgate::ConfirmAllChannels() {
  return AskWithDataHeld(kConfirmAllText, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void CDlgLevelgate::SetThresholdsByValue() {
  if (!HoldsNumber(IDC_VALUE)) {
    AskWithDataHeld(kNotAValueText, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!ConfirmAllChannels()) return;
  levelgate::SetFixedThresholds(int32_t(GetDlgItemInt(IDC_VALUE)));
  OnCancel();
}

void CDlgLevelgate::StartRmsCollection() {
  if (!HoldsNumber(IDC_MULTIPLIER)) {
    AskWithDataHeld(kNotAMultiplierText, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!ConfirmAllChannels()) return;
  GetDlgItem(IDC_SET_ALL)->EnableWindow(FALSE);
  GetDlgItem(IDC_MULTIPLIER)->EnableWindow(FALSE);
  m_collection.Start();
}

void CDlgLevelgate::OnCancelCollection() {
  m_collection.Cancel();
  OnCancel();
}

// ---- what the collection shows ----

void CDlgLevelgate::ProgressBegins(unsigned collectors) {
  m_progress.SetRange32(0, int(100 * collectors));
  m_progress.SetStep(levelgate::NoiseCollection::kProgressStep);
  m_progress.SetPos(0);
}

void CDlgLevelgate::StepProgress() { m_progress.StepIt(); }

// Within the packet handling: the box and the closing follow in a message of their own.
void CDlgLevelgate::ThresholdsSet(bool withoutSignal) { PostMessage(WM_THRESHOLDS_SET, withoutSignal ? 1 : 0); }

LRESULT CDlgLevelgate::OnThresholdsSet(WPARAM withoutSignal, LPARAM) {
  if (withoutSignal) AskWithDataHeld(kWithoutSignalText, MB_OK | MB_ICONINFORMATION);
  SetTimer(kCloseTimer, 0);
  return 0;
}

void CDlgLevelgate::OnTimer(UINT_PTR id) {
  KillTimer(id);
  CSingleDialog::OnTimer(id);
  PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
}
