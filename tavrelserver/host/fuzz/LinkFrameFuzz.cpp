// The bytes a live link's device sends: the first byte picks the USB FIFO layout, the
// second where the stream is cut between reads; the rest is the stream. Whatever it holds,
// the parser writes only inside the record it was given, completes at most one record per
// frame length of input, and the same stream read whole or cut gives the same records. The
// same bytes as SPI frames are judged and the good ones stored through the channel map.

#include "tavrelserver/host/links/cheetahFrame.h"
#include "tavrelserver/host/links/ftdiFrames.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Sink {
  NspSampleRecord record;
  std::vector<uint16_t> dinps;
};

NspSampleRecord* Begin(void* context) { return &static_cast<Sink*>(context)->record; }
void Complete(void* context) {
  Sink* sink = static_cast<Sink*>(context);
  sink->dinps.push_back(sink->record.dinp);
}

void Parse(FtdiFrameKind kind, const uint8_t* data, size_t size, size_t cut, Sink* sink) {
  FtdiParser parser;
  FtdiParserInit(&parser, kind, FtdiRecordSink{Begin, Complete, sink});
  FtdiParserFeed(&parser, data, uint32_t(cut));
  FtdiParserFeed(&parser, data + cut, uint32_t(size - cut));
  if (parser.offset >= FtdiFrameBytes(kind)) std::abort();
}

void SpiFrames(const uint8_t* data, size_t size) {
  static uint16_t table[256];
  static uint16_t map[CHEETAH_SAMPLES];
  static const bool ready = (CheetahInitCrcTable(table), CheetahInitChannelMap(map), true);
  (void)ready;
  NspSampleRecord record;
  uint8_t previous = 0xFF;
  for (size_t at = 0; at + CHEETAH_FRAME_BYTES <= size; at += CHEETAH_FRAME_BYTES) {
    bool duplicate = false;
    if (CheetahJudgeFrame(data + at, table, &previous, &duplicate) == CHEETAH_GOOD) CheetahStoreFrame(data + at, map, &record);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const FtdiFrameKind kind = FtdiFrameKind(data[0] % 3);
  const uint8_t* stream = data + 2;
  const size_t length = size - 2;
  const size_t cut = length == 0 ? 0 : data[1] * 37 % (length + 1);
  Sink whole;
  Sink split;
  Parse(kind, stream, length, 0, &whole);
  Parse(kind, stream, length, cut, &split);
  if (whole.dinps != split.dinps) std::abort();
  if (whole.dinps.size() > length / FtdiFrameBytes(kind)) std::abort();
  SpiFrames(stream, length);
  return 0;
}
