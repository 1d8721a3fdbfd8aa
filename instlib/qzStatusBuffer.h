#pragma once
// The status buffer of an instance: small state that every program reads and writes.
// Words that several programs change go through the atomic helpers below.

#include <cstddef>
#include <cstdint>

#include "instlib/qzInstance.h"
#include "instlib/qzLimits.h"
#include "instlib/qzMessageRecords.h"

#pragma pack(push, 4)

// Channels of the running instruments by kind; total is the sum of the seven kinds.
struct qzCHANCOUNTS {
  uint32_t frontEnd;
  uint32_t analogIn;     // analog-input module
  uint32_t allAnalogIn;  // frontEnd + analogIn
  uint32_t analogOut;
  uint32_t audioOut;
  uint32_t allOut;       // analogOut + audioOut
  uint32_t digitalIn;
  uint32_t serial;
  uint32_t digitalOut;
  uint32_t total;
};
static_assert(sizeof(qzCHANCOUNTS) == 40);

// A program's main window, registered so that the main program can save and restore
// a workspace.
struct qzWORKSPACEWINDOW {
  uint32_t entry;  // 1..10 when used, 0 free
  uint32_t app;    // launcher index of the program
  uint32_t chan;   // channel or other argument of the program
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
static_assert(sizeof(qzWORKSPACEWINDOW) == 28);

struct qzSTATUSBUFF {
  qzPKT_CHAN_SELECTION selection[qzMAX_INSTRUMENTS];  // last selection per instrument byte
  int32_t recordingBlocked;  // > 0: recording must not start; change with qzRaise/LowerRecordingBlock
  uint32_t sysFlags;         // qzSYSFLAG_*; change with qzSet/ClearSystemFlags
  qzCHANCOUNTS counts;
  uint32_t instrumentState[qzMAX_INSTRUMENTS];  // qzINSTRUMENT_*
  uint8_t reserved6144[12];
  uint32_t multiInstrument;
  qzWORKSPACEWINDOW workspace[qzMAX_WORKSPACE_WINDOWS];
};
static_assert(sizeof(qzSTATUSBUFF) == 6440);
static_assert(sizeof(qzSTATUSBUFF) == qzSTATUS_BUFFER_BYTES);
static_assert(offsetof(qzSTATUSBUFF, recordingBlocked) == 6084);
static_assert(offsetof(qzSTATUSBUFF, sysFlags) == 6088);
static_assert(offsetof(qzSTATUSBUFF, counts) == 6092);
static_assert(offsetof(qzSTATUSBUFF, counts) + offsetof(qzCHANCOUNTS, allAnalogIn) == 6100);
static_assert(offsetof(qzSTATUSBUFF, counts) + offsetof(qzCHANCOUNTS, digitalIn) == 6116);
static_assert(offsetof(qzSTATUSBUFF, counts) + offsetof(qzCHANCOUNTS, total) == 6128);
static_assert(offsetof(qzSTATUSBUFF, instrumentState) == 6132);
static_assert(offsetof(qzSTATUSBUFF, multiInstrument) == 6156);
static_assert(offsetof(qzSTATUSBUFF, workspace) == 6160);

#pragma pack(pop)

constexpr uint32_t qzSYSFLAG_LUMIVO_SYSTEM = 0x1;
constexpr uint32_t qzSYSFLAG_RAWSTREAM_OFF = 0x2;  // set by the recording program

constexpr uint32_t qzINSTRUMENT_UNANSWERED = 0;
constexpr uint32_t qzINSTRUMENT_ABSENT = 1;
constexpr uint32_t qzINSTRUMENT_SILENT = 2;
constexpr uint32_t qzINSTRUMENT_RUNNING = 3;

// Recording-blocked counter. Raise returns the new count; lower never goes below 0 and
// returns the new count. On the status buffer of an instance this process attached to,
// they also keep the process's share, and qzSet/ClearWorkspaceWindow its entries, in the
// record that outlives a killed program (qzHoldings.h).
int32_t qzRaiseRecordingBlock(qzSTATUSBUFF* status);
int32_t qzLowerRecordingBlock(qzSTATUSBUFF* status);
int32_t qzGetRecordingBlock(const qzSTATUSBUFF* status);

// System flags; set and clear return the flags as they were before.
uint32_t qzSetSystemFlags(qzSTATUSBUFF* status, uint32_t bits);
uint32_t qzClearSystemFlags(qzSTATUSBUFF* status, uint32_t bits);
uint32_t qzGetSystemFlags(const qzSTATUSBUFF* status);

// Writes the channel-kind counts (the running instruments' channels).
void qzWriteChanCounts(qzSTATUSBUFF* status, const qzCHANCOUNTS& counts);
// Reads them, each word as the main program last wrote it.
qzCHANCOUNTS qzReadChanCounts(const qzSTATUSBUFF* status);

// Whether the channels of every instrument are offered and sent together (the word is set).
bool qzIsMultiInstrument(const qzSTATUSBUFF* status);

// Workspace window table. Entry numbers are 1..10; n = 0 claims the first free entry
// (atomically, so two programs starting at once never share one). Returns the entry
// written, or 0 when n is above 10 or no entry is free. left, top, right or bottom of
// -1 keeps the stored value.
uint32_t qzSetWorkspaceWindow(qzSTATUSBUFF* status, uint32_t n, uint32_t app, uint32_t chan,
                              int32_t left, int32_t top, int32_t right, int32_t bottom);
// Returns the entry's number word (n when used, 0 when free; 0 for n outside 1..10) and
// copies its fields into the outputs given (any may be null).
uint32_t qzGetWorkspaceWindow(const qzSTATUSBUFF* status, uint32_t n, uint32_t* app,
                              uint32_t* chan, int32_t* left, int32_t* top, int32_t* right,
                              int32_t* bottom);
// Frees entry n (1..10); other n: nothing. Returns 0.
uint32_t qzClearWorkspaceWindow(qzSTATUSBUFF* status, uint32_t n);

// Keeps the channel-selection packet of the instrument its instrument byte names.
// Returns false (nothing stored) for an instrument byte of 3 or more or a packet longer
// than the slot.
bool qzStoreChanSelection(qzSTATUSBUFF* status, const void* packet);
