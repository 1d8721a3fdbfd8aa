// A cell's label shortened to its width, one character at a time.
#include "ChannelGrid/core/CellLabel.h"

#include <gtest/gtest.h>

namespace grid {
namespace {

// 7 pixels a character, counting a UTF-8 character once.
int Measure(const std::string& text) {
  int characters = 0;
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return 7 * characters;
}

TEST(CellLabel, IsShortenedUntilItsWidthIsBelowTheCells) {
  struct Case {
    const char* label;
    int width;
    const char* shown;
  };
  for (const Case& c : {
           Case{"elec001", 50, "elec001"},  // 49 < 50: whole
           Case{"elec001", 49, "elec00"},   // 49 is not below 49
           Case{"elec001", 43, "elec00"},
           Case{"elec001", 42, "elec0"},
           Case{"elec001", 7, ""},
           Case{"", 10, ""},
           Case{"\xC2\xB5V-chan", 20, "\xC2\xB5V"},  // never inside the two bytes of the micro sign
           Case{"\xC2\xB5V-chan", 8, "\xC2\xB5"},
           Case{"\xC2\xB5V-chan", 7, ""},
       }) {
    EXPECT_EQ(ShortenedLabel(c.label, c.width, Measure), c.shown) << c.label << " in " << c.width;
  }
}

}  // namespace
}  // namespace grid
