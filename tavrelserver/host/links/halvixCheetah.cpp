// The headstage link over the SPI adapter: connection with a probe transaction, and the
// acquisition loop that keeps five batches of 250 transactions in flight, checks every
// frame and answers a bad one in the next batch.

#include "tavrelserver/host/links/cheetahFrame.h"
#include "tavrelserver/host/links/halvixDirect.h"

#include <cstdio>

// Streams headstage frames through a Cheetah SPI adapter. ConnectToCheetah must succeed first: it
// builds the channel map and CRC table, loads the library and opens the adapter.
// CheetahProcessingLoop then primes several asynchronous submissions and, for each batch
// collected, judges the frames, stores the good ones in the shared ring and submits a new batch.
// m_fill links the rounds, since the verdict on frame k sets the byte that transaction k of the
// next queued batch sends.
int m_hCheetah = 0;
CheetahLibrary m_cheetah{};

namespace {

constexpr int kFramesPerBatch = 250;
constexpr int kBatchBytes = kFramesPerBatch * CHEETAH_FRAME_BYTES;  // 51,500
constexpr int kBatchesInFlight = 5;
constexpr int kBitRateKhz = 50000;
// Must match the -205 entry in PrintHalvixErrorString; it lies outside the range passed to
// ch_status_string there.
constexpr int kNoAdapter = -205;
constexpr uint8_t kFillGood = 0x00;
constexpr uint8_t kFillRepeat = 0xFF;
constexpr int kLossBatches = 5;

uint16_t m_chanMap[CHEETAH_SAMPLES];
uint16_t m_CRCTable[256];
uint8_t m_batch[kBatchBytes];
uint8_t m_fill[kFramesPerBatch];  // what each transaction of the next batch sends

// Queues one transaction with the slave select asserted around `count` bytes of `fill`.
int QueueTransaction(int count, uint8_t fill) {
  int status = m_cheetah.ch_spi_queue_ss(m_hCheetah, 0xFF);
  if (status >= 0) status = m_cheetah.ch_spi_queue_byte(m_hCheetah, count, fill);
  if (status >= 0) status = m_cheetah.ch_spi_queue_ss(m_hCheetah, 0);
  // Non-negative library results become 0, because callers take any non-zero value as a failure.
  return status < 0 ? status : 0;
}

// Clears the queue and queues the next batch from m_fill: 0, or the failing status.
int QueueBatch() {
  // The queue outlives a submission (the loop submits one queue several times at its start), so
  // without this the new batch would be added behind the old one.
  int status = m_cheetah.ch_spi_queue_clear(m_hCheetah);
  for (int k = 0; status >= 0 && k < kFramesPerBatch; ++k) status = QueueTransaction(CHEETAH_FRAME_BYTES, m_fill[k]);
  return status < 0 ? status : 0;
}

// Posts instead of printing, since the main thread does the output; a status without a description
// gives an empty text.
void PostStatus(int status) {
  char text[LINK_TEXT_CHARS];
  const char* described = m_cheetah.ch_status_string(status);
  snprintf(text, sizeof text, "Halvix: Cheetah Error: %s\n", described ? described : "");
  LinkPost(&m_halvixTexts, text);
}

// One frame of a collected batch: its record, or the answer the next batch gives it.
void TakeFrame(const uint8_t* frame, int index, uint8_t* previousSequence, bool* sawDuplicate) {
  bool duplicate = false;
  const CheetahVerdict verdict = CheetahJudgeFrame(frame, m_CRCTable, previousSequence, &duplicate);
  if (duplicate) *sawDuplicate = true;
  // A discrepancy in frame 7 makes transaction 7 of the next batch send 0xFF. That batch normally
  // goes out behind the four still in flight, so the answer comes late.
  m_fill[index] = verdict == CHEETAH_DISCREPANCY ? kFillRepeat : kFillGood;
  if (verdict == CHEETAH_DISCREPANCY) m_nDiscrepancies.fetch_add(1);
  // Only a good frame takes a ring record, so LinkRingBegin and LinkRingComplete stay paired.
  if (verdict != CHEETAH_GOOD) return;
  NspSampleRecord* record = LinkRingBegin(&m_halvixRing);
  CheetahStoreFrame(frame, m_chanMap, record);
  if (CheetahSyncWord(frame) == CHEETAH_VIDEO_SYNC)
    g_nVideoSynchTime.store(uint32_t(m_nClockCopy.load(std::memory_order_relaxed)), std::memory_order_relaxed);
  LinkRingComplete(&m_halvixRing);
}

// Takes a repeated frame as the sign that polling keeps ahead of the headstage. After five batches
// in a row without one, 1,250 transactions when full, the warning is posted, and again after each
// further such batch.
void NoteBatchEnd(bool sawDuplicate, int* batchesWithoutDuplicate) {
  *batchesWithoutDuplicate = sawDuplicate ? 0 : *batchesWithoutDuplicate + 1;
  if (*batchesWithoutDuplicate >= kLossBatches)
    LinkPost(&m_halvixTexts,
             "\nHalvix: possible data loss from hardware!\nIt is recommended to decrease the load and restart the "
             "application.\n");
}

}  // namespace

