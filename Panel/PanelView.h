#pragma once
// The spike panel's one view: a channel grid whose cells draw every spike of their
// channel the moment it is read, each cell keeping a 200 x 200 picture of the same spikes
// for the magnifier; the packet pump (Panel/core) behind it, the scale of the selected
// cells on the frame's tool bar, and the panel's commands.

#include "ChannelGrid/GridOwner.h"
#include "Panel/core/PanelIntake.h"
#include "Panel/core/ScaleDisplay.h"
#include "Panel/core/SpikeScaling.h"
#include "instlib/app/WindowDataThread.h"

#include <QImage>

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace panel {

// What the view asks of its frame.
class IPanelFrame {
 public:
  virtual ~IPanelFrame() = default;
  virtual void ShowLoadLevel(unsigned level) = 0;
  virtual bool HasScaleText() const = 0;
  virtual void SetScaleText(const std::string& text) = 0;
  // Enables the slider and moves it.
  virtual void MoveScaleSlider(int position) = 0;
  // The tool bar's check marks follow the view's modes.
  virtual void ShowChecks() = 0;
  // The main program has gone: the frame ends (posted; nothing runs after it here).
  virtual void EndNow() = 0;
};

class CPanelView : public grid::GridOwner, public IPanelHost {
 public:
  static constexpr int kPopupHalfRange = SpikeScaling::kMagnifiedSize / 2 - 2;
  static constexpr int kPopupPlotWidth = SpikeScaling::kMagnifiedSize - 5;
  static constexpr int kExtraTextChars = 9;
  static constexpr int kMagnifiedExtraTextChars = 10;
  // A cell narrower or lower than this is magnified.
  static constexpr int kMagnifiedBelow = 190;

  CPanelView(const COvoProfile& profile, grid::GridChannels channels, IPanelFrame& frame);
  ~CPanelView() override;

  PanelIntake& Intake() { return *intake_; }
  void StopDataThread() { dataThread_.Stop(); }
  // The data thread's message (WM_USER): the ring is read now, or by the frame when one is due.
  void OnDataMessage(int code);

  // Commands.
  void OpenSelected(CPoint screenPoint);
  void OnProperties();
  void OnShowImpedances();
  void ShowImpedancesFrom(const std::string& path);
  void FontLarger();
  void FontSmaller();
  // The stored font size at start-up: one below, then larger once.
  void ApplyFontSetting(int fontSize);
  int FontIndex() const { return labelFontLevel; }
  void SelectAllCells();
  void OnScaleSlider(int position);
  void ChooseClearEntry(int entry) { intake_->ChooseClearEntry(entry); }
  void ClearAllCells();

  const std::string& ExtraText(uint32_t channel) const { return extraTexts_[channel - 1]; }
  bool CellEnabled(uint32_t channel) const { return enabled_[channel - 1]; }
  const QImage& MagnifiedPicture(uint32_t channel) { return Picture(channel - 1); }
  const SpikeScaling& CellScaling(uint32_t channel) const { return scalings_[channel - 1]; }
  // Spikes read and not yet drawn: their frame is still to come.
  bool SpikesAwaitFrame() const { return !notedCells_.empty(); }
  uint32_t SpikeLength() const { return spikeLength_; }
  std::string cartType = "Meridane";

  // IPanelHost
  void DrawSpike(uint32_t channel, const void* packet, std::size_t size) override;
  void ClearCells() override { ClearAllCells(); }
  void ReportLoad(unsigned worstLevel) override { frame_.ShowLoadLevel(worstLevel); }
  void LogCriticalLoad() override;
  void ChannelScaleChanged(uint32_t channel, int32_t dispMax) override;
  void UpdateScaleDisplay() override;
  void ChannelEnabled(uint32_t channel, bool enabled) override;
  void ChannelLabel(uint32_t channel, const std::string& label) override;
  void ChannelNTrode(uint32_t channel, uint32_t group) override;
  void ApplySelection(const void* packet, std::size_t size) override;
  void SpikeLengthChanged(uint32_t length) override;
  void MapAnnounced(const std::string& name) override;
  void MainProgramGone() override;

  // GridOwner
  void PaintCellContent(grid::GridCell& cell, CDC& dc, const CRect& content) override;
  void CopyToMagnifier(const grid::GridCell& from, grid::GridMagnifier& to) override;
  void OnCellSelected(grid::GridCell& cell) override;
  CString PopupLabelText(const grid::GridCell& cell) const override;
  bool ShortensCellLabels() const override { return true; }
  bool AnnouncesDefaultGridAtCreation() const override { return true; }
  bool Magnifies(const grid::GridCell& cell) const override;
  void AppendProgramMenuItems(CMenu& popup) override;

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  // The labels and the scale as the instrument holds them.
  void ShowStoredValues() override;

 private:
  void SetCellFont(int index);
  void RescaleCell(uint32_t index, int32_t dispMax);
  // The cell's geometry follows its window's size.
  SpikeScaling& ScalingOf(grid::GridCell& cell);
  void DrawPolyline(CDC& dc, const std::vector<PlotPoint>& points, uint16_t unit);
  // Notes a spike for its cell's next frame and its magnified picture (see CellSpikes below).
  void NoteCellSpike(uint32_t index, const uint8_t* samples, uint32_t count, uint16_t unit);
  // Draws every cell's noted spikes, each cell in one go.
  void DrawNotedSpikes();
  void DrawCellSpikes(uint32_t index);
  // Plots the cell's noted spikes not plotted yet at the cell's scale of now.
  void PlotCellSpikes(uint32_t index);
  // Lets go of the noted samples once the cell and its picture have both drawn them.
  void ForgetDrawnSpikes(uint32_t index);
  // A cell's magnified picture, brought up to date first (see CellPicture below).
  QImage& Picture(uint32_t index);
  void PaintPicture(uint32_t index);
  void PaintMagnifier(grid::GridCell& magnifier, CDC& dc);
  void DrawTexts(CDC& dc, const CRect& client, const std::string& label, const std::string& extra, size_t chars,
                 COLORREF colour, const CFont* font) const;
  void DrawCross(CDC& dc, const CRect& client) const;
  std::vector<grid::CellRect> CellRects() const;
  std::vector<bool> CellsWithWindows() const;
  int32_t PopupStep() const;
  std::string GlobalSetting(const char* entry, const char* defaultValue) const;

  const COvoProfile& profile_;
  IPanelFrame& frame_;
  std::unique_ptr<PanelIntake> intake_;
  CWindowDataThread dataThread_;
  uint32_t spikeLength_ = 0;
  std::vector<SpikeScaling> scalings_;
  // The samples of spikes noted for a cell, one after the other.
  struct NotedSamples {
    // The spikes' samples one after the other: the first `used`; the room stays for the next.
    std::vector<int16_t> samples;
    std::size_t used = 0;
    std::vector<uint16_t> counts;  // samples of each spike
    std::vector<uint16_t> units;
    void Add(const uint8_t* from, uint32_t count, uint16_t unit);
    std::size_t Count() const { return units.size(); }
    void Clear();
  };
  // Spikes' polylines, flat so that adding one allocates nothing once the arrays have grown.
  struct NotedSpikes {
    // The polylines one after the other: the first `used`; the room stays for the next.
    std::vector<CPoint> points;
    std::size_t used = 0;
    std::vector<DWORD> counts;  // points of each spike
    std::vector<uint16_t> units;
    void Add(const std::vector<PlotPoint>& plotted, uint16_t unit);
    // Plots kept samples at the scaling's window scale straight into the room.
    void Plot(const SpikeScaling& scaling, const int16_t* samples, uint32_t count, uint16_t unit);
    std::size_t Count() const { return units.size(); }
    void Clear();
    // Runs of one unit share a pen and one painter call.
    void DrawTo(CDC& dc, std::array<CPen, 6>& pens) const;
  };
  // Each cell's magnified picture is made and drawn only when something needs it: the
  // magnifier copying it, a test reading it, or its spikes piling up. A cell's paint and
  // its spikes are noted in order and drawn then, so the hundreds of pictures cost
  // nothing at start, and spikes that the next paint would wipe are never drawn.
  struct CellPicture {
    QImage image;         // null until first needed
    bool exists = false;  // the cell had a window when the view was made
    bool paintPending = false;
    std::string label, extra;  // what the pending paint writes
    bool enabled = true;
  };
  static constexpr std::size_t kPendingSpikes = 256;
  // A cell's spikes are drawn at the frame after they are read, in the order read: all
  // spikes of a cell that one frame brings cost one drawing and one repaint of the cell,
  // not one each. A repaint of the cell before the frame wipes them as it would have.
  // Their samples are kept once for both drawings: the cell plots them at the frame (or
  // at a new scale, at the old one first), the magnified picture after its pending paint
  // when it is needed or once kPendingSpikes wait for it.
  struct CellSpikes {
    NotedSamples read;
    std::size_t plotted = 0, plottedSamples = 0;    // read spikes plotted into `lines`
    std::size_t pictured = 0, picturedSamples = 0;  // read spikes drawn into the picture
    NotedSpikes lines;                              // plotted, drawn at the frame
    bool listed = false;                            // in notedCells_
    void Clear();
  };
  static constexpr UINT_PTR kFrameTimer = 1;
  static constexpr UINT kFrameMs = 40;
  std::vector<CellSpikes> cellSpikes_;
  std::vector<uint32_t> notedCells_;
  bool frameDue_ = false;
  std::vector<CellPicture> pictures_;
  NotedSpikes pictureLines_;  // a picture's noted spikes as they are drawn
  std::vector<std::string> extraTexts_;
  std::vector<bool> enabled_;
  std::array<CPen, 6> unitPens_;
  CFont smallFont_;
  SpikeScaling magnifierScaling_;
  int64_t copyPending_ = -1;  // the cell whose picture the magnifier copies at its next paint
  bool magnifierEnabled_ = true;
  std::string magnifierExtra_;
  std::deque<std::string> announcedMaps_;
};

}  // namespace panel
