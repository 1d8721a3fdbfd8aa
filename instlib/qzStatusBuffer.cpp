/*
 * Reads and changes the status words that programs share, using atomic operations on plain fields
 * of the mapped buffer. Raising or lowering the recording block and setting or clearing a
 * workspace entry also tell this process's holdings record. qzTakeFromRecordingBlock and
 * qzFreeWorkspaceEntry change the same words without telling it, so they can serve the code that
 * gives holdings back. The channel selection is the exception: it is copied as plain bytes.
 */
#include "instlib/qzStatusBuffer.h"

#include "instlib/qzSlot.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Words of the status buffer are changed by several programs at once.
template <class Word>
std::atomic_ref<Word> Shared(Word& word) {
  return std::atomic_ref<Word>(word);
}
template <class Word>
Word Read(const Word& word) {
  // The cast only satisfies atomic_ref, which is given a non-const word here; nothing is written.
  return std::atomic_ref<Word>(const_cast<Word&>(word)).load(std::memory_order_acquire);
}

// Because -1 means "keep", a coordinate of exactly -1 cannot be stored.
void KeepUnlessMinusOne(int32_t& field, int32_t value) {
  if (value != -1) Shared(field).store(value, std::memory_order_relaxed);
}

bool ValidEntry(uint32_t n) {
  return n >= 1 && n <= qzMAX_WORKSPACE_WINDOWS;
}

// Claims the first free entry by turning its number word from 0 to its number.
uint32_t ClaimFreeEntry(qzSTATUSBUFF* status) {
  for (uint32_t i = 0; i < qzMAX_WORKSPACE_WINDOWS; ++i) {
    // Reset on every pass, since a failed exchange overwrites it with the number found in the
    // entry.
    uint32_t expected = 0;
    if (Shared(status->workspace[i].entry)
            .compare_exchange_strong(expected, i + 1, std::memory_order_acq_rel)) {
      return i + 1;
    }
  }
  return 0;
}

// Lowers the counter by up to `shares`, never below 0, and returns the new count. The
// count taken away is the one read: a program raising meanwhile makes the exchange fail
// and it is read again, so no count is ever lost.
int32_t LowerBy(qzSTATUSBUFF* status, int32_t shares) {
  auto counter = Shared(status->recordingBlocked);
  int32_t count = counter.load(std::memory_order_acquire);
  // A failed exchange reloads count, so the amount is worked out afresh each time. With count 3,
  // shares of 1 leave 2 and shares of 5 leave 0.
  while (count > 0 &&
         !counter.compare_exchange_weak(count, count - std::min(count, shares), std::memory_order_acq_rel)) {
  }
  // After a successful exchange count still holds the old value, so the subtraction is repeated to
  // get the new one. A stored count of 0 or less is left as it is and reported as 0.
  return count > 0 ? count - std::min(count, shares) : 0;
}

}  // namespace

int32_t qzRaiseRecordingBlock(qzSTATUSBUFF* status) {
  const int32_t count = Shared(status->recordingBlocked).fetch_add(1, std::memory_order_acq_rel) + 1;
  qzNoteBlockRaised(status);
  return count;
}

int32_t qzLowerRecordingBlock(qzSTATUSBUFF* status) {
  qzNoteBlockLowering(status);
  return LowerBy(status, 1);
}

void qzTakeFromRecordingBlock(qzSTATUSBUFF* status, int32_t shares) {
  // A negative share would raise the counter: std::min(2, -1) is -1, and 2 - (-1) stores 3.
  if (shares > 0) LowerBy(status, shares);
}

int32_t qzGetRecordingBlock(const qzSTATUSBUFF* status) {
  return Read(status->recordingBlocked);
}

uint32_t qzSetSystemFlags(qzSTATUSBUFF* status, uint32_t bits) {
  return Shared(status->sysFlags).fetch_or(bits, std::memory_order_acq_rel);
}

uint32_t qzClearSystemFlags(qzSTATUSBUFF* status, uint32_t bits) {
  // Only the given bits change, even if another program sets others at the same moment: flags 0x3
  // cleared with 0x2 become 0x1, and 0x3 is returned.
  return Shared(status->sysFlags).fetch_and(~bits, std::memory_order_acq_rel);
}

uint32_t qzGetSystemFlags(const qzSTATUSBUFF* status) {
  return Read(status->sysFlags);
}

