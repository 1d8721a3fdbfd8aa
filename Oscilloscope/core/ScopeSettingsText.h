#pragma once
// How the settings' values are written as text and read back, shared by the profile and
// the .ocf files: numbers are read as a decimal prefix, the way the view's edits read
// them (no digits gives 0), and never overflow.

#include <string>
#include <string_view>

namespace oscilloscope {

// "%4.1f" and "%d".
std::string FormatTenths(float value);
std::string FormatInt(long long value);

// Leading blanks, an optional sign and decimal digits; saturates at the int range.
int ParseIntPrefix(std::string_view text);
// "0x" followed by hexadecimal digits, else as ParseIntPrefix; saturates at 32 bits.
unsigned long ParseColorPrefix(std::string_view text);
// The longest number at the start of the text (leading blanks allowed), else 0.
float ParseFloatPrefix(std::string_view text);
// True when the whole text (blanks around it allowed) is one finite number.
bool IsWholeNumber(std::string_view text);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace oscilloscope
