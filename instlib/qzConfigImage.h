#pragma once
// The configuration image of an instance: the latest report of every configuration
// record, kept whole as the packet that carried it at a fixed place per record. The
// packet pump is its only writer (the main window adds the multiplier, the colours and
// its window id); every program reads it.

#include <cstddef>
#include <cstdint>

#include "instlib/qzInstance.h"
#include "instlib/qzRecords.h"
#include "instlib/qzSpikeCache.h"
#include "instlib/qzStatusBuffer.h"

#pragma pack(push, 4)

// Display colours as 0x00BBGGRR.
struct qzCOLORTABLE {
  uint32_t colors[qzCOLOR_COUNT];
};
static_assert(sizeof(qzCOLORTABLE) == 312);

constexpr uint32_t qzCOLOR_BACKGROUND = 48;
constexpr uint32_t qzCOLOR_UNIT_FIRST = 57;  // unclassified, then units 1 to 5
constexpr uint32_t qzCOLOR_CHANTEXT = 74;
constexpr uint32_t qzCOLOR_CHANTEXT_SELECTED = 75;
constexpr uint32_t qzCOLOR_CHANBACK_SELECTED = 76;

// Index into a table of records is "instrument" (0-based), then the record's own number
// minus 1; channels are system-wide channel - 1.
struct qzCFGBUFF {
  uint32_t running;  // qzRUNNING_MARKER while the main program runs, 0 once it has closed
  uint32_t reserved4;
  float rmsMultiplier;  // of the threshold tools
  uint8_t reserved12[124];
  qzCOLORTABLE colorTable;
  uint8_t reserved448[72];
  qzPKT_SYSINFO sysinfo;
  qzPKT_PROCINFO procinfo[qzMAX_INSTRUMENTS];
  qzPKT_BANKINFO bankinfo[qzMAX_INSTRUMENTS][qzMAX_BANKS];
  qzPKT_GROUPINFO groupinfo[qzMAX_INSTRUMENTS][qzMAX_GROUPS];
  qzPKT_FILTINFO filtinfo[qzMAX_INSTRUMENTS][qzMAX_FILTERS];
  qzPKT_ADAPTFILTINFO adaptinfo[qzMAX_INSTRUMENTS];
  qzPKT_REFELECFILTINFO refelecinfo[qzMAX_INSTRUMENTS];
  qzPKT_CHANINFO chaninfo[qzMAX_CHANS];
  qzPKT_FS_BASIS basis[qzMAX_CHANS];
  qzPKT_SS_MODEL models[qzMAX_CHANS][qzMAX_UNIT_ROWS];  // row: qzUnitModelRow(unit)
  qzPKT_SS_DETECT detect;
  qzPKT_SS_ARTIF_REJECT artifReject;
  qzPKT_SS_NOISE_BOUNDARY noiseBoundary[qzMAX_CHANS];
  qzPKT_SS_STATISTICS statistics;
  qzPKT_SS_STATUS status;
  qzPKT_NTRODEINFO ntrodeinfo[qzMAX_NTRODES];
  qzPKT_AOUT_WAVEFORM waveform[qzMAX_AOUTS][qzMAX_AOUT_TRIGGERS];
  qzPKT_LNC lnc[qzMAX_INSTRUMENTS];
  qzPKT_TAVREL tavrel;  // the last main-configuration report of the playback server
  qzVIDEOSOURCE videoSource;
  qzTRACKOBJ trackObj[qzMAX_TRACKOBJS];
  qzPKT_FILECFG fileinfo;
  // Identifies the main program's main window to other programs (on this system: its
  // endpoint for cross-process window messages).
  uint64_t mainWindow;
};
static_assert(sizeof(qzCFGBUFF) == 2183904);
static_assert(sizeof(qzCFGBUFF) == qzCFG_BUFFER_BYTES);
static_assert(offsetof(qzCFGBUFF, rmsMultiplier) == 8);
static_assert(offsetof(qzCFGBUFF, colorTable) == 136);
static_assert(offsetof(qzCFGBUFF, sysinfo) == 520);
static_assert(offsetof(qzCFGBUFF, procinfo) == 560);
static_assert(offsetof(qzCFGBUFF, bankinfo) == 944);
static_assert(offsetof(qzCFGBUFF, groupinfo) == 8600);
static_assert(offsetof(qzCFGBUFF, filtinfo) == 22808);
static_assert(offsetof(qzCFGBUFF, adaptinfo) == 35864);
static_assert(offsetof(qzCFGBUFF, refelecinfo) == 35972);
static_assert(offsetof(qzCFGBUFF, chaninfo) == 36056);
static_assert(offsetof(qzCFGBUFF, basis) == 441336);
static_assert(offsetof(qzCFGBUFF, models) == 1373480);
static_assert(offsetof(qzCFGBUFF, detect) == 1790680);
static_assert(offsetof(qzCFGBUFF, artifReject) == 1790704);
static_assert(offsetof(qzCFGBUFF, noiseBoundary) == 1790728);
static_assert(offsetof(qzCFGBUFF, statistics) == 1831256);
static_assert(offsetof(qzCFGBUFF, status) == 1831320);
static_assert(offsetof(qzCFGBUFF, ntrodeinfo) == 1831360);
static_assert(offsetof(qzCFGBUFF, waveform) == 2089408);
static_assert(offsetof(qzCFGBUFF, lnc) == 2181568);
static_assert(offsetof(qzCFGBUFF, tavrel) == 2181652);
static_assert(offsetof(qzCFGBUFF, videoSource) == 2182676);
static_assert(offsetof(qzCFGBUFF, trackObj) == 2182696);
static_assert(offsetof(qzCFGBUFF, fileinfo) == 2183096);
static_assert(offsetof(qzCFGBUFF, mainWindow) == 2183896);

