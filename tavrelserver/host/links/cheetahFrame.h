#pragma once
// The headstage's SPI frame (206 bytes): header 0xFB, a sequence number, 99 little-endian
// samples in channel-map order, the synchronisation word (0x55 marks a video
// synchronisation), the digital-input word, and the CRC-16 (polynomial 0x8005, most
// significant bit first, register from 0) of bytes 0..203 most significant byte first, so
// that the CRC over all 206 bytes is 0.

#include "tavrelserver/core/nspImage.h"

#include <cstddef>
#include <cstdint>

constexpr int CHEETAH_FRAME_BYTES = 206;
constexpr int CHEETAH_SAMPLES = 99;
constexpr uint8_t CHEETAH_HEADER = 0xFB;
constexpr uint16_t CHEETAH_VIDEO_SYNC = 0x55;
constexpr int CHEETAH_CHANNEL_AINP = 256;  // map entries 256..258 are analog inputs 1..3

enum CheetahVerdict { CHEETAH_GOOD, CHEETAH_DUPLICATE, CHEETAH_DISCREPANCY };

// Entry i: the register after shifting byte i into a zero register.
void CheetahInitCrcTable(uint16_t table[256]);
uint16_t CheetahCrc(const uint16_t table[256], const uint8_t* bytes, size_t count);
// Front-end channels 0..95, then 256, 257, 258.
void CheetahInitChannelMap(uint16_t map[CHEETAH_SAMPLES]);

// Judges one frame against the previous sequence number (updated as a good header
// demands); `duplicate` tells whether its header repeated that number, good CRC or not.
CheetahVerdict CheetahJudgeFrame(const uint8_t* frame, const uint16_t table[256], uint8_t* previousSequence,
                                 bool* duplicate);
// Stores a good frame's samples and digital word into the record; the fifteen input words
// after the digital word are cleared, the serial synchronisation word excepted.
void CheetahStoreFrame(const uint8_t* frame, const uint16_t map[CHEETAH_SAMPLES], NspSampleRecord* record);
uint16_t CheetahSyncWord(const uint8_t* frame);
// Builds a good frame of the stand-in and the tests: sample k carries `first + k`.
void CheetahBuildFrame(const uint16_t table[256], uint8_t sequence, uint16_t first, uint16_t sync, uint16_t dinp,
                       uint8_t* frame);
