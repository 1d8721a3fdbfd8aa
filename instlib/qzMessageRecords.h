#pragma once
// N-trode, output-waveform, recording, playback, video-tracking and message records.
// Whole packets, packed to 4 bytes unless noted. Texts are 8-bit and meant to be
// NUL-terminated inside their field, but a record from outside may lack the NUL:
// read them with qzFieldText (instlib/qzRecordText.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "instlib/qzChanRecord.h"
#include "instlib/qzLimits.h"
#include "instlib/qzPacket.h"

#pragma pack(push, 4)

// A group of up to four channels sorted together.
struct qzPKT_NTRODEINFO {
  qzPKT_HEADER header;
  uint32_t ntrode;  // from 1
  char label[16];
  qzMANUALUNITMAPPING ellipses[qzMAX_FEATURE_SPACES][qzMAX_UNITS];
  uint16_t site;          // member channels in use, 0..4
  uint16_t featurespace;  // 0..5
  uint16_t chan[qzMAX_NTRODE_SITES];  // channels within the processor; 0 = empty place
};
static_assert(sizeof(qzPKT_NTRODEINFO) == 1008);
static_assert(offsetof(qzPKT_NTRODEINFO, label) == 20);
static_assert(offsetof(qzPKT_NTRODEINFO, ellipses) == 36);
static_assert(offsetof(qzPKT_NTRODEINFO, site) == 996);
static_assert(offsetof(qzPKT_NTRODEINFO, featurespace) == 998);
static_assert(offsetof(qzPKT_NTRODEINFO, chan) == 1000);

// Body of an output waveform; which part is in use depends on the record's mode.
struct qzWaveSine {
  uint16_t frequency;
  int16_t amplitude;
};
struct qzWavePhases {
  uint16_t seq;
  uint16_t total;
  uint16_t phases;  // at most qzMAX_PHASES; clamp with qzWavePhaseCount
  uint16_t duration[qzMAX_PHASES];  // samples
  int16_t amplitude[qzMAX_PHASES];
};
struct qzWaveformData {
  int16_t offset;
  union {
    qzWaveSine sine;          // mode 2
    qzWavePhases parameters;  // mode 1
  };
};
static_assert(sizeof(qzWaveformData) == 992);
static_assert(offsetof(qzWaveformData, sine) == 2);
static_assert(offsetof(qzWaveformData, parameters) == 2);
static_assert(offsetof(qzWaveformData, parameters) + offsetof(qzWavePhases, phases) == 6);
static_assert(offsetof(qzWaveformData, parameters) + offsetof(qzWavePhases, duration) == 8);
static_assert(offsetof(qzWaveformData, parameters) + offsetof(qzWavePhases, amplitude) == 500);

// Phases that a reader may index: a stored count above the table is cut to it.
inline uint16_t qzWavePhaseCount(const qzWaveformData& wave) {
  return std::min<uint16_t>(wave.parameters.phases, qzMAX_PHASES);
}

constexpr uint16_t qzWAVEMODE_DISABLED = 0;
constexpr uint16_t qzWAVEMODE_PHASES = 1;
constexpr uint16_t qzWAVEMODE_SINE = 2;

// One of the five triggered waveforms of an analog or audio output.
struct qzPKT_AOUT_WAVEFORM {
  qzPKT_HEADER header;
  uint16_t chan;      // within the processor; 0 = not in use
  uint16_t mode;      // qzWAVEMODE_*
  uint32_t repeats;
  uint8_t trigType;   // qzWAVETRIG_*
  uint8_t trigProc;   // processor index of a spike-unit trigger channel; not kept in files
  uint16_t trigChan;  // trigger channel within its processor, or the trigger input value
  uint16_t trigValue;
  uint8_t trigNum;    // 0..4
  uint8_t active;     // 1: start at once
  qzWaveformData wave;
};
static_assert(sizeof(qzPKT_AOUT_WAVEFORM) == 1024);
static_assert(offsetof(qzPKT_AOUT_WAVEFORM, mode) == 18);
static_assert(offsetof(qzPKT_AOUT_WAVEFORM, repeats) == 20);
static_assert(offsetof(qzPKT_AOUT_WAVEFORM, trigType) == 24);
static_assert(offsetof(qzPKT_AOUT_WAVEFORM, trigProc) == 25);
static_assert(offsetof(qzPKT_AOUT_WAVEFORM, trigChan) == 26);
static_assert(offsetof(qzPKT_AOUT_WAVEFORM, trigValue) == 28);
static_assert(offsetof(qzPKT_AOUT_WAVEFORM, trigNum) == 30);
static_assert(offsetof(qzPKT_AOUT_WAVEFORM, active) == 31);
static_assert(offsetof(qzPKT_AOUT_WAVEFORM, wave) == 32);

// Waveform triggers, in the order the output dialog lists them.
constexpr uint8_t qzWAVETRIG_INSTANT = 0;
constexpr uint8_t qzWAVETRIG_DINP_RISING = 1;
constexpr uint8_t qzWAVETRIG_DINP_FALLING = 2;
constexpr uint8_t qzWAVETRIG_SPIKEUNIT = 3;
constexpr uint8_t qzWAVETRIG_ROI = 4;
constexpr uint8_t qzWAVETRIG_RECORDING = 5;
constexpr uint8_t qzWAVETRIG_EXTENSION = 6;

