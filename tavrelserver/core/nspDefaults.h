#pragma once
// The configuration of a freshly started processor: system and processor records, banks,
// sample groups, filters, one channel record per channel in a fixed order of kinds, and
// the n-trodes.

#include "instlib/qzRecords.h"

#include <cstdint>

// Channels of each kind, and the 0-based channel index of each kind's first channel.
// Channel order: front end, analog inputs, analog outputs, audio outputs, digital input,
// serial input, digital outputs.
extern int32_t g_nFEChanCountMax;
extern int32_t g_nChanCountAinpMax;
extern int32_t g_nChanCountAoutMax;
extern int32_t g_nChanCountAudoutMax;
extern int32_t g_nChanCountDinpMax;
extern int32_t g_nChanCountSerialMax;
extern int32_t g_nChanCountDoutMax;
extern uint8_t g_bSetFEChans;  // 1 until the front-end count has been read
extern int32_t g_nFirstChanIndexAinp;
extern int32_t g_nFirstChanIndexAout;
extern int32_t g_nFirstChanIndexAudio;
extern int32_t g_nFirstChanIndexDinp;
extern int32_t g_nFirstChanIndexSerial;
extern int32_t g_nFirstChanIndexDout;

// Clears the image and writes the defaults; 0.
int init_nspconfig();
// Reads the channel counts from the data source and the "fe" file beside the program.
void ReadChanCount();
bool IsOutsideChanCount(int index);
// Analog channels of the processor: front-end plus analog-input channels.
int NspAnalogChanCount();
// Sum of every kind's count.
int NspChanCount();

void GetDefaultFrontEnd(qzPKT_CHANINFO* record, int index);
void GetDefaultAnalogIn(qzPKT_CHANINFO* record, int index, int term, int bank);
void GetDefaultAnalogOut(qzPKT_CHANINFO* record, int index, int term, int bank);
void GetDefaultAudioOut(qzPKT_CHANINFO* record, int index, int term, int bank);
void GetDefaultDigin(qzPKT_CHANINFO* record, int index, int term, int bank);
void GetDefaultSerial(qzPKT_CHANINFO* record, int index, int term, int bank);
void GetDefaultDigout(qzPKT_CHANINFO* record, int index, int term, int bank);
void GetDefaultNTrode(qzPKT_NTRODEINFO* record, int index);
