// The SPI adapter library's stand-in for the tests: one adapter whose headstage answers
// every 206-byte transaction with a frame of a ramp (header, sequence number, samples,
// synchronisation and digital words, CRC), repeating every eighth frame as the headstage
// does when it has no new sample yet. The tests script faults through cheetah_standin_control
// and read what the link asked for through cheetah_standin_query.

#include "tavrelserver/host/links/cheetahFrame.h"
#include "tavrelserver/host/links/cheetahLibrary.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// One adapter state, shared by the whole process and guarded by one mutex, sits behind both the
// ch_ functions and the two control functions. Queued transactions collect in a list; submit
// copies that list to the in-flight batches, and collect takes the oldest batch and builds one
// frame for each of its transactions. Frames are made at collect, so a fault scripted after the
// submit still takes effect. ch_find_devices has to run before the first collect, because it fills
// the CRC table that the frames need.
constexpr int kHandle = 1;

struct StandIn {
  std::mutex lock;
  uint16_t crcTable[256];
  int devices = 1;
  bool open = false;
  bool powered = false;
  bool duplicates = true;
  // Compared with the count of batches collected so far, so it counts from 0. With 2, two collects
  // succeed and the third fails; -1 never matches.
  int collectFailsAt = -1;  // batch number whose collect fails
  int collectStatus = 0;
  // Keys are frame numbers counted from 0 since the last reset, running on across batches, not
  // positions inside a batch.
  std::set<uint64_t> badCrc, headerZero, duplicateAt, videoSync;
  std::vector<uint8_t> queue;  // fill byte of each queued transaction
  std::deque<std::vector<uint8_t>> inFlight;
  std::vector<std::vector<uint8_t>> submitted;
  uint64_t frame = 0;     // frames produced
  uint64_t newFrames = 0;  // frames that were not repeats
  // Raised before use, so the first new frame carries 1; it wraps from 255 to 0.
  uint8_t sequence = 0;
  int collected = 0;
};

StandIn& S() {
  static StandIn s;
  return s;
}

// Fills CHEETAH_FRAME_BYTES at out; the caller holds the lock, since the counters change here.
void MakeFrame(StandIn& s, uint8_t* out) {
  const uint64_t n = s.frame++;
  // A repeat keeps the sequence number and sample value of the frame before it: frames 0 to 6
  // carry 1 to 7, frame 7 carries 7 again, frame 8 carries 8. The synchronisation word still
  // follows the frame number, so it may differ in a repeat.
  const bool repeat = s.duplicateAt.count(n) || (s.duplicates && n % 8 == 7);
  if (!repeat) {
    ++s.sequence;
    ++s.newFrames;
  }
  CheetahBuildFrame(s.crcTable, s.sequence, uint16_t(s.newFrames), s.videoSync.count(n) ? CHEETAH_VIDEO_SYNC : 0,
                    uint16_t(s.newFrames), out);
  // The CRC is computed again over the changed bytes, high byte first, so that the header is the
  // only thing wrong with the frame.
  if (s.headerZero.count(n)) {
    out[0] = 0x00;
    const uint16_t crc = CheetahCrc(s.crcTable, out, CHEETAH_FRAME_BYTES - 2);
    out[204] = uint8_t(crc >> 8);
    out[205] = uint8_t(crc & 0xFF);
  }
  // Comes last, because the recomputed CRC above would otherwise wipe out this fault when a frame
  // has both.
  if (s.badCrc.count(n)) out[205] ^= 0x01;
}

int Check(StandIn& s, int handle) { return s.open && handle == kHandle ? 0 : -6; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int cheetah_standin_control(const char* command, long long value, int status) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::string c = command;
  // Also closes the adapter: calls with the old handle then give -6 until it is opened again.
  if (c == "reset") {
    s.devices = 1;
    s.open = s.powered = false;
    s.duplicates = true;
    s.collectFailsAt = -1;
    s.badCrc.clear();
    s.headerZero.clear();
    s.duplicateAt.clear();
    s.videoSync.clear();
    s.queue.clear();
    s.inFlight.clear();
    s.submitted.clear();
    s.frame = s.newFrames = 0;
    s.sequence = 0;
    s.collected = 0;
  } else if (c == "devices") s.devices = int(value);
  else if (c == "no-duplicates") s.duplicates = false;
  else if (c == "bad-crc") s.badCrc.insert(uint64_t(value));
  else if (c == "header-zero") s.headerZero.insert(uint64_t(value));
  else if (c == "duplicate") s.duplicateAt.insert(uint64_t(value));
  else if (c == "video-sync") s.videoSync.insert(uint64_t(value));
  else if (c == "collect-fails") {
    s.collectFailsAt = int(value);
    s.collectStatus = status;
  } else return -1;
  return 0;
}

