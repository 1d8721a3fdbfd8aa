#pragma once
// CRasterView: the raster's one child window. It owns the line model and its painter,
// feeds the model the receive ring's packets once a frame, draws into a kept image it
// shows as it is, and takes the operator's commands, clicks and keys.

#include "Raster/core/ChannelCommands.h"
#include "Raster/core/InstlibChannels.h"
#include "Raster/core/RasterModel.h"
#include "Raster/core/RasterPainter.h"
#include "instlib/app/WindowDataThread.h"
#include "instlib/client/ReceiveRingReader.h"
#include "platform/kernel/Process.h"
#include "platform/ui/Wnd.h"

#include <QFont>
#include <QImage>

#include <memory>
#include <vector>

class CRasterView;
class QScrollBar;

// What the view tells its frame (the tool bars and the status bar).
class IRasterFrame {
 public:
  virtual ~IRasterFrame() = default;
  virtual void OnLineMode(int mode) = 0;
  virtual void OnContinuousScale(const raster::ContinuousScale& scale) = 0;
  virtual void SetSelectedLineText(const std::string& text) = 0;
  virtual void SetToggles(const raster::ToggleStates& toggles) = 0;
  virtual void UpdateLoadLevel(unsigned level) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
};

// The view's kept image with its fonts for labels and comments.
class RasterImage : public raster::PixelSurface {
 public:
  explicit RasterImage(CRasterView& view) : view_(view) {}
  // The pixels as an image (valid until the next Resize).
  QImage Image() const;
  // The pixels of `area` (clipped to the image) as the window shows them: every pixel is
  // opaque, so they are copied to the screen as they are instead of blended, and only
  // they, whatever the painter does with the image it is given.
  QImage OpaqueImage(QRect& area) const;
  void SetFont(const QFont& font) { font_ = font; }
  int TextWidth(const std::string& text) override;
  void Text(int left, int top, int bottom, const std::string& text, uint32_t argb) override;
  // What was drawn shows at the next frame: columns closing faster than the frames
  // come share one repaint.
  void Changed() override;
  // The window repaints the area drawn since the last frame.
  void ShowDrawn();

 private:
  CRasterView& view_;
  QFont font_;
};

class CRasterView : public CWnd, public raster::IRasterHost, public raster::ICommandHost {
 public:
  explicit CRasterView(unsigned instance);
  ~CRasterView() override;

  BOOL CreateView(CWnd* frame, IRasterFrame* frameSink);
  // A command of the view's (routed here before the frame): true when it took it.
  bool OnViewCommand(UINT id, bool checked);
  void SetRate(int rate) { m_model->SetRate(rate); }
  void SetDisplayRange(int32_t value) { m_model->SetDisplayRange(value); }
  // The file commands; an empty path is the registry value.
  void LoadConfig(const std::string& path);
  void SaveConfig(const std::string& path);
  // The frame re-applies the font by stepping up from one index below.
  void SetFontIndex(int index) { m_model->SetFontIndex(index); }

  raster::RasterModel& Model() { return *m_model; }
  raster::RasterPainter& Painter() { return *m_painter; }
  const RasterImage& Surface() const { return m_image; }
  int LabelWidth() const { return m_painter->LabelWidth(); }
  // The data path, as a frame does it (tests call it directly).
  void DrainReceiveRing();
  // What was drawn shows within kFrameMs (at once when no timer can be had).
  void FrameDue();
  void StopDataThread() { m_dataThread.Stop(); }
  QScrollBar* ScrollBar() const { return m_scrollBar; }
  // The channels whose lines lie under a client point's y.
  std::vector<uint32_t> ChannelsAt(int y) const;
  void OpenContextMenuCommand(UINT id, CPoint clientPoint);

  // raster::IRasterHost
  void ColumnClosing(int column) override { m_painter->ColumnClosing(column); }
  void ColumnAdvanced(int closed, raster::Advance how) override { m_painter->ColumnAdvanced(closed, how); }
  void Heartbeat() override;
  void StatusStep(unsigned highestLevel) override;
  void LogCriticalLoad() override;
  void ChannelReported() override;
  void LineRescaled(uint32_t channel) override { m_painter->RedrawLine(channel); }
  void LinesChanged() override;
  void LabelsChanged(const std::string& text) override;
  void TogglesChanged(const raster::ToggleStates& states) override;
  void LineModeChanged(int mode) override;
  void ContinuousScaleChanged(const raster::ContinuousScale& scale) override;
  void SendSelection(qzPKT_CHAN_SELECTION& packet, bool toInstrument) override;
  void SetMonitorChannel(uint32_t channel) override;
  void SetDisplayRange(uint32_t channel, int32_t cont, int32_t spike, int32_t lnc) override;

  // raster::ICommandHost
  bool AskYesNo(const std::string& text) override;
  void StartSingle(uint32_t channel) override;
  void ShowStatus(const std::string& text) override;

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  bool OnWidgetEvent(QEvent* event) override;
  // Changes the view or its frame could not send (the instrument's request queue stayed
  // full) are told once the message that sent them is handled, and the frame's scale shows
  // the ranges the instrument reported again.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnUser(WPARAM code, LPARAM);
  // The drawn raster goes to the clipboard as a picture.
  LRESULT OnCopy(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyFont();
  void PaintImage(const QRect& area);
  void ShowScrollBar();
  void OnScrollAction(int action);
  void ShowProperties(CPoint clientPoint);
  void ChooseLines();
  void OpenComment(const std::string& text);
  bool CommentGateOpen() const;
  void RunFrame();

  unsigned m_instance;
  raster::InstlibChannels m_channels;
  std::unique_ptr<raster::RasterModel> m_model;
  RasterImage m_image;
  std::unique_ptr<raster::RasterPainter> m_painter;
  IRasterFrame* m_frame = nullptr;
  QScrollBar* m_scrollBar = nullptr;
  bool m_settingScrollBar = false;
  CWindowDataThread m_dataThread;
  instlib::client::ReceiveRingReader m_reader;
  std::string m_cartType;
  CPoint m_menuPoint;
  bool m_frameDue = false;
  bool m_inFrame = false;
};
