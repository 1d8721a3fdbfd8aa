#pragma once
// PCA bases of spike waveforms: each lane collects a batch of waveforms, the basis (the
// first three principal components) is computed away from the processing loop, reported
// and kept in the lane's eigenvector matrix of the image for the projection step.
//
// A lane's state travels in its preview record (pcaCollected, pcaState, pcaBasisValid):
// 0 collecting, 1 batch complete and waiting for its computation, 2 computed or idle,
// 3 and above further batches counted without copying (automatic mode).

#include "instlib/qzPacket.h"

#include <cstdint>

// Start-up: the working area cleared; in manual mode (WaveSampleSize 0) every lane idle.
void initPca();
// Stops the computation thread (before the image is released).
void shutdownPca();

// One detected spike of lane `chan`; its aligned waveform begins at ring slot `start`.
void addToWCM(uint32_t start, int chan);
// The loop's pass while PCA work is pending: a finished basis is reported and kept, and
// the next complete batch goes to the computation thread (one at a time).
void procPCABasisVectors(uint32_t clock);
// Whether a basis is being computed or waits to be taken.
bool PcaComputationInFlight();

// Request 0xDB: every valid basis (channel 0), or a basis loaded into one lane.
void ProcessPktFSBasis(const qzPKT_HEADER* request);
// Every valid basis (configuration dump).
void SendBasisVectors();
// The lane's basis when it is valid.
void SendBasisVectors(int chan);

void reSchedulePcaRecalcAll();
void reSchedulePcaRecalcChan(int chan);
void reSchedulePcaManual();
void reSchedulePcaForBasisDimensionChange();

// Whether the PCA-space point lies inside the ellipsoid of unit index `unit` (0..4) of
// the lane's unit mapping.
bool isInsidePCAFS(int unit, int chan, float x, float y, float z);
