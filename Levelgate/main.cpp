/*
 * Hands the command line to the application object and returns its result.
 */
#include "Levelgate/AppLevelgate.h"

int main(int argc, char** argv) {
  CAppLevelgate app;
  return app.Main(argc, argv);
}
