// TavrelServer: the processor emulator.

#include "tavrelserver/core/nspMain.h"

int main(int argc, char** argv) { return NspMain(argc, argv); }
