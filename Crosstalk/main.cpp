/*
 * Runs the crosstalk application and returns its status to the system.
 */
#include "Crosstalk/CrosstalkApp.h"

int main(int argc, char** argv) {
  crosstalk::CAppCrosstalk app;
  return app.Main(argc, argv);
}
