/*
 * Checks the text rules behind the browser's lists: natural sorting, shortening to a column width,
 * the category tree and the cell texts. These are functions of their arguments, so no instrument
 * or window is needed, and tables of inputs and expected strings cover most cases. Text width and
 * channel labels are supplied as callbacks, which lets the tests use made-up ones. The expected
 * strings are exact, down to double and trailing spaces.
 */
#include "Rigtree/core/CategoryTree.h"
#include "Rigtree/core/CellText.h"
#include "Rigtree/core/NaturalSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rigtree {
namespace {

// Keys are lower case, with the trailing number padded to 20 digits, the length of the largest
// 64-bit value. Text without a number gets 20 zeros, which puts abc before abc1.
TEST(NaturalSort, KeysPadTheTrailingNumberAndKeepTextWithoutOne) {
  const struct {
    const char* text;
    const char* key;
  } cases[] = {
      {"chan10", "chan00000000000000000010"},
      {"Chan10", "chan00000000000000000010"},
      {"abc", "abc00000000000000000000"},
      {"a12", "a12"},  // the digits begin at the second character
      {"a3", "a3"},
      {"", ""},
      {"7", "7"},
      {"elec 99999999999999999999999", "elec 18446744073709551615"},  // saturates
  };
  for (const auto& c : cases) EXPECT_EQ(NaturalKey(c.text), c.key) << c.text;
}

TEST(NaturalSort, OrdersNumbersByValueWhateverTheirLength) {
  // a12 sorts before a3 because such short-prefixed labels are not padded and compare as plain
  // text. The xy numbers exceed 32 bits, so a narrower parse would break their order.
  std::vector<std::string> labels{"chan2", "chan10", "chan1", "abc1", "abc", "a3", "a12", "xy9999999999", "xy10000000000"};
  std::sort(labels.begin(), labels.end(), [](auto& a, auto& b) { return CompareNatural(a, b) < 0; });
  EXPECT_EQ(labels, (std::vector<std::string>{"a12", "a3", "abc", "abc1", "chan1", "chan2", "chan10", "xy9999999999",
                                              "xy10000000000"}));
  EXPECT_EQ(CompareNatural("Chan10", "chan10"), 0);
}

TEST(NaturalSort, HeaderClicksToggleAndMoveTheArrow) {
  // Click returns the column whose arrow must be removed, or -1 when the same column is clicked
  // and only the direction flips.
  SortState sort;
  EXPECT_EQ(sort.Click(0), -1);
  EXPECT_FALSE(sort.ascending);
  EXPECT_EQ(sort.Click(0), -1);
  EXPECT_TRUE(sort.ascending);
  // Set to descending first, so the check below proves that a new column starts ascending again.
  sort.ascending = false;
  EXPECT_EQ(sort.Click(3), 0);  // the old column loses its arrow
  EXPECT_EQ(sort.column, 3);
  EXPECT_TRUE(sort.ascending);
}

TEST(ShortenText, KeepsWhatFitsAndCutsTheRestToDots) {
  const auto width = [](std::string_view t) { return int(t.size()) * 10; };  // 10 px a byte
  EXPECT_EQ(ShortenText("", 5, 4, width).text, "");
  // Exactly fits: 3 bytes x 10 + margin 4 = 34.
  EXPECT_FALSE(ShortenText("abc", 34, 4, width).shortened);
  const ShortText cut = ShortenText("abcdefgh", 64, 4, width);
  EXPECT_EQ(cut.text, "abc...");  // 3 letters + dots + margin = 64
  EXPECT_TRUE(cut.shortened);
  EXPECT_EQ(ShortenText("w", 5, 4, width).text, "w...");
  EXPECT_EQ(ShortenText("é", 5, 4, width).text, "é...");  // never half a character
  // The three bytes need 34 px, so the text is cut, and é goes as a whole. The first character
  // stays even though "a..." with its margin needs 44 px.
  EXPECT_EQ(ShortenText("aé", 30, 4, width).text, "a...");
}

TEST(CategoryTree, SettingsChildrenFollowCartTypeAndAnalogInputForm) {
  const struct {
    const char* cart;
    const char* anain;
    bool sampling;
  } cases[] = {{"Meridane", "AcqGroup", false}, {"meridane", "acqgroup", false}, {"Meridane", "FilterRate", true},
               {"Research", "AcqGroup", true}, {"RESEARCH", "FilterRate", true}};
  // Sampling is missing only when Meridane and AcqGroup come together, compared without regard to
  // case. That one item accounts for both differences in size.
  for (const auto& c : cases) {
    const std::vector<CategoryItem> items = BuildCategoryTree({c.cart, c.anain});
    const auto settings = SettingsChildTexts(items);
    EXPECT_EQ(settings.size(), c.sampling ? 8u : 7u) << c.cart << " " << c.anain;
    EXPECT_EQ(std::count(settings.begin(), settings.end(), "Sampling"), c.sampling ? 1 : 0);
    EXPECT_EQ(items.size(), c.sampling ? 24u : 23u);
  }
}

TEST(CategoryTree, ParentsShowAnalogInputsAndDuplicatesShowTheSameList) {
  const std::vector<CategoryItem> items = BuildCategoryTree({"Research", "AcqGroup"});
  std::vector<int> digitalIn;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].hasChildren) {
      EXPECT_EQ(items[i].value, kAllAnalogIn) << items[i].text;
    }
    if (items[i].text == "Digital In") digitalIn.push_back(int(i));
  }
  ASSERT_EQ(digitalIn.size(), 2u);
  // The parent field is an index into the same vector, so reordering the items would break these
  // links.
  EXPECT_EQ(items[items[digitalIn[0]].parent].text, "Signal Types");  // found first from the top
  EXPECT_EQ(items[digitalIn[0]].value, items[digitalIn[1]].value);
  EXPECT_EQ(items.back().text, "N-Trode Groups");
  EXPECT_EQ(items.back().value, kNTrodeGroups);
}

