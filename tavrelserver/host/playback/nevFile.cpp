// The event file of a played set: header checks, prefetch queues, seek and injection.

#include "tavrelserver/host/playback/nevFile.h"

#include "tavrelserver/core/nspDinpProc.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/playback/inputWordScan.h"
#include "tavrelserver/host/playback/playbackState.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kIdDigital = 0;
constexpr uint16_t kIdLastSpike = 2048;
constexpr uint16_t kIdComment = 0xFFFF;
constexpr uint16_t kIdSynch = 0xFFFE;
constexpr uint16_t kIdTracking = 0xFFFD;
constexpr uint8_t kReasonSerial = 129;
constexpr int kStrobedSlots = 12;
constexpr uint32_t kSpikeWindow = 6;        // a detection tick takes the spikes of its 6 records
// Per lane: the spikes of the records between the source and the detection. Room for two a
// tick over the longest distance between them (the detection lag of the longest spike
// length): of a lane with spikes that close (a loop round a range of six samples with spikes
// on its first and last), the detection decides which it takes by their records, not the room
// left here.
constexpr uint32_t kSpikesInFlight = 64;
// Spikes of an event file alone queued in the file's order, of every lane: as many as the
// reader reads ahead of a dense recording (a second of spikes of every channel, or a time
// stamp of tens of thousands), so that what follows them in the file is not held up. And the
// places of those between the source and the output stage among their records' events.
constexpr uint32_t kQueuedSpikes = 1 << 16;
constexpr uint32_t kSpikePlaces = 8192;
// Packets of records between the source and the output stage: the comments a program sends
// in one tick of the instrument (two records each in a recording) go with the record of
// their time when they fit, and the stages hold about a hundred records, so a burst reaches
// a client at most this many at a time.
constexpr uint32_t kPacketsInFlight = 512;
// The reader's work for one sample is bounded, however many events share a time stamp: it
// queues at most this many packets, and reads at most kReadsPerSample (packets it skips or
// drops count as read only: spikes of a set with continuous data, other kinds, packets out
// of time order, each read once). What is due and not read within the bound, or finds no
// room in the stages, goes with the following records.
constexpr uint32_t kQueuedPerSample = 256;
constexpr uint32_t kReadsPerSample = 1024;
// Nor does it read further ahead than a second of the recording: it keeps pace with the
// file, and never runs through a long stretch of what it skips (the spikes of an hour of a
// set with continuous data) in one burst of reads after a seek.
constexpr uint64_t kReadAheadSamples = 30000;
constexpr uint32_t kBufferPackets = 512;  // packets read from the file in one go
constexpr uint32_t kWaveformBytes = 256;
constexpr uint32_t kMaxSpikeSamples = 128;
constexpr uint16_t kFrontEndFactor = 250;  // nV per bit of a front-end channel

enum Found : uint16_t { kFoundDigital = 1, kFoundComment = 2, kFoundSynch = 4, kFoundTracking = 8, kFoundSpike = 16 };

// A ring of N entries; full when one more would meet the tail, so it holds N - 1.
template <typename T, uint32_t N>
struct Queue {
  T entries[N];
  uint32_t head = 0;
  uint32_t tail = 0;
  bool Empty() const { return head == tail; }
  bool Full() const { return (head + 1) % N == tail; }
  T& Front() { return entries[tail]; }
  const T& Front() const { return entries[tail]; }
  T& Back() { return entries[head]; }
  void Push() { head = (head + 1) % N; }
  void Pop() { tail = (tail + 1) % N; }
  void Clear() { head = tail = 0; }
};

// Events keep their place in the file (the packet's index): a digital word or serial byte
// goes with a record only after every packet before it in the file (spikes included) has gone
// with that record or an earlier one, and a packet or spike only after every input before it.
struct DigitalEvent {
  uint64_t time;
  uint64_t order;
  uint8_t reason;
  uint16_t value;
};

// A ready packet of the network protocol, the file time it is due at and its place in the file.
template <typename Packet>
struct Timed {
  uint64_t time;
  uint64_t order;
  Packet packet;
};

struct SpikeSlot {
  uint64_t time;
  uint8_t unit;
  int16_t waveform[kMaxSpikeSamples];
};

struct QueuedSpike {
  uint64_t order;
  uint16_t lane;
  SpikeSlot spike;
};

// The layout of one file family: where the fields after the time stamp lie.
struct Layout {
  uint32_t timeBytes;  // 4 (2.x) or 8 (3.0)
  uint32_t Field(uint32_t offset2x) const { return offset2x + (timeBytes - 4); }
};

FILE* m_pNevFile = nullptr;
uint64_t m_dataStart = 0;
uint32_t m_nBytesPerPacket = 0;
uint64_t m_packets = 0;
uint32_t m_nevSpikeLength = 0;
Layout m_layout{4};
uint64_t m_nextPacket = 0;  // index of the packet the reader takes next
uint16_t m_nEventFound = 0;
uint16_t m_wDinpStrobedIndex = 0;
uint16_t m_wDinpInstValue = 0;
uint32_t m_staleDropped = 0;
// The newest time stamp read in the file's order since the last seek: a packet before it is
// out of time order.
uint64_t m_readTime = 0;
// The packets read ahead: packet indexes [m_bufferFirst, m_bufferFirst + m_bufferCount).
std::vector<uint8_t> m_buffer;
uint64_t m_bufferFirst = 0;
uint64_t m_bufferCount = 0;
// The last seek: a loop back to the same time finds its packet without a search.
bool m_seekKnown = false;
uint64_t m_seekTime = 0;
uint64_t m_seekPacket = 0;

