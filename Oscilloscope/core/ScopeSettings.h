#pragma once
// The oscilloscope view's whole set-up as one value: which channels the two traces show,
// their colours, ranges, zero lines and inversion, the time base, the trigger, the
// frequency window, the display mode, the frame's size and the bars. It is kept in two
// places with the same content: the per-instance profile section "General" (written when
// the main window closes, read back shortly after the view starts) and `.ocf` files that
// the operator saves and opens.
//
// Both readers validate what they read: every number is clamped into the limits of the
// control it goes to (ClampScopeSettings), so neither a hand-edited profile nor a hostile
// file can hand the view a zero time base or a crossed band.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class RegistryTree;
}

namespace oscilloscope {

constexpr int kScopeTraces = 2;
constexpr uint32_t kScopeMaxChannel = 596;

// Display modes, as stored.
constexpr int kScopeTimeMode = 0;
constexpr int kScopeFrequencyMode = 1;

// Trigger modes, as stored (the engine's TriggerMode has the same numbers).
constexpr int kScopeTriggerOff = 0;
constexpr int kScopeTriggerAuto = 1;
constexpr int kScopeTriggerNormal = 2;
constexpr int kScopeTriggerSingle = 3;

// Limits of the controls the values go to.
constexpr float kMsPerDivMin = 0.1f;     // the ms-per-division slider
constexpr float kMsPerDivMax = 1000.0f;
constexpr float kFreqRangeMin = 0.16f;   // the dB-per-division sliders
constexpr float kFreqRangeMax = 40.0f;
constexpr float kTimeRangeMin = 1.0f;    // the units-per-division sliders: 1 to the channel's
constexpr float kTimeRangeMax = 2147483647.0f;  // analog maximum, which the view knows
constexpr uint32_t kScopeFreqLimit = 15000;     // Hz: half the 30 kS/s sample rate
// The trigger delay is read back from at most the 300-second history.
constexpr float kTriggerDelayLimit = 300000.0f;
// A trigger level (analog units) well beyond any channel's analog maximum.
constexpr int kTriggerLevelLimit = 1000000;
// Frame sizes a file may ask for; the program fits the frame to its screen as well.
constexpr int kFrameMinSize = 200;
constexpr int kFrameMaxSize = 16384;
// Stored marker positions (pixels from the bottom of the scope slider).
constexpr int kMarkerPositionMax = 32767;

// Start-up colours: entries 9 and 12 of the trace colour list.
constexpr uint32_t kStartupTrace1Color = 0xf98f00;
constexpr uint32_t kStartupTrace2Color = 0x5e00f9;

// The value and working range of one range-and-value slider.
struct ScopeSliderValues {
  float value = 0.0f;
  float maximum = 0.0f;
  float minimum = 0.0f;
  bool operator==(const ScopeSliderValues&) const = default;
};

// The three stored positions of the scope slider's markers for one display mode, each as
// its distance from the bottom of the slider's range in pixels: [0] the one marker shown
// when only one trace is shown, [1] trace 1's zero line, [2] trace 2's zero line.
using ScopeMarkerPositions = std::array<int, 3>;

struct ScopeSettings {
  std::array<bool, kScopeTraces> traceEnabled{true, false};
  // System-wide channel numbers 1 to 596; 0 means "none": a reader that finds no valid
  // number leaves the trace's channel as it was.
  std::array<uint32_t, kScopeTraces> traceChannel{1, 2};
  std::array<uint32_t, kScopeTraces> traceColor{kStartupTrace1Color, kStartupTrace2Color};  // 0x00BBGGRR

  ScopeMarkerPositions timePositions{0, 0, 0};
  ScopeMarkerPositions freqPositions{0, 0, 0};

  std::array<bool, kScopeTraces> timeInverted{false, false};
  std::array<bool, kScopeTraces> freqInverted{false, false};

  // Units per division in time mode (the channel's analog unit) and dB per division in
  // frequency mode. The time sliders' real limits come from the channel's scaling.
  std::array<ScopeSliderValues, kScopeTraces> timeRange{{{90.0f, 8191.0f, 1.0f}, {90.0f, 8191.0f, 1.0f}}};
  std::array<ScopeSliderValues, kScopeTraces> freqRange{{{7.0f, 40.0f, 0.16f}, {7.0f, 40.0f, 0.16f}}};
  // Milliseconds per division; `value` is also the view's time base.
  ScopeSliderValues timeBase{1000.0f, 1000.0f, 0.1f};

  // The text of the inter-trace "ms Delay" edit (always a number; see ClampScopeSettings).
  std::string traceDelayText = "0";

  int displayMode = kScopeTimeMode;

