/*
 * Draws arriving spikes into a grid of channel cells, many at a time. The data thread's WM_USER
 * makes the intake read packets and call back here; DrawSpike notes the samples, and a frame timer
 * later draws what each cell has gathered. The same samples feed an off-screen magnified picture
 * for each channel, brought up to date in batches or when the magnifier needs it. So samples are
 * kept until both cell and picture have used them, and a change of scale must first use up those
 * noted at the old one.
 */
#include "Panel/PanelView.h"

#include "ChannelGrid/GridToolPictures.h"
#include "ChannelGrid/core/SelectionPackets.h"
#include "Optiform/CDlgAnalogInAuto.h"
#include "Optiform/CDlgAnalogInManual.h"
#include "Optiform/Optiform.h"
#include "Panel/PanelResource.h"
#include "Panel/core/ImpedanceTexts.h"
#include "Panel/core/PanelCommands.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/client/CriticalLoadLog.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Names.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageBox.h"

#include <QImage>

#include <strings.h>

#include <chrono>
#include <ctime>

namespace panel {
namespace {

constexpr COLORREF kPictureText = 0xC0C0C0;
constexpr COLORREF kCrossColour = RGB(82, 16, 8);
constexpr int kCrossWidth = 3;
// Smallest cell that gets texts; AppendProgramMenuItems also greys the popup choices from this
// size up.
constexpr int kTextMinWidth = 49;
constexpr int kTextMinHeight = 31;

// Falls back to the default table when the read fails or yields none, so the caller gets a colour
// either way. The entry is not range checked.
COLORREF TableColour(uint32_t entry) {
  const qzCOLORTABLE* table = nullptr;
  if (qzGetColorTable(&table, 0) != 0 || !table) return qzDefaultColorTable.colors[entry];
  return table->colors[entry];
}

int32_t StoredDispMax(uint32_t chan) {
  int32_t smpMin = 0, smpMax = 0, spk = 1, lnc = 0;
  qzGetAinpDisplay(chan, &smpMin, &smpMax, &spk, &lnc);  // a failed read leaves 1
  return spk;
}

// Group 0 means the channel belongs to none, and is also the answer when the read fails.
uint32_t StoredNTrode(uint32_t chan) {
  uint32_t group = 0;
  qzGetChanNTrodeGroup(chan, &group);
  return group;
}

uint32_t StoredSpikeLength() {
  uint32_t length = 0, pretrigger = 0, frequency = 0;
  qzGetSpikeLength(&length, &pretrigger, &frequency);
  return length;
}

// Channels count from 1 and the arrays from 0, so channel 1 is stored at 0; the same shift holds
// throughout the view.
std::unique_ptr<PanelIntake> MakeIntake(const grid::GridChannels& channels, IPanelHost& host) {
  std::vector<int32_t> dispMax(channels.total, 1);
  std::vector<uint32_t> ntrode(channels.total, 0);
  for (uint32_t chan = 1; chan <= channels.total; ++chan) {
    dispMax[chan - 1] = StoredDispMax(chan);
    ntrode[chan - 1] = StoredNTrode(chan);
  }
  return std::make_unique<PanelIntake>(channels, std::move(dispMax), std::move(ntrode), FindClockInstrument(channels),
                                       host);
}

}  // namespace

CPanelView::CPanelView(const COvoProfile& profile, grid::GridChannels channels, IPanelFrame& frame)
    : GridOwner(profile, channels), profile_(profile), frame_(frame) {
  cellsKeepDrawing = true;  // spikes are drawn as they arrive, between paints
  intake_ = MakeIntake(channels, *this);
  Optiform::Initialize(unsigned(profile.GetInstance()));
  const uint32_t n = channels.total;
  // One entry for each channel, including those that get no cell, so channel - 1 is a valid index
  // in all five arrays.
  scalings_.resize(n);
  pictures_.resize(n);
  cellSpikes_.resize(n);
  extraTexts_.assign(n, "");
  enabled_.assign(n, true);
}

CPanelView::~CPanelView() { dataThread_.Stop(); }

std::string CPanelView::GlobalSetting(const char* entry, const char* defaultValue) const {
  CString value;
  profile_.GetGlobalProfileString(value, "", entry, defaultValue);
  return std::string(value);
}

// The step between samples in 16.16 fixed point, widened to 64 bits so the shift cannot overflow.
// If the width were 96 and the length 48, it would be 2 << 16 = 131072. Lengths below 2 give 0,
// which also avoids dividing by zero.
int32_t CPanelView::PopupStep() const {
  return spikeLength_ >= 2 ? int32_t((int64_t(kPopupPlotWidth) << 16) / spikeLength_) : 0;
}

int CPanelView::OnCreate(CREATESTRUCT* cs) {
  if (GridOwner::OnCreate(cs) == -1) return -1;
  // A spike's header type is later used directly as the index of its pen.
  for (uint32_t u = 0; u < unitPens_.size(); ++u) unitPens_[u].CreatePen(PS_SOLID, 1, TableColour(qzCOLOR_UNIT_FIRST + u));
  smallFont_.CreateFont(-11, -8, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0, 5, 0, 2, 2, "FrameFont");
  // Must come before the scales are set, since they and PopupStep are worked out from the length.
  spikeLength_ = StoredSpikeLength();
  magnifierScaling_.Resize(SpikeScaling::kMagnifiedSize, SpikeScaling::kMagnifiedSize);
  // Channel 1 is only a starting value; CopyToMagnifier sets the scale of the channel shown.
  magnifierScaling_.SetSpikeScale(spikeLength_, intake_->DispMax(1));
  for (uint32_t index = 0; index < model().Count(); ++index) {
    if (!Cell(index)) continue;
    const uint32_t chan = index + 1, group = intake_->NTrode(chan);
    // The magnifier's picture exists with the cell, whatever size the frame starts at.
    pictures_[index].exists = true;
    // A channel in an NTrode group counts as enabled without asking; for the others spike
    // extraction decides.
    enabled_[index] = group != 0 || qzIsSpikeExtractionEnabled(chan);
    if (group != 0) extraTexts_[index] = NTrodeText(group);
    RescaleCell(index, intake_->DispMax(chan));
  }
  cartType = GlobalSetting("CartType", "Meridane");
  // A report while a frame is due is held back anyway: the thread need not wake for it.
  dataThread_.SetReportInterval(std::chrono::milliseconds(kFrameMs));
  // Started last, when pens, scales and pictures are ready for the first packet.
  dataThread_.Start(m_hWnd);
  return 0;
}

void CPanelView::OnDestroy() {
  // The thread goes first, so it posts nothing more to a window being destroyed.
  dataThread_.Stop();
  if (frameDue_) KillTimer(kFrameTimer);
  frameDue_ = false;
  GridOwner::OnDestroy();
}

// ---- Packets ----

LRESULT CPanelView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const UnsentRequestsOfMessage change;
  if (message == WM_USER) {
    OnDataMessage(int(wParam));
    TellUnsentRequests(message, wParam);
    return 0;
  }
  if (message == WM_MAP_ANNOUNCED) {
    if (!announcedMaps_.empty()) {
      // The name leaves the queue before it is loaded: loading may open a box, and a second
      // announcement handled meanwhile must not find the same name again.
      const std::string name = std::move(announcedMaps_.front());
      announcedMaps_.pop_front();
      OnMapFilePacket(name);
      UpdateScaleDisplay();
    }
    return 0;
  }
  return GridOwner::WindowProc(message, wParam, lParam);
}