Queue<DigitalEvent, 256> m_isEventData;
Queue<Timed<qzPKT_COMMENT>, 16> m_isComment;
Queue<Timed<qzPKT_VIDEO_SYNCH>, 16> m_isSynch;
Queue<Timed<qzPKT_TRACKING>, 16> m_isTrack;
Queue<QueuedSpike, kQueuedSpikes> m_isSpikeData;

// Events travel with the record of their time through the processing stages: digital and
// serial words in the record itself, spikes until the detection stage takes the record,
// packets until the output stage sends it. Each waits here tagged with its record's index.
struct SpikeInFlight {
  uint32_t record;
  SpikeSlot spike;
};
struct PacketInFlight {
  uint32_t record;
  bool behindInputs;  // behind the record's digital word or serial byte in the file
  uint64_t sequence;  // the release order of the record's packets and spikes
  alignas(8) uint8_t packet[sizeof(qzPKT_TRACKING)];
};
// The place of a spike among its record's events: the output stage makes its packet as it
// sends the record, and it goes out between the packets released before and after it.
struct SpikePlace {
  uint32_t record;
  uint16_t lane;
  bool behindInputs;
  uint64_t sequence;
};
// The input's word a position starts from (a seek's or a pass's): from the record it was
// tagged to on, the digital input's previous word is that one, so the first word of the new
// position is a change or not as the file says, whatever was played before.
struct InputRestart {
  uint32_t record;
  uint16_t word;
  uint16_t strobeIndex;  // the strobed words of the new position are read from this slot on
};
static_assert(sizeof(qzPKT_TRACKING) >= sizeof(qzPKT_COMMENT) && sizeof(qzPKT_TRACKING) >= sizeof(qzPKT_VIDEO_SYNCH));
Queue<SpikeInFlight, kSpikesInFlight> m_spikesInFlight[NSP_LANES];
Queue<PacketInFlight, kPacketsInFlight> m_packetsInFlight;
Queue<SpikePlace, kSpikePlaces> m_spikePlaces;
uint64_t m_released = 0;  // packets and spikes released to records so far: their sequence
// The spike packets the output stage made of the record it sends, until their places come.
qzPKT_SPIKE m_heldSpikes[NSP_LANES];
bool m_spikeHeld[NSP_LANES];
uint16_t m_heldLanes[NSP_LANES];
uint32_t m_heldCount = 0;
Queue<InputRestart, NSP_RING_RECORDS> m_restartsInFlight;  // one record each at most
uint32_t m_spikesLost = 0;
// The time stamp of each lane's spike the reader read last since it was positioned. The
// detection takes one spike of a lane a time stamp: another of the same lane and time stamp is
// dropped as it is read, so that however many share a stamp, they neither fill the spike queue
// nor go with later records, whose time the detection would give them.
uint64_t m_spikeReadTime[NSP_LANES];

// The digital input as the file has it, marked for the packets read so far in one run from
// the start: by the reader as it goes, or by a scan a seek beyond them makes, on the scan
// thread (or, without one, a slice a sample), so no seek reads the whole file at once.
constexpr uint32_t kMarkScanBytes = 1 << 16;  // read for one sample
NevWordMarks m_marks;
bool m_marksEnd = false;  // the file could not be read further: no more marks
std::vector<uint8_t> m_scanBuffer;
// The input's word at the reader's last seek: known, or still being scanned for.
bool m_seekWordKnown = false;
uint16_t m_seekWord = 0;
bool m_restartDue = false;  // the next record played starts from m_seekWord

void SpikeLost() {
  if (m_spikesLost++ == 0)
    printf("Event file: more spikes of a channel at one time than the detection takes are dropped\n");
}

uint64_t Little(const uint8_t* at, uint32_t bytes) {
  uint64_t value = 0;
  for (int k = int(bytes) - 1; k >= 0; --k) value = value << 8 | at[k];
  return value;
}

bool ReadAt(FILE* file, uint64_t offset, void* into, size_t bytes) {
  return fseeko(file, off_t(offset), SEEK_SET) == 0 && fread(into, 1, bytes, file) == bytes;
}

uint64_t LengthOf(FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return 0;
  const off_t end = ftello(file);
  return end < 0 ? 0 : uint64_t(end);
}

// What the basic and extended headers say, each value checked against the file.
struct NevHeader {
  bool wide;          // 3.0: 64-bit time stamps
  uint32_t version;   // 10 x major + minor
  uint64_t dataStart;
  uint32_t packetBytes;
  uint64_t packets;
  uint32_t firstChan;       // electrode ID of the first spike-waveform header, 0 none
  uint32_t frontEndChans;   // spike-waveform headers of front-end channels
  uint32_t spikeWidth;      // the last non-zero width given
};

bool Invalid() {
  printf("This nev data file is invalid\n");
  return false;
}

