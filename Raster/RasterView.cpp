/*
 * Joins the raster's model and painter to a window. Packets go from the receive ring into the
 * model, the painter draws the lines into a kept image, and the view copies the changed part of
 * that image to the screen once a frame. A frame comes from a report of the data thread, or from a
 * timer when commands draw between reports. The model calls back into the view to send packets,
 * log, ask and start programs, and its tool bar states pass through the view to the frame window.
 * Settings travel as one block of bytes, to a file or the registry.
 */
#include "Raster/RasterView.h"

#include "Optiform/CDlgAnalogInAuto.h"
#include "Optiform/CDlgAnalogInManual.h"
#include "Optiform/CDlgComment.h"
#include "Optiform/CDlgDigIn.h"
#include "Optiform/CDlgSerial.h"
#include "Optiform/Optiform.h"
#include "Raster/DlgChooser.h"
#include "Raster/RasterResource.h"
#include "Raster/core/ChooserEntries.h"
#include "Raster/core/CriticalLoadLog.h"
#include "Raster/core/RcfFile.h"
#include "instlib/app/OvoApp.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzInstance.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Registry.h"
#include "platform/ui/MessageBox.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kScrollBarWidth = 16;

QColor ArgbColour(uint32_t argb) { return QColor::fromRgba(argb); }

std::string ProfileString(const char* entry, const char* fallback) {
  CString value;
  if (const COvoApp* app = GetOvoApp()) app->GetGlobalProfileString(value, "", entry, fallback);
  else value = fallback;
  return value;
}

}  // namespace

// ---- The kept image ----

QImage RasterImage::Image() const {
  if (Width() <= 0 || Height() <= 0) return QImage();
  // The QImage only wraps the kept pixels and copies nothing, so it must not outlive them or a
  // Resize. Whoever needs the picture longer copies it, as OnCopy does.
  return QImage(reinterpret_cast<const uchar*>(&PixelRow(0)), Width(), Height(), Width() * 4, QImage::Format_ARGB32);
}

// Cuts the area down to the image and hands the cut back through the reference, as the caller must
// draw at its corner. On an 800 by 600 image an area of 50 by 50 at (790, 590) becomes 10 by 10.
// An empty cut gives a null image.
QImage RasterImage::OpaqueImage(QRect& area) const {
  area &= QRect(0, 0, Width(), Height());
  if (area.isEmpty()) return QImage();
  // The step from row to row stays that of the full width, though the piece may be narrower. RGB32
  // ignores alpha, so the pixels are painted as solid.
  return QImage(reinterpret_cast<const uchar*>(&PixelRow(area.top()) + area.left()), area.width(), area.height(),
                Width() * 4, QImage::Format_RGB32);
}

int RasterImage::TextWidth(const std::string& text) {
  return QFontMetrics(font_).horizontalAdvance(QString::fromLatin1(text.c_str()));
}

void RasterImage::Text(int left, int top, int bottom, const std::string& text, uint32_t argb) {
  if (Width() <= 0 || Height() <= 0) return;
  // A wrapper of its own for each text: a painter on a shared image would copy it away
  // from the pixels the columns are drawn into.
  QImage image(reinterpret_cast<uchar*>(Pixels()), Width(), Height(), Width() * 4, QImage::Format_ARGB32);
  QPainter painter(&image);
  painter.setFont(font_);
  painter.setPen(ArgbColour(argb));
  const int width = TextWidth(text) + 2;
  const QRect box(left, top, width, std::max(1, bottom - top));
  painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(text.c_str()));
  // QRect's right and bottom are the last pixels inside, while the drawn area ends one past them:
  // left 10 and width 50 give a right() of 59, and 60 is noted.
  NoteDrawn(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
}

void RasterImage::Changed() { view_.FrameDue(); }

