#pragma once
// What kind a channel is, told from its record alone. The channel-number predicates of
// the getters and the channel-kind counts of the status buffer are both built on these,
// so the two always agree: every channel is of at most one kind.

#include <cstdint>

#include "instlib/qzChanRecord.h"

// A record that describes a channel: both "exists" bits set.
inline bool qzRecordIsChannel(const qzPKT_CHANINFO& rec) {
  constexpr uint32_t bits = qzCHAN_EXISTS | qzCHAN_CONNECTED;
  return (rec.chancaps & bits) == bits;
}

inline bool qzRecordIsAinp(const qzPKT_CHANINFO& rec) {
  return (rec.chancaps & qzCHAN_AINP) != 0;
}
inline bool qzRecordIsFrontEnd(const qzPKT_CHANINFO& rec) {
  return (rec.chancaps & (qzCHAN_AINP | qzCHAN_FRONTEND)) == (qzCHAN_AINP | qzCHAN_FRONTEND);
}
// An input of the analog-input module.
inline bool qzRecordIsAnalogIn(const qzPKT_CHANINFO& rec) {
  return (rec.chancaps & (qzCHAN_AINP | qzCHAN_FRONTEND)) == qzCHAN_AINP;
}
inline bool qzRecordIsAnalogOut(const qzPKT_CHANINFO& rec) {
  return (rec.chancaps & qzCHAN_AOUT) != 0 && (rec.aoutcaps & qzAOUT_AUDIO) == 0;
}
inline bool qzRecordIsAudioOut(const qzPKT_CHANINFO& rec) {
  return (rec.chancaps & qzCHAN_AOUT) != 0 && (rec.aoutcaps & qzAOUT_AUDIO) != 0;
}
// A parallel digital input: serial inputs are told apart by their low capability byte.
inline bool qzRecordIsDigitalIn(const qzPKT_CHANINFO& rec) {
  return (rec.chancaps & qzCHAN_DINP) != 0 && (rec.dinpcaps & qzDINP_SERIAL_MASK) == 0;
}
inline bool qzRecordIsSerial(const qzPKT_CHANINFO& rec) {
  return (rec.chancaps & qzCHAN_DINP) != 0 && (rec.dinpcaps & qzDINP_SERIAL_MASK) != 0;
}
inline bool qzRecordIsDigitalOut(const qzPKT_CHANINFO& rec) {
  return (rec.chancaps & qzCHAN_DOUT) != 0;
}

enum class qzChanKind : uint8_t {
  None,
  FrontEnd,
  AnalogIn,  // analog-input module
  AnalogOut,
  AudioOut,
  DigitalIn,
  Serial,
  DigitalOut,
};

// The one kind of a channel record; None for a record that describes no channel or
// has no kind bit. Tested in the order of the enumeration.
inline qzChanKind qzChanKindOf(const qzPKT_CHANINFO& rec) {
  if (!qzRecordIsChannel(rec)) return qzChanKind::None;
  if (qzRecordIsFrontEnd(rec)) return qzChanKind::FrontEnd;
  if (qzRecordIsAnalogIn(rec)) return qzChanKind::AnalogIn;
  if (qzRecordIsAnalogOut(rec)) return qzChanKind::AnalogOut;
  if (qzRecordIsAudioOut(rec)) return qzChanKind::AudioOut;
  if (qzRecordIsDigitalIn(rec)) return qzChanKind::DigitalIn;
  if (qzRecordIsSerial(rec)) return qzChanKind::Serial;
  if (qzRecordIsDigitalOut(rec)) return qzChanKind::DigitalOut;
  return qzChanKind::None;
}
