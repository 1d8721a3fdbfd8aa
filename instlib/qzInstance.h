#pragma once
// The named shared memory of one instance and the per-process slots that hold it open.
//
// An instance is six mappings, a signal event and the creator lock, named with the
// instance number appended when it is not 0. The main program creates them and holds
// the creator lock for its whole life; every other program attaches. A process keeps
// up to four instances open in four slots. An instance number that this process has
// not opened maps to slot 0, so a process that opened one instance reaches it with any
// instance number.

#include <cstddef>
#include <cstdint>

// Result codes of the library (0 = success).
enum : int {
  qzRESULT_OK = 0,
  qzRESULT_NOT_OPEN = 1,          // instance not open in this process
  qzRESULT_NO_MAIN_PROGRAM = 2,   // creator lock missing at attach; the main program has gone
  qzRESULT_ATTACH_FAILED = 3,     // attach failed, or no free slot
  qzRESULT_RING_FULL = 4,         // transmit ring full after three tries
  qzRESULT_BAD_PROCESSOR = 5,     // bad processor, bank, group, filter, tracking object or video source
  qzRESULT_BAD_CHANNEL = 6,       // bad channel, channel record absent or of the wrong kind
  qzRESULT_BAD_INDEX = 7,         // capability missing, index out of range, packet too long
  qzRESULT_NO_RECORD = 9,         // record missing from the configuration image
  qzRESULT_TIMEOUT = 11,          // signal wait timed out while the main program is alive
  qzRESULT_OVERRUN = 12,          // receive ring overrun; the reader has been resynchronised
  qzRESULT_BAD_NTRODE = 13,       // bad n-trode number or n-trode record absent
  qzRESULT_REC_BUFFER = 14,       // creating or mapping the receive ring failed
  qzRESULT_XMT_GLOBAL = 15,       // ... the global transmit ring
  qzRESULT_XMT_LOCAL = 16,        // ... the local transmit ring
  qzRESULT_CFG_BUFFER = 17,       // ... the configuration image
  qzRESULT_STATUS_BUFFER = 18,    // ... the status buffer
  qzRESULT_SPK_BUFFER = 19,       // ... the spike cache
  qzRESULT_SIGNAL_EVENT = 20,     // ... the signal event
  qzRESULT_BAD_INSTANCE = 24,     // instance number out of range
  qzRESULT_MUTEX = 26,            // creator lock error (held by another main program, ...)
};

constexpr unsigned qzMAX_INSTANCES = 4;

// Sizes of the instance's mappings in bytes.
constexpr size_t qzREC_BUFFER_BYTES = 536870932;
constexpr size_t qzXMT_GLOBAL_BYTES = 290400028;
constexpr size_t qzXMT_LOCAL_BYTES = 116160028;
constexpr size_t qzCFG_BUFFER_BYTES = 2183904;
constexpr size_t qzSTATUS_BUFFER_BYTES = 6440;
constexpr size_t qzSPK_BUFFER_BYTES = 68671136;

// Running marker in the configuration image's first word while the main program lives.
constexpr uint32_t qzRUNNING_MARKER = 96;

// Opens instance `instance` (0 to 3): create = 1 by the main program, 0 to attach.
// An instance this process holds open already keeps its one slot (attaching again
// gives 0; creating it again gives 26).
// Results: 0; 24 instance >= 4; 3 no free slot or an attach step failed; 2 attach
// while no main program holds the instance; 26 another creator holds it; 14 to 20 an
// object could not be created (nothing is left behind).
int qzOpen(int create, unsigned instance);

// Closes the instance's slot, only when it belongs to that instance. As the creator
// (creator = 1 and this process created it) it first clears the running marker and
// afterwards removes the instance's objects and releases the creator lock.
// Returns 24 for instance >= 4, else 0.
int qzClose(int creator, unsigned instance);

// The creator lock of a program by name (also the playback server's "qzTavrelMutex").
// qzCheckMutex: 0 it is held, 2 it is not, 26 null name.
int qzCheckMutex(const char* name);
// Takes the lock; 0, or 26 when it is held elsewhere or cannot be taken. `handle`
// receives a handle for qzCloseMutex.
int qzCreateMutex(const char* name, int* handle);
// Releases a lock taken by qzCreateMutex; 0, or 26 for a null name or unknown handle.
int qzCloseMutex(const char* name, int* handle);

// Raw views of an open instance, for the typed accessors built on top of them (rings,
// configuration image, status buffer, spike cache). rec and cfg are read-only unless
// `creator`: writing through them in an attached program faults.
struct qzSlotViews {
  uint8_t* rec;
  uint8_t* xmtGlobal;
  uint8_t* xmtLocal;
  uint8_t* cfg;
  uint8_t* status;
  uint8_t* spk;
  bool creator;
};

// The views of the slot that `instance` maps to; nullptr when that slot is not open.
const qzSlotViews* qzGetSlotViews(unsigned instance);
