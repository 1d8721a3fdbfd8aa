#pragma once
// Typed views of an open instance's configuration image, status buffer and spike cache.
// The image is read-only in every program but the main program that created it.

#include <cstdint>

#include "instlib/qzConfigImage.h"

// nullptr when the instance's slot is not open.
const qzCFGBUFF* qzGetCfgBuffer(unsigned instance);
// The image for writing: only in the process that created the instance, else nullptr.
qzCFGBUFF* qzGetWritableCfgBuffer(unsigned instance);
qzSTATUSBUFF* qzGetStatusBuffer(unsigned instance);
qzSPKBUFF* qzGetSpikeBuffer(unsigned instance);

// The spike cache of channel 1..596: 0, 1 not open, 6 bad channel.
int qzGetSpikeCache(uint32_t chan, qzSPKCACHE** cache, unsigned instance);

// The display colour table (the same place in every program): 0, or 1 not open.
int qzGetColorTable(const qzCOLORTABLE** table, unsigned instance);

// Copies the last channel selection of instrument 1..3 (packet may be null to ask
// whether there is one): 0, 1 not open, 5 bad instrument, 9 none stored.
int qzGetChanSelection(qzPKT_CHAN_SELECTION* packet, uint32_t instrument, unsigned instance);
