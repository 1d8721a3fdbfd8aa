/*
 * Measures the signal-to-noise ratio of spike units and shows it in a list. Restart enters the
 * waiting state, which rebuilds records and rows and goes on to running; there spikes go into
 * m_units, and heartbeats drive m_clock, which says when to refresh the values and when to pause.
 * Rows hold raw pointers to the records in m_units, so both are rebuilt together. A background run
 * first takes its turn and waits for the channel settings, then measures with a 60-second auto
 * pause, writes its outputs and closes the frame. m_bFinished makes the first outcome of such a
 * run final.
 */
#include "Clarimeter/ViewClarimeter.h"

#include "Clarimeter/ClarimeterResource.h"
#include "Clarimeter/core/SnrReports.h"
#include "Clarimeter/core/WaveDrawing.h"
#include "ListenerView/DlgOptions.h"
#include "Optiform/CDlgMindaraSession.h"
#include "ListenerView/core/ListenerReports.h"
#include "ListenerView/core/UnitVisibility.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzEventRecords.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSystemRecords.h"

#include <cstring>

using clarimeter::CUnitWave;

namespace {

// Why a background run measured nothing.
constexpr const char* kNothingListed = "no channel had a unit to measure";
constexpr const char* kNoSpikes = "no spike came from any unit listed";

// Columns count from 0, so the wave is the seventh and last; DrawCell paints it, and UpdateValues
// sets no text there. kNoSortColumn is one past it, an index no column has.
constexpr int kWaveColumn = 6;
constexpr int kNoSortColumn = 7;

struct Column {
  const char* heading;
  int format;
};
const Column kColumns[] = {{"  Chan  ", LVCFMT_LEFT},  {"  Unit  ", LVCFMT_RIGHT}, {"   N    ", LVCFMT_RIGHT},
                           {" Signal ", LVCFMT_RIGHT}, {" Noise  ", LVCFMT_RIGHT}, {"  SNR   ", LVCFMT_RIGHT},
                           {"  Wave  ", LVCFMT_RIGHT}};

// The value goes through a variable argument list, so its type must match the format, which is why
// callers cast to int for %d. Text beyond 63 characters is cut off.
std::string Text(const char* format, auto value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The item data of a row is the address of its CUnitWave. Null is not tested here, so a caller
// that may hold an empty item has to test first, as RowUnit does.
const CUnitWave& Record(LPARAM data) { return *reinterpret_cast<const CUnitWave*>(data); }

// The unit's noise now, from the library's spike length and the channel's scaling.
double NoiseNow(const CUnitWave& wave) {
  uint32_t length = 0;
  qzSCALING scaling{};
  // If either library call fails the noise counts as 0, and a sort goes on with that value.
  if (qzGetSpikeLength(&length, nullptr, nullptr, 0) != 0 || qzGetAinpScaling(wave.channel, &scaling, 0) != 0) return 0;
  return wave.GetNoise(length, scaling);
}

int CALLBACK_Channel(LPARAM a, LPARAM b, LPARAM d) {
  return listener::CompareAscending(Record(a).channel, Record(b).channel, int(d));
}
int CALLBACK_Unit(LPARAM a, LPARAM b, LPARAM d) {
  return listener::CompareAscending(Record(a).unit, Record(b).unit, int(d));
}
int CALLBACK_Count(LPARAM a, LPARAM b, LPARAM d) {
  return listener::CompareAscending(Record(a).count, Record(b).count, int(d));
}
int CALLBACK_Signal(LPARAM a, LPARAM b, LPARAM d) {
  return listener::CompareAscending(Record(a).signal, Record(b).signal, int(d));
}
// Unlike signal and SNR, which UpdateValues leaves in the record, the noise is worked out anew for
// every comparison through NoiseNow.
int CALLBACK_Noise(LPARAM a, LPARAM b, LPARAM d) {
  return listener::CompareDescending(NoiseNow(Record(a)), NoiseNow(Record(b)), int(d));
}
int CALLBACK_Snr(LPARAM a, LPARAM b, LPARAM d) {
  return listener::CompareDescending(Record(a).snr, Record(b).snr, int(d));
}

// A missing table or an index past its end gives black. The mask drops the top byte, so an entry
// of 0x12345678 becomes 0x00345678.
COLORREF TableColor(const qzCOLORTABLE* table, uint32_t index) {
  return table && index < qzCOLOR_COUNT ? COLORREF(table->colors[index] & 0x00FFFFFF) : RGB(0, 0, 0);
}

// The program's profile, or that of instance 0 where no application is made (tests).
template <typename Use>
void WithOutputs(Use use) {
  // The fallback profile and the outputs object live in this call only, so the callback must not
  // keep a reference to the outputs.
  const COvoApp* app = GetOvoApp();
  const COvoProfile fallback("Clarimeter", 0);
  clarimeter::SnrOutputs outputs(app ? static_cast<const COvoProfile&>(*app) : fallback);
  use(outputs);
}

}  // namespace

CViewClarimeter::CViewClarimeter(bool background)
    : CUnitListFormView(IDD_CLARIMETER_FORM, IDC_UNIT_LIST, kNoSortColumn),
      m_bBackground(background),
      m_regAutoPause("\\Software\\Veltrane\\Clarimeter\\Options\\AutoPause", 1),
      m_regPauseSeconds("\\Software\\Veltrane\\Clarimeter\\Options\\PauseSeconds", 60) {}

CViewClarimeter::~CViewClarimeter() { StopMonitor(); }

int CViewClarimeter::OnCreate(CREATESTRUCT* cs) {
  if (CUnitListFormView::OnCreate(cs) == -1) return -1;
  return CreateList(LVS_SHOWSELALWAYS) ? 0 : -1;
}

void CViewClarimeter::OnInitialUpdate() {
  CUnitListFormView::OnInitialUpdate();
  // If the library cannot tell the length, m_nSpikeLength keeps its earlier value until a system
  // report brings one.
  if (const auto length = LibrarySpikeLength()) m_nSpikeLength = *length;
  m_bAutoPause = m_regAutoPause.GetValue() != 0;
  m_nPauseSeconds = m_regPauseSeconds.GetValue();
  m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  for (int c = 0; c < int(std::size(kColumns)); ++c) {
    m_list.InsertColumn(c, kColumns[c].heading, kColumns[c].format);
    m_list.SetColumnWidth(c, c == kWaveColumn ? 80 : 60);
  }
  if (m_bBackground) {
    // Until the run has ended, the main program must not take an earlier run's summary
    // for this one's, however this run ends (killed too).
    WithOutputs([&](clarimeter::SnrOutputs& outputs) {
      outputs.WriteSummary(clarimeter::NotRunSummaryText(Now(), clarimeter::kRunNotFinished));
    });
    m_bAutoPause = true;  // for this run only: the registry keeps the user's choice
    m_nPauseSeconds = 60;
    // The quiet limit counts from here until the first heartbeat arrives, so a run that never gets
    // any data ends too, even while it is still waiting for its turn.
    m_lastHeartbeat = std::chrono::steady_clock::now();
    SetTimer(kTimerQuiet, kQuietCheckMs);
    MeasureWithTheTurn();
  } else {
    Restart();
  }
  ShowStoredSelection();
}

// Pauses first, so that nothing is counted while another test may hold the channels. The turn is
// tried at once and, if it is taken, once a second by CheckTurn; m_turnHolder serves the message
// of a run that gives up waiting.
void CViewClarimeter::MeasureWithTheTurn() {
  SetState(listener::kStatePaused);
  if (m_turn.Take("Clarimeter", 0, &m_turnHolder)) {
    MeasureOnceTheSettingsAreBack();
    return;
  }
  m_turnWaitStart = std::chrono::steady_clock::now();
  SetTimer(kTimerTurn, kTurnCheckMs);
}

void CViewClarimeter::CheckTurn() {
  // The quiet check may have given up the run while it waited. Taking the turn now would start a
  // measurement already reported as not done.
  if (m_bFinished) {
    KillTimer(kTimerTurn);
    return;
  }
  if (m_turn.Take("Clarimeter", 0, &m_turnHolder)) {
    KillTimer(kTimerTurn);
    MeasureOnceTheSettingsAreBack();
    return;
  }
  if (std::chrono::steady_clock::now() - m_turnWaitStart < std::chrono::milliseconds(turnWaitMs)) return;
  KillTimer(kTimerTurn);
  // The wait is told in minutes, rounded up: 90000 ms would give (90000 + 59999) / 60000 = 2.
  GiveUpRun(qzTestRunningText(m_turnHolder) + " (waited " + std::to_string((turnWaitMs + 59999) / 60000) + " minutes)");
  if (m_pFrame) m_pFrame->CloseProgram();
}

// The turn has sent back what killed tests kept; a test that ended by itself has queued
// its settings before it let the turn go. The units are listed once the instrument holds
// them again.
void CViewClarimeter::MeasureOnceTheSettingsAreBack() {
  m_settingsBack = std::make_unique<clarimeter::SettingsBack>(0);
  // The timer starts before the first check because CheckSettingsBack kills it once it has an
  // answer; started afterwards, it would run on after an immediate one.
  SetTimer(kTimerSettingsBack, kSettingsBackCheckMs);
  CheckSettingsBack();
}

void CViewClarimeter::CheckSettingsBack() {
  if (m_bFinished || !m_settingsBack) {
    KillTimer(kTimerSettingsBack);
    return;
  }
  const clarimeter::SettingsBack::Look look = m_settingsBack->Check();
  if (look == clarimeter::SettingsBack::Look::kWaiting) return;
  KillTimer(kTimerSettingsBack);
  // The text is fetched before the reset destroys the object. The reset also ends the heartbeats
  // that ProcessPktHeartbeat passes to it.
  const std::string notBack = m_settingsBack->NotBackText();
  m_settingsBack.reset();
  if (look == clarimeter::SettingsBack::Look::kBack) {
    Restart();  // the units and the list as the user set the channels, counted from zero
    return;
  }
  GiveUpRun(notBack);
  if (m_pFrame) m_pFrame->CloseProgram();
}

// Entering the waiting state does the work: PSWaiting::Enter rebuilds the list and goes on to
// running. The label is set back because ShowCounterStep may have switched it to minutes.
void CViewClarimeter::Restart() {
  SetState(listener::kStateWaiting);
  if (m_pFrame) m_pFrame->SetCounterLabel("Seconds ");
}

std::optional<uint32_t> CViewClarimeter::LibrarySpikeLength() {
  uint32_t length = 0;
  if (qzGetSpikeLength(&length, nullptr, nullptr, 0) != 0) return std::nullopt;
  return length;
}

// ---- units and list ----

void CViewClarimeter::RebuildUnits() {
  const uint32_t total = qzGetTotalChanCount(0);
  m_units.clear();
  // Every channel gets a record for each unit, shown or not, so a record's index is plain
  // arithmetic: (channel - 1) * kUnitsPerChannel + unit. Channel 2, unit 1 is at kUnitsPerChannel
  // + 1. AddSpike relies on this order.
  for (uint32_t channel = 1; channel <= total; ++channel)
    for (uint32_t unit = 0; unit < listener::kUnitsPerChannel; ++unit)
      m_units.push_back(boost::shared_ptr<CUnitWave>(new CUnitWave(uint16_t(channel), uint8_t(unit))));
  m_listed.assign(m_units.size(), false);

  m_list.DeleteAllItems();
  const listener::InstanceUnitConfig config(0);
  for (uint32_t channel = 1; channel <= total; ++channel) {
    for (uint32_t unit = 0; unit < listener::kUnitsPerChannel; ++unit) {
      if (!listener::IsUnitShown(channel, unit, m_options, config)) continue;
      const size_t entry = (channel - 1) * listener::kUnitsPerChannel + unit;
      const int row = m_list.InsertItem(m_list.GetItemCount(), listener::ChannelLabel(channel).c_str());
      m_list.SetItemText(row, 1, Text("%d", int(unit)).c_str());
      m_list.SetItemData(row, DWORD_PTR(m_units[entry].get()));
      m_listed[entry] = true;
    }
  }
  m_list.SetColumnWidth(0, std::max(60, m_list.GetColumnWidth(0)));
  if (m_list.GetItemCount() > 0) return;
  if (m_bBackground) {
    // Unattended: nothing to measure, and nobody to answer a box.
    GiveUpRun(kNothingListed);
    if (m_pFrame) m_pFrame->CloseProgram();
    return;
  }
  m_monitor.MarkPending();  // data waits while the box is up
  AfxMessageBox(kNoUnitsText, MB_OK | MB_ICONEXCLAMATION);
  m_monitor.ClearPending();
}

// Uses the library's present spike length and the channel's present scaling, so a change of either
// shows at the next call. If one of them cannot be read, the result is an empty UnitValues.
clarimeter::UnitValues CViewClarimeter::ValuesOf(const CUnitWave& wave) const {
  const auto length = LibrarySpikeLength();
  qzSCALING scaling{};
  if (!length || qzGetAinpScaling(wave.channel, &scaling, 0) != 0) return {};
  return clarimeter::ComputeUnitValues(wave, *length, scaling);
}

// Signal and SNR are written back to the record because the sort and ReportRows read them there;
// the noise is only shown.
void CViewClarimeter::UpdateValues() {
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    auto* wave = reinterpret_cast<CUnitWave*>(m_list.GetItemData(row));
    if (!wave) continue;
    const clarimeter::UnitValues values = ValuesOf(*wave);
    wave->signal = values.signal;
    wave->snr = values.snr;
    m_list.SetItemText(row, 2, Text("%u", wave->count).c_str());
    // Any fraction of the signal is cut, not rounded: 41.9 would show as 41.
    m_list.SetItemText(row, 3, Text("%d", int(values.signal)).c_str());
    m_list.SetItemText(row, 4, Text("%.2f", values.noise).c_str());
    m_list.SetItemText(row, 5, Text("%.2f", values.snr).c_str());
    m_list.RedrawItems(row, row);
  }
}

