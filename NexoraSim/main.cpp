/*
 * Runs the application object and returns its result as the exit code.
 */
#include "NexoraSim/NexoraApp.h"

int main(int argc, char** argv) {
  nexora::CNexoraApp app;
  return app.Main(argc, argv);
}