// The loss of the main program is the one code that does not wait for a due frame.
void CPanelView::OnDataMessage(int code) {
  // While a frame is due, new packets wait for it: it reads them just before it draws,
  // and the pending mark, left set, holds back the data thread's reports meanwhile.
  if (frameDue_ && code != qzRESULT_NO_MAIN_PROGRAM) return;
  // Cleared first: when the main program has gone the frame (and this view) ends, and
  // nothing may touch the view after that.
  dataThread_.ClearPending();
  intake_->OnWait(code);
}

void CPanelView::MainProgramGone() {
  dataThread_.Stop();
  // The frame posts this to itself, so its window is not destroyed from inside the intake's call.
  frame_.EndNow();
}

// Brings the channel's scaling to the cell's present size before it is used. Resize is skipped
// when the size is unchanged, which matters because this runs for each cell drawn in a frame.
SpikeScaling& CPanelView::ScalingOf(grid::GridCell& cell) {
  SpikeScaling& scaling = scalings_[cell.channel - 1];
  CRect client;
  cell.GetClientRect(&client);
  if (client.Width() != scaling.Width() || client.Height() != scaling.Height())
    scaling.Resize(client.Width(), client.Height());
  return scaling;
}

void CPanelView::DrawPolyline(CDC& dc, const std::vector<PlotPoint>& points, uint16_t unit) {
  if (points.size() < 2) return;
  // Kept between calls, so a spike does not cost an allocation each time.
  static thread_local std::vector<CPoint> line;
  line.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) line[i] = CPoint(points[i].x, points[i].y);
  dc.SelectObject(&unitPens_[unit]);
  dc.Polyline(line.data(), int(line.size()));
}

// Notes the spike for its cell and, when the open magnifier shows this channel, draws it there at
// once. Spikes of fewer than two samples are dropped, as they make no line.
void CPanelView::DrawSpike(uint32_t channel, const void* packet, std::size_t size) {
  grid::GridCell* cell = Cell(channel - 1);
  if (!cell || !cell->GetSafeHwnd()) return;
  qzPKT_HEADER header;
  // Copied out because the packet is plain bytes that need not be aligned for the header type.
  std::memcpy(&header, packet, sizeof header);
  const uint8_t* samples = nullptr;
  const uint32_t count = scalings_[channel - 1].Samples(packet, size, samples);
  if (count < 2) return;
  NoteCellSpike(channel - 1, samples, count, header.type);
  grid::GridMagnifier& magnifier = Magnifier();
  // While a copy is pending the spike is not drawn here: the coming paint fetches the picture,
  // which includes the spike just noted.
  if (magnifier.GetSafeHwnd() && magnifier.channel == channel && copyPending_ < 0 && magnifierEnabled_ &&
      magnifier.IsWindowVisible()) {
    CClientDC dc(&magnifier);
    DrawPolyline(dc, magnifierScaling_.Plot(packet, size), header.type);
  }
}

