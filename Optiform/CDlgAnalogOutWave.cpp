// The waveform half of the analog output dialog: the phase and sine editor, triggers,
// slots, the preview, the waveform requests and the Load and Save buttons.
#include "Optiform/CDlgAnalogOut.h"

#include "Optiform/ProcessorLists.h"
#include "Optiform/wcf/WCFUtils.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRings.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Metrics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Durations are edited in milliseconds and sent as 16-bit sample counts, so the longest phase that
// can be sent is 65535 / 30, about 2184 ms.
constexpr float kSamplesPerMs = 30.0f;
constexpr int kSlots = 5;
constexpr const char* kFilter = "Waveform Configuration File (*.wcf)|*.wcf||";
// The row index doubles as the trigger type: OnSelchangeTriggerType stores the row as
// m_nTriggerType, so the order must match the qzWAVETRIG values. "Extension" stays last because
// FillTriggerModeCombo may leave it off without renumbering the others.
const char* const kTriggerRows[] = {"Instant",    "Digital Input Rising Edge", "Digital Input Falling Edge",
                                    "Spike Unit", "Kinetra ROI",               "Recording Start",
                                    "Extension"};
// Stored when the unit combo stands on its first row. It lies outside rows 0 to 5, so
// UpdateTriggerList's range test brings it back to row 0.
constexpr uint16_t kAnyUnit = 254;

// Away from zero: the ceiling from 0 up, the floor below.
float AwayFromZero(float x) { return x >= 0 ? std::ceil(x) : std::floor(x); }

// The value is passed as a double, so integers must be formatted with "%.0f"; a "%d" here would be
// undefined behaviour.
CString Format(const char* format, double value) {
  CString text;
  text.Format(format, value);
  return text;
}

}  // namespace

// ---- model and edits ----

int16_t CDlgAnalogOut::ToDigital(float analog) const {
  // Truncates towards zero, and ReadWaveform rounds away from zero to undo it. With an output
  // maximum of 5000 and a digital maximum of 32767, 2500 becomes 16383; read back that is 2499.92,
  // which rounds up to 2500 again.
  if (!HasPhysicalScaling()) return 0;
  const float digital = std::trunc(float(m_nOutputDigMax) * analog / float(m_nOutputMax));
  return int16_t(std::clamp(digital, float(INT16_MIN), float(INT16_MAX)));
}

// 2 ms gives 60 samples. A negative time gives 0, and 3000 ms, which would be 90000 samples, is
// held at 65535 instead of wrapping round.
uint16_t CDlgAnalogOut::ToSamples(float ms) {
  return uint16_t(std::clamp(std::trunc(ms * kSamplesPerMs), 0.0f, float(UINT16_MAX)));
}

// Writing an edit runs its change handler, and the handlers return at once while m_bQuiet is set.
// The earlier state is put back rather than false, so a call made inside another quiet stretch
// does not end it.
void CDlgAnalogOut::SetEditText(SmartEdit& edit, const CString& text) {
  const bool quiet = m_bQuiet;
  m_bQuiet = true;
  edit.SetWindowText(text);
  m_bQuiet = quiet;
}

void CDlgAnalogOut::SetEditValue(SmartIntEdit& edit, int value) { SetEditText(edit, Format("%.0f", value)); }

void CDlgAnalogOut::ClampQuietly(SmartIntEdit& edit) {
  // An edit the operator has just emptied counts as its nearest bound to 0 and stays empty
  // while the operator types the new value.
  if (edit.GetWindowText().IsEmpty()) return;
  // Clamp may rewrite the text, which would otherwise run the change handler that is calling this
  // method.
  const bool quiet = m_bQuiet;
  m_bQuiet = true;
  edit.Clamp();
  m_bQuiet = quiet;
}

// Reversed limits leave both value and edit alone, since std::clamp requires minimum <= maximum. A
// value that moved is equal to one of the integer limits, so the cast to int for the edit loses
// nothing.
void CDlgAnalogOut::HoldToLimits(SmartIntEdit& edit, float& value, int minimum, int maximum) {
  // The model holds the value; the edit follows only when the value had to move.
  if (minimum > maximum) return;
  const float held = std::clamp(value, float(minimum), float(maximum));
  if (held == value) return;
  value = held;
  SetEditValue(edit, int(held));
}

// Only the phases in use count. Entries past m_nPhaseCount keep their durations, so raising the
// count again brings them back into the sum.
float CDlgAnalogOut::GetDurationSum() const {
  float sum = 0;
  for (int i = 0; i < std::min<int>(m_nPhaseCount, kMaxPhases); ++i) sum += m_fDurations[i];
  return sum;
}

// Resets all 250 entries, not just the two phases in use, so that phases added later start at
// level 0 and 1 ms. The preview takes its durations in samples, hence 30 for 1 ms. m_fOffset is
// not touched; OnBnClickedResetWaveform zeroes it itself.
void CDlgAnalogOut::SetWaveFormDefault() {
  for (int i = 0; i < 250; ++i) {
    m_fAmplitudes[i] = 0;
    m_fDurations[i] = 1.0f;
    m_preview.SetAmplitude(0, i);
    m_preview.SetDuration(int(kSamplesPerMs), i);
  }
  m_nPhaseCount = 2;
  m_fSineOffset = 0;
  m_fSineAmplitude = 0;
  m_nSineFrequency = 60;
  m_nRepeats = 0;
  m_nSineRepeats = 0;
  m_nCurrentPhase = 0;
  SetWaveAttributes();
}

