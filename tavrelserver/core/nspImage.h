#pragma once
// The processor memory image: one block that every stage of the emulated processor works
// in, allocated once at start, aligned and locked in memory, reached through `nspmem`.
//
// In this order it holds the ring header, the ring of 8,192 sample records (one per
// 30 kHz sample period), the line-noise templates, the adaptive and reference-electrode
// filter state, the analog-output source table, the previews, the envelope copies, the
// filter coefficient table, the configuration records (whole packets), the PCA working
// area, the flags, the sample clock and the sample-group lists. Its size is fixed (the
// memory-size option prints it): the spare area at the end keeps it.
//
// Channel lanes: an analog channel's 0-based index (channel number - 1). The signal chain
// always works on 272 lanes: front-end channels first, then the 16 analog inputs from lane
// g_nFirstChanIndexAinp on (256 with a full front end; with a smaller one the analog inputs
// take the lanes of the missing front-end channels, on no particular quad boundary).

#include "instlib/qzRecords.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr uint32_t NSP_IMAGE_BYTES = 54386032;
constexpr uint32_t NSP_RING_RECORDS = 8192;  // ring indexes count modulo this
constexpr uint32_t NSP_RING_MASK = NSP_RING_RECORDS - 1;
constexpr int NSP_LANES = 272;          // analog lanes of the signal chain
constexpr int NSP_QUADS = NSP_LANES / 4;
constexpr int NSP_FE_LANES = 256;       // front-end channels at most
constexpr int NSP_FE_BLOCKS = 8;        // front-end words come in blocks of 32 channels
constexpr int NSP_AINP_CHANS = 16;      // analog inputs at most
constexpr int NSP_CHANS = 284;          // channel records, channels 1..284
constexpr int NSP_BANKS = 14;
constexpr int NSP_GROUPS = 8;           // sample groups 1..8
constexpr int NSP_FILTERS = 16;         // digital filters 1..16
constexpr int NSP_NTRODES = 136;        // n-trodes 1..136
constexpr int NSP_FILTERED_ENTRIES = 288;
constexpr int NSP_LNC_ROWS = 640;       // line-noise template rows (one per sample of a period)
constexpr int NSP_AOUT_SOURCES = 8;
constexpr int NSP_PCA_WAVES = 250;      // waveforms of one PCA batch at most
constexpr int NSP_PCA_SAMPLES = 128;    // samples of a waveform at most (the spike buffers)
// Run levels of the system record beyond those the records name, shared by the protocol
// server, the processing loop and the data source.
constexpr uint32_t NSP_RUNLEVEL_STANDBY = 30;
constexpr uint32_t NSP_RUNLEVEL_EXIT = 80;
constexpr int NSP_MIN_SPIKE_LENGTH = 2;
constexpr int NSP_MAX_SPIKE_LENGTH = 118;  // keeps every report, the basis included, in one datagram

// Ring indexes, each counted modulo 8,192 and written by one side only: the data source
// writes `write`, the processing loop the others.
struct NspRingHeader {
  uint32_t write;     // the record the data source fills next
  uint32_t trail;     // write - (2 x spike length + 16), set at a hard reset and a spike-length change
  uint32_t filter;    // next record for the analog-input filters ("processing index")
  uint32_t detect;    // next record for spike detection
  uint32_t output;    // next record for the per-sample outputs ("release index")
  uint32_t lncPhase;  // line-noise phase: 0..500, 639 after a hard reset
  uint32_t reserved[10];
};
static_assert(sizeof(NspRingHeader) == 64);

// Raw front-end words of 32 channels behind a two-word header that belongs to the source.
struct NspFrontEndBlock {
  uint16_t header[2];
  uint16_t chan[32];  // 32768 minus the signed sample, modulo 65536
};
static_assert(sizeof(NspFrontEndBlock) == 68);

// One lane's filtered values: the continuous (sample-group) value and the spike-band value.
struct NspFiltered {
  int16_t cont;
  int16_t spike;
};

