/*
 * Hands the command line to the application object and returns its result.
 */
#include "Rigtree/RigtreeApp.h"

int main(int argc, char** argv) {
  CRigtreeApp app;
  return app.Main(argc, argv);
}