// Only what was drawn is shown again: a closing column repaints a strip of the window,
// not all of it.
void RasterImage::ShowDrawn() {
  const Area drawn = TakeDrawnArea();
  if (drawn.Empty() || !view_.GetWidget()) return;
  view_.GetWidget()->update(QRect(drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0));
}

// ---- The view ----

BEGIN_MESSAGE_MAP(CRasterView, CWnd)
  ON_MESSAGE(WM_USER, &CRasterView::OnUser)
  ON_MESSAGE(WM_COPY, &CRasterView::OnCopy)
END_MESSAGE_MAP()

CRasterView::CRasterView(unsigned instance)
    : m_instance(instance), m_channels(instance), m_image(*this), m_reader({}, instance) {
  m_model = std::make_unique<raster::RasterModel>(m_channels, *this);
  m_painter = std::make_unique<raster::RasterPainter>(*m_model, m_channels, m_image);
  Optiform::Initialize(instance);
}

// Stops the thread before the members are destroyed, even when OnDestroy never ran.
CRasterView::~CRasterView() { m_dataThread.Stop(); }

BOOL CRasterView::CreateView(CWnd* frame, IRasterFrame* frameSink) {
  // Stored before CreateEx, because OnCreate runs inside that call and the model may already
  // report to the frame.
  m_frame = frameSink;
  CRect client;
  frame->GetClientRect(&client);
  return CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, client, frame, ID_RASTER_VIEW);
}

// Tool bar updates are held back while the view is set up, and one update at the end shows the
// result. The data thread starts after the model, so its first report finds the model started.
// Without a colour table the painter keeps the colours it has.
int CRasterView::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  m_model->EnableToolbarUpdates(false);
  const qzCOLORTABLE* table = nullptr;
  if (qzGetColorTable(&table, m_instance) == 0 && table)
    m_painter->SetColours(raster::ColoursFromTable(table->colors, qzCOLOR_COUNT));
  // Every pixel of the view is its image's or the scroll bar's: a repaint of a column's
  // strip need not paint the frame behind it first.
  GetWidget()->setAttribute(Qt::WA_OpaquePaintEvent);
  m_scrollBar = new QScrollBar(Qt::Vertical, GetWidget());
  QObject::connect(m_scrollBar, &QScrollBar::actionTriggered, [this](int action) { OnScrollAction(action); });
  m_scrollBar->show();
  ApplyFont();
  m_model->Start();
  m_dataThread.SetReportInterval(std::chrono::milliseconds(kFrameMs));
  m_dataThread.Start(m_hWnd, m_instance);
  m_cartType = ProfileString("CartType", "Meridane");
  m_model->EnableToolbarUpdates(true);
  m_model->UpdateToolbarState();
  return 0;
}

void CRasterView::OnDestroy() {
  m_dataThread.Stop();
  CWnd::OnDestroy();
}

void CRasterView::ApplyFont() {
  const raster::FontEntry& entry = raster::kFonts[size_t(m_model->FontIndex())];
  // The Liberation faces have the character widths of Arial and Arial Narrow, so texts keep their
  // measure. Any face other than Arial gets the narrow one.
  QFont font(std::string(entry.face) == "Arial" ? "Liberation Sans" : "Liberation Sans Narrow");
  font.setPixelSize(entry.pixelHeight);
  font.setWeight(QFont::Thin);
  m_image.SetFont(font);
}

// The view shows its own pixels as they are, those of the area to paint.
void CRasterView::PaintImage(const QRect& area) {
  QRect shown = area;
  const QImage image = m_image.OpaqueImage(shown);
  if (image.isNull()) return;
  QPainter painter(GetWidget());
  painter.drawImage(shown.topLeft(), image);
}

