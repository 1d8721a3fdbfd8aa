/*
 * Passes the command line to the application object, whose result becomes the exit status.
 */
#include "Ohmsweep/OhmsweepApp.h"

int main(int argc, char** argv) {
  CAppOhmsweep app;
  return app.Main(argc, argv);
}
