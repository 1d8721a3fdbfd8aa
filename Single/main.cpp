#include "Single/AppSingle.h"
#include "platform/ui/WindowPictureTransfer.h"

int main(int argc, char** argv) {
  // A preview scrolls the strip chart by a column and a spike redraws a small window,
  // some 50 times a second each.
  platform::ui::SendWindowPicturesInRequests();
  CAppSingle app;
  return app.Main(argc, argv);
}
