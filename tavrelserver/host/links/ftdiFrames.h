#pragma once
// The frames that arrive over the USB FIFO: two sync bytes 0xA5 0xA5, the front-end
// samples, three big-endian analog inputs, the big-endian digital-input word and a
// trailer that is not read. Three layouts:
//   128 channels (270 bytes): 4 banks x 32 little-endian samples of channel 32 b + i + 1;
//   256 channels (528 bytes) and the Skyvo frame (526 bytes, a shorter trailer): 4 banks x
//   32 groups of four bytes, low A, low B, high A, high B, with A channel 32 b + i + 1 and
//   B channel 128 + 32 b + i + 1.
// The parser is a state machine fed any number of bytes at a time: a frame split across
// reads is assembled, bytes outside a frame are dropped while it hunts for the sync bytes,
// and a lone 0xA5 followed by another byte goes back to hunting. Samples are stored as the
// raw words the device sends.

#include "tavrelserver/core/nspImage.h"

#include <cstdint>

enum FtdiFrameKind : uint32_t { FTDI_FRAME_128 = 0, FTDI_FRAME_256 = 1, FTDI_FRAME_SKYVO = 2 };

constexpr uint32_t FTDI_FRAME_MAX_BYTES = 528;
constexpr int FTDI_FRAME_AINP = 3;
constexpr uint8_t FTDI_SYNC = 0xA5;

uint32_t FtdiFrameBytes(FtdiFrameKind kind);
// Front-end channels a frame of the kind carries.
int FtdiFrameChannels(FtdiFrameKind kind);

// Where the parser's frames go: `begin` gives the record to fill (never null), `complete`
// is told when its last word is in.
struct FtdiRecordSink {
  NspSampleRecord* (*begin)(void* context);
  void (*complete)(void* context);
  void* context;
};

struct FtdiParser {
  FtdiFrameKind kind;
  uint32_t offset;  // 0 hunting, 1 one sync byte seen, else the frame offset of the next byte
  NspSampleRecord* record;
  FtdiRecordSink sink;
};

void FtdiParserInit(FtdiParser* parser, FtdiFrameKind kind, FtdiRecordSink sink);
// Back to hunting; a frame begun is abandoned unfinished.
void FtdiParserRestart(FtdiParser* parser);
void FtdiParserFeed(FtdiParser* parser, const uint8_t* bytes, uint32_t count);

// The frame of `kind` carrying these words (256 front-end words, 3 analog inputs) into
// `out` (FtdiFrameBytes(kind) bytes; the trailer is zero): the bytes written.
uint32_t FtdiBuildFrame(FtdiFrameKind kind, const uint16_t* frontEnd, const uint16_t* ainp, uint16_t dinp,
                        uint8_t* out);
// The ramp frame number `n` of the simulator and the tests: channel c (0-based) carries
// n + c, analog input k carries n + 1000 k, the digital word n (all modulo 65536).
uint32_t FtdiBuildRampFrame(FtdiFrameKind kind, uint32_t n, uint8_t* out);
uint16_t FtdiRampWord(uint32_t n, int channel);
