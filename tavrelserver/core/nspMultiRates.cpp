// Multi-rate threshold, trigger and alignment. Not built yet: the interface is in place
// for the protocol server.

#include "tavrelserver/core/nspMultiRates.h"

void InitMultiRates() {}
void ProcessPktSSDetect(const qzPKT_HEADER*) {}
void ProcessPktSSArtifReject(const qzPKT_HEADER*) {}
void mr_ReplyConfigAll() {}