// Each listed unit adds its ratio, even one without spikes. The ratios are worked out afresh, not
// read from the records.
clarimeter::SnrStatistics CViewClarimeter::ComputeStatistics() const {
  std::vector<double> ratios;
  for (int row = 0; row < m_list.GetItemCount(); ++row)
    if (const auto* wave = reinterpret_cast<const CUnitWave*>(m_list.GetItemData(row)))
      ratios.push_back(ValuesOf(*wave).snr);
  return clarimeter::ComputeStatistics(std::move(ratios));
}

std::vector<clarimeter::ReportRow> CViewClarimeter::ReportRows() const {
  std::vector<clarimeter::ReportRow> rows;
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    const auto* wave = reinterpret_cast<const CUnitWave*>(m_list.GetItemData(row));
    if (!wave) continue;
    // Starting at 0 gives SortMethodName a defined value even if the call fails without filling
    // them in.
    uint32_t options = 0, filter = 0;
    qzGetAinpSpikeOptions(wave->channel, &options, &filter, 0);
    rows.push_back({listener::ChannelLabel(wave->channel), wave->channel, wave->unit, wave->count, wave->signal, ValuesOf(*wave).noise,
                    wave->snr, clarimeter::SortMethodName(options)});
  }
  return rows;
}

// ---- packets ----

