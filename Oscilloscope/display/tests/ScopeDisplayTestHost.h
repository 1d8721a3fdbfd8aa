#pragma once
// An oscilloscope display in a host window on a real X display, and the frames its
// render thread shows, read back once every command asked for has run, or taken from the
// window as the X server shows it.

#include "Oscilloscope/display/COscilloscopeDisp.h"
#include "instlib/qzConfigImage.h"
#include "platform/gl/RenderThreadWindow.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/testing/UiTest.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace scope::testing {

inline QRgb Rgb(COLORREF colour) { return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

// Waits until the render thread has taken every command the windows asked for, and with
// `shown` until the window shows what they drew. Some are queued only when a posted message
// arrives (the paused history is drawn when the history slider reports its place): the
// queues are empty before these come, so the posted messages are delivered first.
inline bool CommandsTaken(COscilloscopeDisp& display, bool shown = false) {
  platform::ui::testing::DeliverPostedMessages();
  return platform::ui::testing::PumpUntil(
      [&] {
        return display.Queues().ControlSize() == 0 && display.Queues().DrawSize() == 0 &&
               (!shown || display.PictureShown());
      },
      60000);
}

// The display's picture once the render thread has taken every command the windows asked
// for, at `size`: the X server tells the window its size some time after it was made, and
// the frames before that have the size the window began with.
inline QImage SettledFrame(COscilloscopeDisp& display, QSize size) {
  platform::ui::testing::PumpUntil([&] { return display.HasContext(); }, 60000);
  CommandsTaken(display);
  QImage frame;
  platform::ui::testing::PumpUntil(
      [&] {
        frame = display.RenderWindow()->GrabFrame([&] { display.RequestPresent(); }, std::chrono::seconds(60));
        return frame.isNull() || frame.size() == size;
      },
      60000);
  return frame;
}

struct ScopeDisplay {
  explicit ScopeDisplay(int width = 401, int height = 301, COLORREF background = qzDefaultColorTable.colors[48]) {
    platform::ui::testing::TestApplication();
    colours = qzDefaultColorTable;
    colours.colors[48] = background;
    host.CreateEx(0, "Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, width + 20, height + 20), nullptr, 0);
    control.SetColorTable(colours.colors);
    created = control.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + width, 10 + height), &host, 1300);
    surfaceWidth = width;
    surfaceHeight = height;
  }
  QImage Frame() { return SettledFrame(control, QSize(surfaceWidth, surfaceHeight)); }
  // What the window shows on the X display once the render thread has drawn and copied
  // every queued command, as live drawing copies it (no read-back, no whole frame).
  QImage Shown() {
    CommandsTaken(control, true);
    return ShownAsItIs();
  }
  // The window as the X server shows it, once the server has given it its size: a loaded
  // server may still hold the window at the size it had before a resize.
  QImage ShownAsItIs() {
    QImage shown;
    platform::ui::testing::PumpUntil(
        [&] {
          shown = QGuiApplication::primaryScreen()->grabWindow(control.RenderWindow()->winId()).toImage();
          return shown.size() == QSize(surfaceWidth, surfaceHeight);
        },
        60000);
    return shown;
  }
  // A pixel in drawing coordinates: x from the left, y from the bottom.
  QRgb At(const QImage& frame, int x, int y) const { return frame.pixel(x, surfaceHeight - 1 - y) | 0xFF000000u; }
  QRgb TraceColour(int trace) const { return Rgb(colours.colors[trace == 0 ? 58 : 59]); }
  QRgb Background() const { return Rgb(colours.colors[48]); }

  // One step of a trace: `columns` min/max columns from the current start column.
  void Step(int trace, int columns, int high, int low) {
    CChannelDispData& data = control.Trace(trace);
    data.m_nSweepPixels = data.m_nSweepSamples = columns;
    data.BeginVertices(2 * columns);
    for (int c = 0; c < columns; ++c) control.AddColumn(trace, high, low);
  }

  qzCOLORTABLE colours;
  CWnd host;
  COscilloscopeDisp control;
  BOOL created = FALSE;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
};

}  // namespace scope::testing