namespace {

// Room for `more` elements after the first `used` of `room`, made without touching the
// elements already there.
template <class T>
T* RoomFor(std::vector<T>& room, std::size_t used, std::size_t more) {
  // At least doubles when it grows, so repeated adding stays cheap. With room for 100, 90 used and
  // 20 more wanted, 110 are needed and 200 are made. The returned pointer holds only until the
  // next growth.
  if (room.size() < used + more) room.resize(std::max(used + more, 2 * room.size()));
  return room.data() + used;
}

}  // namespace

void CPanelView::NotedSamples::Add(const uint8_t* from, uint32_t count, uint16_t unit) {
  // Samples are two bytes each; copying bytes spares the source from having to be aligned.
  std::memcpy(RoomFor(samples, used, count), from, 2 * std::size_t(count));
  used += count;
  counts.push_back(uint16_t(count));
  units.push_back(unit);
}

// Leaves the samples' room in place: only the used count goes back to 0, and the next spikes
// overwrite it.
void CPanelView::NotedSamples::Clear() {
  used = 0;
  counts.clear();
  units.clear();
}

void CPanelView::NotedSpikes::Add(const std::vector<PlotPoint>& plotted, uint16_t unit) {
  CPoint* to = RoomFor(points, used, plotted.size());
  for (const PlotPoint& p : plotted) *to++ = CPoint(p.x, p.y);
  used += plotted.size();
  counts.push_back(DWORD(plotted.size()));
  units.push_back(unit);
}

// Plots straight into the store. Room is taken for every sample, but only the points actually
// produced count as used, and a spike that yields none leaves no entry.
void CPanelView::NotedSpikes::Plot(const SpikeScaling& scaling, const int16_t* samples, uint32_t count, uint16_t unit) {
  const uint32_t plotted = scaling.PlotSamplesInto(samples, count, RoomFor(points, used, count));
  if (plotted == 0) return;
  used += plotted;
  counts.push_back(DWORD(plotted));
  units.push_back(unit);
}

void CPanelView::NotedSpikes::Clear() {
  used = 0;
  counts.clear();
  units.clear();
}

// Joins neighbouring spikes of one unit into a single call while keeping their order, so later
// spikes still lie on top. For units 1, 1, 2 with 48 points each, the first call draws two lines,
// run moves on 96 points, and a second call draws the third.
void CPanelView::NotedSpikes::DrawTo(CDC& dc, std::array<CPen, 6>& pens) const {
  const CPoint* run = points.data();
  for (std::size_t first = 0; first < units.size();) {
    std::size_t last = first, runPoints = 0;
    while (last < units.size() && units[last] == units[first]) runPoints += counts[last++];
    dc.SelectObject(&pens[units[first]]);
    dc.PolyPolyline(run, &counts[first], int(last - first));
    run += runPoints;
    first = last;
  }
}

// Leaves the listed mark alone: the cell may still stand in notedCells_, and clearing the mark
// would let the next spike add it twice.
void CPanelView::CellSpikes::Clear() {
  read.Clear();
  lines.Clear();
  plotted = plottedSamples = pictured = picturedSamples = 0;
}

void CPanelView::NoteCellSpike(uint32_t index, const uint8_t* samples, uint32_t count, uint16_t unit) {
  CellSpikes& noted = cellSpikes_[index];
  noted.read.Add(samples, count, unit);
  // The mark keeps a cell in the list once, however many spikes it gets before the frame.
  if (!noted.listed) {
    noted.listed = true;
    notedCells_.push_back(index);
  }
  // The first spike sets the timer and later ones share it. If the timer cannot be set, frameDue_
  // stays false and the next spike tries again.
  if (!frameDue_) frameDue_ = SetTimer(kFrameTimer, kFrameMs) != 0;
}

void CPanelView::OnTimer(UINT_PTR id) {
  if (id != kFrameTimer) return GridOwner::OnTimer(id);
  // Windows timers repeat, so it is killed to fire once for each frame asked for.
  KillTimer(kFrameTimer);
  frameDue_ = false;
  // What came since the last read joins this frame; spikes read now set the next one.
  dataThread_.ClearPending();
  intake_->OnWait(qzRESULT_OK);
  DrawNotedSpikes();
}

void CPanelView::DrawNotedSpikes() {
  for (uint32_t index : notedCells_) DrawCellSpikes(index);
  notedCells_.clear();
}