void CViewClarimeter::PSWaiting::Enter(int) {
  // RebuildUnits may give up a background run that has nothing listed. The state still goes on to
  // running, where OnHeartbeat does nothing once m_bFinished is set.
  m_pView->RebuildUnits();
  m_pView->SetState(listener::kStateRunning);
}

void CViewClarimeter::PSRunning::Enter(int) { m_pView->m_clock.Enter(); }

void CViewClarimeter::PSRunning::ProcessPktHeartbeat(const qzPKT_HEADER* packet) { m_pView->OnHeartbeat(packet); }

void CViewClarimeter::PSRunning::ProcessPktSpike(const qzPKT_HEADER* packet) { m_pView->AddSpike(packet); }

void CViewClarimeter::ProcessPktHeartbeat(const qzPKT_HEADER* packet) {
  // Noted in every state, also while a background run waits paused for its turn; otherwise
  // CheckQuiet would take that wait for a silent instrument.
  m_lastHeartbeat = std::chrono::steady_clock::now();
  if (m_settingsBack) m_settingsBack->OnHeartbeat();
  m_states.Current().ProcessPktHeartbeat(packet);
}

void CViewClarimeter::OnHeartbeat(const qzPKT_HEADER* packet) {
  if (m_bFinished) return;
  const clarimeter::ClockStep step = m_clock.OnHeartbeat(packet->instrument, m_bAutoPause, m_nPauseSeconds);
  // Values are refreshed before the pause is handled: when a step asks for both, the background
  // report reads the signal and SNR that UpdateValues has just stored.
  if (step.updateValues) UpdateValues();
  if (step.pause) {
    SetState(listener::kStatePaused);
    if (m_bBackground) FinishBackgroundRun();
    return;
  }
  ShowCounterStep(step);
}

