/*
 * Turns heartbeat and spike packets into a modulation index and a rate histogram for each listed
 * unit. Spikes go into the unit table under the slot the clock names; heartbeats drive the clock,
 * and at a slot boundary the running state refreshes the list when due and samples the rates. The
 * waiting state comes before running on every start or resume. List rows hold raw pointers to
 * records the table owns, so a row must go before its record. A new range, bin count or window
 * count rebuilds the units and starts over.
 */
#include "Modulation/ViewModulation.h"

#include "ListenerView/DlgOptions.h"
#include "ListenerView/core/ListenerReports.h"
#include "ListenerView/core/UnitVisibility.h"
#include "Modulation/ModulationResource.h"
#include "Modulation/SettingsDialogs.h"
#include "Modulation/core/HistogramDrawing.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"

#include <QApplication>
#include <QPalette>

using modulation::CUnitModulation;
using modulation::UnitRecord;

namespace {

constexpr int kIndexColumn = 2;
constexpr int kHistogramColumn = 3;
// One past the last column index, 3, so it names no column of the list.
constexpr int kNoSortColumn = 4;
constexpr int kHistogramStartWidth = 500;
const COLORREF kBinLine = RGB(224, 224, 224);
const COLORREF kBinBar = RGB(255, 0, 0);

const char* const kOptionsKey = "\\Software\\Veltrane\\Modulation\\Options\\";

CString OptionPath(const char* value) { return CString((std::string(kOptionsKey) + value).c_str()); }

// The format must fit the type of the value. Results beyond 63 characters are cut.
std::string Text(const char* format, auto value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The data must not be null; RowUnit tests it before coming here.
const CUnitModulation& Record(LPARAM data) { return *reinterpret_cast<const CUnitModulation*>(data); }

int CALLBACK_Channel(LPARAM a, LPARAM b, LPARAM d) {
  return listener::CompareAscending(Record(a).channel, Record(b).channel, int(d));
}
int CALLBACK_Unit(LPARAM a, LPARAM b, LPARAM d) {
  return listener::CompareAscending(Record(a).unit, Record(b).unit, int(d));
}
// -d when index a < index b: ascending on the first click.
int CALLBACK_Index(LPARAM a, LPARAM b, LPARAM d) {
  return listener::CompareDescending(Record(a).index, Record(b).index, -int(d));
}

COLORREF WindowColour() {
  const QColor c = QApplication::palette().color(QPalette::Base);
  return RGB(c.red(), c.green(), c.blue());
}

}  // namespace

CViewModulation::CViewModulation()
    : CUnitListFormView(IDD_MODULATION_FORM, IDC_UNIT_LIST, kNoSortColumn),
      m_regLowHz(OptionPath("Low Scan Frequency"), 0),
      m_regHighHz(OptionPath("Hi Scan Frequency"), 50),
      m_regBins(OptionPath("Num Freq Bins"), 10),
      m_regWindows(OptionPath("Num 50 ms windows collected"), 1),
      m_regAutoPause(OptionPath("AutoPause"), 1),
      m_regPauseSeconds(OptionPath("PauseSeconds"), 60) {
  // The values are matched to the fields of Settings by position, so their order here matters.
  m_settings = modulation::ValidSettings({m_regLowHz.GetValue(), m_regHighHz.GetValue(), m_regBins.GetValue(),
                                          m_regWindows.GetValue(), m_regAutoPause.GetValue(),
                                          m_regPauseSeconds.GetValue()});
}

// Stops the monitor while the clock, table and states still exist; the base destructor runs only
// after these members are gone.
CViewModulation::~CViewModulation() { StopMonitor(); }

int CViewModulation::OnCreate(CREATESTRUCT* cs) {
  if (CUnitListFormView::OnCreate(cs) == -1) return -1;
  // Returning -1 makes the creation of the window fail.
  return CreateList(LVS_SHOWSELALWAYS) ? 0 : -1;
}

void CViewModulation::OnInitialUpdate() {
  CUnitListFormView::OnInitialUpdate();
  // The clock needs its timing first, because the histogram heading shows the slot length.
  m_clock.SetTiming(modulation::TimingForWindows(m_settings.windows));
  m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, " Chan", LVCFMT_LEFT, 50);
  m_list.InsertColumn(1, " Unit", LVCFMT_RIGHT, 45);
  m_list.InsertColumn(kIndexColumn, "Mod Index", LVCFMT_RIGHT, 70);
  // Made with an empty title because ShowHistogramHeading reads the width of this column and then
  // puts a titled one in its place.
  m_list.InsertColumn(kHistogramColumn, "", LVCFMT_LEFT, kHistogramStartWidth);
  ShowHistogramHeading();
  Restart();
  ShowStoredSelection();
}