// m_nCurrentPhase is used as an index unchecked, so it must be brought back into range before this
// is called, as UpdatePhaseComboList does.
void CDlgAnalogOut::ShowPhase() {
  SetEditValue(m_editAmplitude, int(m_fAmplitudes[m_nCurrentPhase]));
  SetEditValue(m_editDuration, int(m_fDurations[m_nCurrentPhase]));
}

// Copies the model into the edits without running their handlers, then does the handlers'
// follow-up work once at the end. UpdateAmplitude there may still move an offset or a sine
// amplitude that breaks its limits, and then rewrites that edit.
void CDlgAnalogOut::SetWaveAttributes() {
  SetEditValue(m_editPhaseCount, m_nPhaseCount);
  SetEditValue(m_editOffset, int(m_fOffset));
  ShowPhase();
  SetEditText(m_editRepeats, Format("%.0f", m_nRepeats));
  m_comboPhase.SetCurSelUnlessModified(m_nCurrentPhase);
  SetEditValue(m_editSineAmplitude, int(m_fSineAmplitude));
  SetEditValue(m_editSineFrequency, m_nSineFrequency);
  SetEditValue(m_editSineOffset, int(m_fSineOffset));
  SetEditText(m_editSineRepeats, Format("%.0f", m_nSineRepeats));
  const CString length = Format("%.1f", GetDurationSum());
  SetDlgItemText(kCycleLengthId, length);
  m_axisLength.SetText(length);
  // What writing the edits would have run through their change handlers.
  m_preview.SetPhaseCount(m_nPhaseCount);
  UpdatePhaseComboList();
  VerifyWaveLength();
  UpdateWaveFreq();
  UpdateAmplitude();
}

// Rows are added and removed at the end only, so the remaining ones keep their numbers. If the
// selected phase is dropped, the last one left takes over: going from 5 phases to 3 with index 4
// selected moves the selection to index 2.
void CDlgAnalogOut::UpdatePhaseComboList() {
  const int n = std::clamp<int>(m_nPhaseCount, 1, kMaxPhases);
  while (m_comboPhase.GetCount() < n) m_comboPhase.AddString(Format("No. %.0f", m_comboPhase.GetCount() + 1));
  while (m_comboPhase.GetCount() > n) m_comboPhase.DeleteString(m_comboPhase.GetCount() - 1);
  if (m_nCurrentPhase > n - 1) {
    m_nCurrentPhase = n - 1;
    m_comboPhase.SetCurSel(m_nCurrentPhase);
    ShowPhase();
  }
}

// Keeps offset plus amplitude within -M to M by deriving each one's limits from the other. With M
// 5000 and amplitudes 3000 and -1000, the offset may run from -4000 to 2000.
void CDlgAnalogOut::UpdateAmplitude() {
  const int M = m_nOutputMax;
  if (m_nMode == qzWAVEMODE_PHASES) {
    // Starting both at 0 makes the bare offset count as a level too, so it stays within -M to M
    // even when all amplitudes have the same sign.
    float a = 0, b = 0;
    for (int i = 0; i < std::min<int>(m_nPhaseCount, kMaxPhases); ++i) {
      a = std::max(a, m_fAmplitudes[i]);
      b = std::min(b, m_fAmplitudes[i]);
    }
    m_editOffset.SetMin(-(int(b) + M), TRUE);
    m_editOffset.SetMax(M - int(a), TRUE);
    // The offset must be settled first, because the amplitude limits below are derived from it: an
    // offset of 2000 with M 5000 allows amplitudes from -7000 to 3000.
    HoldToLimits(m_editOffset, m_fOffset, -(int(b) + M), M - int(a));
    m_editAmplitude.SetMin(int(-M - m_fOffset), TRUE);
    m_editAmplitude.SetMax(int(M - m_fOffset), TRUE);
    PlaceOffsetMarker();
    m_preview.SetOffset(int(m_fOffset));
    for (int i = 0; i < 250; ++i) m_preview.SetAmplitude(int(m_fAmplitudes[i]), i);
    m_preview.Invalidate();
    m_slider.Invalidate();
  } else if (m_nMode == qzWAVEMODE_SINE) {
    // The sine swings both ways around its offset, so its amplitude is taken off both ends:
    // amplitude 2000 with M 5000 leaves -3000 to 3000 for the offset.
    m_editSineOffset.SetMin(int(m_fSineAmplitude) - M, TRUE);
    m_editSineOffset.SetMax(M - int(m_fSineAmplitude), TRUE);
    HoldToLimits(m_editSineOffset, m_fSineOffset, int(m_fSineAmplitude) - M, M - int(m_fSineAmplitude));
    m_editSineAmplitude.SetMax(int(M - m_fSineOffset), TRUE);
    HoldToLimits(m_editSineAmplitude, m_fSineAmplitude, -M, int(M - m_fSineOffset));
  }
}

