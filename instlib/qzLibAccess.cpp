// Views of an open instance and small shared helpers of the getters and setters.

#include "instlib/qzLibAccess.h"

#include <cstring>

#include "instlib/qzInstance.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzSlot.h"
#include "instlib/qzRings.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/WindowMessages.h"

namespace qzlib {

uint32_t TotalChanCount(unsigned instance) {
  const qzSTATUSBUFF* status = StatusBuffer(instance);
  return status ? status->counts.total : 0;
}

// Instruments count from 1 but the state array from 0. The range is tested before the array is
// indexed, and a null status reads as not running.
bool IsInstrumentRunning(const qzSTATUSBUFF* status, uint32_t instrument) {
  return status && instrument >= 1 && instrument <= qzMAX_INSTRUMENTS &&
         platform::LoadAcquire(&status->instrumentState[instrument - 1]) == qzINSTRUMENT_RUNNING;
}

int LoadChan(uint32_t chan, qzPKT_CHANINFO* record, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (chan < 1 || chan > qzMAX_CHANS) return qzRESULT_BAD_CHANNEL;
  // A whole copy: the pump may replace the record while it is read.
  std::memcpy(record, &cfg->chaninfo[chan - 1], sizeof *record);
  // Presence is judged on the copy, so the answer belongs to the bytes the caller holds. An absent
  // record has been copied out by then, so only the result tells whether `record` may be used.
  return IsPresent(record->header) ? qzRESULT_OK : qzRESULT_BAD_CHANNEL;
}

int LoadNTrode(uint32_t ntrode, qzPKT_NTRODEINFO* record, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (ntrode < 1 || ntrode > qzMAX_NTRODES) return qzRESULT_BAD_NTRODE;
  std::memcpy(record, &cfg->ntrodeinfo[ntrode - 1], sizeof *record);
  return IsPresent(record->header) ? qzRESULT_OK : qzRESULT_BAD_NTRODE;
}

// Adds the channel counts of the present instruments before `proc`. If instrument 1 has 284
// channels, channel 5 of instrument 2 is 289. A processor outside 1 to 3 gives the local number
// unchanged, and so does an instance that is not open; 0 means a bad local channel. The sum is not
// checked against qzMAX_CHANS here, but LoadChan does check its channel.
uint32_t SystemChanOf(uint32_t proc, uint32_t localChan, unsigned instance) {
  if (localChan < 1 || localChan > qzMAX_CHANS) return 0;
  if (proc < 1 || proc > qzMAX_INSTRUMENTS) return localChan;
  const qzCFGBUFF* cfg = ConfigImage(instance);
  uint32_t base = 0;
  for (uint32_t p = 1; cfg && p < proc; ++p)
    if (IsPresent(cfg->procinfo[p - 1].header)) base += cfg->procinfo[p - 1].chancount;
  return localChan + base;
}

int Send(void* packet, unsigned instance) { return qzSendPacket(static_cast<qzPKT_HEADER*>(packet), instance); }

int SendToAll(void* packet, unsigned instance) {
  return qzSendPacketToAllInstruments(static_cast<qzPKT_HEADER*>(packet), instance);
}

bool IsCreatorAlive(unsigned instance) {
  const qzSlot* slot = qzSlotOf(instance);
  if (!slot) return false;
  // The creator needs no look at the lock, since it is the one asking. Other processes test the
  // named lock, using the instance number stored in the slot rather than the argument.
  if (slot->views.creator) return true;
  return qzCheckMutex(platform::InstanceName("qzSharedDataMutex", slot->instance).c_str()) == qzRESULT_OK;
}

std::optional<std::string> MainWindowTitle(unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  // Read once into a local, so that the test for 0 and the search below use the same handle even
  // if the image changes in between.
  const uint64_t handle = cfg ? cfg->mainWindow : 0;
  if (handle == 0) return std::nullopt;
  for (const platform::TopLevelWindow& window : platform::ListTopLevelWindows())
    if (window.handle == handle) return window.title.substr(0, qzUtf8PrefixLength(window.title, 255));
  return std::string();
}

bool IsCreator(unsigned instance) {
  const qzSlotViews* views = qzGetSlotViews(instance);
  return views && views->creator;
}

bool IsPlaybackServerRunning() { return qzCheckMutex("qzTavrelMutex") == qzRESULT_OK; }

void WriteRmsMultiplier(float multiplier, unsigned instance) {
  // Without a writable image the value is dropped and the caller is not told.
  if (qzCFGBUFF* cfg = qzGetWritableCfgBuffer(instance)) cfg->rmsMultiplier = multiplier;
}

void CopyTextOut(char* dst, size_t dstSize, const char* field, size_t fieldSize) {
  // Without this test, dstSize - 1 would wrap round to a huge size and the terminator would be
  // written outside dst.
  if (dstSize == 0) return;
  // The search for the NUL stops at the field's end, as a full field may have none. A full 16-byte
  // field going into 16 bytes has n = 16, above 15, so it is shortened to leave room for the
  // terminator.
  size_t n = strnlen(field, fieldSize);
  if (n > dstSize - 1) n = qzUtf8PrefixLength(std::string_view(field, n), dstSize - 1);
  std::memcpy(dst, field, n);
  dst[n] = '\0';
}

}  // namespace qzlib
