/*
 * Turns the raw addresses of an instance's slot into typed pointers and reads single entries
 * through them. The lookups test for an open slot before the channel or instrument number, so not
 * open wins when both are wrong. Pointers handed out lead into the instance's buffers, while a
 * channel selection is copied.
 */
#include "instlib/qzBuffers.h"

#include <cstring>

#include "instlib/qzInstance.h"

const qzCFGBUFF* qzGetCfgBuffer(unsigned instance) {
  const qzSlotViews* views = qzGetSlotViews(instance);
  return views ? reinterpret_cast<const qzCFGBUFF*>(views->cfg) : nullptr;
}

qzCFGBUFF* qzGetWritableCfgBuffer(unsigned instance) {
  const qzSlotViews* views = qzGetSlotViews(instance);
  return views && views->creator ? reinterpret_cast<qzCFGBUFF*>(views->cfg) : nullptr;
}

qzSTATUSBUFF* qzGetStatusBuffer(unsigned instance) {
  const qzSlotViews* views = qzGetSlotViews(instance);
  return views ? reinterpret_cast<qzSTATUSBUFF*>(views->status) : nullptr;
}

qzSPKBUFF* qzGetSpikeBuffer(unsigned instance) {
  const qzSlotViews* views = qzGetSlotViews(instance);
  return views ? reinterpret_cast<qzSPKBUFF*>(views->spk) : nullptr;
}

int qzGetSpikeCache(uint32_t chan, qzSPKCACHE** cache, unsigned instance) {
  qzSPKBUFF* spk = qzGetSpikeBuffer(instance);
  if (!spk) return qzRESULT_NOT_OPEN;
  // The table's stride is fixed; the size words in the buffer are shared and not trusted.
  if (chan < 1 || chan > qzMAX_CHANS) return qzRESULT_BAD_CHANNEL;
  // Channel numbers start at 1, so channel 596 uses entry 595; a null cache only asks whether the
  // channel can be looked up.
  if (cache) *cache = &spk->cache[chan - 1];
  return qzRESULT_OK;
}

int qzGetColorTable(const qzCOLORTABLE** table, unsigned instance) {
  const qzCFGBUFF* cfg = qzGetCfgBuffer(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (table) *table = &cfg->colorTable;
  return qzRESULT_OK;
}

int qzGetChanSelection(qzPKT_CHAN_SELECTION* packet, uint32_t instrument, unsigned instance) {
  const qzSTATUSBUFF* status = qzGetStatusBuffer(instance);
  if (!status) return qzRESULT_NOT_OPEN;
  if (instrument < 1 || instrument > qzMAX_INSTRUMENTS) return qzRESULT_BAD_PROCESSOR;
  const qzPKT_CHAN_SELECTION& kept = status->selection[instrument - 1];
  // Tested before the copy, so packet keeps its contents when no selection is stored.
  if (!qzIsRecordPresent(kept)) return qzRESULT_NO_RECORD;
  if (packet) std::memcpy(packet, &kept, sizeof kept);
  return qzRESULT_OK;
}
