/*
 * Shows and sends the adaptive filter setting of one processor, chosen with SetProc before the
 * dialog opens. Opening fills the mode rows, reads the stored setting and then runs the mode
 * handler, which enables the controls to suit the row and also marks the dialog as modified. One
 * list row stands for a mode together with its number of references, so RowOfMode and ModeOfRow
 * translate between the rows and the stored values. OK and Apply both send through SaveToTessaly,
 * which checks the learning rate first.
 */
#include "Optiform/CDlgAdaptFilter.h"

#include "Optiform/ReferenceChannelList.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"
#include "instlib/qzSetters.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/MessageBox.h"

#include <QWidget>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The learning rate's label and edit start hidden at the height of the reference caption;
// OnClickAdvanced moves the lower controls away before it shows them.
const DialogTemplate kAdaptTemplate{CDlgAdaptFilter::kTemplateId, "Adaptive Filtering", 200, 90, {
    {CDlgAdaptFilter::kGroupId, ControlKind::GroupBox, "Adaptive Filtering", 6, 4, 188, 58},
    {CDlgAdaptFilter::kAdvancedId, ControlKind::PushButton, "...", 178, 4, 14, 10, WS_TABSTOP},
    {CDlgAdaptFilter::kModeId, ControlKind::ComboBox, "", 12, 16, 176, 80, WS_TABSTOP},
    {CDlgAdaptFilter::kLearningRateLabelId, ControlKind::Static, "Learning Rate", 12, 34, 60, 8, 0, true},
    {CDlgAdaptFilter::kLearningRateId, ControlKind::Edit, "", 76, 32, 60, 12, WS_TABSTOP, true},
    {CDlgAdaptFilter::kReferencesLabelId, ControlKind::Static, "Reference Channels", 12, 34, 100, 8},
    {CDlgAdaptFilter::kReference1Id, ControlKind::ComboBox, "", 12, 44, 84, 120, WS_TABSTOP | WS_VSCROLL},
    {CDlgAdaptFilter::kReference2Id, ControlKind::ComboBox, "", 104, 44, 84, 120, WS_TABSTOP | WS_VSCROLL},
    {IDOK, ControlKind::DefPushButton, "OK", 42, 70, 48, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 94, 70, 48, 14, WS_TABSTOP},
    {CDlgAdaptFilter::kApplyId, ControlKind::PushButton, "Apply", 146, 70, 48, 14, WS_TABSTOP},
}};

// Mode rows: 0 off; 1, 2 before the continuous filter; 3, 4 before the spike filter. The
// rows with one reference channel send it as both.
enum ModeRow : int { kDisabled, kOneContinuous, kTwoContinuous, kOneSpike, kTwoSpike };
// The texts must stay in the order of ModeRow, since a row's index is used as its enum value.
constexpr const char* kModeRows[] = {"Disabled", "1 Chan Spike + Continuous Data", "2 Chan Spike + Continuous Data",
                                     "1 Chan Spike Data", "2 Chan Spike Data"};

// The stored mode does not tell one reference from two; equal references do. Mode 1 with
// references 3 and 3 gives row 1, with 3 and 7 row 2. Two references set to the same channel
// therefore come back as the row for one.
int RowOfMode(uint32_t mode, uint32_t ref1, uint32_t ref2) {
  switch (mode) {
    case 0: return kDisabled;
    case 1: return ref1 == ref2 ? kOneContinuous : kTwoContinuous;
    case 2: return ref1 == ref2 ? kOneSpike : kTwoSpike;
    default: return -1;
  }
}

// Rows 1 and 2 give mode 1, rows 3 and 4 mode 2. A missing selection (-1) would also give 1, but
// SaveToTessaly passes no mode in that case.
uint32_t ModeOfRow(int row) { return row == kDisabled ? 0 : row <= kTwoContinuous ? 1 : 2; }
bool OneReference(int row) { return row == kOneContinuous || row == kOneSpike; }