// Recording control between the recording program and the others.
struct qzPKT_FILECFG {
  qzPKT_HEADER header;
  uint32_t options;    // qzFILECFG_*
  uint32_t reserved20;
  uint32_t recording;  // non-zero: record
  uint32_t extctrl;    // value from the recording program's open file (its split number)
  char computer[256];
  char filename[256];
  char comment[256];
};
static_assert(sizeof(qzPKT_FILECFG) == 800);
static_assert(offsetof(qzPKT_FILECFG, options) == 16);
static_assert(offsetof(qzPKT_FILECFG, recording) == 24);
static_assert(offsetof(qzPKT_FILECFG, extctrl) == 28);
static_assert(offsetof(qzPKT_FILECFG, computer) == 32);
static_assert(offsetof(qzPKT_FILECFG, filename) == 288);
static_assert(offsetof(qzPKT_FILECFG, comment) == 544);

// The short form carries the header and the first four words only.
constexpr uint16_t qzFILECFG_SHORT_DLEN = 4;
constexpr uint32_t qzFILECFG_SHORT_BYTES = 32;

constexpr uint32_t qzFILECFG_COMMAND = 0;     // record flag, file name and comment say what to do
constexpr uint32_t qzFILECFG_KEEPALIVE = 1;
constexpr uint32_t qzFILECFG_RECORDING = 2;
constexpr uint32_t qzFILECFG_STOPPED = 3;
constexpr uint32_t qzFILECFG_TRACKER = 4;     // a video-tracking program announces itself
constexpr uint32_t qzFILECFG_CLOSE = 5;
constexpr uint32_t qzFILECFG_STARTED = 7;
constexpr uint32_t qzFILECFG_TIMEDOUT = 8;
constexpr uint32_t qzFILECFG_PAUSED = 9;

// Playback of recorded files by the playback server.
struct qzPKT_TAVREL {
  qzPKT_HEADER header;
  uint64_t fileLength;  // samples
  uint64_t startTime;   // samples; a request uses the low 32 bits
  uint64_t endTime;
  uint64_t value;       // argument of a command, or what a report carries
  uint16_t mode;        // qzTAVREL_MODE_*
  uint16_t flags;       // kind of a report: qzTAVREL_KIND_*; 0 in a request
  float speed;          // multiple of real time; 0 as fast as possible
  char filename[968];
};
static_assert(sizeof(qzPKT_TAVREL) == 1024);
static_assert(offsetof(qzPKT_TAVREL, fileLength) == 16);
static_assert(offsetof(qzPKT_TAVREL, startTime) == 24);
static_assert(offsetof(qzPKT_TAVREL, endTime) == 32);
static_assert(offsetof(qzPKT_TAVREL, value) == 40);
static_assert(offsetof(qzPKT_TAVREL, mode) == 48);
static_assert(offsetof(qzPKT_TAVREL, flags) == 50);
static_assert(offsetof(qzPKT_TAVREL, speed) == 52);
static_assert(offsetof(qzPKT_TAVREL, filename) == 56);

constexpr uint16_t qzTAVREL_MODE_SETTINGS = 0;
constexpr uint16_t qzTAVREL_MODE_PAUSE = 1;
constexpr uint16_t qzTAVREL_MODE_SEEK = 2;
constexpr uint16_t qzTAVREL_MODE_CONFIG = 3;  // list files; the configuration reports
constexpr uint16_t qzTAVREL_MODE_OPEN = 4;
constexpr uint16_t qzTAVREL_MODE_FOLDER = 5;
constexpr uint16_t qzTAVREL_MODE_STATE = 6;
constexpr uint16_t qzTAVREL_MODE_STEP = 7;
constexpr uint16_t qzTAVREL_MODE_SINGLE = 8;
constexpr uint16_t qzTAVREL_MODE_RESTART = 9;
constexpr uint16_t qzTAVREL_MODE_EVENT_SORTING = 10;

constexpr uint16_t qzTAVREL_KIND_LIST_ENTRY = 1;
constexpr uint16_t qzTAVREL_KIND_ANSWER = 2;
constexpr uint16_t qzTAVREL_KIND_MAIN_CONFIG = 3;  // the one the configuration image keeps

// Messages of a video-tracking program.
struct qzPKT_KINETRA {
  qzPKT_HEADER header;
  uint32_t mode;   // qzKINETRA_*
  uint32_t id;     // from 1
  uint32_t value;  // source: frame rate x 1000; object: count << 16 | type; state
  char name[16];
};
static_assert(sizeof(qzPKT_KINETRA) == 44);
static_assert(offsetof(qzPKT_KINETRA, value) == 24);
static_assert(offsetof(qzPKT_KINETRA, name) == 28);

constexpr uint32_t qzKINETRA_VIDEO_SOURCE = 2;
constexpr uint32_t qzKINETRA_TRACK_OBJECT = 3;
constexpr uint32_t qzKINETRA_STATE = 4;
constexpr uint32_t qzKINETRA_SYNCH_MARKER = 7;

