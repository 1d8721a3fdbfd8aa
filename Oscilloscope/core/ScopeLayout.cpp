/*
 * Turns window sizes, time bases and cursor positions into the scope's rectangles, scales, slider
 * settings and label texts. The functions keep no state: each result depends on the arguments
 * alone. The layout fixes the display size first, as one pixel more than a whole number of grid
 * units, and places the labels and sliders from its edges. The other functions take plain numbers
 * such as the display width or ticks per pixel, so a caller must pass values belonging to the same
 * layout and time base. Conversions that could overflow an int saturate instead.
 */
#include "Oscilloscope/core/ScopeLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace oscilloscope {
namespace {

constexpr int kGridUnit = 50;       // 10 divisions of a whole number of 5-pixel steps
constexpr float kTicksPerMs = 30.0f;
constexpr float kStepMs = 10.0f;    // a drawing step covers about this much data

// Rounds down to whole grid units plus one pixel for the closing grid line: a room of 523 gives
// 501, or 50 pixels per division. Negative room counts as 0, and the result never falls below
// kScopeDisplayMinSize.
int WholeGrid(int room) { return std::max(kScopeDisplayMinSize, 1 + kGridUnit * (std::max(room, 0) / kGridUnit)); }

ScopeRect MovedTo(const ScopeRect& rect, int left, int top) {
  return {left, top, left + rect.Width(), top + rect.Height()};
}

// A value that rounds to zero is shown as 0, never as "-0".
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  std::string shown = text;
  const size_t sign = shown.find('-');
  // "-0.0" becomes " 0.0": the blank keeps the width of the text. "-0.3" has a digit other than 0
  // and keeps its sign.
  if (sign != std::string::npos && shown.find_first_of("123456789") == std::string::npos) shown[sign] = ' ';
  return shown;
}

