/*
 * Hands the command line to the application object and returns its result as exit code.
 */
#include "Plugrunner/PlugrunnerApp.h"

int main(int argc, char** argv) {
  CPlugrunnerApp app;
  return app.Main(argc, argv);
}
