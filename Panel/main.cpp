/*
 * Runs the panel application and returns its result as exit code.
 */
#include "Panel/PanelApp.h"

int main(int argc, char** argv) {
  panel::CPanelApp app;
  return app.Main(argc, argv);
}