  int triggerMode = kScopeTriggerOff;
  int triggerTrace = 0;           // 0 trace 1, 1 trace 2
  float triggerDelay = -5000.0f;  // ms; negative: the trigger point lies that far into the sweep
  bool triggerRising = true;
  int triggerLevel = 50;          // analog units of the trigger trace

  uint32_t freqMax = kScopeFreqLimit;  // Hz
  uint32_t freqMin = 0;

  int frameWidth = 800;
  int frameHeight = 700;
  bool toolBarVisible = true;
  bool statusBarVisible = true;
  bool toolTips = true;

  bool operator==(const ScopeSettings&) const = default;
};

// The view's state right after start-up, before the saved settings are applied, with the
// scope slider's markers placed for a display `displayHeight` pixels high.
ScopeSettings StartupScopeSettings(int displayHeight);
// The stored marker positions of a fresh scope slider of range 0..h, as distances from
// the bottom: time mode h/2, h/3, 2h/3; frequency mode h/6, h/6, 2 x (h/6).
ScopeMarkerPositions StartupTimePositions(int displayHeight);
ScopeMarkerPositions StartupFreqPositions(int displayHeight);

// Pulls every value into the limits of its control: ms per division 0.1 to 1000, dB per
// division 0.16 to 40, units per division 1 and more, frequencies 0 to 15000 Hz with
// min < max, each slider's working range with minimum <= maximum (a crossed pair is
// swapped), the frame size within kFrameMinSize..kFrameMaxSize, channels outside 1..596
// to 0, the trigger channel to trace 1 unless trace 2 is enabled, the inter-trace delay
// to +-5 divisions. Not-a-number values take the start-up value.
void ClampScopeSettings(ScopeSettings& settings);
// Shrinks the frame size to the screen's work area (when it is known: sizes above 0), so
// a file made on a larger screen never puts the frame's edges out of reach.
void FitFrameToScreen(ScopeSettings& settings, int screenWidth, int screenHeight);

// ---- Profile ("General" section of the program's key, per instance) ----

// "Software\Veltrane\Oscilloscope\<section>", with "\Instance<N>" for instances 1 to 3.
std::string ScopeProfileKeyPath(unsigned instance, std::string_view section = "General");

// Writes every value of the profile table (integers as DWORDs, the sliders, delays and
// trigger channel as strings). False when the store could not be written.
bool SaveScopeProfile(const platform::RegistryTree& tree, unsigned instance, const ScopeSettings& settings);
bool SaveScopeProfile(unsigned instance, const ScopeSettings& settings);  // the current user's tree
// Reads every value with `settings` (the view's current state) as its default, so a
// missing value changes nothing, then clamps. The frame size is read into
// frameWidth/frameHeight, but the program does not resize its frame from the profile
// (the frame's placement comes from the "Window" section).
void LoadScopeProfile(const platform::RegistryTree& tree, unsigned instance, ScopeSettings& settings);
void LoadScopeProfile(unsigned instance, ScopeSettings& settings);

// ---- .ocf files ----

// The file dialogs' filter and default extension.
constexpr const char* kOcfFilter = "Oscilloscope Configuration File (*.ocf)|*.ocf||";
constexpr const char* kOcfExtension = "ocf";

// The path a save writes: ".ocf" appended unless the chosen path contains ".ocf".
std::string OcfSavePath(const std::string& chosen);

// The settings a well-formed file without any key gives (every key's default): trace 1
// on, trace 2 off, time mode, 1000.0 ms per division, trigger Off on trace 1, rising,
// delay 0, level 50, 0 to 15000 Hz, bars and tool tips on, frame 800 x 700, colours
// 0x00FF00 and 0xFFFF00. The channels stay as in `current` (their defaults are no number).
ScopeSettings OcfDefaultSettings(const ScopeSettings& current);

// The exact bytes of a saved file: the root's start tag, one line per key in ascending
// byte order of the key names, the root's end tag; CR LF line ends; no declaration.
std::string FormatOcf(const ScopeSettings& settings);
// Writes FormatOcf's bytes to `path` as given (call OcfSavePath first); the old file is
// replaced only by a complete new one. False and a text for the caller's error box when
// the file could not be written.
bool SaveOcfFile(const std::string& path, const ScopeSettings& settings, std::string& error);

// Reads a file's text. On success every key present replaces its value, every absent key
// takes its default (OcfDefaultSettings), the result is clamped and stored in `settings`.
// A text that is not a well-formed XML document with the root element "Oscilloscope"
// changes nothing and gives false and a text for the caller's error box.
bool ParseOcf(std::string_view text, ScopeSettings& settings, std::string& error);
// Reads the file at `path` (at most kOcfMaxFileSize bytes) and parses it as ParseOcf.
bool LoadOcfFile(const std::string& path, ScopeSettings& settings, std::string& error);
constexpr size_t kOcfMaxFileSize = 1 << 20;

}  // namespace oscilloscope
