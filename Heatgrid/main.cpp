/*
 * Runs the Heatgrid application and returns its result as exit code.
 */
#include "Heatgrid/HeatgridApp.h"

int main(int argc, char** argv) {
  CHeatgridApp app;
  return app.Main(argc, argv);
}