// ---- units and list ----

void CViewModulation::BuildUnitTable() {
  const uint32_t total = qzGetTotalChanCount(0);
  const listener::InstanceUnitConfig config(0);
  std::vector<UnitRecord> records;
  // Channels count from 1, units from 0. Each record gets its bin count here, which is why a new
  // bin count needs new records. With no channels the table stays empty and RebuildUnits says so.
  for (uint32_t channel = 1; channel <= total; ++channel)
    for (uint32_t unit = 0; unit < listener::kUnitsPerChannel; ++unit)
      if (listener::IsUnitShown(channel, unit, m_options, config))
        records.push_back(UnitRecord(new CUnitModulation(uint16_t(channel), uint8_t(unit), m_settings.bins)));
  m_table.Assign(std::move(records));
}

void CViewModulation::FillUnitList() {
  // Each row keeps a plain pointer to its record; the table remains the owner, so the pointer
  // holds only until the record is removed or the table is assigned anew.
  for (const UnitRecord& record : m_table.Records()) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), listener::ChannelLabel(record->channel).c_str());
    m_list.SetItemText(row, 1, Text("%d", int(record->unit)).c_str());
    m_list.SetItemData(row, DWORD_PTR(record.get()));
  }
  m_list.SetColumnWidth(0, std::max(50, m_list.GetColumnWidth(0)));
}

// The rows go before their records: no row ever points at a released record.
bool CViewModulation::RebuildUnits() {
  m_list.DeleteAllItems();
  BuildUnitTable();
  FillUnitList();
  if (!m_table.Empty()) return true;
  m_monitor.MarkPending();  // data waits while the box is up
  AfxMessageBox(kNoUnitsText, MB_OK | MB_ICONEXCLAMATION);
  m_monitor.ClearPending();
  return false;
}

void CViewModulation::Restart() {
  // With no unit listed the state is left as it was.
  if (!RebuildUnits()) return;
  SetState(listener::kStateWaiting);
  // Undoes the "Minutes " that a long run may have put there.
  if (m_pFrame) m_pFrame->SetSecondsLabel("Seconds ");
  // Entering the waiting state clears only the rings. Pausing and resuming with ID_PAUSE therefore
  // does not come through this call.
  m_table.ClearHistograms();
}

// Callers store the new values in m_settings, and a new timing in the clock, before calling. The
// flag is never reset, so the heading says "window" instead of "sample" from the first change on.
// The heading is renewed before the rebuild, and so is right even when no unit is left to list.
void CViewModulation::ApplySettings() {
  m_bSettingsChanged = true;
  ShowHistogramHeading();
  if (!RebuildUnits()) return;
  SetState(listener::kStateWaiting);
  m_table.ClearHistograms();
}

void CViewModulation::ShowHistogramHeading() {
  // The title is changed by replacing the column, so the width has to be read before the deletion.
  // A width of 0 falls back to 500.
  const int width = m_list.GetColumnWidth(kHistogramColumn);
  m_list.DeleteColumn(kHistogramColumn);
  m_list.InsertColumn(kHistogramColumn,
                      modulation::HistogramHeading(m_settings, m_clock.Timing().slotMs, m_bSettingsChanged).c_str(),
                      LVCFMT_LEFT, width > 0 ? width : kHistogramStartWidth);
}

