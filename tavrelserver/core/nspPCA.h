#pragma once
// PCA bases of spike waveforms.

#include "instlib/qzPacket.h"

#include <cstdint>

void initPca();
// The computation pass; the loop calls it while PCA work is pending.
void procPCABasisVectors(uint32_t clock);
void ProcessPktFSBasis(const qzPKT_HEADER* request);
// Every valid basis (configuration dump).
void SendBasisVectors();
void reSchedulePcaForBasisDimensionChange();
