// What a cell shows for its values: the report's one-line text, the drawn text and the
// colours, as one table each.

#include "ChannelGrid/impedance/ImpedanceValues.h"

#include <gtest/gtest.h>

namespace impedance {
namespace {

// `value` is given in the order cable, RMS display, local channel number, RMS, impedance. `line`
// is the text for one line, `drawn` the one broken up for the cell.
struct TextCase {
  const char* what;
  ShownValue value;
  const char* line;
  const char* drawn;
};

TEST(ImpedanceValues, TextsByModeRmsDisplayAndLocalNumber) {
  const TextCase cases[] = {
      {"headstage at 15", {false, false, 5, 0, 15.0}, "<= 15kOhm", "<= 15\nkOhm"},
      {"headstage above 15", {false, false, 5, 0, 15.4}, "15 kOhm", "15\nkOhm"},
      {"headstage 250", {false, true, 5, 3.0, 250.0}, "250 kOhm", "250\nkOhm"},
      {"headstage without a value", {false, false, 5, 0, 0.0}, "<= 15kOhm", ""},
      {"cable with RMS at 50", {true, true, 5, 12.346, 50.0}, "12.35 uV\t<= 50kOhm", "12.35\nuV\n50\nkOhm"},
      {"cable with RMS above 50", {true, true, 5, 2.0, 142.0}, "2.00 uV\t142 kOhm", "2.00\nuV\n142\nkOhm"},
      {"cable with RMS, local 100", {true, true, 100, 2.0, 142.0}, "2.00 uV\t142 kOhm", "2.00\nuV\n142\nkOhm"},
      {"cable, local 96", {true, false, 96, 2.0, 142.0}, "142 kOhm", "142\nkOhm"},
      {"cable, local 97", {true, false, 97, 2.0, 142.0}, "2.00 uV", "2.00\nuV"},
      {"cable, local 128", {true, false, 128, 2.5, 10.0}, "2.50 uV", "2.50\nuV"},
      {"cable, local 129", {true, false, 129, 2.5, 10.0}, " <= 50kOhm", " <= 50\nkOhm"},
      {"cable, local 224", {true, false, 224, 2.5, 60.0}, "60 kOhm", "60\nkOhm"},
      {"cable, local 225", {true, false, 225, 0.46, 60.0}, "0.46 uV", "0.46\nuV"},
      {"cable, local 400", {true, false, 400, 0.46, 60.0}, "0.46 uV", "0.46\nuV"},
      {"cable at 50", {true, false, 1, 1.0, 50.0}, " <= 50kOhm", " <= 50\nkOhm"},
      {"cable above 50", {true, false, 1, 1.0, 50.6}, "51 kOhm", "51\nkOhm"},
      {"cable without a value", {true, false, 1, 0.0, 0.0}, " <= 50kOhm", ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ValueText(c.value), c.line) << c.what;
    EXPECT_EQ(DrawnValueText(c.value), c.drawn) << c.what;
  }
}

// Both limits belong to the normal range: 10.0 and 800.0 are black, 9.9 and 800.5 are not. Zero
// has a colour of its own, although it lies below the minimum too.
TEST(ImpedanceValues, BackgroundByLimitsAndTextInverted) {
  EXPECT_EQ(ValueBackground(0.0, 10, 800), 0x282828u);
  EXPECT_EQ(ValueBackground(800.5, 10, 800), 0x0000FFu);
  EXPECT_EQ(ValueBackground(800.0, 10, 800), 0x000000u);  // exactly the maximum
  EXPECT_EQ(ValueBackground(10.0, 10, 800), 0x000000u);
  EXPECT_EQ(ValueBackground(9.9, 10, 800), 0x80FFFFu);
  // Each text colour is 0xFFFFFF minus the background, for example 0xFF - 0x28 = 0xD7 in every
  // byte.
  EXPECT_EQ(TextColourOn(0x282828), 0xD7D7D7u);
  EXPECT_EQ(TextColourOn(0x0000FF), 0xFFFF00u);
  EXPECT_EQ(TextColourOn(0x80FFFF), 0x7F0000u);
  EXPECT_EQ(TextColourOn(0x000000), 0xFFFFFFu);
}

}  // namespace
}  // namespace impedance