// Uses up a cell's noted spikes at the end of a frame: plot what is new, draw the lines, perhaps
// update the picture, then drop the samples nobody needs.
void CPanelView::DrawCellSpikes(uint32_t index) {
  CellSpikes& noted = cellSpikes_[index];
  // From here on a new spike lists the cell again.
  noted.listed = false;
  PlotCellSpikes(index);
  grid::GridCell* cell = Cell(index);
  if (noted.lines.Count() > 0 && cell && cell->GetSafeHwnd()) {
    CClientDC dc(cell);
    noted.lines.DrawTo(dc, unitPens_);
  }
  // Cleared even when the cell could not be drawn, or the lines would pile up.
  noted.lines.Clear();
  // The picture is not on the screen, so its spikes wait until kPendingSpikes have gathered or the
  // magnifier asks for it.
  if (pictures_[index].exists && noted.read.Count() - noted.pictured >= kPendingSpikes) Picture(index);
  ForgetDrawnSpikes(index);
}

// Turns the samples not yet plotted into lines, without drawing them. It stands apart from the
// drawing so that RescaleCell can fix the points at the old scale first.
void CPanelView::PlotCellSpikes(uint32_t index) {
  CellSpikes& noted = cellSpikes_[index];
  const NotedSamples& read = noted.read;
  grid::GridCell* cell = Cell(index);
  if (noted.plotted < read.Count() && cell && cell->GetSafeHwnd()) {
    SpikeScaling& scaling = ScalingOf(*cell);
    // plottedSamples is the offset of the first new sample: after two spikes of 48 samples it is
    // 96.
    const int16_t* samples = read.samples.data() + noted.plottedSamples;
    for (std::size_t i = noted.plotted; i < read.Count(); ++i) {
      noted.lines.Plot(scaling, samples, read.counts[i], read.units[i]);
      samples += read.counts[i];
    }
  }
  // Advanced even without a cell window, so such spikes are passed over rather than kept for
  // later.
  noted.plotted = read.Count();
  noted.plottedSamples = read.used;
}

// Drops the samples once the cell and the picture, if there is one, have both used them; with 5
// noted, 5 plotted and 3 in the picture they stay. The lines are left alone, since RescaleCell can
// get here before the frame has drawn them.
void CPanelView::ForgetDrawnSpikes(uint32_t index) {
  CellSpikes& noted = cellSpikes_[index];
  const std::size_t count = noted.read.Count();
  if (noted.plotted == count && (noted.pictured == count || !pictures_[index].exists)) {
    noted.read.Clear();
    noted.plotted = noted.plottedSamples = noted.pictured = noted.picturedSamples = 0;
  }
}

void CPanelView::RescaleCell(uint32_t index, int32_t dispMax) {
  // Noted spikes are drawn at the scale they came at.
  PlotCellSpikes(index);
  // Without this, samples waiting for the picture would be plotted at the new magnified scale set
  // below.
  if (pictures_[index].exists && cellSpikes_[index].pictured < cellSpikes_[index].read.Count()) Picture(index);
  SpikeScaling& scaling = scalings_[index];
  scaling.SetSpikeScale(spikeLength_, dispMax);
  scaling.SetMagnifiedScale(dispMax, kPopupHalfRange, PopupStep());
}

void CPanelView::ClearAllCells() {
  RepositionCells();
  UpdateScaleDisplay();
}

void CPanelView::ChannelScaleChanged(uint32_t channel, int32_t dispMax) {
  RescaleCell(channel - 1, dispMax);
  // Repaints the cell, so spikes of the old and the new scale do not share it.
  if (grid::GridCell* cell = Cell(channel - 1)) cell->Invalidate();
}

void CPanelView::ChannelEnabled(uint32_t channel, bool enabled) {
  // Repainted only for a change: a report that changes nothing leaves the spikes.
  if (enabled_[channel - 1] == enabled) return;
  enabled_[channel - 1] = enabled;
  if (grid::GridCell* cell = Cell(channel - 1)) cell->Invalidate();
}

// Kept in two places: the model's list supplies the picture and the magnifier, the cell's window
// text the popup label.
void CPanelView::ChannelLabel(uint32_t channel, const std::string& label) {
  model().channels().labels[channel - 1] = label;
  if (grid::GridCell* cell = Cell(channel - 1)) cell->SetWindowText(label.c_str());
}

// Nothing is repainted here; the new text appears when the cell is next painted.
void CPanelView::ChannelNTrode(uint32_t channel, uint32_t group) { extraTexts_[channel - 1] = NTrodeText(group); }

void CPanelView::ApplySelection(const void* packet, std::size_t size) {
  OnChanSelection(packet, size);
  UpdateScaleDisplay();
}

void CPanelView::SpikeLengthChanged(uint32_t length) {
  // Set before the loop, because RescaleCell and PopupStep work from the stored length.
  spikeLength_ = length;
  magnifierScaling_.SetSpikeLength(length);
  for (uint32_t index = 0; index < model().Count(); ++index)
    if (Cell(index)) RescaleCell(index, intake_->DispMax(index + 1));
  RepositionCells();
}

