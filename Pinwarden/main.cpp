/*
 * Hands one program description to a shared dialog application and returns its exit code.
 */
#include "utilities/inputwatch/InputWatchApp.h"

int main(int argc, char** argv) {
  CqzDlgApp app(kPinwardenProgram);
  return app.Main(argc, argv);
}
