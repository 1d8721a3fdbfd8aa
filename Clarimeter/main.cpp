/*
 * Runs the application object on the command line and returns its status.
 */
#include "Clarimeter/ClarimeterApp.h"

int main(int argc, char** argv) {
  CAppClarimeter app;
  return app.Main(argc, argv);
}
