/*
 * Sets the line noise frequency and the reference channel of one processor. SetProc has to come
 * before the dialog opens, because OnInitDialog reads that processor's parameters and fills both
 * lists for it. OK and Apply share Save, which checks both choices before it sends them in a
 * single call.
 */
#include "Optiform/CDlgLncSettings.h"

#include "Optiform/ReferenceChannelList.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"
#include "instlib/qzSetters.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const DialogTemplate kLncTemplate{CDlgLncSettings::kTemplateId, "LNC Settings", 200, 84, {
    {IDC_STATIC, ControlKind::GroupBox, "Line Noise Cancellation", 6, 4, 188, 52},
    {IDC_STATIC, ControlKind::Static, "Line Noise Frequency:", 12, 18, 84, 8},
    {CDlgLncSettings::kFrequencyId, ControlKind::ComboBox, "", 100, 16, 86, 60, WS_TABSTOP},
    {IDC_STATIC, ControlKind::Static, "LNC Reference Channel:", 12, 36, 84, 8},
    {CDlgLncSettings::kReferenceId, ControlKind::ComboBox, "", 100, 34, 86, 120, WS_TABSTOP | WS_VSCROLL},
    {IDOK, ControlKind::DefPushButton, "OK", 42, 64, 48, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 94, 64, 48, 14, WS_TABSTOP},
    {CDlgLncSettings::kApplyId, ControlKind::PushButton, "Apply", 146, 64, 48, 14, WS_TABSTOP},
}};

constexpr int kLowestFrequency = 50;
constexpr int kHighestFrequency = 70;
constexpr uint32_t kGlobalModeOff = 0;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgLncSettings, CListenerDialog)
  ON_BN_CLICKED(CDlgLncSettings::kApplyId, &CDlgLncSettings::OnBnClickedApply)
END_MESSAGE_MAP()

CDlgLncSettings::CDlgLncSettings(CWnd* parent) : CListenerDialog(kLncTemplate, parent) {}

CDlgLncSettings::~CDlgLncSettings() = default;

void CDlgLncSettings::SetProc(unsigned char processor) {
  // The range is tested before the instrument is asked. A refused processor leaves m_nProc as it
  // was, which is 1 at the start.
  if (processor < 4 && qzGetInstrumentState(processor) == qzINSTRUMENT_RUNNING) m_nProc = processor;
}

void CDlgLncSettings::DoDataExchange(CDataExchange* pDX) {
  CListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kFrequencyId, m_comboFrequency);
  DDX_Control(pDX, kReferenceId, m_comboReference);
  DDX_CBIndex(pDX, kReferenceId, m_nReferenceRow);
}

BOOL CDlgLncSettings::OnInitDialog() {
  CListenerDialog::OnInitDialog();
  uint32_t frequency = 0, reference = 0, globalMode = 0;
  // When the parameters cannot be read, both lists stay unfilled. Save then finds no frequency row
  // and refuses.
  if (qzGetLncParameters(m_nProc, &frequency, &reference, &globalMode, 0) != 0) return FALSE;
  // The cap keeps the conversion to int and the subtraction in SetLNCFreq within range.
  m_nFrequency = int(std::min<uint32_t>(frequency, 1000));
  // Channels count from 1 and rows from 0, so reference 5 selects row 4. Reference 0 becomes -1,
  // which means no selection.
  m_nReferenceRow = int(std::min<uint32_t>(reference, qzMAX_CHANS)) - 1;
  FillLNCFreqCombo();
  SetLNCFreq(m_nFrequency);
  FillLNCRefChanCombo();
  // The reference row can be selected only once the list holds it, so this transfer follows the
  // filling.
  UpdateData(FALSE);
  return TRUE;
}

void CDlgLncSettings::FillLNCFreqCombo() {
  m_comboFrequency.ResetContent();
  m_comboFrequency.SetItemData(m_comboFrequency.AddString("60 Hz"), 60);
  m_comboFrequency.SetItemData(m_comboFrequency.AddString("50 Hz"), 50);
}

void CDlgLncSettings::SetLNCFreq(int frequency) {
  int nearest = -1, distance = 0;
  for (int row = 0; row < m_comboFrequency.GetCount(); ++row) {
    const int rowDistance = std::abs(int(m_comboFrequency.GetItemData(row)) - frequency);
    // The strict comparison keeps the earlier row on a tie: 55 is 5 away from both entries, so 60
    // Hz, added first, stays chosen.
    if (nearest < 0 || rowDistance < distance) {
      nearest = row;
      distance = rowDistance;
    }
  }
  m_comboFrequency.SetCurSelUnlessModified(nearest);
}

void CDlgLncSettings::FillLNCRefChanCombo() {
  m_comboReference.SetCurSel(-1);
  optiform::FillReferenceChannels(m_comboReference, m_nProc);
}

bool CDlgLncSettings::Save() {
  if (!UpdateData(TRUE)) return false;
  const int frequencyRow = m_comboFrequency.GetCurSel();
  // No selection yields 0, which the range check below turns away.
  const int frequency = frequencyRow >= 0 ? int(m_comboFrequency.GetItemData(frequencyRow)) : 0;
  if (frequency < kLowestFrequency || frequency > kHighestFrequency) {
    AfxMessageBox("Choose a line noise frequency from 50 to 70 Hz.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The list holds only this processor's analog inputs, the first channels of a processor.
  if (m_nReferenceRow < 0 || m_nReferenceRow >= m_comboReference.GetCount()) {
    AfxMessageBox("Choose an LNC reference channel.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Adding 1 turns the row back into a channel number, the reverse of the step in OnInitDialog.
  qzSetLncParameters(m_nProc, uint32_t(frequency), uint32_t(m_nReferenceRow + 1), kGlobalModeOff, 0);
  return true;
}

void CDlgLncSettings::OnBnClickedApply() { Save(); }

void CDlgLncSettings::OnOK() {
  if (Save()) CListenerDialog::OnOK();
}
