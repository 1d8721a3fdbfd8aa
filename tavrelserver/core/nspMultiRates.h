#pragma once
// Multi-rate threshold, trigger and alignment, and the detection and artifact packets.

#include "instlib/qzPacket.h"

void InitMultiRates();
void ProcessPktSSDetect(const qzPKT_HEADER* request);
void ProcessPktSSArtifReject(const qzPKT_HEADER* request);
// The detection and artifact reports of the configuration dump.
void mr_ReplyConfigAll();
