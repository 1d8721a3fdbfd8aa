// A second start of a program for the single-instance tests: exits 1 when another
// process holds the name given as argv[1] (its window was brought forward), else 0.

#include "instlib/app/InstanceChecker.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  CInstanceChecker checker(argv[1]);
  return checker.IsAnotherInstanceRunning() ? 1 : 0;
}
