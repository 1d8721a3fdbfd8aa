// Automatic spike sorting. Not built yet: the interface is in place for the start-up and
// the protocol server.

#include "tavrelserver/core/nspSort.h"

void InitSortProcFunc() {}
void sort_ReplyConfigAll() {}
void SortSendModel() {}
void ProcessPktSSModifyUnit(const qzPKT_HEADER*) {}
void ProcessPktSSNoiseBoundary(const qzPKT_HEADER*) {}
void ProcessPktSSStatistics(const qzPKT_HEADER*) {}
void ProcessPktSSReset(const qzPKT_HEADER*) {}
void ProcessPktSSStatus(const qzPKT_HEADER*) {}
void ProcessPktSSResetModel(const qzPKT_HEADER*) {}
void ProcessPktSSRecalc(const qzPKT_HEADER*) {}
