/*
 * Hands the command line to a CFileApp and exits with Main's result.
 */
#include "File/FileApp.h"

int main(int argc, char** argv) {
  CFileApp app;
  return app.Main(argc, argv);
}