// The painter hears of minimising before the early return, and a minimised or empty window keeps
// its last image. Otherwise the image is resized before SetClientSize, so the painter finds pixels
// of the new size. The scroll bar takes 16 pixels: a client 816 wide leaves an image of 800. The
// bar may not exist yet on an early call.
void CRasterView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  m_painter->SetMinimised(type == SIZE_MINIMIZED);
  if (type == SIZE_MINIMIZED || cx <= 0 || cy <= 0) return;
  const int width = std::max(0, cx - kScrollBarWidth);
  m_image.Resize(width, cy);
  if (m_scrollBar) m_scrollBar->setGeometry(width, 0, kScrollBarWidth, cy);
  m_painter->SetClientSize(width, cy);
  ShowScrollBar();
}

// The painter's state counts the page within its maximum, while Qt's range ends at the last start
// position: max 100 and page 30 give 0 to 70. With the flag set, OnScrollAction ignores whatever
// these setters cause.
void CRasterView::ShowScrollBar() {
  if (!m_scrollBar) return;
  const raster::ScrollBarState& s = m_painter->ScrollBar();
  m_settingScrollBar = true;
  m_scrollBar->setRange(0, std::max(0, s.max - s.page));
  m_scrollBar->setPageStep(std::max(1, s.page));
  m_scrollBar->setValue(s.position);
  m_settingScrollBar = false;
}

// Steps and pages move the painter, and the bar is then set from the painter's place. That is
// queued, because Qt still applies the action's own position after this signal; done at once it
// would be overwritten. Dragging returns early and leaves the thumb under the mouse.
void CRasterView::OnScrollAction(int action) {
  if (m_settingScrollBar) return;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: m_painter->LineDown(); break;
    case QAbstractSlider::SliderSingleStepSub: m_painter->LineUp(); break;
    case QAbstractSlider::SliderPageStepAdd: m_painter->PageDown(); break;
    case QAbstractSlider::SliderPageStepSub: m_painter->PageUp(); break;
    case QAbstractSlider::SliderMove:
      // Applied by the heartbeats, every 20.
      m_painter->Thumb(m_scrollBar->sliderPosition());
      return;
    default: return;
  }
  // The bar shows the view's place, not where the action would have put it.
  QMetaObject::invokeMethod(m_scrollBar, [this] { ShowScrollBar(); }, Qt::QueuedConnection);
}

bool CRasterView::OnWidgetEvent(QEvent* event) {
  if (event->type() == QEvent::Paint) {
    PaintImage(static_cast<QPaintEvent*>(event)->rect());
    return true;
  }
  if (event->type() == QEvent::Wheel) {
    m_painter->Wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
    ShowScrollBar();
    return true;
  }
  if (event->type() == QEvent::ContextMenu) {
    const auto* context = static_cast<QContextMenuEvent*>(event);
    // Kept in client coordinates for the command that follows: ID_POPUP_OPEN and
    // ID_POPUP_PROPERTIES take their lines from it. The menu itself opens at the global point.
    m_menuPoint = CPoint(context->pos().x(), context->pos().y());
    CMenu menu;
    menu.LoadMenu(kPopupMenu);
    CMenu* popup = menu.GetSubMenu(0);
    popup->CheckMenuItem(ID_POPUP_OPEN, MF_CHECKED);
    popup->CheckMenuItem(ID_POPUP_BROADCAST, MF_CHECKED);
    const QPoint at = context->globalPos();
    // The frame owns the menu, so its command arrives there; without a parent the view takes that
    // part.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), GetParent() ? GetParent() : this);
    return true;
  }
  return CWnd::OnWidgetEvent(event);
}

// ---- The data path ----

LRESULT CRasterView::OnCopy(WPARAM, LPARAM) {
  const QImage drawn = m_image.Image();
  // A copy: the clipboard keeps the picture after the view draws on.
  if (!drawn.isNull()) QGuiApplication::clipboard()->setImage(drawn.copy());
  return 0;
}

LRESULT CRasterView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const UnsentRequestsOfMessage change;
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  TellUnsentRequestsAfter(*this, message, wParam, {.showStoredValues = [this] { m_model->UpdateToolbarState(); }});
  return result;
}

