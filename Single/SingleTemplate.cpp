// Single's two dialog templates. Positions are where the window opens at its template
// size; the dialog's own layout places every control again on each size change.

#include "Single/SingleResource.h"
#include "platform/ui/Dialog.h"

namespace {

using K = ControlKind;
constexpr DWORD kVert = TBS_VERT | TBS_NOTICKS;

// The parts both layouts share, with the spike part starting at `x0`.
void AddShared(std::vector<ControlTemplate>& c, short x0, short width) {
  // Everything is measured from this edge, so both layouts share one set of offsets. At width 717
  // the column starts at 523 and, with x0 at 120, the spike part is 396 wide; at 587 with x0 at 7
  // the values are 393 and 379.
  const short right = short(width - 187 - 7);  // the classification column
  const short spikeWidth = short(right - 7 - x0);
  c.push_back({IDC_SPIKE_GROUP, K::GroupBox, "Spike Display ", x0, 30, spikeWidth, 272});
  c.push_back({IDC_STRIP_TABS, K::Custom, "", short(x0 + 42), 30, 83, 13});
  c.push_back({IDC_SPIKE_TABS, K::Custom, "", short(x0 + 140), 30, 70, 13});
  // The slider, distribution and strip stand edge to edge, at offsets 7 to 22, 22 to 42 and 42 to
  // 133, with a gap of 7 before the large picture at 140. Widening one means moving those to its
  // right.
  c.push_back({IDC_THRESHOLD_SLIDER, K::Slider, "", short(x0 + 7), 45, 15, 243, kVert});
  c.push_back({IDC_DISTRIBUTION, K::Custom, "", short(x0 + 22), 45, 20, 234});
  c.push_back({IDC_STRIP, K::Custom, "", short(x0 + 42), 45, 91, 234});
  c.push_back({IDC_ALL_UNITS, K::Custom, "", short(x0 + 140), 45, 234, 234});
  // Lies on the same rectangle as the waveform window. SwitchMode shows one of the two at a time,
  // so their places should be changed together.
  c.push_back({IDC_FEATURE_SPACE, K::Custom, "", short(x0 + 140), 45, 234, 234, 0, true});
  c.push_back({IDC_SPIKE_RANGE, K::Slider, "Slider1", short(x0 + 376), 45, 23, 241, kVert});
  c.push_back({IDC_ZOOM, K::Slider, "Slider1", short(x0 + 376), 22, 20, 241, kVert, true});
  c.push_back({IDC_CLEAR, K::PushButton, "Clear", short(x0 + 215), 31, 26, 12});
  c.push_back({IDC_SPIKES_TO_SHOW, K::ComboBox, "", short(x0 + 243), 31, 35, 105});
  c.push_back({IDC_DISPLAY_FILTER, K::ComboBox, "", short(x0 + 280), 31, 76, 99});
  c.push_back({IDC_AUTO_FIT, K::CheckBox, "Auto fit", short(x0 + 330), 33, 38, 10, 0, true});
  c.push_back({IDC_SPIKE_RANGE_LABEL, K::Static, "+-8888 uV", short(x0 + 360), 290, 36, 9});
  c.push_back({IDC_SPIKE_LENGTH, K::Static, "8.8 ms", short(x0 + 300), 290, 26, 8});
  c.push_back({IDC_SCALE, K::Static, "", short(x0 + 160), 290, 113, 8});
  c.push_back({IDC_ENVELOPE, K::Static, "Envelope", short(x0 + 70), 290, 35, 8, 0, true});
  // The row of feature buttons overlaps the scale text, which is possible because that text
  // belongs to the waveform controls and is hidden while these are shown. The caption of the
  // cluster button is replaced to suit the method.
  c.push_back({IDC_BUILD_PCA, K::PushButton, "Build PCA", short(x0 + 140), 290, 37, 10, 0, true});
  c.push_back({IDC_CLUSTER, K::PushButton, "K-means", short(x0 + 180), 290, 37, 10, 0, true});
  c.push_back({IDC_DUP_BOUNDARY, K::PushButton, "Dup Boundary", short(x0 + 220), 290, 51, 10, 0, true});
  c.push_back({IDC_FEATURE_OPTIONS, K::PushButton, "Options...", short(x0 + 275), 290, 35, 10, 0, true});

  c.push_back({IDC_CONT_GROUP, K::GroupBox, "Continuous Data Display", 7, 305, short(right - 14), 102});
  c.push_back({IDC_CONT_TABS, K::Custom, "", 14, 313, 95, 13});
  c.push_back({IDC_PREVIEW, K::Custom, "", 14, 327, 473, 63});
  c.push_back({IDC_CONT_RANGE, K::Slider, "Slider1", short(right - 42), 327, 24, 63, kVert});
  // Takes the same corner as the slider above, as do the range labels and the span texts that
  // follow in pairs.
  c.push_back({IDC_LNC_RANGE, K::Slider, "", short(right - 42), 327, 20, 63, kVert, true});
  c.push_back({IDC_CONT_RANGE_LABEL, K::Static, "+/- 8192 uV", short(right - 60), 392, 35, 8});
  c.push_back({IDC_LNC_RANGE_LABEL, K::Static, "+/-  8191uV", short(right - 60), 392, 35, 8, 0, true});
  c.push_back({IDC_CONT_SPAN, K::Static, "10 s", 200, 392, 30, 8});
  c.push_back({IDC_LNC_SPAN, K::Static, "10 s", 200, 392, 30, 8, 0, true});
  c.push_back({IDC_LINE_FREQUENCY, K::Static, "60.00Hz", 300, 392, 40, 8, 0, true});

  c.push_back({IDC_CLASSIFICATION_GROUP, K::GroupBox, "Online Classification", right, 22, 187, 383});
  c.push_back({IDC_DEFINE_ALL, K::PushButton, "Define All", short(right + 4), 32, 37, 10, 0, true});
  c.push_back({IDC_DELETE_ALL, K::PushButton, "Delete All", short(right + 44), 32, 37, 10});
  c.push_back({IDC_UNIT_MAPPING, K::PushButton, "Unit Mapping...", short(right + 118), 32, 55, 10});
  for (short u = 0; u < 5; ++u) {
    // Rows are 66 apart and the windows 62 high, which leaves a gap of 4. Unit 1 starts at 46 and
    // unit 5 at 310, ending at 372, just above the titles at 378; a sixth row would not fit.
    const short y = short(46 + u * 66);
    static const char* const kNames[5] = {"Unit 1", "Unit 2", "Unit 3", "Unit 4", "Unit 5"};
    // The ids of a kind must stay consecutive, since the dialog reaches them by the same addition.
    // The rules labels are the exception and come from the kRulesIds table.
    c.push_back({IDC_UNIT_NAME_1 + u, K::Static, kNames[u], short(right + 4), y, 30, 8});
    // Drawn as a push button but still a check box, so it keeps the checked state that OnDefine
    // reads back.
    c.push_back({IDC_DEFINE_1 + u, K::CheckBox, "Define", short(right + 4), short(y + 10), 30, 10, BS_PUSHLIKE});
    c.push_back({IDC_DELETE_1 + u, K::PushButton, "Delete", short(right + 4), short(y + 22), 30, 10});
    c.push_back({kRulesIds[u], K::Static, "Static", short(right + 4), short(y + 34), 36, 23});
    c.push_back({IDC_UNIT_WINDOW_1 + u, K::Custom, "", short(right + 44), y, 70, 62});
    // Begins where the unit window ends, at 114, and stops at 184, which leaves 3 of the column's
    // 187.
    c.push_back({IDC_HISTOGRAM_1 + u, K::Custom, "", short(right + 114), y, 70, 62});
  }
  c.push_back({IDC_SORTED_TITLE, K::Static, "Sorted Waveforms", short(right + 44), 378, 68, 8});
  // The text is a starting value; moving the bin slider replaces it with the title of the chosen
  // step.
  c.push_back({IDC_ISI_TITLE, K::Static, "ISI Histogram - 25ms", short(right + 114), 378, 70, 8});
  c.push_back({IDC_ISI_BIN, K::Slider, "", short(right + 114), 388, 73, 11, TBS_NOTICKS});
}

std::vector<ControlTemplate> ConfigurationControls() {
  // Several boxes share one position, for example the spike options at 14, 130, and are spread out
  // by the dialog's layout. Their places here say nothing about the order on screen.
  std::vector<ControlTemplate> c = {
      {IDC_CHANNEL_GROUP, K::GroupBox, "Channel Configuration ", 7, 22, 106, 90},
      {IDC_SORTING_LABEL, K::Static, "Sorting Algorithm", 25, 40, 70, 8},
      {IDC_SORTING_METHOD, K::ComboBox, "", 12, 44, 96, 61},
      {IDC_LNC_ENABLE, K::CheckBox, "Line Noise Cancellation", 12, 60, 60, 15},
      {IDC_LNC_RATE, K::ComboBox, "", 73, 62, 35, 178},
      {IDC_LNC_MODE, K::ComboBox, "", 46, 78, 62, 84},
      {IDC_LNC_APPLY, K::PushButton, "Apply", 12, 79, 26, 12, 0, true},
      {IDC_RESORT, K::CheckBox, "Resort", 78, 95, 30, 13},
      {IDC_PERSIST_SORTED, K::CheckBox, "Persist", 12, 95, 30, 13, 0, true},
      {IDC_SORTED, K::CheckBox, "Sorted", 12, 95, 30, 13, 0, true},
      {IDC_UNSORTED, K::CheckBox, "Unsorted", 12, 95, 30, 13, 0, true},
      {IDC_SPIKE_CONFIG_GROUP, K::GroupBox, "Spike Processing Config", 7, 116, 106, 118},
      {IDC_EXTRACT_SPIKES, K::CheckBox, "Extract Spikes", 14, 130, 85, 10},
      {IDC_REJECT_ARTIFACTS, K::CheckBox, "Reject Artifacts", 14, 130, 85, 10, 0, true},
      {IDC_REJECT_CLIPPED, K::CheckBox, "Reject Clipped Spikes", 14, 130, 85, 10, 0, true},
      {IDC_ALIGN_PEAKS, K::CheckBox, "Align First Peaks", 14, 130, 85, 10, 0, true},
      {IDC_ONLINE_CLASSIFICATION, K::CheckBox, "Online Classification", 14, 130, 85, 10, 0, true},
      {IDC_SPIKE_FILTER_LABEL, K::Static, "Filter", 12, 150, 22, 11},
      {IDC_SPIKE_FILTER, K::ComboBox, "", 32, 148, 75, 178},
      {IDC_THRESHOLD_LABEL, K::Static, "Threshold Level", 12, 170, 58, 12},
      {IDC_THRESHOLD, K::Edit, "", 64, 168, 28, 12, WS_TABSTOP},
      {IDC_THRESHOLD_UNITS, K::Static, "\xC2\xB5V", 94, 170, 10, 12},
      {IDC_AUTO_THRESHOLD, K::CheckBox, "Auto", 12, 188, 30, 10},
      {IDC_RMS_ESTIMATE, K::PushButton, "Threshhold RMS x", 12, 206, 65, 12},
      {IDC_RMS_FACTOR, K::Edit, "", 78, 206, 28, 12, WS_TABSTOP},
      {IDC_CONT_CONFIG_GROUP, K::GroupBox, "Continuous Acquisition Config", 7, 238, 106, 68},
      {IDC_CONT_FILTER_LABEL, K::Static, "Filter", 12, 258, 22, 11},
      {IDC_CONT_FILTER, K::ComboBox, "", 30, 256, 75, 178},
      {IDC_SAMPLING_LABEL, K::Static, "Sampling Rate", 12, 280, 52, 11},
      {IDC_SAMPLING_RATE, K::ComboBox, "", 60, 278, 45, 162},
      {IDC_ONE, K::Static, "1", 0, 0, 4, 8, 0, true},
      {IDC_NSP, K::Static, "NSP", 0, 0, 16, 8, 0, true},
  };
  // The groups on the left end at 113, so starting at 120 leaves a gap of 7. The width must match
  // the 717 given to the template in SingleTemplate.
  AddShared(c, 120, 717);
  return c;
}

std::vector<ControlTemplate> CompactControls() {
  // The threshold controls are the ones kept from the configuration column. They sit in the bottom
  // row of the spike group, left of the texts that AddShared places there.
  std::vector<ControlTemplate> c = {
      {IDC_THRESHOLD, K::Edit, "", 14, 290, 28, 12, WS_TABSTOP},
      {IDC_THRESHOLD_UNITS, K::Static, "\xC2\xB5V", 44, 292, 10, 12},
      {IDC_AUTO_THRESHOLD, K::CheckBox, "Auto", 60, 291, 30, 10},
  };
  // With no column on the left, the spike part starts at the margin; 587 must match the width of
  // the compact template.
  AddShared(c, 7, 587);
  return c;
}

}  // namespace

const DialogTemplate& SingleTemplate(bool configuration) {
  // Both templates are built on the first call, whichever one is asked for, and live until the
  // program ends, so callers may keep the reference.
  static const DialogTemplate kConfiguration{IDD_SINGLE_CONFIGURATION, "Single Neural Channel Configuration", 717, 429,
                                             ConfigurationControls()};
  static const DialogTemplate kCompact{IDD_SINGLE, "Single Neural Channel", 587, 433, CompactControls()};
  return configuration ? kConfiguration : kCompact;
}