// One 30 kHz sample period. The data source fills the input words before it advances the
// write index; the filter stage writes `filtered`; the digital-output stage ORs bits into
// `dout`, which the loop clears when the record passes the filter stage.
struct alignas(16) NspSampleRecord {
  NspFrontEndBlock frontEnd[NSP_FE_BLOCKS];  // front-end channels 1..256
  uint16_t ainp[NSP_AINP_CHANS];             // analog inputs, same coding
  uint16_t dinp;                             // digital-input word
  uint16_t dinpStrobeIndex;                  // strobed words written (low 4 bits)
  uint16_t dinpStrobed[12];                  // strobed digital words
  uint16_t serialSync;                       // serial word of the clock handshake: char << 8 | 1
  uint16_t serial;                           // serial word reported as events: char << 8 | 1
  uint16_t serialOut;                        // 256 + character to send, 0 for none
  uint16_t aout[4];                          // analog outputs 1..4
  uint16_t audout[2];                        // audio outputs 1..2
  uint16_t reserved622;
  uint32_t dout;                             // digital outputs 1..4 in bits 0..3
  uint32_t sourceTime[2];                    // the processor time of the played sample, low and high word
  uint32_t sourceFlags;                      // NSP_RECORD_*: set by the source with the time
  NspFiltered filtered[NSP_FILTERED_ENTRIES];  // by lane; entries 272..287 stay 0
};
static_assert(sizeof(NspSampleRecord) == 1792);
static_assert(offsetof(NspSampleRecord, ainp) == 544);
static_assert(offsetof(NspSampleRecord, dinp) == 576);
static_assert(offsetof(NspSampleRecord, serialSync) == 604);
static_assert(offsetof(NspSampleRecord, aout) == 610);
static_assert(offsetof(NspSampleRecord, dout) == 624);
static_assert(offsetof(NspSampleRecord, filtered) % 16 == 0);

// How the stages treat a record of the file playback. A live link leaves the flags 0: its
// records are sent one after the other and the clock counts them.
constexpr uint32_t NSP_RECORD_TIMED = 1;    // the clock takes the record's own time when it is sent
constexpr uint32_t NSP_RECORD_SILENT = 2;   // played only to settle the filters: no detection, no packets
constexpr uint32_t NSP_RECORD_DROPPED = 4;  // of a position a seek left: nothing at all, the clock stays
// Behind the last record of a range: filtered and detected, so that the detection reaches
// the range's last records, but nothing of its own is sent and the clock stays; only the
// events of the range's end that travel with it go out.
constexpr uint32_t NSP_RECORD_TAIL = 8;

inline void NspStampRecord(NspSampleRecord& record, uint64_t time, uint32_t flags) {
  record.sourceTime[0] = uint32_t(time);
  record.sourceTime[1] = uint32_t(time >> 32);
  record.sourceFlags = flags;
}
inline uint64_t NspRecordTime(const NspSampleRecord& record) {
  return uint64_t(record.sourceTime[1]) << 32 | record.sourceTime[0];
}

// Adaptive two-reference canceller: settings and the per-lane weights, quad by quad.
struct NspAdaptFilter {
  uint32_t mode;          // 0 off, 1 before the continuous filter, 2 before the spike filter
  float learningRate;
  uint32_t refLane[2];    // 0-based
  float weights[NSP_QUADS][2][4];  // per quad: w1 of the four lanes, then w2
};

// PCA working area: one batch's waveforms, its covariance, the eigenvalues and every
// lane's eigenvector matrix (row = sample, column = eigenvector by falling eigenvalue).
struct NspPcaArea {
  float data[NSP_PCA_WAVES][NSP_PCA_SAMPLES];
  double covariance[NSP_PCA_SAMPLES][NSP_PCA_SAMPLES];
  double eigenvalues[NSP_PCA_SAMPLES];
  float eigenvectors[NSP_LANES][NSP_PCA_SAMPLES][NSP_PCA_SAMPLES];
  uint16_t nextChan;  // next lane the computation pass examines
  uint16_t reserved;
};

// The channels of one sample group in send order (channel numbers 1..272).
struct NspGroupList {
  uint32_t length;
  uint16_t chan[NSP_LANES];
};

