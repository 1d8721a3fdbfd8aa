#include "Single/AppSingle.h"
#include "platform/ui/WindowPictureTransfer.h"

int main(int argc, char** argv) {
  // Its window changes in small parts: a preview scrolls the strip chart by a column some
  // 50 times a second, and each spike of the channel redraws its small spike windows.
  platform::ui::SendWindowPicturesInRequests();
  CAppSingle app;
  return app.Main(argc, argv);
}
