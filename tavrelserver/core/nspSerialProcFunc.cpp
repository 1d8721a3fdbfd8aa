// The serial input. Not built yet: the interface is in place for the processing loop,
// the defaults and the protocol server.

#include "tavrelserver/core/nspSerialProcFunc.h"

uint32_t SetSerialInputOptions(uint32_t options) { return options & 0x20; }
void ProcessSerialInputData(NspSampleRecord*, uint64_t) {}