void CViewClarimeter::ShowCounterStep(const clarimeter::ClockStep& step) {
  if (!step.showCounter || !m_pFrame) return;
  m_pFrame->SetCounter(step.counter);
  // The label is only switched to minutes here; Restart sets it back to seconds.
  if (step.minutesLabel) m_pFrame->SetCounterLabel("Minutes ");
}

// Spikes of the listed units only: a channel's events (unit 0 of a digital input, a
// 12-byte payload) never reach a waveform record.
void CViewClarimeter::AddSpike(const qzPKT_HEADER* packet) {
  const uint32_t channel = packet->chid;
  const uint32_t unit = packet->type;
  // Channels count from 1 and the subtraction below is unsigned, so a channel of 0 let through
  // here would wrap to a huge index.
  if (channel < 1 || channel > qzGetTotalChanCount(0) || unit >= listener::kUnitsPerChannel) return;
  const size_t entry = size_t(channel - 1) * listener::kUnitsPerChannel + unit;
  // The channel count above is asked anew, while m_units keeps its size from the last rebuild. The
  // index is therefore checked against the records too before m_listed is read.
  if (entry >= m_units.size() || !m_listed[entry]) return;
  const auto length = LibrarySpikeLength();
  if (!length) return;
  const uint32_t n = clarimeter::SamplesToAdd(*length, packet->dlen);
  if (n == 0) return;
  const auto* spike = reinterpret_cast<const qzPKT_SPIKE*>(packet);
  m_units[entry]->AddWaveform(spike->wave, n);
}