void InitCRCTable() { CheetahInitCrcTable(m_CRCTable); }

int ConnectToCheetah() {
  CheetahInitChannelMap(m_chanMap);
  InitCRCTable();
  if (const int loaded = CheetahLoad(&m_cheetah, HalvixLibraryFolder())) return loaded;
  uint16_t port = 0;
  // There is room for one port only, so with several adapters the first one reported is used.
  const int found = m_cheetah.ch_find_devices(1, &port);
  if (found < 0) return found;
  // Zero devices is not a library error, but returning 0 would tell the caller that the connection
  // succeeded.
  if (found == 0) return kNoAdapter;
  CheetahExt ext{};
  const int handle = m_cheetah.ch_open_ext(port, &ext);
  if (handle <= 0) return handle < 0 ? handle : kNoAdapter;
  // From here on a failure leaves the adapter open and the handle set; ShutdownCheetah releases
  // both.
  m_hCheetah = handle;
  int status = m_cheetah.ch_target_power(m_hCheetah, CH_TARGET_POWER_ON);
  if (status >= 0) status = m_cheetah.ch_spi_bitrate(m_hCheetah, kBitRateKhz);
  if (status >= 0) status = m_cheetah.ch_spi_configure(m_hCheetah, 1, 0, CH_BITORDER_MSB, 0xFF);
  if (status >= 0) status = m_cheetah.ch_spi_queue_clear(m_hCheetah);
  if (status >= 0) status = m_cheetah.ch_spi_queue_oe(m_hCheetah, 1);
  if (status >= 0) status = QueueTransaction(CHEETAH_FRAME_BYTES, kFillRepeat);
  uint8_t probe[CHEETAH_FRAME_BYTES];
  // Only the status of the shift counts; the probe's received bytes are not examined.
  if (status >= 0) status = m_cheetah.ch_spi_batch_shift(m_hCheetah, CHEETAH_FRAME_BYTES, probe);
  return status < 0 ? status : 0;
}

uint32_t CheetahProcessingLoop() {
  for (uint8_t& fill : m_fill) fill = kFillGood;
  if (const int status = QueueBatch()) return LinkThreadResult(status);
  // The same queue is submitted five times, so the adapter has work while a batch is being judged.
  // A failure here is only posted, whereas one inside the loop ends the thread.
  for (int k = 0; k < kBatchesInFlight; ++k)
    if (const int status = m_cheetah.ch_spi_async_submit(m_hCheetah); status < 0) PostStatus(status);
  uint8_t previousSequence = 0xFF;
  int batchesWithoutDuplicate = 0;
  for (;;) {
    const int collected = m_cheetah.ch_spi_async_collect(m_hCheetah, kBatchBytes, m_batch);
    if (collected < 0) return LinkThreadResult(collected);
    // Only whole frames count: 1,000 bytes hold four frames of 206, and the last 176 bytes are
    // ignored. The cap keeps the index inside m_fill.
    const int frames = collected / CHEETAH_FRAME_BYTES < kFramesPerBatch ? collected / CHEETAH_FRAME_BYTES : kFramesPerBatch;
    bool sawDuplicate = false;
    bool reset = false;
    // Cleared before judging, so slots a short batch does not reach send the good fill.
    for (int k = 0; k < kFramesPerBatch; ++k) m_fill[k] = kFillGood;
    for (int k = 0; k < frames && !reset; ++k) {
      if (LinkResetRequested(&m_bHardReset)) {
        reset = true;
        break;
      }
      if (m_bQuitAcquisition.load()) return 0;
      TakeFrame(m_batch + k * CHEETAH_FRAME_BYTES, k, &previousSequence, &sawDuplicate);
    }
    NoteBatchEnd(sawDuplicate, &batchesWithoutDuplicate);
    if (reset) {
      if (!LinkParkUntilReleased(&m_bHardReset, &m_bQuitAcquisition)) return 0;
      // Replaces the answers gathered before the reset: every transaction of the next batch sends
      // the repeat fill.
      for (uint8_t& fill : m_fill) fill = kFillRepeat;
    }
    if (m_bQuitAcquisition.load()) return 0;
    // One batch queued and submitted for each one collected keeps the number in flight constant.
    if (const int status = QueueBatch()) return LinkThreadResult(status);
    if (const int status = m_cheetah.ch_spi_async_submit(m_hCheetah); status < 0) return LinkThreadResult(status);
  }
}

// Handle and library are tested separately, so a connection that loaded the library but opened no
// adapter is also cleaned up. Power goes off before the close because the call needs the open
// handle.
void ShutdownCheetah() {
  if (m_hCheetah) {
    m_cheetah.ch_target_power(m_hCheetah, CH_TARGET_POWER_OFF);
    m_cheetah.ch_close(m_hCheetah);
    m_hCheetah = 0;
  }
  if (m_cheetah.dll) CheetahUnload(&m_cheetah);
}
