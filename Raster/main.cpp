/*
 * Hands the command line to CRasterApp and returns its exit code.
 */
#include "Raster/RasterApp.h"

int main(int argc, char** argv) {
  CRasterApp app;
  return app.Main(argc, argv);
}