// Setting the timer again restarts its delay, so a burst of channel reports ends in one refresh,
// 500 ms after the last of them.
void CViewClarimeter::ProcessPktChanInfo(const qzPKT_HEADER* packet) {
  if (packet->type == qzTYPE_CHANINFO_REPORT || packet->type == qzTYPE_CHANINFO_SCALING_REPORT)
    SetTimer(kTimerValues, kValuesDelayMs);
}

void CViewClarimeter::ProcessPktSysInfo(const qzPKT_HEADER* packet) {
  if (packet->type != qzTYPE_SYSINFO_SPKLEN_REPORT) return;
  // dlen counts 4-byte words: a dlen of 3 means 12 bytes after the header. A packet that ends
  // before the whole spikelen field is ignored, and the earlier length stays.
  if (qzPKT_HEADER_SIZE + 4u * packet->dlen < offsetof(qzPKT_SYSINFO, spikelen) + sizeof(uint32_t)) return;
  m_nSpikeLength = reinterpret_cast<const qzPKT_SYSINFO*>(packet)->spikelen;
}

void CViewClarimeter::OnTimer(UINT_PTR id) {
  if (id == kTimerQuiet) return CheckQuiet();
  if (id == kTimerTurn) return CheckTurn();
  if (id == kTimerSettingsBack) return CheckSettingsBack();
  if (id != kTimerValues) return CUnitListFormView::OnTimer(id);
  // A timer repeats until it is killed, and this refresh is wanted once per delay.
  KillTimer(kTimerValues);
  UpdateValues();
}

// Unattended, nobody would ever end a run whose heartbeats stopped while the main program
// runs on (its instrument stopped, its link failed): the wait has an end, counted by the
// clock.
void CViewClarimeter::CheckQuiet() {
  // A finished run falls through to KillTimer, so the timer stops with it and no reason is
  // reported.
  if (!m_bFinished && std::chrono::steady_clock::now() - m_lastHeartbeat < std::chrono::milliseconds(quietLimitMs))
    return;
  KillTimer(kTimerQuiet);
  if (m_bFinished) return;
  // Seconds are rounded up: a limit of 30500 ms would read as 31.
  GiveUpRun("no data came from the instrument for " + std::to_string((quietLimitMs + 999) / 1000) + " seconds");
  if (m_pFrame) m_pFrame->CloseProgram();
}

// ---- the end of a background run ----

bool CViewClarimeter::MeasuredNothing() const {
  // An empty list passes through the loop and counts as nothing measured.
  for (int row = 0; row < m_list.GetItemCount(); ++row)
    if (const auto* wave = reinterpret_cast<const CUnitWave*>(m_list.GetItemData(row)); wave && wave->count > 0)
      return false;
  return true;
}

void CViewClarimeter::FinishBackgroundRun() {
  if (m_bFinished) return;
  // Statistics of units that got no spike would be a result made of nothing.
  if (MeasuredNothing()) {
    GiveUpRun(m_list.GetItemCount() == 0 ? kNothingListed : kNoSpikes);
    if (m_pFrame) m_pFrame->CloseProgram();
    return;
  }
  // Set before the frame closes, so that GiveUpRun, reached again through EndUnfinishedRun at
  // exit, neither replaces the result nor records a reason.
  m_bFinished = true;
  WithOutputs(
      [&](clarimeter::SnrOutputs& outputs) { outputs.WriteBackgroundEnd(Now(), ComputeStatistics(), ReportRows()); });
  if (m_pFrame) m_pFrame->CloseProgram();
}