// The video source and tracked objects that the configuration image keeps.
struct qzVIDEOSOURCE {
  char name[16];
  float fps;  // 0: absent
};
static_assert(sizeof(qzVIDEOSOURCE) == 20);

struct qzTRACKOBJ {
  char name[16];
  uint16_t type;  // 0: absent
  uint16_t pointCount;
};
static_assert(sizeof(qzTRACKOBJ) == 20);
static_assert(offsetof(qzTRACKOBJ, pointCount) == 18);

// A comment for the recording; the packet ends with the text's NUL, padded to a word.
struct qzPKT_COMMENT {
  qzPKT_HEADER header;
  uint8_t charset;
  uint8_t reserved17[3];
  uint64_t timeStarted;  // samples
  uint32_t rgba;
  char comment[128];
};
static_assert(sizeof(qzPKT_COMMENT) == 160);
static_assert(offsetof(qzPKT_COMMENT, charset) == 16);
static_assert(offsetof(qzPKT_COMMENT, timeStarted) == 20);
static_assert(offsetof(qzPKT_COMMENT, rgba) == 28);
static_assert(offsetof(qzPKT_COMMENT, comment) == 32);

constexpr uint32_t qzMAX_COMMENT_CHARS = 127;
constexpr uint16_t qzCommentDlen(uint32_t textLength) {
  return static_cast<uint16_t>(((textLength + 4) >> 2) + 4);
}
static_assert(qzCommentDlen(0) == 5);
static_assert(qzCommentDlen(qzMAX_COMMENT_CHARS) == 36);

#pragma pack(pop)

#pragma pack(push, 2)

// An operator message from the instrument side. The record is 162 bytes, but it travels
// with dlen 36 (160 bytes): only the first 126 text bytes arrive. Read the text with
// qzLogText, which stops at the packet's end.
struct qzPKT_LOG {
  qzPKT_HEADER header;
  uint16_t mode;  // qzLOG_MODE_*
  char name[16];  // source
  char desc[128];
};
static_assert(sizeof(qzPKT_LOG) == 162);
static_assert(offsetof(qzPKT_LOG, name) == 18);
static_assert(offsetof(qzPKT_LOG, desc) == 34);

#pragma pack(pop)

constexpr uint16_t qzLOG_DLEN = 36;
constexpr uint32_t qzLOG_BYTES = qzPKT_HEADER_SIZE + 4u * qzLOG_DLEN;
constexpr uint32_t qzLOG_WIRE_TEXT = qzLOG_BYTES - offsetof(qzPKT_LOG, desc);
static_assert(qzLOG_BYTES == 160 && qzLOG_WIRE_TEXT == 126);
constexpr uint16_t qzLOG_MODE_CRITICAL = 1;
constexpr uint16_t qzLOG_MODE_CONSOLE = 4;

#pragma pack(push, 4)

// The channels that the user selected on one instrument (PC to PC).
struct qzPKT_CHAN_SELECTION {
  qzPKT_HEADER header;  // instrument byte: the instrument the selection belongs to
  uint32_t focus;       // qzNO_FOCUS: none
  uint16_t selected[qzMAX_SELECTION_CHANS];  // index = channel - 1; 0xFFFF selected
};
static_assert(sizeof(qzPKT_CHAN_SELECTION) == 2028);
static_assert(offsetof(qzPKT_CHAN_SELECTION, focus) == 16);
static_assert(offsetof(qzPKT_CHAN_SELECTION, selected) == 20);

constexpr uint32_t qzNO_FOCUS = 0xFFFFFFFF;
constexpr uint16_t qzCHAN_SELECTED = 0xFFFF;

// The electrode-map file in use (PC to PC).
struct qzPKT_MAPFILE {
  qzPKT_HEADER header;
  char filename[512];
};
static_assert(sizeof(qzPKT_MAPFILE) == 528);

// Sets one digital output; the instrument byte names its processor.
struct qzPKT_SET_DOUT {
  qzPKT_HEADER header;
  uint16_t chan;  // within the processor
  uint16_t value;
};
static_assert(sizeof(qzPKT_SET_DOUT) == 20);
static_assert(offsetof(qzPKT_SET_DOUT, value) == 18);

// Whether a program file is present on this PC; the answer carries the computer name.
struct qzPKT_APP_QUERY {
  qzPKT_HEADER header;
  uint32_t one;      // 1
  uint32_t answer;   // 0 in the query, 1 in the answer
  uint32_t flags;    // qzAPP_QUERY_PRESENT
  char appname[32];  // query: a plain file name
  char computer[256];
  uint8_t reserved316[128];
};
static_assert(sizeof(qzPKT_APP_QUERY) == 444);
static_assert(offsetof(qzPKT_APP_QUERY, flags) == 24);
static_assert(offsetof(qzPKT_APP_QUERY, appname) == 28);
static_assert(offsetof(qzPKT_APP_QUERY, computer) == 60);

constexpr uint32_t qzAPP_QUERY_PRESENT = 0x1;

#pragma pack(pop)
