/*
 * The rows of two combo boxes stand directly for the stored values: a mode row is the mode number,
 * a reference row is the channel number less one. Opening the dialog fills both lists, selects the
 * stored rows and then runs the mode-change handler, which sets the enabled state of the reference
 * list and raises m_bModified. Apply and OK both end in SaveToTessaly, which turns the rows back
 * into numbers and sends them in one call.
 */
#include "Optiform/CDlgRefElecFilter.h"

#include "Optiform/ReferenceChannelList.h"
#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"
#include "instlib/qzSetters.h"

namespace {

const DialogTemplate kRefElecTemplate{CDlgRefElecFilter::kTemplateId, "Reference Electrode Filter", 200, 84, {
    {IDC_STATIC, ControlKind::GroupBox, "Reference Electrode Filter", 6, 4, 188, 52},
    {CDlgRefElecFilter::kModeId, ControlKind::ComboBox, "", 12, 16, 176, 60, WS_TABSTOP},
    {IDC_STATIC, ControlKind::Static, "Reference Channel", 12, 36, 70, 8},
    {CDlgRefElecFilter::kReferenceId, ControlKind::ComboBox, "", 86, 34, 102, 120, WS_TABSTOP | WS_VSCROLL},
    {IDOK, ControlKind::DefPushButton, "OK", 42, 64, 48, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 94, 64, 48, 14, WS_TABSTOP},
    {CDlgRefElecFilter::kApplyId, ControlKind::PushButton, "Apply", 146, 64, 48, 14, WS_TABSTOP},
}};

// The filter always works on the first processor, and its list holds that processor's
// analog inputs only: a row further on would name a channel of another processor.
constexpr uint32_t kProcessor = 1;
// The position in this array is the mode number read and sent, so the order must stay: "Spike
// data" is mode 2.
constexpr const char* kReferenceModeRows[] = {"Disabled", "Enabled", "Spike data"};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgRefElecFilter, CListenerDialog)
  ON_CBN_SELCHANGE(CDlgRefElecFilter::kModeId, &CDlgRefElecFilter::OnCbnSelchangeCboRefElecMode)
  ON_CBN_EDITCHANGE(CDlgRefElecFilter::kReferenceId, &CDlgRefElecFilter::OnCboReferenceEditchange)
  ON_BN_CLICKED(CDlgRefElecFilter::kApplyId, &CDlgRefElecFilter::OnApply)
END_MESSAGE_MAP()

CDlgRefElecFilter::CDlgRefElecFilter(CWnd* parent) : CListenerDialog(kRefElecTemplate, parent) {}

CDlgRefElecFilter::~CDlgRefElecFilter() = default;

void CDlgRefElecFilter::DoDataExchange(CDataExchange* pDX) {
  CListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kReferenceId, m_comboReference);
  DDX_Control(pDX, kModeId, m_comboMode);
}

BOOL CDlgRefElecFilter::OnInitDialog() {
  CListenerDialog::OnInitDialog();
  // The rows must be in the list before ReadFromTessaly selects one of them.
  for (const char* row : kReferenceModeRows) m_comboMode.AddString(row);
  ReadFromTessaly();
  OnCbnSelchangeCboRefElecMode();
  return TRUE;
}

void CDlgRefElecFilter::FillComboWithAllAnalogChannels(CComboBox& list) {
  optiform::FillReferenceChannels(list, kProcessor);
}

void CDlgRefElecFilter::ReadFromTessaly() {
  FillComboWithAllAnalogChannels(m_comboReference);
  uint32_t mode = 0, reference = 0;
  if (qzGetRefElecFilter(kProcessor, &mode, &reference, 0) != 0) return;
  m_comboMode.SetCurSel(mode < std::size(kReferenceModeRows) ? int(mode) : -1);
  // Channel 1 is row 0, so reference 5 selects row 4; 0 or a number above qzMAX_CHANS selects
  // nothing.
  m_comboReference.SetCurSel(reference >= 1 && reference <= qzMAX_CHANS ? int(reference) - 1 : -1);
}

void CDlgRefElecFilter::OnCbnSelchangeCboRefElecMode() {
  m_bModified = true;
  // Only row 0, "Disabled", greys the reference list; with no mode selected GetCurSel gives -1 and
  // the list stays usable.
  m_comboReference.EnableWindow(m_comboMode.GetCurSel() != 0);
}

void CDlgRefElecFilter::OnCboReferenceEditchange() { m_bModified = true; }

void CDlgRefElecFilter::SaveToTessaly() {
  const int referenceRow = m_comboReference.GetCurSel();
  // Without a selected row the reference goes out as 0, whereas a missing mode is left out of the
  // request.
  const uint32_t reference = referenceRow >= 0 ? uint32_t(referenceRow + 1) : 0;
  // Without a mode row the stored mode stays.
  const int modeRow = m_comboMode.GetCurSel();
  const uint32_t mode = uint32_t(modeRow);
  qzSetRefElecFilter(kProcessor, modeRow >= 0 ? &mode : nullptr, &reference, 0);
}

void CDlgRefElecFilter::OnApply() { SaveToTessaly(); }

void CDlgRefElecFilter::OnOK() {
  if (m_bModified) SaveToTessaly();
  CListenerDialog::OnOK();
}

void CDlgRefElecFilter::ProcessPktConfig(const qzPKT_CHANINFO&) {
  if (!m_bModified) ReadFromTessaly();
}
