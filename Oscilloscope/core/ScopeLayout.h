#pragma once
// Where the oscilloscope view puts its display and the controls around it for a client
// size, and what its scales and axis labels read. Window-free: the view hands in the
// rectangles its template gave the controls and moves the controls to the results.
//
// The display is ten divisions each way of a whole number of pixels, plus one pixel for
// the last grid line: 1 + 50 x n pixels, never less than 51, so a tiny client area still
// gives the display something to draw on and the scales something to divide by.

#include <array>
#include <string>

namespace oscilloscope {

struct ScopeRect {
  int left = 0;
  int top = 0;
  int right = 0;  // exclusive
  int bottom = 0;  // exclusive
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const ScopeRect&) const = default;
};

constexpr int kScopeLabelCount = 6;
constexpr int kScopeDisplayMinSize = 51;
constexpr int kScopeDivisions = 10;

// The controls' rectangles as the template places them (client pixels).
struct ScopeLayoutTemplate {
  ScopeRect display;        // the placeholder the display replaces (1004)
  ScopeRect frame;          // the black frame behind the display (1087)
  ScopeRect scopeSlider;    // the zero-line and trigger markers (1068)
  // Top to bottom: trace 1 1107, 1105, 1106, 1100, 1101, 1099; trace 2 1112, 1110, 1111,
  // 1108, 1109, 1113. The width of trace 2's top label is the margin right of and below
  // the display.
  std::array<ScopeRect, kScopeLabelCount> trace1Labels;
  std::array<ScopeRect, kScopeLabelCount> trace2Labels;
  // Left to right: 1088, 1090, 1092, 1094, 1096, 1098.
  std::array<ScopeRect, kScopeLabelCount> timeLabels;
  ScopeRect freqSlider;     // 1078
  ScopeRect historySlider;  // 1077
  ScopeRect delaySlider;    // 1114
};

// The same controls, placed for one client size.
struct ScopeLayout {
  ScopeRect display;
  ScopeRect frame;
  ScopeRect scopeSlider;
  std::array<ScopeRect, kScopeLabelCount> trace1Labels;
  std::array<ScopeRect, kScopeLabelCount> trace2Labels;
  std::array<ScopeRect, kScopeLabelCount> timeLabels;
  ScopeRect freqSlider;
  ScopeRect historySlider;
  ScopeRect delaySlider;
  int pixelsPerDivisionX = 0;
  int pixelsPerDivisionY = 0;
};

// The display's size for a client area: 1 + 50 x trunc((cx - Lw - left - 1) / 50) wide and
// 1 + 50 x trunc((cy - Lw - 1) / 50) high, each at least kScopeDisplayMinSize.
int ScopeDisplayWidth(int clientWidth, int labelWidth, int displayLeft);
int ScopeDisplayHeight(int clientHeight, int labelWidth);

// Lays the view out for a client area of `clientWidth` x `clientHeight`.
ScopeLayout ComputeScopeLayout(const ScopeLayoutTemplate& layoutTemplate, int clientWidth, int clientHeight);

// ---- Time base ----

struct ScopeTimeBase {
  float msPerPixel = 0.0f;
  float ticksPerPixel = 0.0f;  // sample-clock ticks (30 per ms) per display column
  int pointsPerStep = 0;       // display columns drawn per step (about 10 ms of data)
  float ticksPerStep = 0.0f;
};

// The horizontal scales for `msPerDiv` on a display `displayWidth` pixels wide: a step
// covers about 10 ms, at least 2 points, and a whole screen once it reaches a division.
ScopeTimeBase ComputeTimeBase(float msPerDiv, int displayWidth);

// A non-zero delay keeps its place on the screen when the time base changes: it scales
// by new / old.
float ScaleDelayToTimeBase(float delayMs, float oldMsPerDiv, float newMsPerDiv);

// ---- History slider ----

// The paused view's slider over `historyTicks` of stored data, `columns` columns a
// screen at `ticksPerPixel`: the right end is the newest data, and the stretch whose
// middle lies `centreTicks` before the newest sample is where the slider stands.
struct ScopeHistoryFit {
  bool shown = false;  // more history than a screen
  int total = 0;       // history columns
  int range = 0;       // total - columns
  int smallStep = 1;   // about half a percent of a screen
  int pageStep = 0;    // nine divisions
  int back = 0;        // columns between the slider's position and its right end
};
ScopeHistoryFit FitHistorySlider(long long historyTicks, float ticksPerPixel, int columns, long long centreTicks);

// ---- Axis labels ----

// A trace's six vertical labels, bottom (index 0) to top: label k reads
// trunc(range x 2k x sign - trunc(origin / pixelsPerUnit)) as "%4d".
std::array<std::string, kScopeLabelCount> VerticalLabelTexts(float range, int sign, int origin, float pixelsPerUnit);

// The six horizontal labels, left to right, in the live view: "0.0 ms", then 2, 4, 6, 8,
// 10 x msPerDiv as a value label writes them ("%4.0f" from 20 on, else "%4.1f").
std::array<std::string, kScopeLabelCount> LiveTimeLabelTexts(float msPerDiv);
// In the history view: the right-most label reads -historyOffset / 30 (ms before the
// newest sample), each one to its left 2 divisions less; "%4.1f" below 20 ms per
// division, else "%4.0f".
std::array<std::string, kScopeLabelCount> HistoryTimeLabelTexts(float msPerDiv, int historyOffsetTicks);
// The value label's own format: "%4.0f" when the whole part is 20 or more in size.
std::string ValueLabelText(float value);

// ---- Cursor texts ----

// What the view reports for the mouse at display column `x`, row `y` (from the top).
struct ScopeCursorTrace {
  bool shown = false;
  int origin = 0;              // the trace's m_nOrigin (its zero line)
  float pixelsPerUnit = 0.0f;  // the trace's m_fPixelsPerUnit (signed)
  std::string unit;            // the channel's analog unit; empty gives a single space
  // Half the trace's sample rate (0 when not known). The spectrum is drawn over the
  // frequency window cut at this frequency, and the cursor's frequency follows the
  // drawing of the first shown trace that has one.
  unsigned nyquistHz = 0;
};
struct ScopeCursorInput {
  bool frequencyMode = false;
  bool historyShown = false;
  int displayWidth = 0;
  int displayHeight = 0;
  float msPerDiv = 1000.0f;
  float ticksPerPixel = 0.0f;
  int historyOffsetTicks = 0;
  int freqMin = 0;
  int freqMax = 15000;
  std::array<ScopeCursorTrace, 2> traces;
};
struct ScopeCursorTexts {
  std::string horizontal;
  std::array<std::string, 2> trace;  // a hidden trace's text is a single space
};
ScopeCursorTexts CursorTexts(const ScopeCursorInput& input, int x, int y);

}  // namespace oscilloscope