// Durations are in milliseconds, so 1000 / sum is the cycle frequency in hertz: two phases of 1 ms
// give a length of 2.0 and 500.00. An empty cycle shows N/A instead of dividing by zero.
void CDlgAnalogOut::UpdateWaveFreq() {
  const float sum = GetDurationSum();
  const CString length = Format("%.1f", sum);
  SetDlgItemText(kCycleLengthId, length);
  m_axisLength.SetText(length);
  SetDlgItemText(kFrequencyId, sum == 0.0f ? CString("N/A") : Format("%4.2f", 1000.0 / sum));
  for (int i = 0; i < 250; ++i) m_preview.SetDuration(int(m_fDurations[i] * kSamplesPerMs), i);
  m_preview.Invalidate();
}

// Blocks OK and Apply while the settings cannot be sent. An empty cycle matters only for a custom
// wave in phase mode, whereas missing scaling blocks the sine wave as well. It has to run again
// after each change to the phase count or a duration.
int CDlgAnalogOut::VerifyWaveLength() {
  const int function = FunctionRow();
  const bool emptyCycle = function == kCustomWave && m_nMode == qzWAVEMODE_PHASES && GetDurationSum() == 0.0f;
  // Without the output's physical scaling no level can be converted.
  const bool noScaling = (function == kCustomWave || function == kSineWave) && !HasPhysicalScaling();
  const BOOL enable = !(emptyCycle || noScaling);
  GetDlgItem(IDOK)->EnableWindow(enable);
  GetDlgItem(kApplyId)->EnableWindow(enable);
  return enable ? 1 : 0;
}

// Loads the model from the first record alone, and leaves it as it is when there is none or the
// mode is neither phases nor sine. Only the half belonging to the record's mode is overwritten.
// The edits are not touched; SetWaveAttributes shows the result.
void CDlgAnalogOut::ReadWaveform(const std::vector<qzPKT_AOUT_WAVEFORM>& records) {
  if (records.empty()) return;
  const qzPKT_AOUT_WAVEFORM& r = records.front();
  const float f = m_nOutputDigMax != 0 ? float(m_nOutputMax) / float(m_nOutputDigMax) : 0.0f;
  if (r.mode == qzWAVEMODE_PHASES) {
    m_nRepeats = r.repeats;
    // The count comes from the record and bounds the loop below, so it is clamped before it is
    // used as an index limit.
    m_nPhaseCount = uint16_t(std::clamp<int>(r.wave.parameters.phases, 1, kMaxPhases));
    m_fOffset = AwayFromZero(r.wave.offset * f);
    for (int i = 0; i < m_nPhaseCount; ++i) {
      m_fAmplitudes[i] = AwayFromZero(r.wave.parameters.amplitude[i] * f);
      // Fractions of a millisecond are rounded up: 45 samples are 1.5 ms and show as 2.
      m_fDurations[i] = AwayFromZero(r.wave.parameters.duration[i] / kSamplesPerMs);
    }
  } else if (r.mode == qzWAVEMODE_SINE) {
    m_fSineOffset = AwayFromZero(r.wave.offset * f);
    m_fSineAmplitude = AwayFromZero(r.wave.sine.amplitude * f);
    m_nSineFrequency = r.wave.sine.frequency;
    m_nSineRepeats = r.repeats;
  }
}

// ---- showing ----

void CDlgAnalogOut::ShowSourceWaveform(int show) {
  ShowIds({kLoadId, kSaveId, kResetId, kSlotId, kSlotSpinId, kSlotLabelId, kTriggerId, kTriggerLabelId}, show);
  // A negative type means that the selected channels disagree, so no row is selected. A type
  // without a row, such as the extension when it is not listed, leaves the combo as it stands.
  if (show != SW_HIDE && m_nTriggerType >= 0 && m_nTriggerType < m_comboTrigger.GetCount())
    m_comboTrigger.SetCurSelUnlessModified(m_nTriggerType);
  else if (show != SW_HIDE && m_nTriggerType < 0)
    m_comboTrigger.SetCurSelUnlessModified(-1);
}

void CDlgAnalogOut::ShowWaveformEquation(int show) {
  ShowIds({kSineGroupId, kSineAmplitudeLabelId, kSineAmplitudeId, kSineFrequencyId, kSineFrequencyLabelId,
           kSineOffsetLabelId, kSineOffsetId, kSineRepeatsId, kSineRepeatsLabelId},
          show);
  // The trigger detail controls are not in the list above; UpdateTriggerList hides them with the
  // page or shows those that the current type needs.
  UpdateTriggerList(show);
}

void CDlgAnalogOut::ShowWaveformParameters(int show) {
  ShowIds({kPreviewId, kSliderId, kPreviewFrameId, kPhaseFrameId, kPhaseCountId, kPhaseCountSpinId, kPhaseId,
           kPhaseSpinId, kAmplitudeId, kDurationId, kOffsetId, kRepeatsId, kCycleLengthId, kCycleLabelId, kFrequencyId,
           kFrequencyLabelId, kOffsetLabelId, kPhaseCountLabelId, kPhaseLabelId, kAmplitudeLabelId, kDurationLabelId,
           kRepeatsLabelId, kAxisMaxId, kAxisMinId, kAxisUnitId, kAxisZeroId, kAxisLengthId, kAxisMsId},
          show);
  UpdateTriggerList(show);
}

