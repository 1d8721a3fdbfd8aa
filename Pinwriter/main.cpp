/*
 * Builds the application and returns the exit code of its Main.
 */
#include "Pinwriter/AppPinwriter.h"

int main(int argc, char** argv) {
  CAppPinwriter app;
  return app.Main(argc, argv);
}
