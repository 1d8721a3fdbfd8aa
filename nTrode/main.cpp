/*
 * Starts NTrode and returns the application's result as exit code.
 */
#include "nTrode/AppNTrode.h"

int main(int argc, char** argv) {
  CAppNTrode app;
  return app.Main(argc, argv);
}
