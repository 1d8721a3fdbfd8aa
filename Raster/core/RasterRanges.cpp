/*
 * Converts display ranges in integer arithmetic, widening to 64 bits before multiplying and
 * truncating at each division. A range taken to analog units and back can therefore shrink: with
 * digmax 32767, anamax 5000 and gain 1, ConvertRange turns 8191 into 1249 and DigitalRange turns
 * that into 8185.
 */
#include "Raster/core/RasterRanges.h"

#include <limits>

namespace raster {

int32_t ConvertRange(const qzSCALING& scaling, int32_t value) {
  if (scaling.anagain == 0 || scaling.digmax == 0) return value;
  const int64_t converted = int64_t(scaling.anamax / scaling.anagain) * value / scaling.digmax;
  // Results beyond int32 are held at its limits here, whereas DigitalRange answers none for them.
  if (converted > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (converted < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(converted);
}

std::optional<int64_t> BarFullScale(const qzSCALING& scaling, int32_t range) {
  if (scaling.anamax == 0) return std::nullopt;
  const int64_t full = int64_t(scaling.digmax) * range / scaling.anamax;
  if (full == 0) return std::nullopt;
  return full;
}

std::optional<int32_t> DigitalRange(const qzSCALING& scaling, int32_t value) {
  if (scaling.anagain == 0) return std::nullopt;
  const int32_t quotient = scaling.anamax / scaling.anagain;
  if (quotient == 0) return std::nullopt;
  const int64_t range = int64_t(value) * scaling.digmax / quotient;
  if (range > std::numeric_limits<int32_t>::max() || range < std::numeric_limits<int32_t>::min()) return std::nullopt;
  return int32_t(range);
}

}  // namespace raster