// Reads the basic header and, with `withExtended`, every extended header.
bool ReadHeader(FILE* file, NevHeader* header, bool withExtended = true) {
  uint8_t basic[NEV_BASIC_HEADER_BYTES];
  const uint64_t length = LengthOf(file);
  if (!ReadAt(file, 0, basic, sizeof basic)) return Invalid();
  const bool wide = memcmp(basic, "QVEVENTS", 8) == 0;
  if (!wide && memcmp(basic, "NEURALEV", 8) != 0) return Invalid();
  *header = NevHeader{};
  header->wide = wide;
  header->version = 10u * basic[8] + basic[9];
  header->dataStart = Little(basic + 12, 4);
  header->packetBytes = uint32_t(Little(basic + 16, 4));
  const uint64_t extended = Little(basic + 332, 4);
  // Every fixed field of every packet kind must lie inside the packet.
  const uint32_t smallest = wide ? 16 : 12;
  if (header->packetBytes < smallest || header->packetBytes > NEV_MAX_PACKET_BYTES) return Invalid();
  if (header->dataStart < NEV_BASIC_HEADER_BYTES + NEV_EXTENDED_HEADER_BYTES * extended || header->dataStart > length)
    return Invalid();
  header->packets = (length - header->dataStart) / header->packetBytes;
  uint8_t entry[NEV_EXTENDED_HEADER_BYTES];
  for (uint64_t k = 0; k < (withExtended ? extended : 0); ++k) {
    if (fread(entry, 1, sizeof entry, file) != sizeof entry) return Invalid();
    if (memcmp(entry, "NEUEVWAV", 8) != 0) continue;
    if (header->firstChan == 0) header->firstChan = uint32_t(Little(entry + 8, 2));
    if (Little(entry + 12, 2) == kFrontEndFactor) ++header->frontEndChans;
    if (const uint32_t width = uint32_t(Little(entry + 22, 2))) header->spikeWidth = width;
  }
  return true;
}

uint32_t SpikeLengthOf(const NevHeader& header) {
  const uint32_t waveformAt = header.wide ? 12 : 8;
  uint32_t length = header.spikeWidth;
  if (length < 1 || length > kMaxSpikeSamples || header.version < 23) length = (header.packetBytes - waveformAt) / 2;
  return std::min(length, kMaxSpikeSamples);
}

// The samples an event file plays: from its first time stamp up to and with its last.
uint64_t SamplesBetween(uint64_t first, uint64_t last) { return last >= first ? last - first + 1 : 0; }

bool ReadPacket(uint64_t index, uint8_t* packet) {
  return index < m_packets && ReadAt(m_pNevFile, m_dataStart + index * m_nBytesPerPacket, packet, m_nBytesPerPacket);
}

// Packet `index` as the reader goes through the file in order: from the packets read
// ahead, refilled in one read when it lies outside them. Null at the end of the file or
// when it cannot be read.
const uint8_t* NextPacketAt(uint64_t index) {
  if (index >= m_packets) return nullptr;
  if (index < m_bufferFirst || index >= m_bufferFirst + m_bufferCount) {
    const uint64_t count = std::min<uint64_t>(kBufferPackets, m_packets - index);
    m_buffer.resize(size_t(count) * m_nBytesPerPacket);
    m_bufferFirst = index;
    m_bufferCount =
        ReadAt(m_pNevFile, m_dataStart + index * m_nBytesPerPacket, m_buffer.data(), m_buffer.size()) ? count : 0;
    if (m_bufferCount == 0) return nullptr;
  }
  return m_buffer.data() + size_t(index - m_bufferFirst) * m_nBytesPerPacket;
}

uint64_t TimeOf(const uint8_t* packet) { return Little(packet, m_layout.timeBytes); }

// Reads `count` packets from packet `first` into the scan buffer: null when they cannot be read.
const uint8_t* ScanRead(uint64_t first, uint64_t count) {
  m_scanBuffer.resize(size_t(count) * m_nBytesPerPacket);
  if (count == 0 ||
      !ReadAt(m_pNevFile, m_dataStart + first * m_nBytesPerPacket, m_scanBuffer.data(), m_scanBuffer.size()))
    return nullptr;
  return m_scanBuffer.data();
}

// Packets of a slice of the marking done here, read for one sample.
uint64_t SlicePackets() { return std::max<uint32_t>(1, kMarkScanBytes / m_nBytesPerPacket); }

// Marks one slice of the packets from the marks' end up to `target`: false when the file
// cannot be read there (nothing more can be marked).
bool MarkSlice(uint64_t target) {
  target = std::min(target, m_packets);
  if (m_marks.markedTo >= target) return true;
  const uint64_t count = std::min<uint64_t>(target - m_marks.markedTo, SlicePackets());
  const uint8_t* raw = ScanRead(m_marks.markedTo, count);
  if (!raw) return false;
  for (uint64_t k = 0; k < count; ++k) m_marks.Take(raw + k * m_nBytesPerPacket, m_layout.timeBytes);
  return true;
}

// The input's word before packet `index`, which lies within the marks: the nearest mark
// before it and the packets after that mark (fewer than a span, in one read).
uint16_t MarkedWordBefore(uint64_t index) {
  if (index >= m_marks.markedTo) return m_marks.word;
  const uint64_t mark = index / NEV_WORD_MARK_SPAN;
  uint16_t word = m_marks.marks[size_t(mark)];
  const uint64_t from = mark * NEV_WORD_MARK_SPAN;
  if (const uint8_t* raw = ScanRead(from, index - from))
    for (uint64_t k = 0; k < index - from; ++k) NevInputWordOf(raw + k * m_nBytesPerPacket, m_layout.timeBytes, &word);
  return word;
}

// Takes the marks of the scan thread once it has ended: whether none runs any more.
bool ScanTaken() {
  if (!NevWordScanRunning()) return true;
  bool unreadable = false;
  if (!NevWordScanTake(&m_marks, &unreadable)) return false;
  m_marksEnd = m_marksEnd || unreadable;
  return true;
}

// Marks the packets up to `target` on the scan thread when they are more than a slice:
// whether it runs.
bool ScanOnThread(uint64_t target) {
  target = std::min(target, m_packets);
  const int fd = fileno(m_pNevFile);
  if (fd < 0 || target <= m_marks.markedTo || target - m_marks.markedTo <= SlicePackets()) return false;
  return NevWordScanStart({fd, m_dataStart, m_nBytesPerPacket, m_layout.timeBytes}, m_marks, target);
}