// ---- triggers ----

void CDlgAnalogOut::FillTriggerModeCombo() {
  m_comboTrigger.ResetContent();
  const int rows = ExtensionAllowed() ? 7 : 6;
  for (int row = 0; row < rows; ++row) m_comboTrigger.AddString(kTriggerRows[row]);
  m_comboTrigger.SetCurSel(0);
}

// Lists the channels that may trigger on a spike. On a single instrument these are limited to the
// processor of the selected outputs; with several instruments, any processor's inputs qualify.
// Channels are skipped, so a row does not equal a channel number, which is kept as item data
// instead.
void CDlgAnalogOut::InitialSpikeChanList() {
  m_comboSpikeChan.ResetContent();
  if (!AllOnOneProcessor()) return;
  const uint32_t proc = qzGetChanProc(uint32_t(m_vChannels.front()));
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  const bool anyProcessor = status && qzIsMultiInstrument(status);
  CClientDC dc(&m_comboSpikeChan);
  int widest = 0;
  for (uint32_t chan = 1; chan <= optiform::ChannelTotal(); ++chan) {
    if (!qzIsChanAinp(chan) || (!anyProcessor && qzGetChanProc(chan) != proc)) continue;
    char label[16] = {};
    qzGetChanLabel(chan, label, nullptr, nullptr);
    // The length is bounded by the buffer, so a label that fills all 16 bytes without a
    // terminating zero is not read past its end.
    const CString text(std::string(label, strnlen(label, sizeof label)));
    m_comboSpikeChan.SetItemData(m_comboSpikeChan.AddString(text), chan);
    widest = std::max(widest, int(dc.GetTextExtent(text).cx));
  }
  // Room for the longest label, the scroll bar and one digit's width as a margin.
  m_comboSpikeChan.SetDroppedWidth(widest + GetSystemMetrics(SM_CXVSCROLL) + int(dc.GetTextExtent("0").cx));
}

// The low byte is the region and the next one the event, both counted from 1: 515 is 2 * 256 + 3,
// so event row 1 and region row 2 are selected. Any other channel or value clears both combos.
void CDlgAnalogOut::SetKinetraRows(int channel, int value) {
  const int region = value & 0xFF, event = (value >> 8) & 0xFF;
  const bool valid = (channel == 0 || channel == -1) && value >= 0 && value < 65536 && region >= 1 && region <= 4 &&
                     event >= 1 && event <= 2;
  m_comboEvent.SetCurSelUnlessModified(valid ? event - 1 : -1);
  m_comboRegion.SetCurSelUnlessModified(valid ? region - 1 : -1);
}

// Hides every detail control first, so that nothing of the previous trigger type stays visible,
// and then shows those of the current one.
void CDlgAnalogOut::UpdateTriggerList(int show) {
  ShowIds({kBitLabelId, kBitId, kSpikeChanLabelId, kSpikeChanId, kUnitLabelId, kUnitId, kKinetraLabelId, kRegionId,
           kEventId},
          SW_HIDE);
  SetDlgItemText(kWarningId, "");
  if (m_nMode == qzWAVEMODE_DISABLED || show == SW_HIDE) return;
  switch (m_nTriggerType) {
    case qzWAVETRIG_DINP_RISING:
    case qzWAVETRIG_DINP_FALLING:
      ShowIds({kBitLabelId, kBitId}, SW_SHOW);
      m_comboBit.SetCurSelUnlessModified(m_nTriggerChan >= 1 && m_nTriggerChan <= 16 ? m_nTriggerChan - 1 : 0);
      break;
    case qzWAVETRIG_ROI:
      ShowIds({kKinetraLabelId, kRegionId, kEventId}, SW_SHOW);
      // The code joins the channel in the high 16 bits and the value in the low 16: channel 1 with
      // value 515 shows 66051. The uint16_t casts keep a negative field from being sign-extended
      // into the other half.
      SetEditText(m_editTriggerCode,
                  Format("%.0f", double(uint32_t(uint16_t(m_nTriggerChan)) * 65536u + uint16_t(m_nTriggerValue))));
      // A value of -1 becomes 65535 here, whose region byte 255 is out of range, so both combos
      // are cleared.
      if (m_nTriggerChan == 0 || m_nTriggerChan == -1) SetKinetraRows(m_nTriggerChan, uint16_t(m_nTriggerValue));
      break;
    case qzWAVETRIG_SPIKEUNIT: {
      ShowIds({kSpikeChanLabelId, kSpikeChanId, kUnitLabelId, kUnitId}, SW_SHOW);
      const bool one = AllOnOneProcessor();
      m_comboSpikeChan.EnableWindow(one);
      m_comboUnit.EnableWindow(one);
      if (!one)
        SetDlgItemText(kWarningId,
                       "Selected channels span multiple processors.  Please select channels from the same processor");
      // Zero or a number past the last channel falls back to channel 1, while -1, for channels
      // that disagree, selects no row.
      int chan = m_nTriggerChan;
      if (chan == 0 || chan > int(optiform::ChannelTotal())) chan = 1;
      m_comboSpikeChan.SetCurSelUnlessModified(chan == -1 ? -1 : optiform::RowOfItemData(m_comboSpikeChan, chan));
      m_comboUnit.SetCurSelUnlessModified(m_nTriggerValue >= 0 && m_nTriggerValue < 6 ? m_nTriggerValue : 0);
      break;
    }
    default: break;
  }
}

