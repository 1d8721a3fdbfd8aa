#include "Oscilloscope/OscilloscopeApp.h"
#include "platform/gl/RasterizerThreads.h"

int main(int argc, char** argv) {
  // The display copies a few freshly drawn columns to the window some 25 times a second.
  platform::gl::RasterizeOnDrawingThread();
  COscilloscopeApp app;
  return app.Main(argc, argv);
}
