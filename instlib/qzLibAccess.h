#pragma once
// Shared plumbing of the getters, setters and channel operations: the views of an open
// instance, bounded text copies, and the stored channel record with the family checks.
// Not part of the library's public interface.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "instlib/qzBuffers.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzRecords.h"

namespace qzlib {

// Configuration image of an open instance; null when the instance is not open.
inline const qzCFGBUFF* ConfigImage(unsigned instance) { return qzGetCfgBuffer(instance); }
// Status buffer of an open instance (read and written by every program); null when not open.
inline qzSTATUSBUFF* StatusBuffer(unsigned instance) { return qzGetStatusBuffer(instance); }
// Status buffer of the slot that instance 0 reaches (operations without an instance).
inline qzSTATUSBUFF* DefaultStatusBuffer() { return StatusBuffer(0); }

// Total channel count of the status buffer (0 when not open).
uint32_t TotalChanCount(unsigned instance);
// Whether the instrument (1..3) is running.
bool IsInstrumentRunning(const qzSTATUSBUFF* status, uint32_t instrument);
// Whether a packet record is present (its channel-id field is not 0).
inline bool IsPresent(const qzPKT_HEADER& header) { return header.chid != 0; }

// Copies the stored record of a system-wide channel after the family checks:
// 1 not open, 6 channel outside 1..596 or record absent, else 0.
int LoadChan(uint32_t chan, qzPKT_CHANINFO* record, unsigned instance);
// Copies the stored record of an n-trode (1..qzMAX_NTRODES): 1 not open, 13 outside the
// range or record absent, else 0.
int LoadNTrode(uint32_t ntrode, qzPKT_NTRODEINFO* record, unsigned instance);
// Whether a processor number is one of the instruments (1..3).
inline bool ProcInRange(uint32_t proc) { return proc >= 1 && proc <= qzMAX_INSTRUMENTS; }

// System-wide channel of (processor 1..3, channel within it) in the given instance's image.
uint32_t SystemChanOf(uint32_t proc, uint32_t localChan, unsigned instance);
// Processor 1..3 of a stored channel record (its instrument byte + 1, 1 when out of range).
inline uint32_t ProcOfRecord(const qzPKT_HEADER& header) {
  return header.instrument < qzMAX_INSTRUMENTS ? header.instrument + 1u : 1u;
}

// Queue a packet into the global transmit ring: to the instrument of its header, or to
// every running instrument (the instrument byte is then set per send).
int Send(void* packet, unsigned instance);
int SendToAll(void* packet, unsigned instance);

// Whether the program that created the instance still holds its creator lock.
bool IsCreatorAlive(unsigned instance);
// The title of the main program's main window, whose handle the image holds (at most
// 255 characters); nothing while no main window has registered its handle, "" when that
// window is gone.
std::optional<std::string> MainWindowTitle(unsigned instance);
// Whether this process created the instance (only it may write the configuration image).
bool IsCreator(unsigned instance);
// Whether the playback server announces itself.
bool IsPlaybackServerRunning();
// Writes the RMS threshold multiplier; only the creator's image is writable.
void WriteRmsMultiplier(float multiplier, unsigned instance);

// Copies a text field of a record (which may lack its NUL) into dst of dstSize bytes,
// always terminated.
void CopyTextOut(char* dst, size_t dstSize, const char* field, size_t fieldSize);

}  // namespace qzlib