// ExitInstance asks this last. GiveUpRun does nothing for a run already finished, so the answer is
// empty after a completed measurement and the earlier reason after one that was given up; only a
// run still open gets one of the reasons here.
std::string CViewClarimeter::EndUnfinishedRun() {
  GiveUpRun(m_monitor.MainProgramGone() ? "the main program has gone" : "the program was ended");
  return m_notDone;
}

// The first outcome stands: an attended or already finished run returns at once. Callers must
// therefore not set m_bFinished themselves beforehand, or the reason would be lost.
void CViewClarimeter::GiveUpRun(const std::string& why) {
  if (!m_bBackground || m_bFinished) return;
  m_bFinished = true;
  WithOutputs([&](clarimeter::SnrOutputs& outputs) { outputs.WriteNotRun(Now(), why); });
  m_notDone = clarimeter::NotRunSentence(why);
}

// ---- list interaction ----

listener::UnitRow CViewClarimeter::RowUnit(DWORD_PTR itemData) const {
  if (!itemData) return {};
  const CUnitWave& wave = Record(LPARAM(itemData));
  return {wave.channel, wave.unit, false};
}

PFNLVCOMPARE CViewClarimeter::ColumnCompare(int column) const {
  static const PFNLVCOMPARE compares[] = {&CALLBACK_Channel, &CALLBACK_Unit,  &CALLBACK_Count,
                                          &CALLBACK_Signal,  &CALLBACK_Noise, &CALLBACK_Snr};
  // The table covers columns 0 to 5. The wave column, 6, and kNoSortColumn, 7, have no comparison
  // and get null, as does a negative index.
  return column >= 0 && column < int(std::size(compares)) ? compares[column] : nullptr;
}

void CViewClarimeter::SetStatusText(const std::string& text) {
  if (m_pFrame) m_pFrame->SetStatusText(text);
}

int CViewClarimeter::DrawnColumn() const { return kWaveColumn; }

void CViewClarimeter::DrawCell(NMLVCUSTOMDRAW* draw) const {
  CDC* dc = draw->nmcd.hdc;
  const auto* wave = reinterpret_cast<const CUnitWave*>(draw->nmcd.lItemlParam);
  if (!dc || !wave) return;
  CRect rect = draw->nmcd.rc;
  rect.top += 1;
  const qzCOLORTABLE* colors = nullptr;
  qzGetColorTable(&colors, 0);
  dc->FillSolidRect(rect, TableColor(colors, qzCOLOR_BACKGROUND));
  CPen pen(PS_SOLID, 1, TableColor(colors, qzCOLOR_UNIT_FIRST + wave->unit));
  CPen* old = dc->SelectObject(&pen);
  qzSCALING scaling{};
  int32_t smpmin = 0, smpmax = 0, spkmax = 0, lncmax = 0;
  clarimeter::MeanWave mean{};
  int64_t scale = 0;
  // Without the scaling the mean stays all zero and the scale 0. If only the display range is
  // unavailable, the mean is drawn from real data but the scale is still 0.
  if (qzGetAinpScaling(wave->channel, &scaling, 0) == 0) {
    wave->GetMeanWaveform(mean.data(), m_nSpikeLength, scaling);
    if (qzGetAinpDisplay(wave->channel, &smpmin, &smpmax, &spkmax, &lncmax, 0) == 0)
      scale = clarimeter::WaveScale(spkmax, scaling);
  }
  std::vector<CPoint> points;
  for (const clarimeter::WavePoint& p :
       clarimeter::WavePoints(rect.left, rect.top, rect.right, rect.bottom, mean, m_nSpikeLength, scale))
    points.emplace_back(p.x, p.y);
  if (points.size() >= 2) dc->Polyline(points.data(), int(points.size()));
  // The pen must be out of the device context before it is destroyed at the end of this function.
  dc->SelectObject(old);
}

// ---- commands ----