void CPanelView::MapAnnounced(const std::string& name) {
  // Loading a map may ask or report: not inside the data message.
  announcedMaps_.push_back(name);
  PostMessage(WM_MAP_ANNOUNCED);
}

void CPanelView::LogCriticalLoad() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string setting = platform::MapFixedFolder(GlobalSetting("Log File Name", "C:\\Veltrane\\Log\\"));
  const std::string path = instlib::client::CriticalLoadLogPath(setting, "PanelLogFile.log");
  // No box inside the data message: a log file that cannot be written is said in the
  // program's diagnostics.
  if (!instlib::client::AppendCriticalLoad(path, instlib::client::CriticalLoadLine("Panel", local)))
    platform::LogWarning("Panel", "cannot append to the log file %s", path.c_str());
}

// ---- The scale ----

void CPanelView::ShowStoredValues() {
  GridOwner::ShowStoredValues();
  UpdateScaleDisplay();
}

// Shows the scale of the focus channel. When that is no analog input, there is no scale text, or a
// read fails, it returns early and the former display stays.
void CPanelView::UpdateScaleDisplay() {
  const uint32_t focus = model().focus;
  if (!qzIsChanAinp(focus) || !frame_.HasScaleText()) return;
  ScaleSteps steps{};
  int32_t stepsA[17], stepsB[17];
  qzSCALING scaling{};
  if (qzGetAinpDisplaySteps(focus, steps.data(), stepsA, stepsB) != 0 || qzGetAinpScaling(focus, &scaling) != 0) return;
  // Stays empty while selection is off; ScaleDisplay is told that separately.
  std::vector<int32_t> maxima;
  if (model().selectionOn)
    for (uint32_t chan : model().SelectedChannels()) maxima.push_back(StoredDispMax(chan));
  const ScaleDisplayState state =
      ScaleDisplay(model().selectionOn, maxima, {scaling.digmax, scaling.anamax, scaling.anagain}, steps);
  frame_.SetScaleText(state.text);
  if (state.moveSlider) frame_.MoveScaleSlider(state.position);
}

// Looks up the slider position in the focus channel's own steps, then gives the resulting maximum
// to all selected channels. The text changes at once.
void CPanelView::OnScaleSlider(int position) {
  const uint32_t focus = model().focus;
  if (!qzIsChanAinp(focus)) return;
  ScaleSteps steps{};
  int32_t stepsA[17], stepsB[17];
  qzSCALING s{};
  if (qzGetAinpDisplaySteps(focus, steps.data(), stepsA, stepsB) != 0 || qzGetAinpScaling(focus, &s) != 0) return;
  const ChannelScaling scaling{s.digmax, s.anamax, s.anagain};
  const std::optional<int32_t> dispMax = SliderDisplayMax(scaling, steps, position);
  if (!dispMax) return;
  frame_.SetScaleText(SliderScaleText(ScaleDigitalToAnalog(scaling, *dispMax)));
  for (uint32_t chan : model().SelectedChannels()) {
    int32_t smpMin = 0, smpMax = 0, spk = 0, lnc = 0;
    // The call writes all four display values together, so the other three are read first and
    // written back unchanged. A channel whose read fails is skipped.
    if (qzGetAinpDisplay(chan, &smpMin, &smpMax, &spk, &lnc) == 0) qzSetAinpDisplay(chan, smpMin, smpMax, *dispMax, lnc);
  }
  // The slider held the focus during the drag; taking it back lets the selection keys work again.
  SetFocus();
}

// ---- Cells ----

void CPanelView::DrawTexts(CDC& dc, const CRect& client, const std::string& label, const std::string& extra,
                           size_t chars, COLORREF colour, const CFont* font) const {
  // Both sides must be large enough: 49 by 30 gets no texts.
  if (client.Width() < kTextMinWidth || client.Height() < kTextMinHeight) return;
  CFont* previous = dc.SelectObject(const_cast<CFont*>(font));
  dc.SetTextColor(colour);
  dc.SetBkMode(TRANSPARENT);
  if (!label.empty()) {
    CRect top(0, 0, client.Width(), client.Height());
    dc.DrawText(label.c_str(), &top, DT_SINGLELINE | DT_NOCLIP);
  }
  // Keeps the lower text two pixels off the left and bottom edges.
  CRect bottom(2, 0, client.Width(), client.Height() - 2);
  dc.DrawText(ShownText(extra, chars).c_str(), &bottom, DT_SINGLELINE | DT_NOCLIP | DT_BOTTOM);
  dc.SelectObject(previous);
}

void CPanelView::DrawCross(CDC& dc, const CRect& client) const {
  CPen pen(PS_SOLID, kCrossWidth, kCrossColour);
  CPen* previous = dc.SelectObject(&pen);
  dc.MoveTo(0, 0);
  dc.LineTo(client.Width(), client.Height());
  dc.MoveTo(client.Width(), 0);
  dc.LineTo(0, client.Height());
  // The pen is local, so it must leave the device context before it is destroyed.
  dc.SelectObject(previous);
}

