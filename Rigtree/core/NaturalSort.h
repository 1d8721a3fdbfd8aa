#pragma once
// The list's text rules: the natural sort key (a trailing number compares by value), the
// header-click sort state, and cell texts shortened to "..." to fit their column.

#include <functional>
#include <string>
#include <string_view>

namespace rigtree {

// Lower-cased text; when a non-digit is found scanning back from the end to the second
// character, the digits after it are replaced by their value padded to 20 places (a run
// of any length keeps its numeric order; a value past 64 bits saturates).
std::string NaturalKey(std::string_view text);
// <0, 0, >0 as the keys compare byte by byte (unsigned).
int CompareNatural(std::string_view a, std::string_view b);

// The sort column and direction of the list; a header click changes them.
struct SortState {
  int column = 0;
  bool ascending = true;
  // Clicking the sort column reverses it; another column becomes the ascending sort
  // column. Returns the column whose arrow must be removed, or -1.
  int Click(int clicked);
};

struct ShortText {
  std::string text;
  bool shortened = false;
};
// `text` fitted into `width` pixels with `margin`: as it is when it fits; else its
// longest prefix (at least one character, never cut inside a UTF-8 character) whose
// width with "..." and the margin fits, followed by "...".
ShortText ShortenText(std::string_view text, int width, int margin,
                      const std::function<int(std::string_view)>& textWidth);

}  // namespace rigtree