// The stored reference as a list row (references count from 1); -1 for none.
int RowOfReference(uint32_t reference) { return reference >= 1 && reference <= qzMAX_CHANS ? int(reference) - 1 : -1; }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAdaptFilter, CListenerDialog)
  ON_CBN_SELCHANGE(CDlgAdaptFilter::kModeId, &CDlgAdaptFilter::OnCbnSelchangeCboAdaptMode)
  ON_EN_CHANGE(CDlgAdaptFilter::kLearningRateId, &CDlgAdaptFilter::OnLearingRateChange)
  ON_CBN_EDITCHANGE(CDlgAdaptFilter::kReference1Id, &CDlgAdaptFilter::OnCboReference1Editchange)
  ON_CBN_EDITCHANGE(CDlgAdaptFilter::kReference2Id, &CDlgAdaptFilter::OnCboReference2Editchange)
  ON_BN_CLICKED(CDlgAdaptFilter::kApplyId, &CDlgAdaptFilter::OnApply)
  ON_BN_CLICKED(CDlgAdaptFilter::kAdvancedId, &CDlgAdaptFilter::OnClickAdvanced)
END_MESSAGE_MAP()

CDlgAdaptFilter::CDlgAdaptFilter(CWnd* parent) : CListenerDialog(kAdaptTemplate, parent) {}

CDlgAdaptFilter::~CDlgAdaptFilter() = default;

void CDlgAdaptFilter::SetProc(unsigned char processor) {
  // A refused processor leaves the former one in place, at first 1; GetProc tells which one holds.
  if (processor < 4 && qzGetInstrumentState(processor) == qzINSTRUMENT_RUNNING) m_nProc = processor;
}

void CDlgAdaptFilter::DoDataExchange(CDataExchange* pDX) {
  CListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kLearningRateId, m_editLearningRate);
  DDX_Control(pDX, kReference2Id, m_comboReference2);
  DDX_Control(pDX, kReference1Id, m_comboReference1);
  DDX_Control(pDX, kModeId, m_comboMode);
}

BOOL CDlgAdaptFilter::OnInitDialog() {
  CListenerDialog::OnInitDialog();
  // The rows must be there before ReadFromTessaly, which selects one by index.
  for (const char* row : kModeRows) m_comboMode.AddString(row);
  ReadFromTessaly();
  OnCbnSelchangeCboAdaptMode();
  return TRUE;
}

void CDlgAdaptFilter::FillComboWithAllAnalogChannels(CComboBox& list) { optiform::FillReferenceChannels(list, m_nProc); }

void CDlgAdaptFilter::ReadFromTessaly() {
  // Both lists are filled anew before anything is selected, because the references are picked by
  // row index.
  FillComboWithAllAnalogChannels(m_comboReference1);
  FillComboWithAllAnalogChannels(m_comboReference2);
  uint32_t mode = 0, rateBits = 0, ref1 = 0, ref2 = 0;
  if (qzGetAdaptFilter(m_nProc, &mode, &rateBits, &ref1, &ref2, 0) != 0) return;
  float rate = 0;
  // The rate arrives as the bit pattern of a float in an integer; copying the bytes keeps its
  // value, where a cast would convert the number.
  std::memcpy(&rate, &rateBits, sizeof rate);
  if (const int row = RowOfMode(mode, ref1, ref2); row >= 0) m_comboMode.SetCurSel(row);
  CString text;
  // Three significant digits: 0.00012345 shows as 1.23e-04. SaveToTessaly parses this text again.
  text.Format("%.2e", double(rate));
  m_editLearningRate.SetWindowText(text);
  m_comboReference1.SetCurSel(RowOfReference(ref1));
  m_comboReference2.SetCurSel(RowOfReference(ref2));
}

void CDlgAdaptFilter::OnCbnSelchangeCboAdaptMode() {
  m_bModified = true;
  const int row = m_comboMode.GetCurSel();
  // No selection (-1) counts as enabled, so the other controls stay usable when the stored mode
  // matches no row.
  const BOOL enabled = row != kDisabled;
  m_editLearningRate.EnableWindow(enabled);
  m_comboReference1.EnableWindow(enabled);
  m_comboReference2.EnableWindow(enabled);
  m_comboReference2.ShowWindow(OneReference(row) ? SW_HIDE : SW_SHOW);
}