// A float that becomes an int without overflow (not-a-number gives 0).
int Truncated(double value) {
  // The test has to come first, as std::clamp passes not-a-number through. Converting that, or a
  // value beyond the int range, to int is undefined.
  if (std::isnan(value)) return 0;
  return int(std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Labels centred on the grid lines 0, 2, 4, 6, 8 and 10 divisions below the display top;
// without a new left edge each keeps its own.
void PlaceVerticalLabels(std::array<ScopeRect, kScopeLabelCount>& labels, const ScopeRect& display, int pixelsPerDivision,
                         std::optional<int> left) {
  for (int k = 0; k < kScopeLabelCount; ++k) {
    ScopeRect& label = labels[size_t(k)];
    const int gridY = display.top + 2 * k * pixelsPerDivision;
    label = MovedTo(label, left.value_or(label.left), gridY - label.Height() / 2);
  }
}

// Stretches a slider to end at the display's right edge.
ScopeRect ToDisplayRight(const ScopeRect& slider, const ScopeRect& display, int top) {
  return {slider.left, top, display.right, top + slider.Height()};
}

}  // namespace

int ScopeDisplayWidth(int clientWidth, int labelWidth, int displayLeft) {
  // Leaves room for the left margin, a label column and one pixel: a client of 700 with labels of
  // 40 and a left edge of 20 leaves 639, which gives a display of 601.
  return WholeGrid(clientWidth - labelWidth - displayLeft - 1);
}

int ScopeDisplayHeight(int clientHeight, int labelWidth) { return WholeGrid(clientHeight - labelWidth - 1); }

ScopeLayout ComputeScopeLayout(const ScopeLayoutTemplate& t, int clientWidth, int clientHeight) {
  ScopeLayout layout;
  const int labelWidth = t.trace2Labels[0].Width();
  ScopeRect& display = layout.display;
  display.left = t.display.left;
  display.top = t.display.top;
  // The right and bottom edges must be set before anything below, because the division sizes,
  // labels and sliders are all worked out from them.
  display.right = display.left + ScopeDisplayWidth(clientWidth, labelWidth, display.left);
  display.bottom = display.top + ScopeDisplayHeight(clientHeight, labelWidth);
  layout.pixelsPerDivisionX = (display.Width() - 1) / kScopeDivisions;
  layout.pixelsPerDivisionY = (display.Height() - 1) / kScopeDivisions;

  layout.frame = {t.frame.left, 0, std::max(clientWidth, t.frame.left), std::max(clientHeight, 0)};
  layout.scopeSlider = {t.scopeSlider.left, t.scopeSlider.top, t.scopeSlider.right,
                        t.scopeSlider.top + t.scopeSlider.Width() + display.Height()};

  layout.trace1Labels = t.trace1Labels;
  PlaceVerticalLabels(layout.trace1Labels, display, layout.pixelsPerDivisionY, std::nullopt);
  layout.trace2Labels = t.trace2Labels;
  PlaceVerticalLabels(layout.trace2Labels, display, layout.pixelsPerDivisionY, display.right);

  layout.timeLabels = t.timeLabels;
  const int labelTop = display.bottom + t.timeLabels[0].Height();
  int labelLeft = t.timeLabels[0].left;
  for (ScopeRect& label : layout.timeLabels) {
    label = MovedTo(label, labelLeft, labelTop);
    labelLeft += 2 * layout.pixelsPerDivisionX;
  }

  // Both sliders get the same top and right edge; their left edges and heights come from the
  // template.
  layout.freqSlider = ToDisplayRight(t.freqSlider, display, display.bottom);
  layout.historySlider = ToDisplayRight(t.historySlider, display, display.bottom);
  // The delay slider's thumb centre reaches both display edges.
  const int delayHeight = t.delaySlider.Height();
  layout.delaySlider = {display.left - delayHeight / 2, display.bottom + 2, display.right + delayHeight / 2,
                        display.bottom + 2 + delayHeight};
  return layout;
}

// With 20 ms per division and a width of 501, a division has 50 pixels, a pixel 0.4 ms or 12
// ticks, and a step 25 points or 300 ticks. At 10 ms a step would be 50 points, a full division,
// so it becomes the whole 501.
ScopeTimeBase ComputeTimeBase(float msPerDiv, int displayWidth) {
  ScopeTimeBase base;
  const int width = std::max(displayWidth, kScopeDisplayMinSize);
  const int pixelsPerDivision = (width - 1) / kScopeDivisions;
  base.msPerPixel = msPerDiv / float(pixelsPerDivision);
  base.ticksPerPixel = base.msPerPixel * kTicksPerMs;
  // The display draws a whole screen per step once a step reaches one division.
  float points = base.msPerPixel > 0.0f ? kStepMs / base.msPerPixel : float(width);
  if (points >= float(width / kScopeDivisions)) points = float(width);
  base.pointsPerStep = std::max(2, Truncated(points));
  base.ticksPerStep = float(base.pointsPerStep) * base.ticksPerPixel;
  return base;
}

// For 30000 ticks at 6 per pixel and 500 columns, the total is 5000 and the range 4500. The screen
// covers 3000 ticks, so the small step is 15 / 6, cut to 2, and the page is 450. A centre 6000
// ticks back puts the right edge (6000 - 1500) / 6 = 750 columns back.
ScopeHistoryFit FitHistorySlider(long long historyTicks, float ticksPerPixel, int columns, long long centreTicks) {
  ScopeHistoryFit fit;
  // Column counts saturate: a short time base on a wide display has more history columns
  // than an int holds.
  const double t = ticksPerPixel;
  const float screen = float(columns) * ticksPerPixel;
  fit.total = t > 0.0 ? Truncated(double(historyTicks) / t) : 0;
  fit.shown = columns > 0 && fit.total > columns;
  // History that fits on the screen leaves the range, steps and position at their defaults.
  if (!fit.shown) return fit;
  fit.range = fit.total - columns;
  fit.smallStep = std::max(1, Truncated(double(Truncated(screen) / 200) / t));
  fit.pageStep = 9 * (columns / kScopeDivisions);
  const long long back = Truncated(double(centreTicks - Truncated(screen / 2.0f)) / t);
  // Works in long long, as back may be near the smallest int, and keeps the position within the
  // range.
  const long long position = std::clamp<long long>(fit.range - back, 0, fit.range);
  fit.back = int(fit.range - position);
  return fit;
}

// Keeps the delay at the same number of divisions: 10 ms at 5 ms per division becomes 20 ms at 10.
float ScaleDelayToTimeBase(float delayMs, float oldMsPerDiv, float newMsPerDiv) {
  if (delayMs == 0.0f || oldMsPerDiv <= 0.0f) return delayMs;
  return delayMs * newMsPerDiv / oldMsPerDiv;
}

// The origin is in pixels and is turned into units first. A range of 50 with sign 1, origin 100
// and 2 pixels per unit gives -50, 50, 150 and so on up to 450.
std::array<std::string, kScopeLabelCount> VerticalLabelTexts(float range, int sign, int origin, float pixelsPerUnit) {
  const int zero = pixelsPerUnit != 0.0f ? Truncated(double(origin) / pixelsPerUnit) : 0;
  std::array<std::string, kScopeLabelCount> texts;
  for (int k = 0; k < kScopeLabelCount; ++k) {
    const int value = Truncated(double(range) * 2 * k * sign - zero);
    char text[32];
    std::snprintf(text, sizeof text, "%4d", value);
    texts[size_t(k)] = text;
  }
  return texts;
}

std::string ValueLabelText(float value) {
  // The test uses the value without its fraction, so 19.97 still gets one decimal and shows as
  // "20.0", while 20 shows without decimals.
  return Format(std::fabs(std::trunc(value)) >= 20.0f ? "%4.0f" : "%4.1f", double(value));
}

std::array<std::string, kScopeLabelCount> LiveTimeLabelTexts(float msPerDiv) {
  std::array<std::string, kScopeLabelCount> texts;
  texts[0] = "0.0 ms";
  for (int k = 1; k < kScopeLabelCount; ++k) texts[size_t(k)] = ValueLabelText(float(2 * k) * msPerDiv);
  return texts;
}

std::array<std::string, kScopeLabelCount> HistoryTimeLabelTexts(float msPerDiv, int historyOffsetTicks) {
  const char* format = msPerDiv < 20.0f ? "%4.1f" : "%4.0f";
  const double newest = -double(historyOffsetTicks) / kTicksPerMs;
  std::array<std::string, kScopeLabelCount> texts;
  for (int k = 0; k < kScopeLabelCount; ++k) {
    // The first label is the oldest, ten divisions back, and the last is the newest. At 10 ms per
    // division and an offset of 3000 ticks they run from -200.0 to -100.0.
    const int divisionsBack = 2 * (kScopeLabelCount - 1 - k);
    texts[size_t(k)] = Format(format, newest - divisionsBack * double(msPerDiv));
  }
  return texts;
}

ScopeCursorTexts CursorTexts(const ScopeCursorInput& in, int x, int y) {
  ScopeCursorTexts texts;
  const int width = std::max(in.displayWidth, 1);
  for (size_t t = 0; t < texts.trace.size(); ++t) {
    const ScopeCursorTrace& trace = in.traces[t];
    if (!trace.shown || trace.pixelsPerUnit == 0.0f) continue;
    // y counts down from the top, so it is turned over before the origin is taken off: height 501,
    // y 201, origin 100 and 2 pixels per unit give 100.
    const int value = Truncated(double(in.displayHeight - y - trace.origin) / trace.pixelsPerUnit);
    char text[96];
    if (in.frequencyMode) {
      std::snprintf(text, sizeof text, "%i Db  ", value);
    } else {
      // Cutting the unit to 32 characters keeps the whole text within the buffer.
      const std::string unit = trace.unit.empty() ? " " : trace.unit.substr(0, 32);
      std::snprintf(text, sizeof text, "%i %s  ", value, unit.c_str());
    }
    texts.trace[t] = text;
  }
  if (in.frequencyMode) {
    long long top = in.freqMax;
    for (const ScopeCursorTrace& trace : in.traces) {
      if (!trace.shown || trace.nyquistHz == 0) continue;
      // The first shown trace with a known Nyquist frequency decides, and the loop ends there even
      // when that frequency is too low to be used.
      if (trace.nyquistHz > unsigned(in.freqMin)) top = std::min<long long>(top, trace.nyquistHz);
      break;
    }
    const long long hz = in.freqMin + (top - in.freqMin) * x / width;
    texts.horizontal = std::to_string(hz) + " Hz";
  } else if (in.historyShown) {
    const double msPerPixel = double(in.msPerDiv) / std::max(1, (width - 1) / kScopeDivisions);
    // The column of the last grid line, 500 for a width of 501. The cursor there reads the same
    // time as the last history label.
    const int rightColumn = width / kScopeDivisions * kScopeDivisions;
    const double ms = -double(in.historyOffsetTicks) / kTicksPerMs - (rightColumn - x) * msPerPixel;
    texts.horizontal = Format("%4.1f ms", ms);
  } else {
    texts.horizontal = Format("%4.1f ms", double(x) * in.ticksPerPixel / kTicksPerMs);
  }
  for (std::string* text : {&texts.horizontal, &texts.trace[0], &texts.trace[1]}) {
    if (text->empty()) *text = " ";
  }
  return texts;
}

}  // namespace oscilloscope
