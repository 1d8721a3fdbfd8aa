#pragma once
// The display colours every program of the instance shares, as the operator set them in
// the main program's profile (section "ColorTable").

#include "platform/ui/Types.h"

#include <cstdint>

namespace nexora {

struct ColourTableEntry {
  const char* key;
  const char* defaultText;
  uint32_t colourNumber;  // place in the configuration image's colour table
};

extern const ColourTableEntry kColourTableEntries[14];

// "0xRRGGBB" (hexadecimal, lower-case x) or "r,g,b" (each below 256) -> 0x00BBGGRR;
// anything else gives grey.
COLORREF ParseColor(const char* text);

}  // namespace nexora