bool CViewClarimeter::OnViewCommand(UINT id) {
  switch (id) {
    case ID_RESTART: Restart(); return true;
    case ID_FONT_LARGER: m_list.IncreaseFont(); return true;
    case ID_FONT_SMALLER: m_list.DecreaseFont(); return true;
    case ID_PAUSE:
      if (GetState() == listener::kStatePaused) {
        // Resuming goes through the waiting state, so records and rows are made anew and the
        // measurement starts over instead of carrying on.
        SetState(listener::kStateWaiting);
      } else {
        SetState(listener::kStatePaused);
        // The pause may fall between two refreshes by the clock, so the list is brought up to the
        // last spike counted.
        UpdateValues();
      }
      return true;
    case ID_ALL_UNITS:
      ToggleAllUnits();
      Restart();
      return true;
    case ID_UNCLASSIFIED_UNITS:
      ToggleUnclassifiedUnits();
      Restart();
      return true;
    case ID_OPTIONS: EditOptions(); return true;
    case ID_FILE_SAVE: SaveReport(); return true;
    default: return false;
  }
}

bool CViewClarimeter::IsCommandChecked(UINT id) const {
  switch (id) {
    case ID_PAUSE: return GetState() == listener::kStatePaused;
    case ID_ALL_UNITS: return m_options.allUnits;
    case ID_UNCLASSIFIED_UNITS: return m_options.unclassifiedUnits;
    default: return false;
  }
}

void CViewClarimeter::EditOptions() {
  CDlgOptions dialog(this);
  dialog.m_bPauseAfter = m_bAutoPause ? 1 : 0;
  dialog.m_nPauseSeconds = m_nPauseSeconds;
  m_monitor.MarkPending();
  const INT_PTR answer = dialog.DoModal();
  m_monitor.ClearPending();
  // Cancel changes nothing. OK stores the choice in the registry for later runs and in the members
  // that OnHeartbeat hands to the clock, then starts over under the new limit.
  if (answer != IDOK) return;
  m_regAutoPause.SetValue(dialog.m_bPauseAfter ? 1 : 0);
  m_regPauseSeconds.SetValue(dialog.m_nPauseSeconds);
  m_bAutoPause = dialog.m_bPauseAfter != 0;
  m_nPauseSeconds = dialog.m_nPauseSeconds;
  Restart();
}

void CViewClarimeter::SaveReport() {
  CFileDialog dialog(FALSE, "*.txt", nullptr, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                     "ASCII (*.txt)|*.txt|All Files (*.*)|*.*||", this);
  m_monitor.MarkPending();
  const INT_PTR answer = dialog.DoModal();
  const bool saved =
      answer == IDOK && listener::WriteTextFile(dialog.GetPathName().c_str(),
                                                clarimeter::SavedReportText(Now(), ComputeStatistics(), ReportRows()));
  // Cancel and a failed write both leave saved false, but only the failed write is worth a
  // message.
  if (answer == IDOK && !saved) AfxMessageBox("Unable to open the file", MB_OK | MB_ICONEXCLAMATION);
  // Data is still held back here, because the archive step can open boxes of its own.
  if (saved) ArchiveAttendedRun();
  m_monitor.ClearPending();
}

// A research cart archives what the operator saves too, once the session is named; a
// background run has nobody to ask and logs why it wrote no archive.
void CViewClarimeter::ArchiveAttendedRun() {
  if (m_bBackground) return;
  const COvoApp* app = GetOvoApp();
  COvoProfile fallback("Clarimeter", 0);
  const COvoProfile& profile = app ? static_cast<const COvoProfile&>(*app) : fallback;
  CString cart, patient, cable;
  profile.GetGlobalProfileString(cart, "", "CartType", "meridane");
  if (!IsResearchCart(std::string(cart))) return;
  profile.GetGlobalProfileString(patient, "", "PatientId", "");
  profile.GetGlobalProfileString(cable, "", "CableSN", "");
  std::string patientId(patient), cableSerial(cable);
  if (!CDlgMindaraSession::AskWhenMissing(this, patientId, cableSerial)) return;
  // The answers are stored before the archive is written: WriteArchiveCopy gets no ids as
  // arguments, and outputs is built from this profile.
  profile.WriteGlobalProfileString("", "PatientId", patientId.c_str());
  profile.WriteGlobalProfileString("", "CableSN", cableSerial.c_str());
  clarimeter::SnrOutputs outputs(profile);
  if (!outputs.WriteArchiveCopy(Now(), ComputeStatistics(), ReportRows()))
    AfxMessageBox("Unable to write the archive copy", MB_OK | MB_ICONEXCLAMATION);
}
