#pragma once
// The display colours every program of the instance shares, as the operator set them in
// the main program's profile (section "ColorTable").

#include "NexoraSim/services/ColorValue.h"

#include <cstdint>

namespace nexora {

struct ColourTableEntry {
  const char* key;
  const char* defaultText;
  uint32_t colourNumber;  // place in the configuration image's colour table
};

extern const ColourTableEntry kColourTableEntries[14];

}  // namespace nexora
