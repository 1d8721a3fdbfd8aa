// The USB FIFO frame parser and the matching frame builder.

#include "tavrelserver/host/links/ftdiFrames.h"

#include <cstring>

namespace {

// Converts between the byte stream of the USB FIFO and sample records. TargetOf holds the layout
// as a map from frame offset to one byte of a record word; the parser writes through that map and
// the builder reads through it, so a layout change is made once and both stay in step. The parser
// keeps its position between calls and borrows a record from the sink for each frame.
// FtdiParserInit must come before the first feed.
constexpr uint32_t kSamplesAt = 2;
constexpr uint32_t kBanks = 4;
constexpr uint32_t kPerBank = 32;

// One byte of a frame lands in the low or high byte of one record word (or nowhere).
struct ByteTarget {
  uint16_t* word;
  bool high;
};

// Two sync bytes plus two per channel: 2 + 128 * 2 = 258 and 2 + 256 * 2 = 514. The digital word
// follows three analog words later, at 264 or 520.
uint32_t AinpAt(FtdiFrameKind kind) { return kind == FTDI_FRAME_128 ? 258 : 514; }
uint32_t DinpAt(FtdiFrameKind kind) { return AinpAt(kind) + 2 * FTDI_FRAME_AINP; }

ByteTarget TargetOf(FtdiFrameKind kind, NspSampleRecord& record, uint32_t offset) {
  const uint32_t ainpAt = AinpAt(kind);
  const uint32_t dinpAt = DinpAt(kind);
  // Trailer bytes have no target, but the parser still counts them so that the next hunt starts on
  // a frame boundary.
  if (offset >= dinpAt + 2) return {nullptr, false};
  if (offset >= dinpAt) return {&record.dinp, offset == dinpAt};  // big-endian
  if (offset >= ainpAt) return {&record.ainp[(offset - ainpAt) / 2], (offset - ainpAt) % 2 == 0};
  const uint32_t at = offset - kSamplesAt;
  // Offset 68 is sample byte 66, hence word 33: the low byte of bank 1, channel index 1.
  if (kind == FTDI_FRAME_128) return {&record.frontEnd[at / 2 / kPerBank].chan[at / 2 % kPerBank], at % 2 == 1};
  const uint32_t group = at / 4;
  const uint32_t part = at % 4;  // low A, low B, high A, high B
  // Odd parts belong to the B half, four banks up. Offset 133 is sample byte 131, group 32, part
  // 3: the high byte of bank 5, channel index 0.
  const uint32_t bank = group / kPerBank + (part % 2 == 1 ? kBanks : 0);
  return {&record.frontEnd[bank].chan[group % kPerBank], part >= 2};
}

void Store(ByteTarget target, uint8_t byte) {
  if (!target.word) return;
  *target.word = target.high ? uint16_t((*target.word & 0x00FF) | (byte << 8)) : uint16_t((*target.word & 0xFF00) | byte);
}

}  // namespace

uint32_t FtdiFrameBytes(FtdiFrameKind kind) {
  switch (kind) {
    case FTDI_FRAME_128: return 270;
    case FTDI_FRAME_256: return 528;
    case FTDI_FRAME_SKYVO: return 526;
  }
  return 270;
}

int FtdiFrameChannels(FtdiFrameKind kind) { return kind == FTDI_FRAME_128 ? 128 : 256; }

void FtdiParserInit(FtdiParser* parser, FtdiFrameKind kind, FtdiRecordSink sink) {
  parser->kind = kind;
  parser->sink = sink;
  FtdiParserRestart(parser);
}

void FtdiParserRestart(FtdiParser* parser) {
  parser->offset = 0;
  parser->record = nullptr;
}

void FtdiParserFeed(FtdiParser* parser, const uint8_t* bytes, uint32_t count) {
  const uint32_t frameBytes = FtdiFrameBytes(parser->kind);
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t byte = bytes[k];
    if (parser->offset < kSamplesAt) {
      // The two sync bytes must be adjacent. Once both are in, a further 0xA5 is taken as data.
      parser->offset = byte == FTDI_SYNC ? parser->offset + 1 : 0;
      // The record is asked for just once per frame, here, before any sample byte needs it.
      if (parser->offset == kSamplesAt) parser->record = parser->sink.begin(parser->sink.context);
      continue;
    }
    Store(TargetOf(parser->kind, *parser->record, parser->offset), byte);
    // Completion waits for the trailer's last byte, not for the digital word.
    if (++parser->offset == frameBytes) {
      parser->sink.complete(parser->sink.context);
      FtdiParserRestart(parser);
    }
  }
}

uint32_t FtdiBuildFrame(FtdiFrameKind kind, const uint16_t* frontEnd, const uint16_t* ainp, uint16_t dinp,
                        uint8_t* out) {
  const uint32_t frameBytes = FtdiFrameBytes(kind);
  memset(out, 0, frameBytes);
  out[0] = out[1] = FTDI_SYNC;
  // The builder runs the parser's byte map backwards over a record holding the words.
  static thread_local NspSampleRecord words;
  // For 128 channels, banks 4 to 7 keep words from earlier calls, but the map does not reach them
  // for that kind.
  for (int c = 0; c < FtdiFrameChannels(kind); ++c) words.frontEnd[c / 32].chan[c % 32] = frontEnd[c];
  for (int a = 0; a < FTDI_FRAME_AINP; ++a) words.ainp[a] = ainp[a];
  words.dinp = dinp;
  // Stops before the trailer, where the map has no word to read; those bytes stay zero from the
  // memset.
  for (uint32_t offset = kSamplesAt; offset < DinpAt(kind) + 2; ++offset) {
    const ByteTarget target = TargetOf(kind, words, offset);
    out[offset] = uint8_t(target.high ? *target.word >> 8 : *target.word & 0xFF);
  }
  return frameBytes;
}

uint16_t FtdiRampWord(uint32_t n, int channel) { return uint16_t(n + uint32_t(channel)); }

uint32_t FtdiBuildRampFrame(FtdiFrameKind kind, uint32_t n, uint8_t* out) {
  uint16_t frontEnd[NSP_FE_LANES];
  for (int c = 0; c < NSP_FE_LANES; ++c) frontEnd[c] = FtdiRampWord(n, c);
  const uint16_t ainp[FTDI_FRAME_AINP] = {uint16_t(n), uint16_t(n + 1000), uint16_t(n + 2000)};
  return FtdiBuildFrame(kind, frontEnd, ainp, uint16_t(n), out);
}
