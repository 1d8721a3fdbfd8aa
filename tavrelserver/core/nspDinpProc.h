#pragma once
// The digital input: word events, edges and strobed words.

#include <cstdint>

struct NspSampleRecord;

// Keeps the options' non-mode bits and their first mode bit; returns what is kept.
uint32_t SetDinpProcOptions(uint32_t options);
void ProcessDinpData(NspSampleRecord* record, uint64_t clock);
// Back to the start of the clock handshake and the strobe read position (hard reset).
void ClearDinpSynchState();
// The input word a new source, or a played set at a new position, starts from (a played set
// holds its idle word, then the word its file says at the position): only a change from it
// is an event, and the next strobed word's changed bits are told against it.
void SetDinpPreviousWord(uint16_t word);
// The strobe write index a played set's new position starts from, before its first record's
// own word: the strobed words are read from there on, so those of records the stages dropped
// (a seek leaves the records of the position it left unsent) are never read.
void SetDinpStrobeReadIndex(uint16_t index);