// The display changes only at frames, so the data thread reports new packets at most
// once a frame, and each report is a frame.
LRESULT CRasterView::OnUser(WPARAM code, LPARAM) {
  if (code == qzRESULT_OK) {
    RunFrame();
  } else if (code == qzRESULT_NO_MAIN_PROGRAM) {
    // No more reports are wanted, and the close is posted, not sent, so this handler ends before
    // the frame does.
    m_dataThread.Stop();
    if (CWnd* frame = GetParent()) frame->PostMessage(WM_CLOSE);
  }
  m_dataThread.ClearPending();
  return 0;
}

// Each drain may read up to the reader's budget, and one that reads less ends the loop. At most
// four drains run, so a busy ring can't hold up the display for long; what is left waits for a
// later frame.
void CRasterView::DrainReceiveRing() {
  struct LevelNote : instlib::client::IPacketSink {
    explicit LevelNote(raster::RasterModel& m) : model(m) {}
    bool OnDrainBegins(const instlib::client::DrainResult& plan) override {
      model.NoteRingLevel(plan.level);
      return true;
    }
    bool OnPacket(const qzPKT_HEADER& packet) override { return model.OnPacket(packet); }
    raster::RasterModel& model;
  } sink(*m_model);
  // A frame spans several of the pump's turns: as many drains of a full budget as
  // reports of each turn would have made.
  for (int drain = 0; drain < kDrainsPerFrame; ++drain)
    if (m_reader.Drain(sink).read < m_reader.Rules().budget) break;
}

// What the operator's commands draw between the data thread's reports shows at a frame
// of its own.
void CRasterView::FrameDue() {
  // Many changes share one timer: the first arms it and later ones find m_frameDue set. During the
  // drain no timer is needed, since RunFrame shows the result itself. If no timer can be had, the
  // drawing is shown at once.
  if (m_frameDue || m_inFrame) return;
  m_frameDue = SetTimer(kTimerFrame, kFrameMs) != 0;
  if (!m_frameDue) m_image.ShowDrawn();
}

// A frame reads the packets that came since the last one and shows at once what they
// and the operator's commands drew.
void CRasterView::RunFrame() {
  // Drawing during the drain can call FrameDue through the image; the flag keeps that from arming
  // a timer.
  m_inFrame = true;
  DrainReceiveRing();
  m_inFrame = false;
  if (m_frameDue) KillTimer(kTimerFrame);
  m_frameDue = false;
  m_image.ShowDrawn();
}

// A dragged thumb takes effect here, so the first visible line can change without a step or page
// action. The bar is set again only when it did.
void CRasterView::Heartbeat() {
  const int before = m_painter->FirstVisible();
  m_painter->Heartbeat();
  if (m_painter->FirstVisible() != before) ShowScrollBar();
}

void CRasterView::StatusStep(unsigned highestLevel) {
  if (m_frame) m_frame->UpdateLoadLevel(highestLevel);
}

void CRasterView::LogCriticalLoad() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The default "C:\Veltrane\Log\" is the suite's log folder on this machine.
  const std::string path =
      raster::CriticalLoadLogPath(platform::MapFixedFolder(ProfileString("Log File Name", "C:\\Veltrane\\Log\\")));
  raster::AppendCriticalLoad(path, raster::CriticalLoadLine(local));  // a failure is silent
}

// Setting the timer again under the same id starts it over, so a burst of reports ends in one
// redraw 200 ms after the last. Without a timer the lines are refreshed at once.
void CRasterView::ChannelReported() {
  if (!SetTimer(kTimerRedraw, kRedrawDelayMs)) LinesChanged();
}

// Both timers repeat until killed, so each is killed at its first tick and acts once. Other ids go
// to CWnd.
void CRasterView::OnTimer(UINT_PTR id) {
  if (id == kTimerFrame) {
    KillTimer(kTimerFrame);
    m_frameDue = false;
    m_image.ShowDrawn();
    return;
  }
  if (id != kTimerRedraw) return CWnd::OnTimer(id);
  KillTimer(kTimerRedraw);
  m_painter->Redraw();
}

