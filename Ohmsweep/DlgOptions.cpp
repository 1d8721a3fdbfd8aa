/*
 * Moves the options between the dialog's controls and its public members, and looks up the stored
 * implant date and sterilization for a serial number. Opening the dialog, clearing the opt-out and
 * choosing a serial all lead to LoadPreviousArrayInfo, which works on m_array and ends in
 * ShowArray. Text typed into the array fields reaches m_array only through the saving pass of
 * DoDataExchange, which OnOK starts.
 */
#include "Ohmsweep/DlgOptions.h"

BEGIN_MESSAGE_MAP(CDlgOptions, CDialog)
  ON_BN_CLICKED(IDC_OPT_OUT, &CDlgOptions::OnOptOut)
  ON_CBN_SELCHANGE(IDC_OPT_SERIAL, &CDlgOptions::OnSerialChosen)
END_MESSAGE_MAP()

CDlgOptions::CDlgOptions(ohmsweep::RunSession& session, CWnd* parent)
    : CDialog(kOptionsTemplate, parent), m_array(session.Array()), session_(session) {}

void CDlgOptions::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_OPT_B, m_dB);
  DDX_Text(pDX, IDC_OPT_EXPECTED, m_dExpectedRms);
  DDX_Text(pDX, IDC_OPT_M, m_dM);
  DDX_Text(pDX, IDC_OPT_MAX, m_dMaxValue);
  DDX_Text(pDX, IDC_OPT_MIN, m_dMinValue);
  DDX_Control(pDX, IDC_OPT_SERIAL, serials_);
  DDX_Control(pDX, IDC_OPT_STERILIZATION, sterilizations_);
  DDX_Check(pDX, IDC_OPT_OUT, optOutCheck_);
  if (pDX->m_bSaveAndValidate) {
    // These fields have no DDX line of their own, so they are read by hand, and only in the saving
    // direction; ShowArray does the writing.
    m_bOptOut = optOutCheck_ == BST_CHECKED;
    m_array.serialNumber = std::string(serials_.GetWindowText());
    m_array.implantDate = std::string(GetDlgItem(IDC_OPT_DATE)->GetWindowText());
    m_array.sterilization = std::string(sterilizations_.GetWindowText());
  }
}

BOOL CDlgOptions::OnInitDialog() {
  // Set before the base call, whose UpdateData(FALSE) copies it to the check box and attaches the
  // combo boxes. OnOptOut needs both done.
  optOutCheck_ = session_.OptOut() ? BST_CHECKED : BST_UNCHECKED;
  CDialog::OnInitDialog();
  OnOptOut();
  return TRUE;
}

void CDlgOptions::OnOptOut() {
  const bool optOut = static_cast<CButton*>(GetDlgItem(IDC_OPT_OUT))->GetCheck() == BST_CHECKED;
  for (int id : {IDC_OPT_SERIAL, IDC_OPT_DATE, IDC_OPT_STERILIZATION}) GetDlgItem(id)->EnableWindow(!optOut);
  if (!optOut) LoadPreviousArrayInfo(false);
}

// The array page's reading of the stored information, on this dialog's own copy: the
// view's array fields change only with OK.
void CDlgOptions::LoadPreviousArrayInfo(bool selectionOnly) {
  if (!selectionOnly) {
    serials_.ResetContent();
    for (const std::string& item : ohmsweep::ListItems(session_.Store().BinaryText("General", "SerialNumbers")))
      serials_.AddString(item.c_str());
    sterilizations_.ResetContent();
    for (const std::string& item : ohmsweep::ListItems(session_.Store().BinaryText("General", "Sterilizations")))
      sterilizations_.AddString(item.c_str());
  }
  const std::string stored = session_.Store().String("General", "CombinedInfo", "");
  if (ohmsweep::HoldsArrayRecords(stored)) {
    // A serial without a record keeps its number but loses the date and sterilization, so that
    // another array's details never stay beside it. If the store holds no records at all, m_array
    // is shown unchanged.
    if (const auto record = ohmsweep::FindArrayRecord(stored, m_array.serialNumber)) {
      m_array.serialNumber = record->serialNumber;
      m_array.implantDate = record->implantDate;
      m_array.sterilization = record->sterilization;
    } else {
      m_array.implantDate.clear();
      m_array.sterilization.clear();
      MessageBox(ohmsweep::kNoArrayRecordText, kTitle, MB_OK | MB_ICONEXCLAMATION);
    }
  }
  ShowArray();
}

void CDlgOptions::ShowArray() {
  serials_.SetWindowText(m_array.serialNumber.c_str());
  GetDlgItem(IDC_OPT_DATE)->SetWindowText(m_array.implantDate.c_str());
  sterilizations_.SetWindowText(m_array.sterilization.c_str());
}

void CDlgOptions::OnSerialChosen() {
  const int chosen = serials_.GetCurSel();
  if (chosen < 0) return;
  CString serial;
  // Read from the list, because the combo's edit text may still be the old one during
  // CBN_SELCHANGE.
  serials_.GetLBText(chosen, serial);
  m_array.serialNumber = std::string(serial);
  LoadPreviousArrayInfo(true);
}

void CDlgOptions::OnOK() {
  // Fails when a number does not parse, and the dialog stays open.
  if (!UpdateData(TRUE)) return;
  // Equal limits pass: 5 and 5 are accepted, 6 and 5 are not.
  if (m_dMinValue > m_dMaxValue) {
    MessageBox(kMinAboveMaxText, "Options", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  EndDialog(IDOK);
}