// The input's word at the reader's seek is known: the records from there on hold it, and the
// first one played starts the input from it.
void KnowSeekWord(uint16_t word) {
  m_seekWordKnown = true;
  m_seekWord = word;
  m_wDinpInstValue = word;
  m_restartDue = true;
}

// Resolves the seek's word once the marks reach its packet, or as far as the file could be
// read; whether it is known.
bool ResolveSeekWord(bool readable) {
  if (m_seekWordKnown) return true;
  if (m_marks.markedTo < m_seekPacket && readable) return false;
  KnowSeekWord(MarkedWordBefore(m_seekPacket));
  return true;
}

// Copies at most `field` bytes of a packet from `offset`; the rest of `into` is zeros.
void CopyField(void* into, size_t field, const uint8_t* packet, uint32_t offset) {
  memset(into, 0, field);
  if (offset < m_nBytesPerPacket) memcpy(into, packet + offset, std::min<size_t>(field, m_nBytesPerPacket - offset));
}

template <typename Packet>
void StartPacket(Packet* packet, uint16_t type) {
  memset(packet, 0, sizeof *packet);
  packet->header.chid = 0x8000;
  packet->header.type = type;
  packet->header.dlen = uint16_t((sizeof(Packet) - sizeof(qzPKT_HEADER)) / 4);
}

void BuildComment(const uint8_t* raw, uint64_t time, qzPKT_COMMENT* comment) {
  StartPacket(comment, qzTYPE_COMMENT_REPORT);
  comment->charset = raw[m_layout.Field(6)];
  const uint32_t data = uint32_t(Little(raw + m_layout.Field(8), 4));
  if (m_layout.timeBytes == 8) {
    comment->rgba = data;
  } else if (raw[7] == 0) {
    comment->rgba = data;
  } else if (raw[7] == 1) {
    const uint64_t back = g_playback.timestampPerSample ? 1000ull * data : data;
    comment->timeStarted = time > back ? time - back : 0;
  }
  CopyField(comment->comment, sizeof comment->comment, raw, m_layout.Field(12));
}

void BuildSynch(const uint8_t* raw, qzPKT_VIDEO_SYNCH* synch) {
  StartPacket(synch, qzTYPE_VIDEO_SYNCH_REPORT);
  synch->split = uint16_t(Little(raw + m_layout.Field(6), 2));
  synch->frame = uint32_t(Little(raw + m_layout.Field(8), 4));
  synch->etime = uint32_t(Little(raw + m_layout.Field(12), 4));
  synch->id = uint16_t(Little(raw + m_layout.Field(16), 2));
}

void BuildTracking(const uint8_t* raw, qzPKT_TRACKING* track) {
  StartPacket(track, qzTYPE_TRACKING_REPORT);
  track->parentID = uint16_t(Little(raw + m_layout.Field(6), 2));
  track->nodeID = uint16_t(Little(raw + m_layout.Field(8), 2));
  track->nodeCount = uint16_t(Little(raw + m_layout.Field(10), 2));
  track->markerCount = uint16_t(Little(raw + m_layout.Field(12), 2));
  CopyField(track->coords, sizeof track->coords, raw, m_layout.Field(14));
}

enum class Added { kQueued, kSkipped, kDropped, kFull };

template <typename Packet, uint32_t N>
Added QueuePacket(Queue<Timed<Packet>, N>& queue, uint64_t time, uint16_t flag, void (*build)(const uint8_t*, Packet*),
                  const uint8_t* raw) {
  if (queue.Full()) return Added::kFull;
  queue.Back().time = time;
  queue.Back().order = m_nextPacket;
  build(raw, &queue.Back().packet);
  queue.Push();
  m_nEventFound |= flag;
  return Added::kQueued;
}

// Queues one packet; a full queue leaves everything unchanged.
Added AddNevRecord(const uint8_t* raw) {
  const uint64_t time = TimeOf(raw);
  const uint16_t id = uint16_t(Little(raw + m_layout.timeBytes, 2));
  if (id == kIdDigital) {
    if (m_isEventData.Full()) return Added::kFull;
    m_isEventData.Back() = {time, m_nextPacket, raw[m_layout.Field(6)], uint16_t(Little(raw + m_layout.Field(8), 2))};
    m_isEventData.Push();
    m_nEventFound |= kFoundDigital;
    return Added::kQueued;
  }
  if (id <= kIdLastSpike) {
    // With continuous data the detector finds the spikes in the samples.
    if (!g_playback.noNsx || id - 1u >= uint32_t(NSP_LANES)) return Added::kSkipped;
    const uint16_t lane = uint16_t(id - 1);
    if (m_spikeReadTime[lane] == time) {
      SpikeLost();
      return Added::kDropped;
    }
    auto& queue = m_isSpikeData;
    if (queue.Full()) return Added::kFull;
    m_spikeReadTime[lane] = time;
    QueuedSpike& queued = queue.Back();
    queued.order = m_nextPacket;
    queued.lane = lane;
    queued.spike.time = time;
    queued.spike.unit = raw[m_layout.Field(6)];
    CopyField(queued.spike.waveform, sizeof queued.spike.waveform, raw, m_layout.Field(8));
    queue.Push();
    m_nEventFound |= kFoundSpike;
    return Added::kQueued;
  }
  if (id == kIdComment) {
    if (m_isComment.Full()) return Added::kFull;
    m_isComment.Back().time = time;
    m_isComment.Back().order = m_nextPacket;
    BuildComment(raw, time, &m_isComment.Back().packet);
    m_isComment.Push();
    m_nEventFound |= kFoundComment;
    return Added::kQueued;
  }
  if (id == kIdSynch) return QueuePacket(m_isSynch, time, kFoundSynch, BuildSynch, raw);
  if (id == kIdTracking) return QueuePacket(m_isTrack, time, kFoundTracking, BuildTracking, raw);
  return Added::kSkipped;
}

