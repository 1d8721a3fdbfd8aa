// The digital input's word marks of the played event file, and the thread that marks the
// packets before a seek beyond them.

#include "tavrelserver/host/playback/inputWordScan.h"

#include "tavrelserver/host/os/osUtilities.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace {

constexpr uint16_t kIdDigital = 0;
constexpr uint8_t kReasonSerial = 129;
constexpr size_t kChunkBytes = 1 << 20;  // read at once; the stop flag is looked at between reads

uint64_t Little(const uint8_t* at, uint32_t bytes) {
  uint64_t value = 0;
  for (int k = int(bytes) - 1; k >= 0; --k) value = value << 8 | at[k];
  return value;
}

// The scan under way: its file and end are set before the thread starts and read by it only;
// its marks, end and failure belong to the thread until `done`, then to the caller.
struct Scan {
  NevWordScanFile file{};
  uint64_t to = 0;
  NevWordMarks found;
  bool unreadable = false;
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  UtilThread thread{};
  bool running = false;  // started and not yet taken (the processing loop's alone)
};
Scan m_scan;

bool ReadFully(int fd, uint8_t* into, size_t bytes, uint64_t offset) {
  while (bytes > 0) {
    const ssize_t got = pread(fd, into, bytes, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    bytes -= size_t(got);
    offset += uint64_t(got);
  }
  return true;
}

uint32_t ScanThread(void*) {
  Scan& scan = m_scan;
  const NevWordScanFile& file = scan.file;
  const uint64_t chunkPackets = std::max<uint64_t>(1, kChunkBytes / file.packetBytes);
  std::vector<uint8_t> chunk(size_t(chunkPackets) * file.packetBytes);
  while (scan.found.markedTo < scan.to && !scan.stop.load()) {
    const uint64_t count = std::min(chunkPackets, scan.to - scan.found.markedTo);
    if (!ReadFully(file.fd, chunk.data(), size_t(count) * file.packetBytes,
                   file.dataStart + scan.found.markedTo * file.packetBytes)) {
      scan.unreadable = true;
      break;
    }
    for (uint64_t k = 0; k < count; ++k) scan.found.Take(chunk.data() + k * file.packetBytes, file.timeBytes);
  }
  scan.done.store(true);
  return 0;
}

// Joins the ended thread and adds its marks.
void Finish(NevWordMarks* marks, bool* unreadable) {
  UtilThreadJoin(&m_scan.thread);
  m_scan.running = false;
  marks->marks.insert(marks->marks.end(), m_scan.found.marks.begin(), m_scan.found.marks.end());
  marks->markedTo = m_scan.found.markedTo;
  marks->word = m_scan.found.word;
  if (unreadable) *unreadable = m_scan.unreadable;
}

}  // namespace

bool NevInputWordOf(const uint8_t* raw, uint32_t timeBytes, uint16_t* word) {
  if (Little(raw + timeBytes, 2) != kIdDigital) return false;
  const uint8_t reason = raw[6 + timeBytes - 4];
  if (reason == kReasonSerial || !(reason & 1)) return false;
  *word = uint16_t(Little(raw + 8 + timeBytes - 4, 2));
  return true;
}

void NevWordMarks::Take(const uint8_t* raw, uint32_t timeBytes) {
  if (markedTo % NEV_WORD_MARK_SPAN == 0) marks.push_back(word);
  NevInputWordOf(raw, timeBytes, &word);
  ++markedTo;
}

bool NevWordScanStart(const NevWordScanFile& file, const NevWordMarks& marks, uint64_t to) {
  if (m_scan.running || file.packetBytes == 0) return false;
  m_scan.file = file;
  m_scan.to = to;
  m_scan.found = NevWordMarks{{}, marks.markedTo, marks.word};
  m_scan.unreadable = false;
  m_scan.stop.store(false);
  m_scan.done.store(false);
  UtilThreadInit(&m_scan.thread);
  m_scan.running = UtilThreadCreate(&m_scan.thread, ScanThread, nullptr) == 0;
  return m_scan.running;
}

bool NevWordScanRunning() { return m_scan.running; }

bool NevWordScanTake(NevWordMarks* marks, bool* unreadable) {
  if (!m_scan.running || !m_scan.done.load()) return false;
  Finish(marks, unreadable);
  return true;
}

void NevWordScanStop(NevWordMarks* marks) {
  if (!m_scan.running) return;
  m_scan.stop.store(true);
  Finish(marks, nullptr);
}
