// A stand-in for a program of the suite, for the random user's own tests: one window that
// misbehaves as its argument says once the user does something in it, and ends with status 0
// when asked to (SIGTERM), as the suite's programs do.
//   crash   ends by SIGSEGV at the first click or key
//   stderr  writes a line on standard error at every click or key
//   hang    stops answering (its window thread held) at the first click or key
//   grow    takes more memory at every moment, and keeps it
//   calm    does nothing of the sort

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int endPipe[2];
void AskToEnd(int) { (void)!write(endPipe[1], "x", 1); }

class StandIn : public QWidget {
 public:
  explicit StandIn(std::string mode) : mode_(std::move(mode)) {
    setWindowTitle("Stand-in");
    resize(400, 300);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { Act(); }
  void keyPressEvent(QKeyEvent*) override { Act(); }

 private:
  void Act() {
    if (mode_ == "crash") ::raise(SIGSEGV);
    if (mode_ == "stderr") std::fprintf(stderr, "stand-in: something went wrong\n");
    if (mode_ == "hang") {
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
  std::string mode_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "calm";
  socketpair(AF_UNIX, SOCK_STREAM, 0, endPipe);
  signal(SIGTERM, AskToEnd);
  QSocketNotifier ending(endPipe[0], QSocketNotifier::Read);
  QObject::connect(&ending, &QSocketNotifier::activated, &application, &QApplication::quit);
  std::vector<std::vector<char>> kept;
  QTimer growing;
  if (mode == "grow") {
    QObject::connect(&growing, &QTimer::timeout, [&] { kept.emplace_back(256 * 1024, char(1)); });
    growing.start(200);
  }
  StandIn window(mode);
  window.show();
  return application.exec();
}