void CRasterView::LinesChanged() {
  m_painter->RefreshChannels();
  m_painter->Redraw();
  ShowScrollBar();
}

void CRasterView::LabelsChanged(const std::string& text) {
  m_painter->DrawLabels();
  if (m_frame) m_frame->SetSelectedLineText(text);
}

void CRasterView::TogglesChanged(const raster::ToggleStates& states) {
  if (m_frame) m_frame->SetToggles(states);
}

void CRasterView::LineModeChanged(int mode) {
  if (m_frame) m_frame->OnLineMode(mode);
}

void CRasterView::ContinuousScaleChanged(const raster::ContinuousScale& scale) {
  if (m_frame) m_frame->OnContinuousScale(scale);
}

void CRasterView::SendSelection(qzPKT_CHAN_SELECTION& packet, bool toInstrument) {
  if (toInstrument)
    qzSendPacket(&packet.header, m_instance);
  else
    qzSendLocalPacket(&packet.header, m_instance);
}

void CRasterView::SetMonitorChannel(uint32_t channel) { qzSetMonitorChan(channel, m_instance); }

void CRasterView::SetDisplayRange(uint32_t channel, int32_t cont, int32_t spike, int32_t lnc) {
  qzSetAinpDisplayRange(channel, cont, spike, lnc, m_instance);
}

// ---- Settings ----