#pragma pack(pop)

constexpr float qzDEFAULT_RMS_MULTIPLIER = -6.25f;

// The one window message that crosses programs (WM_USER + 100): posted to the main window
// the image names (mainWindow) with the bits of a 32-bit float in wParam and 0 in lParam,
// it asks the main program, the only writer of the image, to keep that RMS threshold
// multiplier.
constexpr uint32_t qzMSG_SET_RMS_MULTIPLIER = 1124;

// The colours a new image starts with.
extern const qzCOLORTABLE qzDefaultColorTable;

// Writes the initial values into a fresh (all-zero) image: the running marker and the
// default colours.
void qzInitConfigImage(qzCFGBUFF* cfg);

// The same on the raw views of a fresh instance.
inline void qzInitConfigImage(uint8_t* cfg) { qzInitConfigImage(reinterpret_cast<qzCFGBUFF*>(cfg)); }
inline void qzInitSpikeCache(uint8_t* spk) { qzInitSpikeCache(reinterpret_cast<qzSPKBUFF*>(spk)); }

// Presence rule: a stored record is present when its channel id is not 0.
template <class Record>
bool qzIsRecordPresent(const Record& rec) {
  return rec.header.chid != 0;
}
// A sample group is in use only with a sampling period.
inline bool qzIsRecordPresent(const qzPKT_GROUPINFO& rec) {
  return rec.header.chid != 0 && rec.period != 0;
}
inline bool qzIsRecordPresent(const qzVIDEOSOURCE& source) {
  return source.fps != 0.0f;
}
inline bool qzIsRecordPresent(const qzTRACKOBJ& object) {
  return object.type != 0;
}

// Copies a packet into a fixed slot of the image when it fits: a packet longer than
// the slot is not stored at all (returns false, the slot keeps its record).
bool qzStorePacket(void* slot, std::size_t slotBytes, const void* packet);
template <class Record>
bool qzStoreRecord(Record& slot, const void* packet) {
  return qzStorePacket(&slot, sizeof slot, packet);
}

// Keeps what the image holds of a video-tracking report: the video source (id 1), a
// tracked object (ids 1 to 20), or, on the state report 1, clears both. Returns whether
// the image changed.
bool qzStoreKinetra(qzCFGBUFF* cfg, const qzPKT_KINETRA& report);

// Counts the present records of channels 1..chanTotal by kind (qzChanKindOf); every
// channel counts once, so total is the number of channels that have a kind.
qzCHANCOUNTS qzCountChanKinds(const qzCFGBUFF& cfg, uint32_t chanTotal);