// Brings a channel's magnified picture up to date and returns it: the image is made at first need,
// a noted repaint is carried out, then the spikes not yet in it are added. The order matters, as
// the repaint fills the whole image and would cover spikes drawn before it.
QImage& CPanelView::Picture(uint32_t index) {
  CellPicture& picture = pictures_[index];
  if (picture.exists && picture.image.isNull()) {
    picture.image = QImage(SpikeScaling::kMagnifiedSize, SpikeScaling::kMagnifiedSize, QImage::Format_RGB32);
    // A pending paint covers every pixel at once.
    if (!picture.paintPending) picture.image.fill(Qt::black);
  }
  if (picture.paintPending) {
    // Uses the texts and state PaintPicture stored, which may be older than the channel's present
    // ones.
    picture.paintPending = false;
    CDC dc(&picture.image);
    const CRect client(0, 0, picture.image.width(), picture.image.height());
    dc.FillSolidRect(client, TableColour(qzCOLOR_BACKGROUND));
    DrawTexts(dc, client, picture.label, picture.extra, kMagnifiedExtraTextChars, kPictureText, &smallFont_);
    if (!picture.enabled) DrawCross(dc, client);
  }
  CellSpikes& noted = cellSpikes_[index];
  if (picture.exists && noted.pictured < noted.read.Count()) {
    const NotedSamples& read = noted.read;
    const PlotFrame frame = FrameFor(SpikeScaling::kMagnifiedSize);
    const int16_t* samples = read.samples.data() + noted.picturedSamples;
    for (std::size_t i = noted.pictured; i < read.Count(); ++i) {
      const std::vector<PlotPoint>& points = scalings_[index].PlotMagnifiedSamples(samples, read.counts[i], frame);
      if (points.size() >= 2) pictureLines_.Add(points, read.units[i]);
      samples += read.counts[i];
    }
    noted.pictured = read.Count();
    noted.picturedSamples = read.used;
    CDC dc(&picture.image);
    pictureLines_.DrawTo(dc, unitPens_);
    // This store serves all channels in turn, so it must be left empty.
    pictureLines_.Clear();
    ForgetDrawnSpikes(index);
  }
  return picture.image;
}

// Only records what to paint; Picture does the work when next called. However often a cell is
// repainted in between, the image is filled once.
void CPanelView::PaintPicture(uint32_t index) {
  CellPicture& picture = pictures_[index];
  if (!picture.exists) return;
  picture.paintPending = true;
  picture.label = model().channels().labels[index];
  picture.extra = extraTexts_[index];
  picture.enabled = enabled_[index];
}

// The first paint after CopyToMagnifier copies the channel's picture with its spikes. Later paints
// start again with background and texts, to which DrawSpike adds.
void CPanelView::PaintMagnifier(grid::GridCell& magnifier, CDC& dc) {
  CRect client;
  magnifier.GetClientRect(&client);
  magnifierScaling_.Resize(client.Width(), client.Height());
  if (copyPending_ >= 0 && magnifierEnabled_) {
    dc.DrawImage(0, 0, Picture(uint32_t(copyPending_)));
    // The copy is good for one paint; from now on DrawSpike may draw into the window directly.
    copyPending_ = -1;
    return;
  }
  copyPending_ = -1;
  const uint32_t index = magnifier.channel - 1;
  dc.FillSolidRect(client, TableColour(qzCOLOR_BACKGROUND));
  DrawTexts(dc, client, index < model().Count() ? model().channels().labels[index] : "", magnifierExtra_,
            kMagnifiedExtraTextChars, kPictureText, &smallFont_);
  if (!magnifierEnabled_) DrawCross(dc, client);
}

void CPanelView::PaintCellContent(grid::GridCell& cell, CDC& dc, const CRect&) {
  if (cell.channel == 0 || cell.channel > model().Count()) return;
  if (cell.popup) {
    PaintMagnifier(cell, dc);
    return;
  }
  const uint32_t index = cell.channel - 1;
  CRect client;
  cell.GetClientRect(&client);
  // Called for its effect: the scaling takes the cell's new size before further spikes are
  // plotted.
  ScalingOf(cell);
  const COLORREF text = TableColour(cell.selected ? qzCOLOR_CHANTEXT : qzCOLOR_CHANTEXT_SELECTED);
  DrawTexts(dc, client, "", extraTexts_[index], kExtraTextChars, text, cell.labelFont);
  if (!enabled_[index]) DrawCross(dc, client);
  // The repaint wipes the spikes still waiting for their frame, as it would have wiped
  // them drawn, and those waiting for the magnified picture, which it also empties.
  cellSpikes_[index].Clear();
  // The picture starts afresh with its cell, so both gather spikes from the same moment.
  PaintPicture(index);
}