void CViewModulation::UpdateModulation() {
  std::vector<double> indices;
  // Goes by the rows of the list, so the mean covers just the units still shown.
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    auto* record = reinterpret_cast<CUnitModulation*>(m_list.GetItemData(row));
    if (!record) continue;
    const double index = record->ComputeIndex();
    indices.push_back(index);
    m_list.SetItemText(row, kIndexColumn, Text("%.2f", index).c_str());
    // The histogram is painted by DrawCell and has no text whose change would redraw it.
    m_list.RedrawItems(row, row);
  }
  // Without any index there is no mean, and the counter keeps its last text.
  if (const auto mean = modulation::MeanIndex(indices); mean && m_pFrame) m_pFrame->SetIndexText(Text("%.2f", *mean));
}

void CViewModulation::DeleteSelectedUnits() {
  // The search starts from the top after each deletion because the rows below move up: with rows 2
  // and 3 selected, deleting 2 turns 3 into 2. The pointer is read before the row goes, and the
  // record is released last.
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(-1, LVNI_SELECTED)) {
    const auto* record = reinterpret_cast<const CUnitModulation*>(m_list.GetItemData(row));
    m_list.DeleteItem(row);
    m_table.Remove(record);
  }
}

// Takes the rows in their present order and the index stored in each record, without computing it
// again.
std::vector<modulation::IndexRow> CViewModulation::ReportRows() const {
  std::vector<modulation::IndexRow> rows;
  for (int row = 0; row < m_list.GetItemCount(); ++row)
    if (const auto* record = reinterpret_cast<const CUnitModulation*>(m_list.GetItemData(row)))
      rows.push_back({listener::ChannelLabel(record->channel), record->unit, record->index});
  return rows;
}

// ---- packets ----

void CViewModulation::PSWaiting::Enter(int) {
  m_pView->m_clock.EnterWaiting();
  m_pView->m_table.ClearRings();
}

void CViewModulation::PSWaiting::ProcessPktHeartbeat(const qzPKT_HEADER* packet) {
  if (m_pView->m_clock.WaitingHeartbeat(packet->instrument).startRunning) m_pView->SetState(listener::kStateRunning);
}

void CViewModulation::PSWaiting::ProcessPktSpike(const qzPKT_HEADER* packet) {
  // The clock gives no slot while spikes are to be skipped, and the spike is then dropped.
  if (const auto slot = m_pView->m_clock.WaitingSpikeSlot()) m_pView->m_table.AddSpike(*slot, packet->chid, packet->type);
}

void CViewModulation::PSRunning::Enter(int) { m_pView->m_clock.EnterRunning(); }

void CViewModulation::PSRunning::ProcessPktHeartbeat(const qzPKT_HEADER* packet) {
  m_pView->OnRunningHeartbeat(packet);
}

void CViewModulation::PSRunning::ProcessPktSpike(const qzPKT_HEADER* packet) {
  m_pView->m_table.AddSpike(m_pView->m_clock.CurrentSlot(), packet->chid, packet->type);
}

// Does nothing between slot boundaries. On a refresh the indices are computed before SampleRates,
// so they do not yet include the rates taken at this boundary. A pause comes after the sampling,
// which keeps the last slot, and returns before the seconds counter is touched.
void CViewModulation::OnRunningHeartbeat(const qzPKT_HEADER* packet) {
  const modulation::SlotStep step =
      m_clock.RunningHeartbeat(packet->instrument, m_settings.autoPause != 0, m_settings.pauseSeconds);
  if (!step.boundary) return;
  if (step.refresh) {
    Invalidate();
    UpdateModulation();
  }
  m_table.SampleRates(step.slot, m_clock.Timing().slotMs, m_settings.lowHz, m_settings.highHz);
  if (step.pause) {
    SetState(listener::kStatePaused);
    return;
  }
  if (!step.showCounter || !m_pFrame) return;
  m_pFrame->SetSeconds(step.counter);
  if (step.minutesLabel) m_pFrame->SetSecondsLabel("Minutes ");
}

// ---- list interaction and drawing ----

listener::UnitRow CViewModulation::RowUnit(DWORD_PTR itemData) const {
  // A row without a record yields a default UnitRow.
  if (!itemData) return {};
  const CUnitModulation& record = Record(LPARAM(itemData));
  return {record.channel, record.unit, false};
}

