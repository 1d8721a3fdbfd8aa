#include "Single/AppSingle.h"

int main(int argc, char** argv) {
  CAppSingle app;
  return app.Main(argc, argv);
}
