// Settings bytes from a file or the registry: the header checks and every record on a
// small system. An accepted set must encode back to records that name real lines.
#include "Raster/core/RcfFile.h"
#include "Raster/core/tests/FakeChannels.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static raster::testing::FakeChannels channels;
  raster::IRasterHost host;
  raster::RasterModel model(channels, host);
  model.Start();
  raster::RcfContents contents;
  if (raster::ParseRcf({data, size}, contents) != raster::RcfStatus::Ok) return 0;
  raster::ApplyRcf(model, contents);
  const std::vector<uint8_t> saved = raster::EncodeRcf(model);
  raster::RcfContents again;
  if (raster::ParseRcf(saved, again) != raster::RcfStatus::Ok) std::abort();
  for (const raster::RcfRecord& r : again.records)
    if (r.channel < 1 || r.channel > model.CommentChannel() || r.kind > raster::kLastKind || r.size < 1 ||
        r.size > raster::kMaxSize)
      std::abort();
  return 0;
}
