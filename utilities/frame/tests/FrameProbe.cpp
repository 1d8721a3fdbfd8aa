// The probe as a program of its own. Its attach box is answered here, as an operator
// would: Retry (after a short pause) until `--cancel-after N` boxes, then Cancel; each box
// is written as a line "caption|text" to the file after `--boxes`.

#include "utilities/frame/tests/ProbeDialog.h"

#include "platform/ui/MessageBox.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  std::string boxes;
  int cancelAfter = 1000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--boxes") boxes = argv[i + 1];
    if (std::string(argv[i]) == "--cancel-after") cancelAfter = std::atoi(argv[i + 1]);
  }
  int shown = 0;
  SetMessageBoxResponder([&](const MessageBoxRequest& request) {
    std::ofstream(boxes, std::ios::app) << request.caption << '|' << request.text << '|' << request.type << '\n';
    if (++shown >= cancelAfter) return IDCANCEL;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return IDRETRY;
  });
  CProbeApp app;
  return app.Main(argc, argv);
}