// Stores what the magnifier needs of the channel; the drawing follows in PaintMagnifier.
void CPanelView::CopyToMagnifier(const grid::GridCell& from, grid::GridMagnifier&) {
  const uint32_t index = from.channel - 1;
  magnifierScaling_.SetSpikeScale(spikeLength_, intake_->DispMax(from.channel));
  magnifierExtra_ = extraTexts_[index];
  magnifierEnabled_ = enabled_[index];
  // The signed 64-bit type holds any channel index and still leaves -1 for no copy.
  copyPending_ = pictures_[index].exists ? int64_t(index) : -1;
}

void CPanelView::OnCellSelected(grid::GridCell&) {
  // A click on any cell updates the scale, whatever its channel number.
  UpdateScaleDisplay();
}

bool CPanelView::Magnifies(const grid::GridCell& cell) const {
  // The spikes fill the whole cell, so its own size decides, measured now.
  CRect client;
  cell.GetClientRect(&client);
  return client.Width() < kMagnifiedBelow || client.Height() < kMagnifiedBelow;
}

CString CPanelView::PopupLabelText(const grid::GridCell& cell) const {
  const uint32_t group = intake_->NTrode(cell.channel);
  if (group == 0) return cell.GetWindowText();
  // A cell titled "ch5" in group 2 reads "ch5,NTrode2".
  return CString(std::string(cell.GetWindowText()) + ",NTrode" + std::to_string(group));
}

void CPanelView::AppendProgramMenuItems(CMenu& popup) {
  popup.AppendMenu(MF_SEPARATOR);
  if (model().selectionOn) popup.AppendMenu(MF_STRING, grid::ID_OPEN_NEURAL_CHANNEL, "Open Selected Channels...");
  popup.AppendMenu(MF_STRING, ID_PROPERTIES, "Properties...");
  popup.AppendMenu(MF_STRING, ID_SHOW_IMPEDANCES, "Show &Impedances...");
  const QImage open = grid::GridToolPicture(grid::GridTool::OpenChannel);
  popup.SetMenuItemBitmaps(grid::ID_OPEN_NEURAL_CHANNEL, MF_BYCOMMAND, open, open);
  // A first cell large enough shows its own label and spikes: neither popup is needed.
  const CRect& first = CellRect(0);
  // The same limits as in DrawTexts, so the choices are greyed once the first cell has room for
  // its texts.
  if (model().Count() > 0 && first.Width() >= kTextMinWidth && first.Height() >= kTextMinHeight) {
    popup.EnableMenuItem(grid::ID_POPUP_LABELS, MF_GRAYED);
    popup.EnableMenuItem(grid::ID_MAGNIFY, MF_GRAYED);
  }
}

// ---- Commands ----

std::vector<grid::CellRect> CPanelView::CellRects() const {
  std::vector<grid::CellRect> rects;
  for (uint32_t index = 0; index < model().Count(); ++index) {
    const CRect& r = CellRect(index);
    rects.push_back({r.left, r.top, r.right, r.bottom});
  }
  return rects;
}

// The cast is needed because Cell is not const; the result is only compared with null.
std::vector<bool> CPanelView::CellsWithWindows() const {
  std::vector<bool> has;
  for (uint32_t index = 0; index < model().Count(); ++index)
    has.push_back(const_cast<CPanelView*>(this)->Cell(index) != nullptr);
  return has;
}