void StaleDropped() {
  if (m_staleDropped++ == 0) printf("Event file: events out of time order are dropped\n");
}

// What the reader may still do for the sample being written, the seek that positioned it
// included (the loop of a short range seeks at every pass).
struct Budget {
  uint32_t reads = kReadsPerSample;
  uint32_t queued = kQueuedPerSample;
  bool Left() const { return reads > 0 && queued > 0; }
};
Budget m_budget;

// Whether a packet is one the reader queues: digital and serial words, comments, video
// synchronisation, tracking, and the spikes of a set without continuous data.
bool Played(const uint8_t* raw) {
  const uint16_t id = uint16_t(Little(raw + m_layout.timeBytes, 2));
  if (id == kIdDigital || id == kIdComment || id == kIdSynch || id == kIdTracking) return true;
  return id <= kIdLastSpike && g_playback.noNsx && id - 1u < uint32_t(NSP_LANES);
}

// The spikes the reader dropped one after another as beyond what the detection takes (of
// lanes it had read at that time stamp): a seek to the same packet reads the file alike up to
// them, so from there on the reader goes past them at once. A loop over a range whose last
// time stamp holds thousands of them reads them at its first pass only; the events behind
// them go out at every pass. One such run is kept, of at least a read's packets.
struct DroppedRun {
  uint64_t seekPacket = UINT64_MAX;  // the seek it was read after
  uint64_t from = UINT64_MAX;
  uint64_t to = 0;
};
DroppedRun m_droppedRun;
uint64_t m_runFrom = UINT64_MAX;  // the first packet of the run being read

// The run being read ends before the reader's packet.
void EndDroppedRun() {
  if (m_runFrom != UINT64_MAX && m_nextPacket - m_runFrom >= kBufferPackets)
    m_droppedRun = {m_seekPacket, m_runFrom, m_nextPacket};
  m_runFrom = UINT64_MAX;
}

// Reads packets into the queues from the reader's position, for the sample of file time
// `now`, within the budget and never past the first one whose queue is full (it is read
// again later). A packet already due is queued like any other: what the stages could not
// take at its time goes with the following records. Only a packet out of time order (before
// one read earlier) is dropped. Packets skipped or dropped count as read only, so they never
// hold the reader up. Reading stops at a packet more than kReadAheadSamples ahead, and the
// end of the file stops it until the next seek, which the playback's loop back to the start
// makes.
void Refill(uint64_t now) {
  Budget& budget = m_budget;
  for (; budget.Left(); --budget.reads) {
    if (m_nextPacket == m_droppedRun.from && m_seekPacket == m_droppedRun.seekPacket) {
      m_nextPacket = m_droppedRun.to;  // read alike before: each of them dropped
      continue;
    }
    const uint8_t* raw = NextPacketAt(m_nextPacket);
    if (!raw) return EndDroppedRun();
    const uint64_t time = TimeOf(raw);
    // Read again when its time draws near, whatever its kind: a stretch of what the reader
    // skips costs it no more than the second ahead it reads.
    if (time > now && time - now > kReadAheadSamples) return EndDroppedRun();
    Added added = Added::kSkipped;
    if (Played(raw)) {
      if (time < m_readTime) {
        StaleDropped();
      } else {
        added = AddNevRecord(raw);
        if (added == Added::kFull) return EndDroppedRun();
        m_readTime = time;
        if (added == Added::kQueued) --budget.queued;
      }
    }
    if (added != Added::kDropped)
      EndDroppedRun();
    else if (m_runFrom == UINT64_MAX)
      m_runFrom = m_nextPacket;
    if (m_nextPacket == m_marks.markedTo && !NevWordScanRunning()) m_marks.Take(raw, m_layout.timeBytes);
    ++m_nextPacket;
  }
}

void ClearQueues() {
  m_isEventData.Clear();
  m_isComment.Clear();
  m_isSynch.Clear();
  m_isTrack.Clear();
  m_isSpikeData.Clear();
  std::fill(std::begin(m_spikeReadTime), std::end(m_spikeReadTime), UINT64_MAX);
  m_nEventFound = 0;
}