PFNLVCOMPARE CViewModulation::ColumnCompare(int column) const {
  // Positions follow the list columns: channel 0, unit 1, index 2. The histogram column, 3, gets a
  // null pointer, as does a negative number.
  static const PFNLVCOMPARE compares[] = {&CALLBACK_Channel, &CALLBACK_Unit, &CALLBACK_Index};
  return column >= 0 && column < int(std::size(compares)) ? compares[column] : nullptr;
}

void CViewModulation::OnColumnClick(int column) {
  // A click on the histogram heading opens the range dialog and does not reach the base class.
  if (column == kHistogramColumn) {
    EditFrequencyRange();
    return;
  }
  CUnitListFormView::OnColumnClick(column);
}

void CViewModulation::SetStatusText(const std::string& text) {
  if (m_pFrame) m_pFrame->SetStatusText(text);
}

void CViewModulation::OnSize(UINT type, int cx, int cy) {
  CUnitListFormView::OnSize(type, cx, cy);
  // A minimised or hidden view has no useful width to fit to, and a size message can come before
  // the list exists.
  if (type != SIZE_MINIMIZED && IsWindowVisible() && m_list.GetSafeHwnd()) FitHistogramColumn();
}

// The histogram column takes what the other columns leave of the view's width.
void CViewModulation::FitHistogramColumn() {
  if (m_list.GetColumnCount() <= kHistogramColumn) return;
  CRect client, place;
  GetClientRect(&client);
  m_list.GetWindowRect(&place);
  CPoint corner(place.left, place.top);
  ScreenToClient(&corner);
  // With a client width of 800, the list at x 0, a scroll bar of 17 and 4 columns, 779 is left;
  // columns of 50, 45 and 70 bring it to 614.
  int width = client.right - corner.x - GetSystemMetrics(SM_CXVSCROLL) - m_list.GetColumnCount();
  for (int c = 0; c < kHistogramColumn; ++c) width -= m_list.GetColumnWidth(c);
  // When the other columns need more than the view has, the result is negative and the width
  // becomes 0.
  m_list.SetColumnWidth(kHistogramColumn, std::max(int(int16_t(width)), 0));
}

int CViewModulation::DrawnColumn() const { return kHistogramColumn; }

void CViewModulation::DrawCell(NMLVCUSTOMDRAW* draw) const {
  CDC* dc = draw->nmcd.hdc;
  const auto* record = reinterpret_cast<const CUnitModulation*>(draw->nmcd.lItemlParam);
  if (!dc || !record) return;
  const CRect rect = draw->nmcd.rc;
  // The background is painted first because an empty histogram yields no shapes, and old bars have
  // to vanish.
  dc->FillSolidRect(rect, WindowColour());
  const modulation::HistogramShapes shapes =
      modulation::HistogramCell(rect.left, rect.top, rect.right, rect.bottom, record->histogram.data(), record->binCount);
  CPen pen(PS_SOLID, 1, kBinLine);
  CPen* old = dc->SelectObject(&pen);
  for (int x : shapes.lines) {
    dc->MoveTo(x, rect.top);
    dc->LineTo(x, rect.bottom);
  }
  // The old pen goes back before the local pen is destroyed, since a pen must not be deleted while
  // selected.
  dc->SelectObject(old);
  for (const modulation::BinBar& bar : shapes.bars)
    dc->FillSolidRect(CRect(bar.left, bar.top, bar.left + bar.width, bar.top + bar.height), kBinBar);
}

// ---- commands ----

bool CViewModulation::OnViewCommand(UINT id) {
  switch (id) {
    case ID_RESTART: Restart(); return true;
    case ID_FONT_LARGER: m_list.IncreaseFont(); return true;
    case ID_FONT_SMALLER: m_list.DecreaseFont(); return true;
    case ID_PAUSE:
      // Resuming goes to waiting, not straight to running, so the rings are cleared and filled
      // again before the indices go on.
      SetState(GetState() == listener::kStatePaused ? listener::kStateWaiting : listener::kStatePaused);
      return true;
    case ID_ALL_UNITS:
      // The option has to change before Restart, which picks the units by m_options.
      ToggleAllUnits();
      Restart();
      return true;
    case ID_UNCLASSIFIED_UNITS:
      ToggleUnclassifiedUnits();
      Restart();
      return true;
    case ID_DELETE_UNITS: DeleteSelectedUnits(); return true;
    case ID_TIMING_OPTIONS: EditOptions(); return true;
    case ID_FREQUENCY_RANGE: EditFrequencyRange(); return true;
    case ID_WINDOW_COUNT: EditWindowCount(); return true;
    case ID_FILE_SAVE: SaveModulationReport(); return true;
    default: return false;
  }
}

