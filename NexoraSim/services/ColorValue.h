#pragma once
// Colour values of the profile ("ColorTable" section).

#include <cstdint>

namespace nexora {

// "0xRRGGBB" (hexadecimal after a lower-case "0x", read as a signed 32-bit number that
// saturates at 0x7FFFFFFF; the top byte is dropped) or "r,g,b" (three decimal components of
// 0..255) -> the colour value 0x00BBGGRR. Anything else is grey (0x808080).
uint32_t ParseColor(const char* text);

}  // namespace nexora
