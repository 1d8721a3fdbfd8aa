#pragma once
// A cell's label made to fit its width: shortened one character at a time (never inside
// a UTF-8 character) until its measured width is below the width.

#include <functional>
#include <string>

namespace grid {

// The longest prefix of `label` (whole characters, dropped from the end) whose `measure`
// is below `width`; "" when not even one character fits.
std::string ShortenedLabel(std::string label, int width, const std::function<int(const std::string&)>& measure);

}  // namespace grid