// With selection off it opens what lies under the point, given in screen coordinates; with
// selection on, the selected channels, for which ChannelsToOpen may put the question.
void CPanelView::OpenSelected(CPoint screenPoint) {
  std::vector<uint32_t> channels;
  if (!model().selectionOn) {
    CPoint point = screenPoint;
    ScreenToClient(&point);
    for (uint32_t index : CellsAt(CellRects(), CellsWithWindows(), point.x, point.y, true)) channels.push_back(index + 1);
  } else {
    channels = ChannelsToOpen(model().SelectedChannels(), [] {
      return AfxMessageBox(kOpenManyQuestion, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    });
  }
  for (uint32_t chan : channels) {
    LaunchSingle(chan);
    qzSetMonitorChan(chan);
  }
}

void CPanelView::OnProperties() {
  std::vector<int> channels;
  // Selected channels without a cell are left out. If none remains, the cell under the menu's
  // point is taken, and failing that a box says so.
  if (model().selectionOn)
    for (uint32_t chan : model().SelectedChannels())
      if (Cell(chan - 1)) channels.push_back(int(chan));
  if (channels.empty()) {
    CPoint point = MenuPoint();
    ScreenToClient(&point);
    const std::vector<uint32_t> under = CellsAt(CellRects(), CellsWithWindows(), point.x, point.y, false);
    if (under.empty()) {
      AfxMessageBox("Unable to determine channel", MB_ICONEXCLAMATION);
      return;
    }
    channels.push_back(int(under.front() + 1));
  }
  const int instance = profile_.GetInstance();
  // strcasecmp gives 0 for equal texts. The automatic dialog needs a cart type other than
  // "Research" and an AnainUI of "AcqGroup", which is also the default; otherwise the manual one
  // opens.
  if (strcasecmp(cartType.c_str(), "Research") != 0 &&
      strcasecmp(GlobalSetting("AnainUI", "AcqGroup").c_str(), "AcqGroup") == 0) {
    CDlgAnalogInAuto dialog(this, instance, channels);
    dialog.DoModal();
  } else {
    CDlgAnalogInManual dialog(this, instance, channels);
    dialog.DoModal();
  }
}

void CPanelView::OnShowImpedances() {
  CFileDialog dialog(TRUE, "*.txt", nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                     "ASCII (*.txt)|*.txt|All Files (*.*)|*.*||", nullptr);
  if (dialog.DoModal() != IDOK) {
    // Cancelling is not neutral: it also blanks the extra texts now shown.
    BlankExtraTexts(extraTexts_);
    AfxMessageBox(ImpedanceMessage(ImpedanceOutcome::kCancelled), MB_ICONEXCLAMATION);
    return;
  }
  ShowImpedancesFrom(std::string(dialog.GetPathName()));
}

void CPanelView::ShowImpedancesFrom(const std::string& path) {
  const ImpedanceOutcome outcome = ShowImpedances(path, model().channels().frontEnd, extraTexts_);
  // A null message means there is nothing to report, so no box opens.
  if (const char* message = ImpedanceMessage(outcome)) AfxMessageBox(message, MB_ICONEXCLAMATION);
}

void CPanelView::SetCellFont(int index) {
  // The limit is applied here, so FontLarger and FontSmaller can pass one step beyond either end.
  labelFontLevel = std::clamp(index, 0, kLargestFontIndex);
  for (uint32_t i = 0; i < model().Count(); ++i)
    if (grid::GridCell* cell = Cell(i)) cell->labelFont = &Font(labelFontLevel);
  Invalidate();
  for (uint32_t i = 0; i < model().Count(); ++i)
    if (grid::GridCell* cell = Cell(i)) cell->Invalidate();
}

void CPanelView::FontLarger() {
  // Growth can be refused outright; shrinking is held back only by the limit in SetCellFont.
  if (TitleGrowthRefused(CellRects(), qzGetNthFrontEndChan(1), IsWindowVisible() != FALSE)) return;
  SetCellFont(labelFontLevel + 1);
}

void CPanelView::FontSmaller() { SetCellFont(labelFontLevel - 1); }

void CPanelView::ApplyFontSetting(int fontSize) {
  // The index goes one below the stored size and grows once; a stored 0 stays 0.
  labelFontLevel = std::max(0, FontIndexFromSetting(fontSize) - 1);
  if (fontSize > 0) FontLarger();
}

void CPanelView::SelectAllCells() {
  if (!model().selectionOn) return;
  // The model changes first, and the cells and scale text then follow it before the selection is
  // broadcast.
  model().SelectAll();
  SyncCells();
  UpdateScaleDisplay();
  BroadcastSelection(grid::Ring::Local);
}

BOOL CPanelView::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case grid::ID_OPEN_NEURAL_CHANNEL:
      OpenSelected(MenuPoint());
      return TRUE;
    case ID_OPEN_SELECTED:
      OpenSelected(CPoint(0, 0));
      return TRUE;
    case ID_PROPERTIES:
      OnProperties();
      return TRUE;
    case ID_SHOW_IMPEDANCES:
      OnShowImpedances();
      return TRUE;
    case grid::ID_REFRESH_SCREEN:
      ClearAllCells();
      return TRUE;
    case ID_FONT_LARGER:
      FontLarger();
      return TRUE;
    case ID_FONT_SMALLER:
      FontSmaller();
      return TRUE;
    case grid::ID_MAGNIFY:
    case grid::ID_MAGNIFY_TOOL:
      ToggleMagnify();
      // A command that reaches the view directly does not pass the frame's WindowProc, so the
      // checks are refreshed from here.
      frame_.ShowChecks();
      return TRUE;
    case grid::ID_POPUP_LABELS:
    case ID_POPUP_LABELS_TOOL:
      TogglePopupLabels();
      frame_.ShowChecks();
      return TRUE;
    case grid::ID_SELECT_ALL:
    case grid::ID_EDIT_SELECT_ALL:
      SelectAllCells();
      return TRUE;
    case grid::ID_CHANNEL_SELECTION:
      // The base class acts first, because the scale text depends on whether selection is now on.
      GridOwner::OnCommand(wParam, lParam);
      UpdateScaleDisplay();
      return TRUE;
    default:
      return GridOwner::OnCommand(wParam, lParam);
  }
}

void CPanelView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // A key handled here may have changed the selection, and with it the scale to show; other keys
  // go to the base class.
  if (HandleSelectionKey(key)) {
    UpdateScaleDisplay();
    return;
  }
  GridOwner::OnKeyDown(key, repeat, flags);
}

}  // namespace panel