void CRasterView::LoadConfig(const std::string& path) {
  // An empty path means the registry, another path a file; both give bytes of the same format.
  // Everything is read and parsed before ApplyRcf, so a load that fails up to there leaves the
  // lines as they were. The line mode that ApplyRcf returns goes to the frame, then the lines and
  // the tool bar are shown anew.
  std::vector<uint8_t> bytes;
  if (path.empty()) {
    const COvoApp* app = GetOvoApp();
    if (!app) return;
    CString section;
    app->GetInstanceSection(section, "General");
    const auto value = platform::RegistryTree::CurrentUser().Query(app->ProfileKeyPath(section).c_str(), "Config");
    if (!value) return;  // the default lines stay
    bytes = value->data;
  } else if (const std::string failure = raster::LoadRcfFile(path, bytes); !failure.empty()) {
    MessageBox(failure.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  raster::RcfContents contents;
  const raster::RcfStatus status = raster::ParseRcf(bytes, contents);
  if (status != raster::RcfStatus::Ok) {
    MessageBox(raster::RcfStatusMessage(status), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const int mode = raster::ApplyRcf(*m_model, contents);
  LineModeChanged(mode);
  LinesChanged();
  m_model->UpdateToolbarState();
}

void CRasterView::SaveConfig(const std::string& path) {
  const std::vector<uint8_t> bytes = raster::EncodeRcf(*m_model);
  if (path.empty()) {
    const COvoApp* app = GetOvoApp();
    if (!app) return;
    CString section;
    app->GetInstanceSection(section, "General");
    // Written under the section and value name that LoadConfig reads, so the two must change
    // together.
    platform::RegistryTree::CurrentUser().Set(app->ProfileKeyPath(section).c_str(), "Config", platform::kRegBinary,
                                              bytes.data(), bytes.size());
    return;
  }
  if (const std::string failure = raster::SaveRcfFile(path, bytes); !failure.empty())
    MessageBox(failure.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// ---- Commands ----

bool CRasterView::OnViewCommand(UINT id, bool checked) {
  using raster::SortKind;
  // SetLineSizes takes sizes and codes in one number: 1 minimises, 9 maximises, 0 deletes the
  // lines, and -1 and -2 make them smaller and larger.
  switch (id) {
    case ID_MINIMIZE: m_model->SetLineSizes(1); break;
    case ID_MAXIMIZE: m_model->SetLineSizes(9); break;
    case ID_DELETE_LINES:
    case ID_DELETE_LINES2: m_model->SetLineSizes(0); break;
    case ID_SMALLER_LINES: m_model->SetLineSizes(-1); break;
    case ID_LARGER_LINES: m_model->SetLineSizes(-2); break;
    case ID_MOVE_DOWN: m_model->MoveSelectedLines(false); break;
    case ID_MOVE_UP: m_model->MoveSelectedLines(true); break;
    case ID_UPDATE_DISPLAY: m_model->UpdateDisplay(); break;
    case ID_SORT:
    case ID_SORT_CHANNEL: m_model->SortLines(SortKind::Channel); break;
    case ID_SORT_MODE: m_model->SortLines(SortKind::RecordingMode); break;
    case ID_SORT_UNITS: m_model->SortLines(SortKind::UnitIds); break;
    case ID_ADD_ALL: m_model->AddAllLines(); break;
    case ID_CLEAR_ALL: m_model->ClearLines(); break;
    case ID_BROADCAST:
    case ID_POPUP_BROADCAST: m_model->BroadcastSelection(1); break;
    case ID_EDIT_SELECT_ALL: m_model->SelectAll(); break;
    case ID_FONT_LARGER:
      // The model holds the font's index; ApplyFont must turn it into the image's font before the
      // redraw, or the old one is drawn again.
      m_model->FontLarger();
      ApplyFont();
      m_painter->Redraw();
      break;
    case ID_FONT_SMALLER:
      m_model->FontSmaller();
      ApplyFont();
      m_painter->Redraw();
      break;
    case ID_SHOW_EVENTS: m_model->ToggleEvents(checked); break;
    case ID_CHOOSE: ChooseLines(); break;
    case ID_OPEN_SELECTED: raster::OpenSelectedChannels(*m_model, m_channels, *this, false); break;
    case ID_POPUP_OPEN:
      // Unlike ID_OPEN_SELECTED, this also passes the channels under the right click.
      raster::OpenSelectedChannels(*m_model, m_channels, *this, true, ChannelsAt(m_menuPoint.y));
      break;
    case ID_POPUP_PROPERTIES: ShowProperties(m_menuPoint); break;
    // False tells the caller that the command wasn't handled here.
    default: return false;
  }
  return true;
}

std::vector<uint32_t> CRasterView::ChannelsAt(int y) const {
  return raster::ChannelsOfPositions(*m_model, m_painter->LinesAt(y));
}

void CRasterView::OpenContextMenuCommand(UINT id, CPoint clientPoint) {
  // Stands in for a right click at that point, since the commands read m_menuPoint.
  m_menuPoint = clientPoint;
  OnViewCommand(id, false);
}

void CRasterView::ChooseLines() {
  CDlgChooser dialog(this);
  for (const raster::ChooserEntry& e : raster::MakeChooserEntries(*m_model))
    dialog.AddEntry(e.text.c_str(), e.lineId, e.shown);
  if (dialog.DoModal() != IDOK) return;
  raster::ApplyChooserEntries(*m_model, dialog.Entries());
  LinesChanged();
  m_model->UpdateToolbarState();
}

// ChooseProperties picks one kind of dialog from the channels at the point and the settings; for a
// choice without a dialog here, the default case shows its message instead.
void CRasterView::ShowProperties(CPoint clientPoint) {
  const raster::PropertiesChoice choice = raster::ChooseProperties(
      *m_model, m_channels, m_cartType, ProfileString("AnainUI", "AcqGroup"), ChannelsAt(clientPoint.y));
  const int instance = int(m_instance);
  switch (choice.dialog) {
    case raster::PropertiesDialog::AnalogAuto: {
      CDlgAnalogInAuto dialog(this, instance, choice.channels);
      dialog.DoModal();
      break;
    }
    case raster::PropertiesDialog::AnalogManual: {
      CDlgAnalogInManual dialog(this, instance, choice.channels);
      dialog.DoModal();
      break;
    }
    case raster::PropertiesDialog::DigitalIn: {
      CDlgDigIn dialog(this, choice.channels);
      dialog.DoModal();
      break;
    }
    case raster::PropertiesDialog::Serial: {
      CDlgSerial dialog(this, choice.channels);
      dialog.DoModal();
      break;
    }
    default: MessageBox(raster::PropertiesMessage(choice.dialog), nullptr, MB_OK); break;
  }
}

bool CRasterView::AskYesNo(const std::string& text) {
  return MessageBox(text.c_str(), nullptr, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void CRasterView::StartSingle(uint32_t channel) {
  // By the launcher: the program's own folder, an argument vector, no shell. The handle is
  // dropped, which hands the program to a reaper: no zombie once it ends.
  LaunchProgram(kLauncherSingle, channel, qzLAUNCH_NORMAL, int(m_instance));
  qzSetMonitorChan(channel, m_instance);
}

void CRasterView::ShowStatus(const std::string& text) {
  if (m_frame) m_frame->SetStatusText(text);
}

// ---- Mouse and keys ----

void CRasterView::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  // Ctrl wins when both keys are held.
  const raster::ClickModifier modifier = (flags & MK_CONTROL) ? raster::ClickModifier::Ctrl
                                         : (flags & MK_SHIFT) ? raster::ClickModifier::Shift
                                                              : raster::ClickModifier::None;
  m_model->Click(m_painter->LinesAt(point.y), modifier);
}

void CRasterView::OnLButtonDblClk(UINT, CPoint) {
  // The previous channel alone, named by its own instrument, then the whole selection.
  if (const uint32_t p = m_model->PreviousChannel(); p != 0) {
    const uint32_t proc = qzGetChanProc(p, m_instance);
    const uint32_t local = qzGetLocalChan(p, m_instance);
    // Both numbers count from 1, and the check guards the index below: local channel 5 is
    // selected[4]. A channel out of range sends no packet here, but the steps after it still run.
    if (proc >= 1 && proc <= qzMAX_INSTRUMENTS && local >= 1 && local <= qzMAX_SELECTION_CHANS) {
      qzPKT_CHAN_SELECTION packet{};
      qzInitChanSelectionPacket(&packet, proc, local);
      packet.selected[local - 1] = 0xFFFF;
      qzSendLocalPacket(&packet.header, m_instance);
    }
  }
  // Only an analog input gets a program of its own; the selection is broadcast either way.
  if (m_model->CurrentChannel() != 0 && m_channels.IsAnalogInput(m_model->CurrentChannel()))
    StartSingle(m_model->CurrentChannel());
  m_model->BroadcastSelection(0);
}

bool CRasterView::CommentGateOpen() const {
  std::optional<uint32_t> fileType;
  // The file type is looked up for other cart types only. It stays empty when it isn't looked up
  // or the registry has no value, and the core function decides from both.
  if (ProfileString("CartType", "meridane") != "meridane")
    fileType = platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\File\\Options", "filetype");
  return raster::CommentGateOpen(ProfileString("CartType", "meridane"), fileType);
}

void CRasterView::OpenComment(const std::string& text) {
  CRect place;
  GetWindowRect(&place);
  CDlgComment dialog(this, text.c_str(), 0, place.left, place.bottom - 200);
  dialog.DoModal();
}

BOOL CRasterView::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // With Ctrl held the key passes on to CWnd, so Ctrl shortcuts on the same keys aren't taken.
    // Otherwise a comment key ends here, gate open or shut.
    if (const auto text = raster::CommentKeyText(UINT(msg->wParam)); text && !ctrl) {
      // A closed gate only keeps the comment dialog shut; the view's keys still work.
      if (CommentGateOpen()) OpenComment(*text);
      return TRUE;
    }
  }
  return CWnd::PreTranslateMessage(msg);
}
