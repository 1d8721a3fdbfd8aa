#include "Oscilloscope/OscilloscopeApp.h"

int main(int argc, char** argv) {
  COscilloscopeApp app;
  return app.Main(argc, argv);
}