// Details chosen for the previous type no longer count as unsent changes, so their flags are
// cleared before new starting values are set. The type combo's own flag stays, which lets
// OnSelchangeTriggerIndex still notice the change.
void CDlgAnalogOut::OnSelchangeTriggerType() {
  for (SmartComboBox* combo : {&m_comboBit, &m_comboEvent, &m_comboRegion, &m_comboSpikeChan, &m_comboUnit})
    combo->SetModified(false);
  m_editTriggerCode.SetModified(false);
  const int row = m_comboTrigger.GetCurSel();
  m_nTriggerType = int16_t(row < 0 ? 0 : row);
  m_nTriggerChan = row >= 0 && row <= 4 ? 1 : 0;
  // A spike trigger starts on the unit row it shows first, "Any".
  m_nTriggerValue = row == qzWAVETRIG_SPIKEUNIT ? int16_t(kAnyUnit) : 0;
  SetWaveAttributes();
  UpdateTriggerList(SW_SHOW);
}

// Rows count from 0 and bits from 1; UpdateTriggerList subtracts the 1 again.
void CDlgAnalogOut::OnSelchangeTriggerBit() { m_nTriggerChan = int16_t(m_comboBit.GetCurSel() + 1); }

void CDlgAnalogOut::OnSelchangeTriggerSpikeChan() {
  // The present channel is the fallback when no row is selected. The inner cast to uint16_t stops
  // a negative channel from being sign-extended to 32 bits.
  m_nTriggerChan = int16_t(optiform::SelectedItemData(m_comboSpikeChan, uint32_t(uint16_t(m_nTriggerChan))));
}

void CDlgAnalogOut::OnSelchangeTriggerUnit() {
  const int row = m_comboUnit.GetCurSel();
  m_nTriggerValue = int16_t(row <= 0 ? kAnyUnit : row);
}

// Needs both a region and an event; with one missing, the trigger keeps its last value. Region row
// 2 and event row 1 give 2 * 256 + 3 = 515, which SetKinetraRows splits again. The code is written
// quietly, so its handler does not run in turn.
void CDlgAnalogOut::OnSelchangeTriggerKtRoi() {
  const int region = m_comboRegion.GetCurSel(), event = m_comboEvent.GetCurSel();
  if (region < 0 || event < 0) return;
  const int v = (event + 1) * 256 + region + 1;
  SetEditText(m_editTriggerCode, Format("%.0f", v));
  m_nTriggerValue = int16_t(v);
  m_nTriggerChan = 0;
}

void CDlgAnalogOut::OnSelchangeTriggerKtEvent() { OnSelchangeTriggerKtRoi(); }

// Splits the code that UpdateTriggerList joins: 66051 gives channel 1 and value 515. A code of
// 65536 or more has a channel other than 0, which the region and event combos cannot show, so
// passing 1 clears them.
void CDlgAnalogOut::OnEnChangeCommentColorEdit() {
  if (m_bQuiet) return;
  const uint32_t v = m_editTriggerCode.GetUnsignedValue();
  m_nTriggerValue = int16_t(v & 0xFFFF);
  m_nTriggerChan = int16_t(v >> 16);
  SetKinetraRows(v < 65536 ? 0 : 1, int(v & 0xFFFF));
}

// ---- slots ----

bool CDlgAnalogOut::AnyTriggerDetailModified() const {
  return m_comboBit.IsModified() || m_comboEvent.IsModified() || m_comboRegion.IsModified() ||
         m_comboSpikeChan.IsModified() || m_comboUnit.IsModified() || m_editTriggerCode.IsModified();
}

bool CDlgAnalogOut::AnyWaveEditModified() const {
  return m_editAmplitude.IsModified() || m_editDuration.IsModified() || m_editOffset.IsModified() ||
         m_editRepeats.IsModified() || m_editPhaseCount.IsModified();
}

void CDlgAnalogOut::ClearWaveModifiedFlags() {
  for (SmartComboBox* combo : {&m_comboBit, &m_comboEvent, &m_comboRegion, &m_comboSpikeChan, &m_comboTrigger,
                               &m_comboUnit})
    combo->SetModified(false);
  for (SmartEdit* edit : {static_cast<SmartEdit*>(&m_editTriggerCode), static_cast<SmartEdit*>(&m_editAmplitude),
                          static_cast<SmartEdit*>(&m_editDuration), static_cast<SmartEdit*>(&m_editPhaseCount)})
    edit->SetModified(false);
}

