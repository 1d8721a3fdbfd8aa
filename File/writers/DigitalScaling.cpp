/*
 * Scales digital samples with integer arithmetic; the channel overload fetches the scaling, then
 * delegates to the 64-bit one.
 */
#include "File/writers/DigitalScaling.h"

#include <climits>

#include "instlib/qzGetters.h"

namespace filewriters {

int64_t ScaleDigitalToAnalog(const Scaling& s, int64_t value) {
  if (s.anagain == 0 || s.digmax == 0) return value;
  // With anamax 5000, anagain 3, digmax 100 and value 10, 5000 / 3 gives 1666, then 16660 / 100
  // gives 166.
  return value * (static_cast<int64_t>(s.anamax) / s.anagain) / s.digmax;
}

int ScaleDigitalToAnalog(int channel, int value, unsigned instance) {
  qzSCALING scalin;
  if (channel < 1 || qzGetAinpScaling(static_cast<uint32_t>(channel), &scalin, instance) != 0) return value;
  Scaling s;
  s.digmax = scalin.digmax;
  s.anamax = scalin.anamax;
  s.anagain = scalin.anagain;
  int64_t v = ScaleDigitalToAnalog(s, value);
  return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

}  // namespace filewriters
