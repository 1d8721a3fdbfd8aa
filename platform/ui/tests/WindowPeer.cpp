// A second process for window-message tests: shows a top-level window with the title
// argv[1], writes its handle to argv[2] once it listens, logs every message it is posted
// to argv[3] ("message wParam lParam" per line) and ends when message 1124 arrives.
// With a fifth argument "system-menu" the window has a system menu, and the log says
// "system menu gone" when the menu has been deleted.
// With "--post <handle> <message>" it only posts that message to a window of another
// process and ends: 0 when it was delivered to the window's process.

#include "platform/ui/Ui.h"

#include <QMenu>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string logPath;

class CPeerWnd : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kBringToFrontMessage || message >= WM_USER) {
      std::ofstream(logPath, std::ios::app) << message << " " << wParam << " " << lParam << "\n";
      if (message == WM_USER + 100) PostQuitMessage(0);
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class CPeerApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    const auto& args = Arguments();
    if (args.size() < 4) return FALSE;
    logPath = args[3];
    window_.CreateEx(0, args[1].c_str(), WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 100, 50), nullptr, 0);
    if (args.size() > 4 && args[4] == "system-menu") {
      QObject::connect(window_.GetSystemMenu(FALSE)->GetQMenu(), &QObject::destroyed,
                       [] { std::ofstream(logPath, std::ios::app) << "system menu gone\n"; });
    }
    m_pMainWnd = &window_;
    const std::string ready = args[2] + ".part";
    std::ofstream(ready) << window_.m_hWnd << "\n";
    std::rename(ready.c_str(), args[2].c_str());
    return TRUE;
  }

 private:
  CPeerWnd window_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--post")
    return PostMessage(std::stoull(argv[2]), UINT(std::stoul(argv[3])), 0, 0) ? 0 : 1;
  CPeerApp app;
  return app.Main(argc, argv);
}