TEST(CellText, AnalogInputCells) {
  EXPECT_EQ(SignalTypeText(true, true, true), "raw  + spikes + continuous");
  EXPECT_EQ(SignalTypeText(false, true, true), "spikes + continuous");
  EXPECT_EQ(SignalTypeText(false, false, true), "continuous");
  EXPECT_EQ(SignalTypeText(false, false, false), "");
  const struct {
    uint32_t opts, rate;
    // 4 wins over the lower bits, so 7 reads hold, while 1 and 2 together (3) give no text. Rates
    // need not match a name exactly: 29000 shows as 30s. The rate text can say hold while the mode
    // is still adapting, as 945000 shows.
    const char *mode, *rateName;
  } lnc[] = {{0, 0, "", ""}, {1, 29000, "adapting", "30s"}, {2, 5500, "adapting", "1s"}, {3, 0, "", ""},
             {4, 0, "hold", "hold"}, {7, 0, "hold", "hold"}, {1, 500000, "adapting", "inst"},
             {1, 945000, "adapting", "hold"}};
  for (const auto& c : lnc) {
    EXPECT_EQ(LncModeText(c.opts), c.mode) << c.opts;
    EXPECT_EQ(LncRateText(c.opts, c.rate), c.rateName) << c.opts << " " << c.rate;
  }
  EXPECT_EQ(SortingAlgorithmText(0), "No sorting");
  // The low bits 0x7 do not disturb the algorithm's name, while a value without a name, such as
  // 0x3000, gives empty text.
  EXPECT_EQ(SortingAlgorithmText(0x10000 | 0x7), "Hoops");
  EXPECT_EQ(SortingAlgorithmText(0x100000), "DBSCAN PCA");
  EXPECT_EQ(SortingAlgorithmText(0x3000), "");
  EXPECT_EQ(SortingMethodText(5), "Manual PCA");
  EXPECT_EQ(SortingMethodText(6), "");
  EXPECT_EQ(SortingMethodText(9), "DBSCAN PCA");
  EXPECT_EQ(SortingMethodText(10), "");
  EXPECT_EQ(AmplitudeRejectText(true, -400, 300), "less than -400uV, greater than 300uV");
  EXPECT_EQ(AmplitudeRejectText(false, -400, 300), "");
}

