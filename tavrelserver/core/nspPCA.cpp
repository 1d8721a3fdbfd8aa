// PCA bases of spike waveforms. Not built yet: the interface is in place for the start-up,
// the processing loop and the protocol server.

#include "tavrelserver/core/nspPCA.h"

void initPca() {}
void procPCABasisVectors(uint32_t) {}
void ProcessPktFSBasis(const qzPKT_HEADER*) {}
void SendBasisVectors() {}
void reSchedulePcaForBasisDimensionChange() {}
