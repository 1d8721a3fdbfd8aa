#pragma once
// The oscilloscope's window on a small test instrument under Xvfb: four front ends
// sampled at 30 kS/s (group 5) and an analog input at 1 kS/s (group 2); group packets
// handed to the view as its drain hands them, and the display's picture read back once
// the render thread has drawn every queued command.

#include "Oscilloscope/MainFrame.h"
#include "Oscilloscope/OscilloscopeResource.h"
#include "Oscilloscope/display/tests/ScopeDisplayTestHost.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzLib.h"
#include "platform/gl/RenderThreadWindow.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/SmallInstrument.h"
#include "platform/ui/testing/TextFits.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace scope::testing {

using instlib::testing::Packet;

class ScopeWorld {
 public:
  explicit ScopeWorld(unsigned instanceNumber = 0) : instance(instanceNumber), instrument(instance) {
    platform::ui::testing::TestApplication();
    for (int c = 0; c < 4; ++c) {
      const uint32_t channel = instrument.AddFrontEnd();
      qzPKT_CHANINFO& record = instrument.Chan(channel);
      record.chancaps = 0x107;
      record.ainpcaps |= qzAINP_SAMPLING;
      record.smpgroup = 5;
      record.smpdispmax = 360;  // 90 uV at the front end's scaling
      std::snprintf(record.label, sizeof record.label, "elec%03d", c + 1);
    }
    analogIn = instrument.AddFrontEnd({-32764, 32764, -5000, 5000, 1, "mV"});
    qzPKT_CHANINFO& ai = instrument.Chan(analogIn);
    ai.chancaps = 0x103;
    ai.ainpcaps |= qzAINP_SAMPLING;
    ai.smpgroup = 2;
    std::snprintf(ai.label, sizeof ai.label, "ainp1");
    Group(5, 1, {1, 2, 3, 4});
    Group(2, 30, {uint16_t(analogIn)});
    instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
    std::vector<std::string> arguments{"Oscilloscope"};
    if (instanceNumber != 0) arguments = {"Oscilloscope", "--instance", std::to_string(instanceNumber)};
    app.SetArguments(arguments);
    app.InitApp("Oscilloscope");
    RegisterOscilloscopeStrings();
    RegisterOscilloscopeIcon();
    frame = std::make_unique<CMainFrame>(instanceNumber, std::vector<std::string>{"Oscilloscope"});
  }
  ~ScopeWorld() {
    if (frame && frame->IsWindow()) frame->DestroyWindow();
  }

  void Group(uint32_t group, uint32_t period, std::initializer_list<uint16_t> list) {
    qzPKT_GROUPINFO& g = reinterpret_cast<qzCFGBUFF*>(instance.views().cfg)->groupinfo[0][group - 1];
    g.header.chid = qzCHID_CONFIG;
    g.header.type = qzTYPE_GROUPINFO_REPORT;
    g.header.dlen = uint16_t((sizeof g - qzPKT_HEADER_SIZE) / 4);
    g.proc = 1;
    g.group = group;
    g.period = period;
    g.length = uint32_t(list.size());
    uint32_t k = 0;
    for (uint16_t c : list) g.list[k++] = c;
  }

  bool Open(int width = 1200, int height = 760) {
    if (!frame->CreateFrame()) return false;
    frame->MoveWindow(0, 0, width, height);
    frame->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    // The profile's settings come half a second after start; the values their controls
    // post arrive after that.
    if (!platform::ui::testing::PumpUntil([&] { return View().SettingsLoaded(); }, 10000)) return false;
    platform::ui::testing::DeliverPostedMessages();
    return true;
  }
  // Closes the window as the operator does (saving its place and settings) and makes a
  // new one on the same instance.
  bool Reopen() {
    frame->SendMessage(WM_CLOSE);
    if (frame->IsWindow()) frame->DestroyWindow();
    frame = std::make_unique<CMainFrame>(instance.instance(), std::vector<std::string>{"Oscilloscope"});
    return Open();
  }
  COscilloscopeView& View() { return *frame->GetView(); }
  COscilloscopeDisp& Display() { return View().Display(); }
  void Command(UINT id) { frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  void Click(int id) { View().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Trace 2 switched on as the operator does: its box checked, then clicked.
  void ShowTraceTwo() {
    View().CheckDlgButton(IDC_TRACE2, BST_CHECKED);
    Click(IDC_TRACE2);
  }

  // One group-5 packet: the four front ends' samples.
  static Packet FrontEndPacket(int16_t first, int16_t second = 0) {
    const uint32_t a = uint32_t(uint16_t(first)) | uint32_t(uint16_t(second)) << 16;
    return instlib::testing::MakePacket(0, 5, 2, {a, 0}, 0, 0);
  }
  // Hands `count` group-5 packets of sample(i) straight to the view's group handler.
  void FeedFrontEnd(int count, const std::function<int16_t(int)>& sample, int first = 0) {
    for (int i = 0; i < count; ++i) {
      const Packet p = FrontEndPacket(sample(first + i));
      View().ProcessPktGroup(instlib::testing::Header(p));
    }
  }
  // Through the receive ring, as the main program's pump writes them.
  void Inject(int count, const std::function<int16_t(int)>& sample) {
    for (int i = 0; i < count; ++i) instance.Inject(FrontEndPacket(sample(i)));
    instance.Tick();
  }

  // The display's picture once the render thread has taken every queued command.
  QImage Frame() { return SettledFrame(Display(), Display().GetWidget()->size()); }
  // The whole window with the display's picture in its place.
  QImage Screenshot() {
    platform::ui::testing::ExpectTextsFit(frame->GetWidget());
    QImage picture = frame->GetWidget()->grab().toImage();
    const QImage display = Frame();
    QWidget* widget = Display().GetWidget();
    const QPoint at = widget->mapTo(frame->GetWidget(), QPoint(0, 0));
    QPainter painter(&picture);
    painter.drawImage(at, display);
    return picture;
  }
  static void Save(const QImage& image, const char* name) {
    QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
    image.save(QString(VELTRANE_TEST_DIR "/screenshots/") + name, "PNG");
  }

  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument;
  uint32_t analogIn = 0;
  COvoApp app;
  std::unique_ptr<CMainFrame> frame;
};

// The pixels of a colour in each column of a picture.
inline std::vector<int> ColumnCounts(const QImage& image, COLORREF colour) {
  const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  std::vector<int> counts(size_t(image.width()), 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) | 0xFF000000u) == wanted) ++counts[size_t(x)];
  return counts;
}
// The highest row (from the top) of a colour in each column; height when it is absent.
inline std::vector<int> ColumnTops(const QImage& image, COLORREF colour) {
  const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  std::vector<int> tops(size_t(image.width()), image.height());
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if ((image.pixel(x, y) | 0xFF000000u) == wanted) {
        tops[size_t(x)] = y;
        break;
      }
  return tops;
}

}  // namespace scope::testing