// The first packet at or after `time` (packets are in time order): binary search.
uint64_t FirstPacketFrom(uint64_t time) {
  uint8_t raw[NEV_MAX_PACKET_BYTES];
  uint64_t lo = 0, hi = m_packets;  // the answer lies in [lo, hi]
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (!ReadPacket(mid, raw)) return m_packets;
    if (TimeOf(raw) < time) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

template <typename Q>
uint64_t OrderOfHead(const Q& queue) {
  return queue.Empty() ? UINT64_MAX : queue.Front().order;
}

template <typename Q>
bool HeadDueBy(const Q& queue, uint64_t time) {
  return !queue.Empty() && queue.Front().time <= time;
}

bool HeadDueBy(const Queue<QueuedSpike, kQueuedSpikes>& queue, uint64_t time) {
  return !queue.Empty() && queue.Front().spike.time <= time;
}

// Where an event goes in the record of its time, in the order the output stage sends a
// record's events: the packets ahead of its inputs, its digital word, its serial byte, the
// packets behind its inputs. The instrument's digital input holds one word a sample and its
// serial line one character.
enum class RecordSlot { kNone, kAheadOfInputs, kWord, kByte, kBehindInputs };

// The packet of a queue head to the output stage with record `index`: false when the stages
// have no room for it.
template <typename Packet, uint32_t N>
bool ReleasePacket(Queue<Timed<Packet>, N>& queue, uint32_t index, RecordSlot& taken) {
  if (m_packetsInFlight.Full()) return false;
  PacketInFlight& entry = m_packetsInFlight.Back();
  entry.record = index;
  entry.behindInputs = taken >= RecordSlot::kWord;
  entry.sequence = m_released++;
  memcpy(entry.packet, &queue.Front().packet, sizeof(Packet));
  m_packetsInFlight.Push();
  queue.Pop();
  taken = entry.behindInputs ? RecordSlot::kBehindInputs : RecordSlot::kAheadOfInputs;
  return true;
}

// The digital event at the queue's head into the record: false when the record cannot take
// it behind what it has taken (its word or byte, or an input or packet that follows it).
bool InjectInput(NspSampleRecord* record, RecordSlot& taken) {
  const DigitalEvent& event = m_isEventData.Front();
  if (event.reason == kReasonSerial) {
    if (taken >= RecordSlot::kByte) return false;
    taken = RecordSlot::kByte;
    record->serial = uint16_t(event.value * 256 + 1);
  } else if (event.reason & 1) {
    if (taken >= RecordSlot::kWord) return false;
    taken = RecordSlot::kWord;
    record->dinpStrobed[m_wDinpStrobedIndex] = event.value;
    m_wDinpStrobedIndex = uint16_t((m_wDinpStrobedIndex + 1) % kStrobedSlots);
    m_wDinpInstValue = event.value;
    record->dinp = event.value;
    record->dinpStrobeIndex = m_wDinpStrobedIndex;
  }  // an even reason sets nothing
  m_isEventData.Pop();
  return true;
}

// The spike at the queue's head to the detection stage with record `index`, which takes one
// of a lane in its window: a lane's spikes beyond what it holds are dropped. Its place among
// the record's events goes with it to the output stage (with no room for it, its packet goes
// out after the record's events).
void ReleaseSpike(uint32_t index, RecordSlot& taken) {
  const QueuedSpike& queued = m_isSpikeData.Front();
  auto& flight = m_spikesInFlight[queued.lane];
  if (flight.Full()) {
    SpikeLost();
  } else {
    flight.Back() = {index, queued.spike};
    flight.Push();
    const bool behindInputs = taken >= RecordSlot::kWord;
    if (!m_spikePlaces.Full()) {
      m_spikePlaces.Back() = {index, queued.lane, behindInputs, m_released++};
      m_spikePlaces.Push();
    }
    taken = behindInputs ? RecordSlot::kBehindInputs : RecordSlot::kAheadOfInputs;
  }
  m_isSpikeData.Pop();
}

// The events due at `now` go with record `index` in the file's order across their kinds: the
// queues hold theirs in time order, the head first in the file goes next. The first that
// cannot go (the record's input taken, the stages full) waits for the following records, and
// every event behind it in the file with it. A spike always goes (or is dropped).
void ReleaseInOrder(NspSampleRecord* record, uint32_t index, uint64_t now, RecordSlot& taken) {
  for (;;) {
    const uint64_t comment = OrderOfHead(m_isComment), synch = OrderOfHead(m_isSynch);
    const uint64_t track = OrderOfHead(m_isTrack), input = OrderOfHead(m_isEventData);
    const uint64_t spike = OrderOfHead(m_isSpikeData);
    const uint64_t first = std::min({comment, synch, track, input, spike});
    if (first == UINT64_MAX) return;
    bool went = false;
    if (first == spike) {
      went = HeadDueBy(m_isSpikeData, now);
      if (went) ReleaseSpike(index, taken);
    } else if (first == input) {
      went = m_isEventData.Front().time <= now && InjectInput(record, taken);
    } else if (first == comment) {
      went = m_isComment.Front().time <= now && ReleasePacket(m_isComment, index, taken);
    } else if (first == synch) {
      went = m_isSynch.Front().time <= now && ReleasePacket(m_isSynch, index, taken);
    } else {
      went = m_isTrack.Front().time <= now && ReleasePacket(m_isTrack, index, taken);
    }
    if (!went) return;
  }
}

// Whether the next packet the reader takes is due at `time` or before.
bool UnreadDueBy(uint64_t time) {
  const uint8_t* raw = NextPacketAt(m_nextPacket);
  return raw && TimeOf(raw) <= time;
}

void SendHeldSpike(uint16_t lane) {
  if (!m_spikeHeld[lane]) return;
  m_spikeHeld[lane] = false;
  QueueTesPkt(&m_heldSpikes[lane].header);
}

// Spikes the output stage made that the file gave no place (the members of an n-trode fire
// together) go out behind the record's events.
void SendSpikesLeft() {
  for (uint32_t k = 0; k < m_heldCount; ++k) SendHeldSpike(m_heldLanes[k]);
  m_heldCount = 0;
}

// Whether ring index `record` is `index` or one the output stage has passed.
bool AtOrBefore(uint32_t record, uint32_t index) { return NspRingDistance(record, index) < NSP_RING_RECORDS / 2; }

// What of a record's events the output stage sends at one go: before its spikes are made,
// the packets up to the first spike; then the rest of those ahead of its inputs; after the
// inputs, the rest.
enum class Part { kUpToSpikes, kAheadOfInputs, kWhole };

// Whether an event of record `record` goes out with record `index` in `part`.
bool InPart(uint32_t record, bool behindInputs, uint32_t index, Part part) {
  return AtOrBefore(record, index) && (part == Part::kWhole || record != index || !behindInputs);
}

// Sends the packets and the spikes held of record `index` (and of any before it) in the order
// they were released, up to where `part` ends.
void SendInFlight(uint32_t index, Part part) {
  auto& packets = m_packetsInFlight;
  auto& places = m_spikePlaces;
  for (;;) {
    const bool packet = !packets.Empty() && InPart(packets.Front().record, packets.Front().behindInputs, index, part);
    const bool place = !places.Empty() && InPart(places.Front().record, places.Front().behindInputs, index, part);
    if (packet && (!place || packets.Front().sequence < places.Front().sequence)) {
      QueueTesPkt(reinterpret_cast<const qzPKT_HEADER*>(packets.Front().packet));
      packets.Pop();
    } else if (place && !(part == Part::kUpToSpikes && places.Front().record == index)) {
      SendHeldSpike(places.Front().lane);
      places.Pop();
    } else {
      return;
    }
  }
}

void ClearInFlight() {
  for (auto& flight : m_spikesInFlight) flight.Clear();
  m_packetsInFlight.Clear();
  m_spikePlaces.Clear();
  m_restartsInFlight.Clear();
}

// An event file alone plays from its first time stamp up to and with its last, read from its
// first and last packets. One that has nothing to play so says why.
void MeasureAlone() {
  uint8_t first[NEV_MAX_PACKET_BYTES], last[NEV_MAX_PACKET_BYTES];
  if (m_packets == 0) {
    printf("Event file: it holds no events, so it has nothing to play\n");
  } else if (!ReadPacket(0, first) || !ReadPacket(m_packets - 1, last)) {
    printf("Event file: its events cannot be read, so it has nothing to play\n");
  } else {
    g_playback.timestampSubtract = TimeOf(first);
    g_playback.numOfSamples = SamplesBetween(TimeOf(first), TimeOf(last));
    if (g_playback.numOfSamples == 0)
      printf("Event file: its last time stamp lies before its first, so it has nothing to play\n");
  }
}

}  // namespace

