// The digital input. Not built yet: the interface is in place for the processing loop,
// the defaults and the protocol server; the options are kept as given.

#include "tavrelserver/core/nspDinpProc.h"

uint32_t SetDinpProcOptions(uint32_t options) { return options; }
void ProcessDinpData(NspSampleRecord*, uint64_t) {}
void ClearDinpSynchState() {}