// Changing slots reloads the dialog and so loses unsent edits, which is why the operator is asked
// first. m_nSlot changes only after that, so Cancel can restore the old row from it.
void CDlgAnalogOut::OnSelchangeTriggerIndex() {
  const int row = m_comboSlot.GetCurSel();
  if (row < 0 || row == m_nSlot) return;
  if (AnyTriggerDetailModified() || m_comboTrigger.IsModified() || AnyWaveEditModified()) {
    const int answer = ShowMessageBox(this,
                                      "Some parameters have not been sent.\nSelect 'Ok' to discard changes.\n"
                                      "Select 'Cancel' if you want to 'Apply' changes.",
                                      "Discard changes", MB_OKCANCEL);
    if (answer == IDCANCEL) {
      m_comboSlot.SetCurSel(m_nSlot);
      return;
    }
  }
  // The flags must be cleared before SetMonitorOptions, as the edits just discarded should not
  // count as unsent in the new slot.
  ClearWaveModifiedFlags();
  m_nSlot = uint8_t(row);
  SetMonitorOptions();
}

// Wraps round at both ends. A C++ remainder can be negative, so kSlots is added before the second
// one: slot 0 with a delta of 1 gives -1, then 4. The nonzero result stops the spin control from
// moving its own position.
void CDlgAnalogOut::OnDeltaposSpinTriggerIndex(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<NMUPDOWN*>(header);
  m_comboSlot.SetCurSel(((m_nSlot - change->iDelta) % kSlots + kSlots) % kSlots);
  OnSelchangeTriggerIndex();
  *result = 1;
}

// ---- phases ----

void CDlgAnalogOut::OnSelchangePhase() {
  const int row = m_comboPhase.GetCurSel();
  if (row < 0) return;
  m_nCurrentPhase = row;
  ShowPhase();
}

// Unlike the slot spinner this one stops at the first and last phase in use.
void CDlgAnalogOut::OnDeltaposSpinPhase(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<NMUPDOWN*>(header);
  m_nCurrentPhase = std::clamp(m_nCurrentPhase - change->iDelta, 0, std::max(0, m_nPhaseCount - 1));
  m_comboPhase.SetCurSel(m_nCurrentPhase);
  ShowPhase();
  *result = 1;
}

// The result is set before the range test, so the spin control's own position stays put even when
// a count below 1 is refused. The upper bound is left to the count's handler, which clamps the
// edit.
void CDlgAnalogOut::OnDeltaposSpinPhaseNum(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<NMUPDOWN*>(header);
  *result = 1;
  const int count = m_nPhaseCount - change->iDelta;
  if (count < 1) return;
  m_editPhaseCount.SetWindowText(Format("%.0f", count));  // runs the count's handler
  m_editPhaseCount.Clamp();
  m_editPhaseCount.SetModified(true);
  UpdatePhaseComboList();
}

// The combo list is brought into line first, which also moves m_nCurrentPhase inside the new
// count. A different count changes both the cycle length and the amplitude extremes, so the length
// check, the frequency and the offset limits are all worked out again.
void CDlgAnalogOut::OnEnChangePhaseNum() {
  if (m_bQuiet) return;
  ClampQuietly(m_editPhaseCount);
  m_nPhaseCount = uint16_t(std::clamp(m_editPhaseCount.GetValue(), 1, kMaxPhases));
  m_preview.SetPhaseCount(m_nPhaseCount);
  m_preview.Invalidate();
  UpdatePhaseComboList();
  VerifyWaveLength();
  UpdateWaveFreq();
  UpdateAmplitude();
}

// The edit is clamped to the limits that the current offset allows; UpdateAmplitude then derives
// new offset limits from the new amplitude.
void CDlgAnalogOut::OnEnChangePhaseAmplitude() {
  if (m_bQuiet) return;
  ClampQuietly(m_editAmplitude);
  m_fAmplitudes[m_nCurrentPhase] = float(m_editAmplitude.GetValue());
  UpdateAmplitude();
}

// A change that brings the whole cycle to 0 is accepted into the model, and VerifyWaveLength then
// disables OK and Apply.
void CDlgAnalogOut::OnEnChangePhaseDuration() {
  if (m_bQuiet) return;
  ClampQuietly(m_editDuration);
  m_fDurations[m_nCurrentPhase] = float(m_editDuration.GetValue());
  VerifyWaveLength();
  UpdateWaveFreq();
}

void CDlgAnalogOut::OnEnChangeOffset() {
  if (m_bQuiet) return;
  ClampQuietly(m_editOffset);
  m_fOffset = float(m_editOffset.GetValue());
  UpdateAmplitude();
}

void CDlgAnalogOut::OnEnChangeRepeats() {
  if (m_bQuiet) return;
  m_nRepeats = m_editRepeats.GetUnsignedValue();
}

void CDlgAnalogOut::OnEnChangeSineAmplitudeEdit() {
  if (m_bQuiet) return;
  ClampQuietly(m_editSineAmplitude);
  m_fSineAmplitude = float(m_editSineAmplitude.GetValue());
  UpdateAmplitude();
}

void CDlgAnalogOut::OnEnChangeSineOffsetEdit() {
  if (m_bQuiet) return;
  ClampQuietly(m_editSineOffset);
  m_fSineOffset = float(m_editSineOffset.GetValue());
  UpdateAmplitude();
}

// ClampQuietly skips an empty edit, so the second clamp keeps the model within 1 to 2000 by
// itself.
void CDlgAnalogOut::OnEnChangeSineFrequencyEdit() {
  if (m_bQuiet) return;
  ClampQuietly(m_editSineFrequency);
  m_nSineFrequency = uint16_t(std::clamp(m_editSineFrequency.GetValue(), 1, 2000));
}

