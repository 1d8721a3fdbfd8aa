/*
 * Runs the application object and returns its result as exit status.
 */
#include "tavrelgui/TavrelGUIApp.h"

int main(int argc, char** argv) {
  CTavrelGUIApp app;
  return app.Main(argc, argv);
}
