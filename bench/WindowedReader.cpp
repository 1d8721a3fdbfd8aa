// A second baseline for the display benchmark: the bare reader's work done as a display
// program does it. The data thread's report is posted to the window thread, which drains
// the receive ring (headers only) and repaints one small square of a shown window, so
// the figure holds what reading the ring and showing anything at all on every report costs
// a Qt program, and nothing a display draws. An argument N asks the data thread for a
// report at most every N ms, as a display that draws N ms frames asks for one. It ends
// on SIGTERM.

#include "bench/support/HeaderSink.h"
#include "instlib/client/DataThread.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzInstance.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace {

std::atomic<bool> stop{false};

class TickWindow : public QWidget {
 public:
  void Drain() {
    reader_.Drain(sink_);
    ++ticks_;
    update(Square());
  }
  uint64_t Seen() const { return sink_.Seen(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(Square(), (ticks_ & 1) ? Qt::green : Qt::black);
  }

 private:
  QRect Square() const { return QRect(int(ticks_ % 64) * 4, 0, 4, 4); }

  instlib::client::ReceiveRingReader reader_;
  bench::HeaderSink sink_;
  uint64_t ticks_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  signal(SIGTERM, [](int) { stop = true; });
  if (qzOpen(0, 0) != 0) return 1;
  TickWindow window;
  window.resize(640, 480);
  window.show();
  instlib::client::DataThread data;
  if (argc > 1) data.SetReportInterval(std::chrono::milliseconds(std::atoi(argv[1])));
  // The data thread reports at least every 250 ms, so the end is seen there.
  data.Start([&](int code) {
    if (stop) QMetaObject::invokeMethod(&app, &QCoreApplication::quit);
    if (stop || code != 0) return;
    QMetaObject::invokeMethod(&window, [&] {
      window.Drain();
      data.ClearPending();
    });
  });
  app.exec();
  data.Stop();
  qzClose(0, 0);
  return window.Seen() == 0 ? 2 : 0;
}