void CDlgAnalogOut::OnEnChangeSineRepeatsEdit() {
  if (m_bQuiet) return;
  ClampQuietly(m_editSineRepeats);
  m_nSineRepeats = uint32_t(m_editSineRepeats.GetValue());
}

// Maps -M to M onto 0 to S: with M 5000 and S 200, offset 0 lies at 100 and offset 2500 at 150.
// Without an output range or a slider height there is nothing to map, and the division by M is
// avoided.
void CDlgAnalogOut::PlaceOffsetMarker() {
  const int M = m_nOutputMax, S = SliderSpan();
  if (M <= 0 || S <= 0) return;
  // Span and position are kept so that OnVerticalSliderChange can tell a drag from a resize or
  // from this placement. The position is truncated, so reading it back would spoil the offset: 30
  // with M 5000 and S 200 lands on 100, which reads as 0.
  m_nMarkerSpan = S;
  m_nMarkerPos = int((M + m_fOffset) * float(S) / (2.0f * M));
  m_slider.SetMarker1Pos(m_nMarkerPos);
}

LRESULT CDlgAnalogOut::OnVerticalSliderChange(WPARAM marker, LPARAM position) {
  const int S = SliderSpan();
  // Reports are posted: one that no longer tells where marker 1 stands is stale.
  if (marker != 1 || S <= 0 || int(position) != m_slider.m_nRangeMax - m_slider.m_nMarker1Row) return 0;
  // After the slider's size changed it tells where marker 1 stands in its new span: the
  // offset stays, and the marker goes where the offset lies.
  if (S != m_nMarkerSpan) {
    PlaceOffsetMarker();
    m_slider.Invalidate();
    return 0;
  }
  // The place the offset put it changes nothing either.
  if (!m_preview.IsWindowVisible() || int(position) == m_nMarkerPos) return 0;
  const int M = m_nOutputMax;
  // The inverse of PlaceOffsetMarker: 150 of 200 with M 5000 gives 2500. The text is written
  // without m_bQuiet on purpose, so that OnEnChangeOffset clamps it, stores it and updates the
  // preview.
  m_editOffset.SetWindowText(Format("%.0f", std::trunc(2.0f * M * float(position) / float(S) - float(M))));
  return 0;
}

// Resets the dialog only; nothing is sent until the operator applies it.
void CDlgAnalogOut::OnBnClickedResetWaveform() {
  SetWaveFormDefault();
  m_comboTrigger.SetCurSelUnlessModified(0);
  m_fOffset = 0;
  m_nRepeats = 0;
  m_nTriggerType = 0;
  m_nTriggerChan = 1;
  m_nTriggerValue = 0;
  ShowPhase();
  SetEditValue(m_editRepeats, 0);
  SetEditValue(m_editOffset, 0);
  // Runs after m_fOffset is zeroed, because the amplitude limits, the marker and the preview set
  // by SetWaveFormDefault still followed the old offset.
  UpdateAmplitude();
  UpdateTriggerList(SW_SHOW);
  // The edits were written by code, so their flags are set by hand; otherwise a slot change or
  // Save would not ask about the unsent reset.
  m_editAmplitude.SetModified(true);
  m_editDuration.SetModified(true);
  m_editPhaseCount.SetModified(true);
  m_comboTrigger.SetModified(true);
}

// ---- requests ----

