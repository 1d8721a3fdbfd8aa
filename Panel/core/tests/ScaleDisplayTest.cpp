// The tool bar's scale text and slider: the selected cells' maxima, the 23 steps, and the
// display maximum a slider position gives.
#include "Panel/core/ScaleDisplay.h"

#include <gtest/gtest.h>

namespace panel {
namespace scale_display_test {

// A front end: 8191 digital for 8191 uV at gain 1.
constexpr ChannelScaling kFrontEnd{8191, 8191, 1};

ScaleSteps Steps() {
  ScaleSteps steps{};
  for (int i = 0; i < kScaleSteps; ++i) steps[size_t(i)] = 10 * (i + 1);  // 10 .. 230
  return steps;
}

TEST(PanelScaleDisplay, SelectedCellsGiveTextAndNearestStep) {
  const ScaleSteps steps = Steps();
  struct Case {
    bool selectionOn;
    std::vector<int32_t> maxima;
    std::string text;
    bool moves;
    int position;
  } cases[] = {
      {false, {50}, "", false, 0},
      {true, {50}, "\xC2\xB1 50 \xC2\xB5V", true, 4},
      {true, {50, 50, 50}, "\xC2\xB1 50 \xC2\xB5V", true, 4},
      {true, {50, 60}, "Multiple", false, 0},
      {true, {}, "\xC2\xB1 0 \xC2\xB5V", true, 0},
      {true, {55}, "\xC2\xB1 55 \xC2\xB5V", true, 4},    // a tie: the lower step
      {true, {56}, "\xC2\xB1 56 \xC2\xB5V", true, 5},
      {true, {9000}, "\xC2\xB1 9000 \xC2\xB5V", true, 22},
  };
  for (const Case& c : cases) {
    const ScaleDisplayState s = ScaleDisplay(c.selectionOn, c.maxima, kFrontEnd, steps);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.moveSlider, c.moves);
    if (c.moves) {
      EXPECT_EQ(s.position, c.position) << c.text;
    }
  }
}

TEST(PanelScaleDisplay, ConversionUsesTheFocusedChannelsScaling) {
  // 5000 mV over 32767 digital at gain 1000: 5 uV per... integer divisions in order.
  const ChannelScaling module{32767, 5000000, 1000};
  EXPECT_EQ(ScaleDigitalToAnalog(module, 32767), 5000);
  EXPECT_EQ(ScaleDigitalToAnalog(module, 100), 100 * 5000 / 32767);
  // Different maxima that convert to the same value are one scale.
  const ScaleDisplayState s = ScaleDisplay(true, {100, 101}, module, Steps());
  EXPECT_EQ(s.text, "\xC2\xB1 15 \xC2\xB5V");
  EXPECT_EQ(ScaleDigitalToAnalog({0, 5, 1}, 77), 77);
  EXPECT_EQ(ScaleDigitalToAnalog({10, 5, 0}, 77), 77);
}

TEST(PanelScaleDisplay, SliderArithmetic) {
  const ScaleSteps steps = Steps();
  struct Case {
    ChannelScaling scaling;
    int position;
    std::optional<int32_t> dispMax;
  } cases[] = {
      {kFrontEnd, 0, 10},
      {kFrontEnd, 22, 230},
      {{32767, 5000000, 1000}, 4, 32767 * 50 / 5000},
      {{8191, 8191, 4}, 2, 8191 * 30 / 2047},
      {{8191, 8191, 0}, 2, std::nullopt},      // no gain
      {{8191, 3, 4}, 2, std::nullopt},         // the gain above the analog maximum
      {kFrontEnd, 23, std::nullopt},
      {kFrontEnd, -1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SliderDisplayMax(c.scaling, steps, c.position), c.dispMax) << c.position;
  EXPECT_EQ(SliderScaleText(40), "\xC2\xB1 40 \xC2\xB5V ");
}

}  // namespace scale_display_test
}  // namespace panel