TEST(CellText, OutputFunctionsAndTheMonitoredChannel) {
  // Passed by reference: the function reads the monitored channel and may clear it for the last
  // column.
  uint32_t monitor = 12;
  EXPECT_EQ(AoutFunctionText(0x1 | 0x10, monitor), "audio, monitor raw");
  EXPECT_EQ(monitor, 12u);
  EXPECT_EQ(AoutFunctionText(0x200 | 0x10, monitor), "monitor raw, custom analog waveform");
  EXPECT_EQ(monitor, 0u);  // the last column stays empty
  monitor = 0;
  // 0x10 is set again, but monitor starts at 0 and no monitor text appears.
  EXPECT_EQ(AoutFunctionText(0x10 | 0x2 | 0x100, monitor), "scaled, stimulation");
  EXPECT_EQ(AoutFunctionText(0, monitor), "");
  // The unit is a field of 8 bytes that ends at a null or at its full length, so the x characters
  // must not show.
  EXPECT_EQ(RangeText(-5000, 5000, "mV\0xxxxx", 8), "-5000 - 5000 mV");
  EXPECT_EQ(RangeText(-1, 1, "abcdefgh", 8), "-1 - 1 abcdefgh");  // an unterminated unit
}

// Puts the channel number into the label, so the expected texts reveal which channel was looked
// up.
std::string FakeLabel(uint32_t chan) { return "elec" + std::to_string(chan); }

TEST(CellText, DigitalAndSerialCells) {
  EXPECT_EQ(DinpBitsText(0x100 | 0x400), "16 ");
  EXPECT_EQ(DinpBitsText(0), "");
  EXPECT_EQ(DinpFunctionText(0x4000, 13), "on EOP character 13");
  // 0x1000 is in both this call and the next; the other bit decides the text.
  EXPECT_EQ(DinpFunctionText(0x1000 | 0x20000, 0), "any bit rising edge");
  EXPECT_EQ(DinpFunctionText(0x1000 | 0x8000, 0), "EOP logic input");
  EXPECT_EQ(DoutBitsText(0x100), "1");
  EXPECT_EQ(DoutBitsText(0x200), "8 ");
  EXPECT_EQ(BaudText(0x1 | 0x20), "115200");
  EXPECT_EQ(BaudText(0x40), "");
  EXPECT_EQ(FilterTypeText(0x2 | 0x100), "digital Butterworth ");
  // Corner frequencies are in thousandths of a hertz, so 250000 is 250 Hz; zero gives an empty
  // cell.
  EXPECT_EQ(CornerText(250000), "250 Hz");
  EXPECT_EQ(CornerText(0), "");
  EXPECT_EQ(NumberOrEmpty(0), "");
}

TEST(CellText, DigitalOutputMonitor) {
  const struct {
    // The first value picks the form: 0x40000 a pulse train, 0x80000 a trigger, 0x01000000 a
    // channel label. The train packs its high and low times into two 16-bit halves, counted at
    // 30000 a second: 100 + 200 = 300 ticks is 100 Hz, with a duty of 100 / 300 = 33%. For
    // triggers the third number after the offset's place is the source: digital bits count from 1,
    // so 4 shows as bit-3, and a roi value holds the event in its high byte and the roi in its low
    // byte.
    DoutMonitor d;
    const char* text;
  } cases[] = {
      {{0x40000, (15u << 16) | 15u, 0}, "frequency- 1000Hz duty cycle-50% offset-0"},
      {{0x40000, (100u << 16) | 200u, 7}, "frequency-100.0Hz duty cycle-33% offset-7"},
      {{0x40000, 0, 3}, "frequency-  0.0Hz duty cycle-50% offset-3"},  // no period
      {{0x80000, 0, 0, 1, 4}, "trigger-DI rising edge bit-3"},
      {{0x80000, 0, 0, 2, 1}, "trigger-DI falling edge bit-0"},
      {{0x80000, 0, 0, 3, 9, 2}, "trigger-spike unit 'elec9' unit-2"},
      {{0x80000, 0, 0, 4, 0, 0x0103}, "trigger-kinetra roi-3 event-enter"},
      {{0x80000, 0, 0, 4, 0, 0x0205}, "trigger-kinetra roi-5 event-exit"},
      {{0x80000, 0, 0, 4, 0, 0x0305}, ""},
      {{0x80000, 0, 0, 5}, "trigger-recording start"},
      {{0x80000, 0, 0, 6}, "trigger-extension"},
      {{0x80000, 0, 0, 9}, ""},
      {{0x01000000, 21}, "elec21"},
      {{0x01000000, 0}, ""},
      {{0}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DoutMonitorText(c.d, FakeLabel), c.text) << c.text;
}

}  // namespace
}  // namespace rigtree