void qzWriteChanCounts(qzSTATUSBUFF* status, const qzCHANCOUNTS& counts) {
  const uint32_t values[] = {counts.frontEnd,  counts.analogIn, counts.allAnalogIn, counts.analogOut,
                             counts.audioOut,  counts.allOut,   counts.digitalIn,   counts.serial,
                             counts.digitalOut, counts.total};
  // Must list the fields in the same order as values, because the loop pairs them by index.
  uint32_t* words[] = {&status->counts.frontEnd,  &status->counts.analogIn, &status->counts.allAnalogIn,
                       &status->counts.analogOut, &status->counts.audioOut, &status->counts.allOut,
                       &status->counts.digitalIn, &status->counts.serial,   &status->counts.digitalOut,
                       &status->counts.total};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // Each word is stored on its own, so a reader may meet new counts beside old ones, and a total
    // that does not yet match its parts.
    Shared(*words[i]).store(values[i], std::memory_order_release);
  }
}

qzCHANCOUNTS qzReadChanCounts(const qzSTATUSBUFF* status) {
  const qzCHANCOUNTS& c = status->counts;
  // The initialisers follow the declaration order of qzCHANCOUNTS; reordering its fields means
  // reordering them here.
  return {Read(c.frontEnd),  Read(c.analogIn), Read(c.allAnalogIn), Read(c.analogOut),  Read(c.audioOut),
          Read(c.allOut),    Read(c.digitalIn), Read(c.serial),     Read(c.digitalOut), Read(c.total)};
}

bool qzIsMultiInstrument(const qzSTATUSBUFF* status) { return Read(status->multiInstrument) != 0; }

uint32_t qzSetWorkspaceWindow(qzSTATUSBUFF* status, uint32_t n, uint32_t app, uint32_t chan,
                              int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (n == 0) {
    n = ClaimFreeEntry(status);
    if (n == 0) return 0;
  } else if (!ValidEntry(n)) {
    return 0;
  }
  // The holder record names the entry before the entry names the program: killed at any
  // moment after, the program leaves an entry the main program's sweep frees.
  qzNoteWorkspaceEntry(status, n);
  qzWORKSPACEWINDOW& window = status->workspace[n - 1];
  // For a claimed entry this repeats the number already there. For an n given by the caller it
  // marks the entry used without checking whether another program holds it.
  Shared(window.entry).store(n, std::memory_order_relaxed);
  Shared(window.app).store(app, std::memory_order_relaxed);
  Shared(window.chan).store(chan, std::memory_order_relaxed);
  // Freeing resets just the number word, so -1 on a newly claimed entry keeps the rectangle of its
  // previous user.
  KeepUnlessMinusOne(window.left, left);
  KeepUnlessMinusOne(window.top, top);
  KeepUnlessMinusOne(window.right, right);
  KeepUnlessMinusOne(window.bottom, bottom);
  return n;
}

uint32_t qzGetWorkspaceWindow(const qzSTATUSBUFF* status, uint32_t n, uint32_t* app,
                              uint32_t* chan, int32_t* left, int32_t* top, int32_t* right,
                              int32_t* bottom) {
  if (!ValidEntry(n)) return 0;
  const qzWORKSPACEWINDOW& window = status->workspace[n - 1];
  const uint32_t entry = Read(window.entry);
  // The fields are copied even when the entry is free and may then be left over from an earlier
  // user, so check the returned number first. For n out of range the outputs stay untouched.
  if (app) *app = Read(window.app);
  if (chan) *chan = Read(window.chan);
  if (left) *left = Read(window.left);
  if (top) *top = Read(window.top);
  if (right) *right = Read(window.right);
  if (bottom) *bottom = Read(window.bottom);
  return entry;
}

uint32_t qzClearWorkspaceWindow(qzSTATUSBUFF* status, uint32_t n) {
  if (!ValidEntry(n)) return 0;
  qzNoteWorkspaceEntryFreeing(status, n);
  Shared(status->workspace[n - 1].entry).store(0, std::memory_order_release);
  return 0;
}

void qzFreeWorkspaceEntry(qzSTATUSBUFF* status, uint32_t n) {
  if (!ValidEntry(n)) return;
  // The exchange succeeds only while the word still holds n, so an entry that is already free is
  // left alone.
  uint32_t expected = n;
  Shared(status->workspace[n - 1].entry).compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

bool qzStoreChanSelection(qzSTATUSBUFF* status, const void* packet) {
  qzPKT_HEADER header;
  std::memcpy(&header, packet, sizeof header);
  if (header.instrument >= qzMAX_INSTRUMENTS) return false;
  const uint32_t bytes = qzPacketBytes(header);
  // A slot is 2028 bytes, three of them filling the 6084 bytes before recordingBlocked. A longer
  // packet would run into the next instrument's selection or, from the last slot, into that
  // counter.
  if (bytes > sizeof(qzPKT_CHAN_SELECTION)) return false;
  std::memcpy(&status->selection[header.instrument], packet, bytes);
  return true;
}