uint32_t FindFirstNevChan(const char* path) {
  FILE* file = PlaybackOpenFile(path);
  if (!file) return 0;
  NevHeader header{};
  const bool ok = ReadHeader(file, &header);
  fclose(file);
  return ok ? header.firstChan : 0;
}

int FileInitNev(FILE* file) {
  NevClose();
  NevHeader header{};
  if (!ReadHeader(file, &header)) {
    fclose(file);
    return 0;
  }
  m_pNevFile = file;
  m_dataStart = header.dataStart;
  m_nBytesPerPacket = header.packetBytes;
  m_packets = header.packets;
  m_layout = Layout{header.wide ? 8u : 4u};
  m_nevSpikeLength = SpikeLengthOf(header);
  g_playback.maxFeChans = std::max(g_playback.maxFeChans, std::min<uint32_t>(header.frontEndChans, NSP_FE_LANES));
  if (g_playback.noNsx) MeasureAlone();
  switch (header.version) {
    case 21: g_playback.filever |= 0x100; break;
    case 22: g_playback.filever |= 0x200; break;
    case 23: g_playback.filever |= 0x300; break;
    case 30: g_playback.filever |= 0x400; break;
    default: break;
  }
  FileNevSeek(g_playback.timestampSubtract);
  return 1;
}

void FileNevSeek(uint64_t time) {
  if (!m_pNevFile) return;
  ClearQueues();
  if (!m_seekKnown || m_seekTime != time) {
    m_seekKnown = true;
    m_seekTime = time;
    m_seekPacket = FirstPacketFrom(time);
    m_seekWordKnown = false;
  }
  // The input holds the word the file last set before the time sought: known at once within
  // the marks, else once they reach it (NevInputKnown).
  if (m_seekWordKnown)
    KnowSeekWord(m_seekWord);
  else
    ResolveSeekWord(true);
  m_nextPacket = m_seekPacket;
  m_runFrom = UINT64_MAX;
  m_readTime = time;
  m_budget = Budget{};  // that of the sample it positions for
  Refill(time);
}

void NevHoldDigital(NspSampleRecord* record) {
  record->dinp = m_wDinpInstValue;
  record->dinpStrobeIndex = m_wDinpStrobedIndex;
  record->serial = 0;
  record->serialSync = 0;
}

void InjectEvent(NspSampleRecord* record, uint32_t index, uint64_t time, bool readAhead) {
  if (!m_pNevFile) return;
  if (m_restartDue && !m_restartsInFlight.Full()) {  // the first record played after a seek or loop
    m_restartsInFlight.Back() = {index, m_seekWord, m_wDinpStrobedIndex};
    m_restartsInFlight.Push();
    m_restartDue = false;
  }
  RecordSlot taken = RecordSlot::kNone;
  ReleaseInOrder(record, index, time, taken);
  // More events due than their queues hold (the comments a program sent in one tick of the
  // instrument share its time stamp): the rest is read into the room that went out and goes
  // with this record too, within the budget and the room the stages have.
  while (m_budget.Left() && UnreadDueBy(time)) {
    const uint64_t before = m_nextPacket;
    Refill(time);
    if (m_nextPacket == before) break;  // a full queue: the stages have no more room now
    ReleaseInOrder(record, index, time, taken);
  }
  // The reader reads on at every sample, also while nothing is queued (a stretch of the file
  // that holds only what it skips); it stops by itself at a packet whose queue has no room.
  if (readAhead) Refill(time);
  m_budget = Budget{};  // the next sample's
}

bool NevEventsLeft(uint64_t time) {
  if (!m_pNevFile) return false;
  // Unread packets of that time hold the range's end whatever their kind: spikes of an event
  // file alone too, behind which the file may hold the time stamp's other events. The reader
  // goes through them a sample's reads at a time, and those of a lane beyond the one the
  // detection takes cost it a read only.
  return HeadDueBy(m_isEventData, time) || HeadDueBy(m_isComment, time) || HeadDueBy(m_isSynch, time) ||
         HeadDueBy(m_isTrack, time) || HeadDueBy(m_isSpikeData, time) || UnreadDueBy(time);
}