bool CViewModulation::IsCommandChecked(UINT id) const {
  switch (id) {
    case ID_PAUSE: return GetState() == listener::kStatePaused;
    case ID_ALL_UNITS: return m_options.allUnits;
    case ID_UNCLASSIFIED_UNITS: return m_options.unclassifiedUnits;
    default: return false;
  }
}

// Data waits in the ring while a dialog is up.
INT_PTR CViewModulation::ModalWithDataHeld(CDialog& dialog) {
  m_monitor.MarkPending();
  const INT_PTR answer = dialog.DoModal();
  m_monitor.ClearPending();
  return answer;
}

// The running state reads both values at its next slot boundary.
void CViewModulation::EditOptions() {
  CDlgOptions dialog(this);
  dialog.m_bPauseAfter = m_settings.autoPause ? 1 : 0;
  dialog.m_nPauseSeconds = m_settings.pauseSeconds;
  // On OK the values are stored without ApplySettings, so the run and its histograms go on
  // undisturbed.
  if (ModalWithDataHeld(dialog) != IDOK) return;
  m_settings.autoPause = dialog.m_bPauseAfter ? 1 : 0;
  m_settings.pauseSeconds = dialog.m_nPauseSeconds;
  m_regAutoPause.SetValue(m_settings.autoPause);
  m_regPauseSeconds.SetValue(m_settings.pauseSeconds);
}

void CViewModulation::EditFrequencyRange() {
  CDlgFrequencyRange dialog(this);
  dialog.m_nLowHz = int(m_settings.lowHz);
  dialog.m_nHighHz = int(m_settings.highHz);
  dialog.m_nBins = int(m_settings.bins);
  if (ModalWithDataHeld(dialog) == IDCANCEL) return;
  // The dialog has checked each number only by itself. A range such as 10 to 11 Hz breaks the 2 Hz
  // rule: the warning is shown and the settings, stored values and run stay as they were.
  if (!modulation::IsFrequencyRangeAccepted(dialog.m_nLowHz, dialog.m_nHighHz)) {
    CDlgRangeWarning warning(this);
    ModalWithDataHeld(warning);
    return;
  }
  m_settings.lowHz = uint32_t(dialog.m_nLowHz);
  m_settings.highHz = uint32_t(dialog.m_nHighHz);
  m_settings.bins = uint32_t(dialog.m_nBins);
  m_regLowHz.SetValue(m_settings.lowHz);
  m_regHighHz.SetValue(m_settings.highHz);
  m_regBins.SetValue(m_settings.bins);
  ApplySettings();
}

void CViewModulation::EditWindowCount() {
  CDlgWindowCount dialog(this);
  dialog.m_nWindows = int(m_settings.windows);
  if (ModalWithDataHeld(dialog) == IDCANCEL) return;
  m_settings.windows = uint32_t(dialog.m_nWindows);
  m_regWindows.SetValue(m_settings.windows);
  // Must come before ApplySettings, which puts the slot length in the heading and enters the
  // waiting state.
  m_clock.SetTiming(modulation::TimingForWindows(m_settings.windows));
  ApplySettings();
}

void CViewModulation::SaveModulationReport() {
  CFileDialog dialog(FALSE, "*.txt", nullptr, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                     "ASCII (*.txt)|*.txt|All Files (*.*)|*.*||", this);
  // The hold spans the writing and the error box as well as the dialog, so ModalWithDataHeld would
  // end it too early.
  m_monitor.MarkPending();
  if (dialog.DoModal() == IDOK) {
    const std::string text =
        modulation::ModulationReportText(Now(), m_pFrame ? m_pFrame->IndexText() : std::string(), ReportRows());
    if (!listener::WriteTextFile(dialog.GetPathName().c_str(), text))
      AfxMessageBox("Unable to open the file", MB_OK | MB_ICONEXCLAMATION);
  }
  m_monitor.ClearPending();
}
