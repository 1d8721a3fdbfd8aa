/*
 * Runs the modulation application and returns its result as exit code.
 */
#include "Modulation/ModulationApp.h"

int main(int argc, char** argv) {
  CAppModulation app;
  return app.Main(argc, argv);
}