void CDlgAdaptFilter::OnLearingRateChange() { m_bModified = true; }
void CDlgAdaptFilter::OnCboReference1Editchange() { m_bModified = true; }
void CDlgAdaptFilter::OnCboReference2Editchange() { m_bModified = true; }

bool CDlgAdaptFilter::SaveToTessaly() {
  CString text = m_editLearningRate.GetWindowText();
  text.Trim();
  char* end = nullptr;
  const double rate = std::strtod(text.c_str(), &end);
  // The whole text must be a number: "1e-3x" stops before its end and is refused. 1e39 fits a
  // double but not a float, so the FLT_MAX test keeps the later narrowing in range.
  if (text.IsEmpty() || *end != '\0' || !std::isfinite(rate) || rate < 0 || rate > FLT_MAX) {
    AfxMessageBox("The learning rate must be a number of at least 0.", MB_OK | MB_ICONEXCLAMATION);
    m_editLearningRate.SetFocus();
    return false;
  }
  const int row1 = m_comboReference1.GetCurSel();
  const int row2 = m_comboReference2.GetCurSel();
  // Rows count from 0 and references from 1, so row 4 sends 5. Without a selection the first
  // channel is sent.
  uint32_t ref1 = row1 >= 0 ? uint32_t(row1 + 1) : 1;
  uint32_t ref2 = row2 >= 0 ? uint32_t(row2 + 1) : 1;
  const int modeRow = m_comboMode.GetCurSel();
  // The second list is hidden for these rows, so its selection must not count; equal references
  // are also how RowOfMode recognises them.
  if (OneReference(modeRow)) ref2 = ref1;
  const float learningRate = float(rate);
  // Without a mode row the stored mode stays.
  const uint32_t mode = ModeOfRow(modeRow);
  qzSetAdaptFilter(m_nProc, modeRow >= 0 ? &mode : nullptr, &learningRate, &ref1, &ref2, 0);
  return true;
}

// m_bModified stays set, so a later OK sends the setting again.
void CDlgAdaptFilter::OnApply() { SaveToTessaly(); }

void CDlgAdaptFilter::OnOK() {
  // A refused learning rate keeps the dialog open, with the focus in the edit.
  if (m_bModified && !SaveToTessaly()) return;
  CListenerDialog::OnOK();
}

void CDlgAdaptFilter::ProcessPktConfig(const qzPKT_CHANINFO&) {
  if (!m_bModified) ReadFromTessaly();
}

void CDlgAdaptFilter::SetWindowPosRelative(CWnd* window, int dx, int dy, int dw, int dh) {
  if (!window || !window->GetWidget()) return;
  const QWidget* widget = window->GetWidget();
  window->SetWindowPos(nullptr, widget->x() + dx, widget->y() + dy, widget->width() + dw, widget->height() + dh,
                       SWP_NOZORDER);
}

void CDlgAdaptFilter::OnClickAdvanced() {
  // Two base units of height: the room the learning rate's row takes.
  const int d = 2 * MapDialogRect(CRect(0, 0, 4, 8)).Height();
  // The label's visibility is the only record of whether the row is open, so the label and the
  // edit must be shown and hidden together.
  const bool shown = GetDlgItem(kLearningRateLabelId)->IsWindowVisible();
  // If eight dialog units map to 13 pixels, d is 26: the first click grows the dialog by 26 and
  // the next one takes the 26 back.
  const int step = shown ? -d : d;
  SetWindowPosRelative(this, 0, 0, 0, step);
  SetWindowPosRelative(GetDlgItem(kGroupId), 0, 0, 0, step);
  // The controls below the learning rate's row move by the same step as the dialog and the group
  // box grow; the mode list and the rate keep their places.
  for (int id : {IDOK, IDCANCEL, kApplyId, kReference1Id, kReference2Id, kReferencesLabelId})
    SetWindowPosRelative(GetDlgItem(id), 0, step, 0, 0);
  GetDlgItem(kLearningRateLabelId)->ShowWindow(shown ? SW_HIDE : SW_SHOW);
  m_editLearningRate.ShowWindow(shown ? SW_HIDE : SW_SHOW);
}
