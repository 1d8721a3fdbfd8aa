#pragma once
// Data, event and preview packets, and the messages of outside senders that reach the
// programs through the receive ring. Whole packets, packed to 4 bytes unless noted.

#include <cstddef>
#include <cstdint>

#include "instlib/qzLimits.h"
#include "instlib/qzPacket.h"

#pragma pack(push, 4)

// One spike: chid = channel, type = unit (0 unclassified, 1..5, qzNOISE_UNIT).
// Only spike length samples of the waveform travel (dlen = spike length / 2 + 4).
struct qzPKT_SPIKE {
  qzPKT_HEADER header;
  float fPattern[3];  // feature-space coordinates
  int16_t nPeak;
  int16_t nValley;
  int16_t wave[qzMAX_SPIKE_LENGTH];
};
static_assert(sizeof(qzPKT_SPIKE) == qzSPIKE_SLOT_BYTES);
static_assert(offsetof(qzPKT_SPIKE, nPeak) == 28);
static_assert(offsetof(qzPKT_SPIKE, nValley) == 30);
static_assert(offsetof(qzPKT_SPIKE, wave) == 32);

constexpr uint16_t qzSpikeDlen(uint32_t spikeLength) {
  return static_cast<uint16_t>(spikeLength / 2 + 4);
}

// Continuous samples of one group: chid 0, type = group, one sample per listed channel.
struct qzPKT_GROUP {
  qzPKT_HEADER header;
  int16_t data[qzMAX_GROUP_CHANS];
};
static_assert(offsetof(qzPKT_GROUP, data) == 16);

// Periodic preview of one channel (chid 0x8000 | channel, type 0x02).
struct qzPKT_PREVIEW {
  qzPKT_HEADER header;
  int16_t rawMin;
  int16_t rawMax;
  int16_t contMin;
  int16_t contMax;
  int16_t spikeMin;
  int16_t spikeMax;
  uint32_t energy;    // mean square of the spike band over the period
  uint32_t unitMask;  // bit u: a spike of unit u; bit 31: any other unit
  int16_t envMin;
  int16_t envMax;
  int32_t autoThreshold;
  uint32_t pcaCollected;  // waveforms collected for the basis
  uint32_t pcaState;
  uint32_t pcaBasisValid;
};
static_assert(sizeof(qzPKT_PREVIEW) == 56);
static_assert(offsetof(qzPKT_PREVIEW, energy) == 28);
static_assert(offsetof(qzPKT_PREVIEW, unitMask) == 32);
static_assert(offsetof(qzPKT_PREVIEW, envMin) == 36);
static_assert(offsetof(qzPKT_PREVIEW, autoThreshold) == 40);
static_assert(offsetof(qzPKT_PREVIEW, pcaCollected) == 44);
static_assert(offsetof(qzPKT_PREVIEW, pcaBasisValid) == 52);

// Line-noise preview of one channel (chid 0x8000 | channel, type 0x01).
struct qzPKT_LNC_PREVIEW {
  qzPKT_HEADER header;
  uint32_t freq;  // line frequency x 1000; 0 for the fixed template
  int16_t wave[300];
};
static_assert(sizeof(qzPKT_LNC_PREVIEW) == 620);
static_assert(offsetof(qzPKT_LNC_PREVIEW, wave) == 20);

struct qzPKT_PROTOCOL_MONITOR {
  qzPKT_HEADER header;
  uint32_t sentpkts;  // packets sent since the previous monitor
  uint32_t counter;   // running sequence number
};
static_assert(sizeof(qzPKT_PROTOCOL_MONITOR) == 24);

// A change on a digital input: chid = the input channel, type 0.
struct qzPKT_DINP_EVENT {
  qzPKT_HEADER header;
  uint32_t value;
  uint32_t changedBits;
  uint32_t kind;  // qzDINP_EVENT_*
};
static_assert(sizeof(qzPKT_DINP_EVENT) == 28);
static_assert(offsetof(qzPKT_DINP_EVENT, changedBits) == 20);
static_assert(offsetof(qzPKT_DINP_EVENT, kind) == 24);

constexpr uint32_t qzDINP_EVENT_WORD = 1;
constexpr uint32_t qzDINP_EVENT_STROBED = 2;

// A character on a serial input: chid = the input channel, type 0.
struct qzPKT_SERIAL_EVENT {
  qzPKT_HEADER header;
  uint32_t value;
};
static_assert(sizeof(qzPKT_SERIAL_EVENT) == 20);

// A button trigger from an outside sender.
struct qzPKT_TRIGGER {
  qzPKT_HEADER header;
  uint16_t triggerType;
  uint16_t reserved18;
};
static_assert(sizeof(qzPKT_TRIGGER) == 20);

// Tracked points from the video-tracking program.
struct qzPKT_TRACKING {
  qzPKT_HEADER header;
  uint16_t parentID;
  uint16_t nodeID;
  uint16_t nodeCount;
  uint16_t markerCount;
  uint16_t coords[128];
};
static_assert(sizeof(qzPKT_TRACKING) == 280);
static_assert(offsetof(qzPKT_TRACKING, markerCount) == 22);
static_assert(offsetof(qzPKT_TRACKING, coords) == 24);

// Patient identification from an outside sender.
struct qzPKT_PATIENT_INFO {
  qzPKT_HEADER header;
  char ID[128];
  char firstname[128];
  char lastname[128];
  uint32_t dobMonth;
  uint32_t dobDay;
  uint32_t dobYear;
};
static_assert(sizeof(qzPKT_PATIENT_INFO) == 412);
static_assert(offsetof(qzPKT_PATIENT_INFO, firstname) == 144);
static_assert(offsetof(qzPKT_PATIENT_INFO, lastname) == 272);
static_assert(offsetof(qzPKT_PATIENT_INFO, dobMonth) == 400);
static_assert(offsetof(qzPKT_PATIENT_INFO, dobYear) == 408);

// Impedance results: entry i for channel i + 1.
struct qzPKT_IMPEDANCE {
  qzPKT_HEADER header;
  float data[252];
};
static_assert(sizeof(qzPKT_IMPEDANCE) == 1024);

// One block of a file upload.
struct qzPKT_UPDATE {
  qzPKT_HEADER header;
  char filename[64];
  uint32_t blockseq;
  uint32_t blockend;  // non-zero: last block
  uint32_t blocksiz;  // bytes of data in use
  uint8_t block[932];
};
static_assert(sizeof(qzPKT_UPDATE) == 1024);
static_assert(offsetof(qzPKT_UPDATE, blockseq) == 80);
static_assert(offsetof(qzPKT_UPDATE, blocksiz) == 88);
static_assert(offsetof(qzPKT_UPDATE, block) == 92);

#pragma pack(pop)

#pragma pack(push, 2)

// A video synchronisation event; the fields are packed without gaps.
struct qzPKT_VIDEO_SYNCH {
  qzPKT_HEADER header;
  uint16_t split;  // file number
  uint32_t frame;
  uint32_t etime;  // elapsed time
  uint16_t id;     // source
};
static_assert(sizeof(qzPKT_VIDEO_SYNCH) == 28);
static_assert(offsetof(qzPKT_VIDEO_SYNCH, frame) == 18);
static_assert(offsetof(qzPKT_VIDEO_SYNCH, etime) == 22);
static_assert(offsetof(qzPKT_VIDEO_SYNCH, id) == 26);

#pragma pack(pop)
