// A program whose display stops or goes away at the last moment of its close: it shows a
// window, closes as asked (SIGTERM), and as the last step of its own close stops (SIGSTOP) or
// ends (SIGKILL) the display's server, whose process id it is given (a relay the test runs).
// What is left is the toolkit's leave of the display, which waits for one last answer.
//
//   last_moment_probe <server process> stop|end

#include "platform/ui/Ui.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The process's state letter, as /proc tells it (0 once it is gone).
char StateOf(pid_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t name = stat.rfind(')');
  return name != std::string::npos && name + 2 < stat.size() ? stat[name + 2] : 0;
}

class CProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    if (Arguments().size() != 3) return FALSE;
    server_ = pid_t(std::stol(Arguments()[1]));
    end_ = Arguments()[2] == "end";
    window_.CreateEx(0, "last moment", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 100, 50), nullptr, 0);
    m_pMainWnd = &window_;
    return TRUE;
  }
  int ExitInstance() override {
    ::kill(server_, end_ ? SIGKILL : SIGSTOP);
    // Killed, the relay is a zombie until the test reaps it.
    const char awaited = end_ ? 'Z' : 'T';
    while (StateOf(server_) != awaited && StateOf(server_) != 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
  }

 private:
  pid_t server_ = 0;
  bool end_ = false;
  CWnd window_;
};

}  // namespace

int main(int argc, char** argv) {
  CProbeApp app;
  return app.Main(argc, argv);
}