void NevDropInFlight() { ClearInFlight(); }

int TavrelNevFindSpikes(int lane, uint32_t index, int* unit, uint32_t* start) {
  if (lane < 0 || lane >= NSP_LANES) return 0;
  auto& flight = m_spikesInFlight[lane];
  // A tick takes one spike of a lane from its six records. Another of them (once the loop goes
  // round, the range's first spikes follow its last ones at once; those of one time stamp
  // beyond the first were dropped as they were read, so it is of another time or another
  // pass) is taken by the next tick, from its own record on, while the output stage has not
  // sent that record; the others are beyond what the detection takes at a time.
  const uint32_t output = NspLoadOutputIndex();
  for (; !flight.Empty(); flight.Pop()) {
    const SpikeInFlight& front = flight.Front();
    const uint32_t behind = NspRingDistance(front.record, index);
    if (behind >= NSP_RING_RECORDS / 2) return 0;  // of a record after the tick's
    if (behind < kSpikeWindow) break;
    if (behind < 2 * kSpikeWindow && NspRingDistance(output, front.record) <= NspRingDistance(output, index)) break;
    SpikeLost();
  }
  if (flight.Empty()) return 0;
  const uint32_t first = flight.Front().record;
  const SpikeSlot& spike = flight.Front().spike;
  const uint32_t n = std::min<uint32_t>(nspmem->sysinfo.spikelen, m_nevSpikeLength);
  for (uint32_t k = 0; k < n && k < kMaxSpikeSamples; ++k)
    nspmem->records[(first + k) & NSP_RING_MASK].filtered[lane].spike = spike.waveform[k];
  *unit = spike.unit;
  *start = first;
  flight.Pop();
  return 1;
}

bool NevInputKnown() { return !m_pNevFile || m_seekWordKnown; }

void NevMarkAhead() {
  if (!m_pNevFile || !ScanTaken()) return;
  const uint64_t target = m_seekWordKnown ? m_nextPacket : m_seekPacket;
  if (!m_marksEnd && m_marks.markedTo < target) {
    // The seek's word is looked for on the scan thread; what the reader left unmarked behind
    // it (it marks as it reads) is marked here, a slice a sample.
    const bool onThread = !m_seekWordKnown && ScanOnThread(target);
    if (!onThread && !MarkSlice(target)) m_marksEnd = true;
  }
  ResolveSeekWord(!m_marksEnd);
}

void NevKnowInputNow() {
  if (!m_pNevFile) return;
  NevWordScanStop(&m_marks);  // goes on from what the thread marked
  while (!ResolveSeekWord(!m_marksEnd))
    if (!MarkSlice(m_seekPacket)) m_marksEnd = true;
}

void TavrelSendRecordEvents(uint32_t index) {
  for (auto& restarts = m_restartsInFlight; !restarts.Empty() && AtOrBefore(restarts.Front().record, index);
       restarts.Pop()) {
    SetDinpPreviousWord(restarts.Front().word);
    SetDinpStrobeReadIndex(restarts.Front().strobeIndex);
  }
  SendInFlight(index, Part::kUpToSpikes);
}

bool TavrelHoldSpike(const qzPKT_HEADER* spike) {
  if (!m_pNevFile || TavrelHasNsx()) return false;
  const uint32_t lane = spike->chid - 1u;
  if (lane >= uint32_t(NSP_LANES) || m_spikeHeld[lane] || qzPacketBytes(*spike) > sizeof(qzPKT_SPIKE)) return false;
  memcpy(&m_heldSpikes[lane], spike, qzPacketBytes(*spike));
  m_spikeHeld[lane] = true;
  m_heldLanes[m_heldCount++] = uint16_t(lane);
  return true;
}

void TavrelSendRecordSpikes(uint32_t index) { SendInFlight(index, Part::kAheadOfInputs); }

void TavrelSendRecordEventsBehindInputs(uint32_t index) {
  SendInFlight(index, Part::kWhole);
  SendSpikesLeft();
}

uint64_t NevSampleCount(FILE* file) {
  NevHeader header{};
  if (!ReadHeader(file, &header, false) || header.packets == 0) return 0;
  uint8_t raw[8];
  const uint32_t bytes = header.wide ? 8 : 4;
  if (!ReadAt(file, header.dataStart, raw, bytes)) return 0;
  const uint64_t first = Little(raw, bytes);
  if (!ReadAt(file, header.dataStart + (header.packets - 1) * header.packetBytes, raw, bytes)) return 0;
  return SamplesBetween(first, Little(raw, bytes));
}

void NevClose() {
  NevWordMarks ended;
  NevWordScanStop(&ended);  // before the file it reads closes
  if (m_pNevFile) fclose(m_pNevFile);
  m_pNevFile = nullptr;
  m_packets = 0;
  m_nextPacket = 0;
  m_wDinpStrobedIndex = 0;
  m_wDinpInstValue = 0;
  m_staleDropped = 0;
  m_buffer.clear();
  m_bufferFirst = m_bufferCount = 0;
  m_seekKnown = false;
  m_droppedRun = DroppedRun{};
  m_runFrom = UINT64_MAX;
  m_spikesLost = 0;
  m_readTime = 0;
  m_budget = Budget{};
  m_marks = NevWordMarks{};
  m_marksEnd = false;
  m_scanBuffer.clear();
  m_seekWordKnown = false;
  m_seekWord = 0;
  m_restartDue = false;
  ClearQueues();
  ClearInFlight();
}

bool NevOpen() { return m_pNevFile != nullptr; }