struct NspMemory {
  NspRingHeader ring;
  NspSampleRecord records[NSP_RING_RECORDS];
  alignas(16) float lncHard[NSP_LNC_ROWS][NSP_LANES];  // hard template, row = line-noise phase index
  alignas(16) float lncSoft[NSP_LNC_ROWS][NSP_LANES];  // soft (tracked) template
  alignas(16) NspAdaptFilter adapt;
  qzPKT_REFELECFILTINFO refElec;         // kept whole, reported as it is
  int32_t aoutSource[NSP_AOUT_SOURCES];  // record word each analog/audio output monitors
  uint32_t previewCountdown[NSP_LANES];  // previews still to send
  qzPKT_PREVIEW preview[NSP_LANES];      // the PCA stage keeps its last three fields
  alignas(16) float envelope[NSP_LANES];  // detection envelope copies
  alignas(16) float filterCoefs[NSP_FILTERS][9];  // section 1 a1 a2 b1 b2, section 2 a1 a2 b1 b2, gain
  // Configuration records, present when their chid is not 0.
  qzPKT_SYSINFO sysinfo;  // holds the run level
  qzPKT_PROCINFO procinfo;
  qzPKT_BANKINFO bank[NSP_BANKS];
  qzPKT_GROUPINFO group[NSP_GROUPS];
  qzPKT_FILTINFO filter[NSP_FILTERS];
  qzPKT_CHANINFO chan[NSP_CHANS];
  qzPKT_NTRODEINFO ntrode[NSP_NTRODES];
  alignas(16) NspPcaArea pca;
  // Flags.
  uint32_t pcaPending;  // lanes whose PCA batch waits for the computation
  uint16_t dinpSync;    // digital-input synchronisation word: cleared every pass, 0xFFFF by a soft reset
  uint16_t reserved16;
  uint32_t lncEnabled;  // lanes in hard line-noise mode
  alignas(8) uint64_t clock;  // processed sample periods: the time stamp of every packet
  NspGroupList groupList[NSP_GROUPS];  // kept by updategroups
  uint8_t spare[19863808];
};
static_assert(sizeof(NspMemory) == NSP_IMAGE_BYTES);
static_assert(alignof(NspMemory) == 16);

extern NspMemory* nspmem;

// Allocates the image (aligned to 16, every byte zero as the kernel maps it): 0, or -1 with
// its message printed.
int init_nspmem();
// Locks the image in physical memory (a refusal, as with a small memory limit, leaves it
// mapped in all the same).
int init_procmem();
void free_nspmem();

// The program's start knows what no later reset does: its image was just mapped and no stage
// has run, so the image's large areas (the sample ring, the line-noise templates, the PCA
// area, the spare area) and the detection records hold nothing but zeros. While an
// NspFreshStart lives, the start-up's clears leave them as they are instead of clearing them
// once more; everything else is cleared as always.
class NspFreshStart {
 public:
  NspFreshStart();
  ~NspFreshStart();
  NspFreshStart(const NspFreshStart&) = delete;
  NspFreshStart& operator=(const NspFreshStart&) = delete;
};
// Whether the start of a fresh program is under way (an NspFreshStart lives).
bool NspStartingFresh();

// Has the kernel supply every page of [block, block + bytes) for writing now, without changing
// a byte, so that the processing loop never waits for one.
void NspMapIn(void* block, size_t bytes);

// Clears the image for a new default configuration (while starting fresh, only what lies
// outside its large areas).
void NspClearImage();

// The write index crosses threads when a live link's acquisition thread is the source: it
// publishes a complete record by storing the index (release); the loop loads it (acquire).
// The output index goes the other way, for the source's room test.
inline uint32_t NspLoadWriteIndex() {
  return std::atomic_ref<uint32_t>(nspmem->ring.write).load(std::memory_order_acquire);
}
inline void NspStoreWriteIndex(uint32_t index) {
  std::atomic_ref<uint32_t>(nspmem->ring.write).store(index & NSP_RING_MASK, std::memory_order_release);
}
inline uint32_t NspLoadOutputIndex() {
  return std::atomic_ref<uint32_t>(nspmem->ring.output).load(std::memory_order_acquire);
}
inline void NspStoreOutputIndex(uint32_t index) {
  std::atomic_ref<uint32_t>(nspmem->ring.output).store(index & NSP_RING_MASK, std::memory_order_release);
}

// Records from `from` up to (not including) `to`, modulo the ring.
inline uint32_t NspRingDistance(uint32_t from, uint32_t to) { return (to - from) & NSP_RING_MASK; }

// Whether the data source may fill the record at the write index: it must never overwrite
// a record the stages have not released, nor the 2 x spike length + 16 records behind
// the output index that the outputs and spike waveforms still read.
bool NspRingCanWrite();
// Records a data source could not write because the ring was full (never overwritten).
extern uint32_t g_nRingOverruns;

// Raw word of a lane in a sample record: the analog inputs' own words for their lanes,
// the front-end blocks for the others.
uint16_t NspRawWord(const NspSampleRecord& record, int lane);
