#pragma once
// Automatic spike sorting: unit models, classification and learning, the sorting control
// packets, split and combine, projection histograms.

#include "instlib/qzPacket.h"

void InitSortProcFunc();
// The noise boundaries, the statistics and the status of the configuration dump.
void sort_ReplyConfigAll();
// Every unit model, the noise record of each channel first.
void SortSendModel();
void ProcessPktSSModifyUnit(const qzPKT_HEADER* request);
void ProcessPktSSNoiseBoundary(const qzPKT_HEADER* request);
void ProcessPktSSStatistics(const qzPKT_HEADER* request);
void ProcessPktSSReset(const qzPKT_HEADER* request);
void ProcessPktSSStatus(const qzPKT_HEADER* request);
void ProcessPktSSResetModel(const qzPKT_HEADER* request);
void ProcessPktSSRecalc(const qzPKT_HEADER* request);
