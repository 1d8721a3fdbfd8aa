#pragma once
// Automatic spike sorting: what the start-up, the protocol server, spike extraction and
// the detection step's half-second tick call. The unit records, the split and combine
// decisions and the projection histograms behind it are in nspSortUnits.h,
// nspSortSplit.h and nspSortHist.h.

#include "instlib/qzPacket.h"

#include <cstdint>

// Start-up: the default parameters, noise boundaries and status, every lane back to the
// noise record and unit 1, unit statistics adapting, the number of units held.
void InitSortProcFunc();
// The noise boundaries, the statistics and the status of the configuration dump.
void sort_ReplyConfigAll();
// Every unit model, the noise record of each lane first.
void SortSendModel();
// The same reports lane by lane, for a dump that goes out in steps.
void SortSendNoiseBoundary(int lane);
void SortSendStatisticsAndStatus();
void SortSendModel(int lane);

// Requests 0xD1, 0xD4..0xD9.
void ProcessPktSSModifyUnit(const qzPKT_HEADER* request);
void ProcessPktSSNoiseBoundary(const qzPKT_HEADER* request);
void ProcessPktSSStatistics(const qzPKT_HEADER* request);
void ProcessPktSSReset(const qzPKT_HEADER* request);
void ProcessPktSSStatus(const qzPKT_HEADER* request);
void ProcessPktSSResetModel(const qzPKT_HEADER* request);
void ProcessPktSSRecalc(const qzPKT_HEADER* request);

// The adaptation tick, every 15,000 samples (0.5 s): elapsed time, periodic reports in the
// timed mode, and the stop when the time is up.
void sort_UpdateControl();

// Spike extraction of a lane sorted by one of the four automatic methods: the unit of the
// spike at (x, y) (0, 1..5 or 255), learned from; `vote` comes in as +1 (a large spike) or
// -1 and goes out as the learning unit's polarity verdict.
int32_t AnalyzeClustersAndSort(float x, float y, float* vote, int chan);
// Whether the point lies inside the lane's noise ellipsoid (a noise spike, unit 255).
bool CheckNoiseBoundary3D(int chan, float x, float y, float z);
// The two-dimensional noise test that sorting applies before anything else.
bool CheckNoiseBoundary(int chan, float x, float y);