// "submitted": batches submitted; "repeats": 0xFF transactions of submitted batch `value`;
// "collected": batches collected; "open", "powered": 1 or 0.
__attribute__((visibility("default"))) long long cheetah_standin_query(const char* what, long long value) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::string w = what;
  if (w == "submitted") return (long long)s.submitted.size();
  if (w == "collected") return s.collected;
  if (w == "open") return s.open;
  if (w == "powered") return s.powered;
  if (w == "repeats") {
    if (value < 0 || size_t(value) >= s.submitted.size()) return -1;
    long long repeats = 0;
    for (uint8_t fill : s.submitted[size_t(value)]) repeats += fill == 0xFF;
    return repeats;
  }
  return -1;
}

int ch_find_devices(int maxDevices, uint16_t* ports) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  CheetahInitCrcTable(s.crcTable);
  if (s.devices > 0 && maxDevices > 0) ports[0] = 0;
  return s.devices;
}

int ch_open_ext(int port, CheetahExt* ext) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (port != 0 || s.devices == 0) return -2;
  s.open = true;
  if (ext) *ext = CheetahExt{300, 300, 300, 0};
  return kHandle;
}

int ch_close(int handle) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  // Power is left as it was, and ch_target_power needs an open adapter, so "powered" still shows
  // after the close whether the link switched it off first.
  if (const int failed = Check(s, handle)) return failed;
  s.open = false;
  return 0;
}

int ch_target_power(int handle, uint8_t power) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (const int failed = Check(s, handle)) return failed;
  s.powered = power != 0;
  return power;
}

int ch_spi_bitrate(int handle, int kiloHertz) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (const int failed = Check(s, handle)) return failed;
  return kiloHertz;
}

int ch_spi_configure(int handle, int, int, int, uint8_t) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  return Check(s, handle);
}

int ch_spi_queue_clear(int handle) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.queue.clear();
  return Check(s, handle);
}

int ch_spi_queue_oe(int handle, uint8_t) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  return Check(s, handle);
}

int ch_spi_queue_ss(int handle, uint8_t) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  return Check(s, handle);
}

int ch_spi_queue_byte(int handle, int count, uint8_t value) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (const int failed = Check(s, handle)) return failed;
  // Only a run of exactly one frame's length counts as a transaction; other lengths are accepted
  // and answered but leave no trace.
  if (count == CHEETAH_FRAME_BYTES) s.queue.push_back(value);
  return count;
}

int ch_spi_batch_shift(int handle, int bytesIn, uint8_t* in) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (const int failed = Check(s, handle)) return failed;
  memset(in, 0xFF, size_t(bytesIn));
  return bytesIn;
}

int ch_spi_async_submit(int handle) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (const int failed = Check(s, handle)) return failed;
  // Both lists get copies and the queue stays filled, so the same batch can be submitted again
  // without rebuilding it. The second copy outlives the collect and serves "repeats".
  s.inFlight.push_back(s.queue);
  s.submitted.push_back(s.queue);
  return 0;
}

int ch_spi_async_collect(int handle, int bytesIn, uint8_t* in) {
  StandIn& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (const int failed = Check(s, handle)) return failed;
  // Tested before anything is taken: the batch stays in flight and the count stands still, so each
  // further collect fails too until the script changes.
  if (s.collected == s.collectFailsAt) return s.collectStatus;
  if (s.inFlight.empty()) return -8;
  const std::vector<uint8_t> batch = s.inFlight.front();
  s.inFlight.pop_front();
  ++s.collected;
  int written = 0;
  // Stops at the last whole frame that fits. Three transactions with room for 500 bytes give 412;
  // the third frame is never produced and uses up no frame number, though its batch is gone.
  for (size_t k = 0; k < batch.size() && written + CHEETAH_FRAME_BYTES <= bytesIn; ++k, written += CHEETAH_FRAME_BYTES)
    MakeFrame(s, in + written);
  return written;
}

const char* ch_status_string(int status) {
  switch (status) {
    case -6: return "the adapter is not open";
    case -8: return "nothing was submitted";
    default: return status < 0 ? "the adapter failed" : "no failure";
  }
}

}  // extern "C"
