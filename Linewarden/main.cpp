#include "utilities/inputwatch/InputWatchApp.h"

// Runs the shared dialog application with kLinewardenProgram as its description.
int main(int argc, char** argv) {
  CqzDlgApp app(kLinewardenProgram);
  return app.Main(argc, argv);
}