bool CDlgAnalogOut::MakeWaveRequest(int channel, uint16_t mode, qzPKT_AOUT_WAVEFORM& r) const {
  // Lookups that fail send nothing: a failure is never taken as a channel number.
  const uint32_t proc = qzGetChanProc(uint32_t(channel)), local = qzGetLocalChan(uint32_t(channel));
  // Both numbers count from 1, so 0 marks a failed lookup. It also keeps proc - 1 below from
  // wrapping to 255.
  if (proc == 0 || local == 0) return false;
  r = qzPKT_AOUT_WAVEFORM{};
  r.header.chid = qzCHID_CONFIG;
  r.header.type = qzTYPE_AOUT_WAVEFORM_SET;
  // The data length is counted in 32-bit words and leaves out the header.
  r.header.dlen = (sizeof r - qzPKT_HEADER_SIZE) / 4;
  r.header.instrument = uint8_t(proc - 1);
  r.chan = uint16_t(local);
  r.trigNum = m_nSlot;
  r.mode = mode;
  // Any other mode is sent as disabled, with just the channel and slot filled in; the remaining
  // fields stay zero.
  if (mode != qzWAVEMODE_PHASES && mode != qzWAVEMODE_SINE) {
    r.mode = qzWAVEMODE_DISABLED;
    return true;
  }
  // A trigger field the channels disagreed on, and the operator left, stays the channel's own.
  qzPKT_AOUT_WAVEFORM own{};
  qzGetAoutWaveform(uint32_t(channel), m_nSlot, nullptr, nullptr, &own.trigType, &own.trigChan, &own.trigValue,
                    nullptr);
  // -1 marks a field on which the selected channels differ. Each request then carries the value
  // its own channel already has, so applying to several channels does not level out their
  // triggers.
  const uint8_t type = m_nTriggerType < 0 ? own.trigType : uint8_t(m_nTriggerType);
  const uint16_t trigChan = m_nTriggerChan == -1 ? own.trigChan : uint16_t(m_nTriggerChan);
  r.trigType = type;
  r.trigValue = m_nTriggerValue == -1 ? own.trigValue : uint16_t(m_nTriggerValue);
  r.trigChan = trigChan;
  // The dialog holds a system-wide channel number, but the packet needs a processor and a channel
  // local to it. Other trigger types use trigChan as it is.
  if (type == qzWAVETRIG_SPIKEUNIT) {
    const uint32_t spikeProc = qzGetChanProc(trigChan), spikeLocal = qzGetLocalChan(trigChan);
    if (spikeProc == 0 || spikeLocal == 0) return false;
    r.trigProc = uint8_t(spikeProc - 1);
    r.trigChan = uint16_t(spikeLocal);
  }
  r.active = type == qzWAVETRIG_INSTANT ? 1 : 0;
  if (mode == qzWAVEMODE_PHASES) {
    // The count sent and the entries filled use the same bound; entries past it stay zero from the
    // reset of r.
    const int n = std::min<int>(m_nPhaseCount, kMaxPhases);
    r.repeats = m_nRepeats;
    r.wave.offset = ToDigital(m_fOffset);
    r.wave.parameters.seq = 0;
    r.wave.parameters.total = 1;
    r.wave.parameters.phases = uint16_t(n);
    for (int i = 0; i < n; ++i) {
      r.wave.parameters.duration[i] = ToSamples(m_fDurations[i]);
      r.wave.parameters.amplitude[i] = ToDigital(m_fAmplitudes[i]);
    }
  } else {
    r.repeats = m_nSineRepeats;
    r.wave.offset = ToDigital(m_fSineOffset);
    r.wave.sine.frequency = m_nSineFrequency;
    r.wave.sine.amplitude = ToDigital(m_fSineAmplitude);
  }
  return true;
}

void CDlgAnalogOut::SendWaveRequest(qzPKT_AOUT_WAVEFORM& request) {
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  // With several instruments the packet goes to all of them, and its header still names the one
  // that owns the channel.
  if (status && qzIsMultiInstrument(status)) qzSendPacketToAllInstruments(&request.header, 0);
  else qzSendPacket(&request.header, 0);
}

// This and the two methods below differ only in the mode they ask for. If MakeWaveRequest cannot
// resolve a channel, nothing is sent for it.
void CDlgAnalogOut::SendWavePacket(int channel) {
  qzPKT_AOUT_WAVEFORM request{};
  if (MakeWaveRequest(channel, qzWAVEMODE_PHASES, request)) SendWaveRequest(request);
}

void CDlgAnalogOut::SendSinePacket(int channel) {
  qzPKT_AOUT_WAVEFORM request{};
  if (MakeWaveRequest(channel, qzWAVEMODE_SINE, request)) SendWaveRequest(request);
}

void CDlgAnalogOut::SendDisabledPacket(int channel) {
  qzPKT_AOUT_WAVEFORM request{};
  if (MakeWaveRequest(channel, qzWAVEMODE_DISABLED, request)) SendWaveRequest(request);
}

// ---- files ----

void CDlgAnalogOut::OnFileOpenWaveForm() {
  // A file holds the settings of one channel, so loading needs exactly one selected output.
  if (m_vChannels.size() != 1) return;
  CFileDialog dialog(TRUE, "wcf", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kFilter, this);
  if (dialog.DoModal() != IDOK) return;
  WCFUtils file(false, 0);
  // The file is applied to the channel, not to the dialog's fields. The dialog is therefore read
  // again afterwards, whatever the result, to show what the channel now has.
  const int result = file.ReadWCF(dialog.GetPathName().c_str(), uint16_t(m_vChannels.front()));
  if (result != wcf::kOk) ShowMessageBox(this, wcf::ResultText(result), nullptr, MB_OK | MB_ICONWARNING);
  ReadFromTessaly();
}

void CDlgAnalogOut::OnFileSaveWaveForm() {
  if (m_vChannels.size() != 1) return;
  // WriteWCF is given the channel and not the dialog's values, so unsent edits would be missing
  // from the file. They are sent first, or the save is dropped if the operator declines.
  const bool unsent = AnyTriggerDetailModified() || AnyWaveEditModified() || m_editSineAmplitude.IsModified() ||
                      m_editSineFrequency.IsModified() || m_editSineOffset.IsModified() ||
                      m_editSineRepeats.IsModified();
  if (unsent) {
    if (ShowMessageBox(this, "Settings must be sent prior to saving.\nSend settings?", nullptr, MB_YESNO) != IDYES)
      return;
    SaveToTessaly();
  }
  CFileDialog dialog(FALSE, "wcf", nullptr, OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_HIDEREADONLY, kFilter,
                     this);
  if (dialog.DoModal() != IDOK) return;
  WCFUtils file(false, 0);
  if (file.WriteWCF(dialog.GetPathName().c_str(), uint16_t(m_vChannels.front())) != wcf::kOk)
    ShowMessageBox(this, "Write failed", nullptr, MB_OK);
}
