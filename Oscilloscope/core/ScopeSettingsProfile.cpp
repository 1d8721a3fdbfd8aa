/*
 * Stores the oscilloscope's settings as separate registry entries under one key per instance and
 * reads them back. A save turns each field into a DWORD or a text and reports whether every write
 * succeeded. A load starts from the caller's settings, lets each entry that exists replace its
 * field, clamps the result and only then hands it over. Both directions go through the same
 * section wrapper and the same table of trace entry names. The other names are literals repeated
 * in the save and the load, so a renamed entry has to change in both.
 */
#include "Oscilloscope/core/ScopeSettings.h"

#include "Oscilloscope/core/ScopeSettingsText.h"
#include "platform/kernel/Registry.h"

#include <optional>

namespace oscilloscope {
namespace {

// One profile section: reads fall back to the value they are given, so a missing entry
// leaves the view's state as it is.
class ProfileSection {
 public:
  // The tree is kept by reference and has to outlive the section; the key is the section's own
  // copy.
  ProfileSection(const platform::RegistryTree& tree, std::string key) : tree_(tree), key_(std::move(key)) {}

  // A negative value is stored as its 32-bit two's complement: -75 becomes 4294967221, and the
  // cast in ReadInt turns it back into -75.
  bool WriteInt(const char* entry, long long value) {
    return Keep(tree_.SetDword(key_, entry, static_cast<uint32_t>(value)));
  }
  bool WriteString(const char* entry, const std::string& value) { return Keep(tree_.SetString(key_, entry, value)); }
  // Only one decimal survives the trip through the registry: 0.16 is stored as " 0.2".
  bool WriteTenths(const char* entry, float value) { return WriteString(entry, FormatTenths(value)); }
  bool AllWritten() const { return ok_; }

  void ReadInt(const char* entry, int& value) const {
    if (const auto stored = tree_.QueryDword(key_, entry)) value = static_cast<int>(*stored);
  }
  void ReadUnsigned(const char* entry, uint32_t& value) const {
    if (const auto stored = tree_.QueryDword(key_, entry)) value = *stored;
  }
  // The DWORD is judged as a signed number, so 2 reads as true while 0 and 0xFFFFFFFF (-1) read as
  // false.
  void ReadFlag(const char* entry, bool& value) const {
    if (const auto stored = tree_.QueryDword(key_, entry)) value = static_cast<int32_t>(*stored) > 0;
  }
  // Only a missing entry keeps the old value. An entry that is there but holds no number sets 0,
  // because that is what the parser gives for it.
  void ReadTenths(const char* entry, float& value) const {
    if (const auto stored = tree_.QueryString(key_, entry)) value = ParseFloatPrefix(*stored);
  }
  void ReadString(const char* entry, std::string& value) const {
    if (const auto stored = tree_.QueryString(key_, entry)) value = *stored;
  }

 private:
  // A failure sticks: later successful writes do not set ok_ back to true. The write has already
  // been tried when this runs, so one failure does not stop the entries after it.
  bool Keep(bool written) {
    ok_ = ok_ && written;
    return written;
  }
  const platform::RegistryTree& tree_;
  std::string key_;
  bool ok_ = true;
};

// The entry names of one trace. Rows are indexed from 0 while the names count from 1, so row 0
// holds the "Trace1..." names.
struct TraceEntries {
  const char* enabled;
  const char* channel;
  const char* timeInverted;
  const char* freqInverted;
  const char* color;
  const char* timeValue;
  const char* timeMax;
  const char* timeMin;
  const char* freqValue;
  const char* freqMax;
  const char* freqMin;
};
// The rows are filled by position, so their order must follow the fields of TraceEntries. Two
// swapped names would still compile and would exchange two settings in stored profiles.
constexpr TraceEntries kTraceEntries[kScopeTraces] = {
    {"Trace1Enabled", "Trace1Channel", "Trace1TimeInverted", "Trace1FreqInverted", "Trace1Color", "Trace1TimeValue",
     "Trace1TimeRangeMax", "Trace1TimeRangeMin", "Trace1FreqValue", "Trace1FreqRangeMax", "Trace1FreqRangeMin"},
    {"Trace2Enabled", "Trace2Channel", "Trace2TimeInverted", "Trace2FreqInverted", "Trace2Color", "Trace2TimeValue",
     "Trace2TimeRangeMax", "Trace2TimeRangeMin", "Trace2FreqValue", "Trace2FreqRangeMax", "Trace2FreqRangeMin"},
};
constexpr const char* kTimePositionEntries[3] = {"TimePosition0", "TimePosition1", "TimePosition2"};
constexpr const char* kFreqPositionEntries[3] = {"FreqPosition0", "FreqPosition1", "FreqPosition2"};

// The names come in the order value, maximum, minimum, the same as in ReadSlider. All are plain
// strings, so the compiler does not notice a swapped pair.
void WriteSlider(ProfileSection& section, const char* value, const char* maximum, const char* minimum,
                 const ScopeSliderValues& slider) {
  section.WriteTenths(value, slider.value);
  section.WriteTenths(maximum, slider.maximum);
  section.WriteTenths(minimum, slider.minimum);
}

void ReadSlider(const ProfileSection& section, const char* value, const char* maximum, const char* minimum,
                ScopeSliderValues& slider) {
  section.ReadTenths(value, slider.value);
  section.ReadTenths(maximum, slider.maximum);
  section.ReadTenths(minimum, slider.minimum);
}

}  // namespace

// Instance 0 uses the section's key itself; instance 2 gets a subkey ending in "\Instance2". The
// save and the load both build their key here, which keeps them on the same one.
std::string ScopeProfileKeyPath(unsigned instance, std::string_view section) {
  std::string path = "Software\\Veltrane\\Oscilloscope\\" + std::string(section);
  if (instance != 0) path += "\\Instance" + std::to_string(instance);
  return path;
}

// All entries are tried even after one fails, and nothing is rolled back: a false result can leave
// new and old values side by side under the key.
bool SaveScopeProfile(const platform::RegistryTree& tree, unsigned instance, const ScopeSettings& s) {
  ProfileSection section(tree, ScopeProfileKeyPath(instance));
  for (int t = 0; t < kScopeTraces; ++t) section.WriteInt(kTraceEntries[t].enabled, s.traceEnabled[size_t(t)]);
  for (int t = 0; t < kScopeTraces; ++t) section.WriteInt(kTraceEntries[t].channel, s.traceChannel[size_t(t)]);
  for (int i = 0; i < 3; ++i) section.WriteInt(kTimePositionEntries[i], s.timePositions[size_t(i)]);
  for (int i = 0; i < 3; ++i) section.WriteInt(kFreqPositionEntries[i], s.freqPositions[size_t(i)]);
  section.WriteInt("WindowWidth", s.frameWidth);
  section.WriteInt("WindowHeight", s.frameHeight);
  for (int t = 0; t < kScopeTraces; ++t) section.WriteInt(kTraceEntries[t].timeInverted, s.timeInverted[size_t(t)]);
  for (int t = 0; t < kScopeTraces; ++t) section.WriteInt(kTraceEntries[t].freqInverted, s.freqInverted[size_t(t)]);
  for (int t = 0; t < kScopeTraces; ++t) section.WriteInt(kTraceEntries[t].color, s.traceColor[size_t(t)]);
  for (int t = 0; t < kScopeTraces; ++t) {
    const TraceEntries& e = kTraceEntries[t];
    WriteSlider(section, e.timeValue, e.timeMax, e.timeMin, s.timeRange[size_t(t)]);
  }
  // The delay is stored as the text it is held as, without being parsed or rounded.
  section.WriteString("Trace2Delay", s.traceDelayText);
  for (int t = 0; t < kScopeTraces; ++t) {
    const TraceEntries& e = kTraceEntries[t];
    WriteSlider(section, e.freqValue, e.freqMax, e.freqMin, s.freqRange[size_t(t)]);
  }
  section.WriteInt("DisplayMode", s.displayMode);
  // The names are the profile's own: "HorizRangeMin" holds the slider's maximum.
  WriteSlider(section, "HorizValue", "HorizRangeMin", "HorizFreqRangeMin", s.timeBase);
  section.WriteInt("TriggerMode", s.triggerMode);
  // Unlike the other choices, the trigger's trace is stored as text and counted from 1: index 1 is
  // written as "2".
  section.WriteString("TriggerChannel", FormatInt(s.triggerTrace + 1));
  section.WriteTenths("TriggerDelay", s.triggerDelay);
  section.WriteInt("TriggerEdge", s.triggerRising ? 1 : 0);
  section.WriteInt("TriggerLevel", s.triggerLevel);
  section.WriteInt("FrequencyMax", s.freqMax);
  section.WriteInt("FrequencyMin", s.freqMin);
  section.WriteInt("ToolbarVisible", s.toolBarVisible);
  section.WriteInt("StatusbarVisible", s.statusBarVisible);
  section.WriteInt("ShowToolTip", s.toolTips);
  return section.AllWritten();
}

bool SaveScopeProfile(unsigned instance, const ScopeSettings& settings) {
  return SaveScopeProfile(platform::RegistryTree::CurrentUser(), instance, settings);
}

// Entries are read into a copy, and the caller's settings are assigned once at the end, after the
// clamp. The caller therefore never holds a half-loaded or unclamped state.
void LoadScopeProfile(const platform::RegistryTree& tree, unsigned instance, ScopeSettings& settings) {
  ProfileSection section(tree, ScopeProfileKeyPath(instance));
  ScopeSettings s = settings;
  for (int t = 0; t < kScopeTraces; ++t) {
    const TraceEntries& e = kTraceEntries[t];
    section.ReadFlag(e.enabled, s.traceEnabled[size_t(t)]);
    section.ReadUnsigned(e.channel, s.traceChannel[size_t(t)]);
    section.ReadFlag(e.timeInverted, s.timeInverted[size_t(t)]);
    section.ReadFlag(e.freqInverted, s.freqInverted[size_t(t)]);
    section.ReadUnsigned(e.color, s.traceColor[size_t(t)]);
    ReadSlider(section, e.timeValue, e.timeMax, e.timeMin, s.timeRange[size_t(t)]);
    ReadSlider(section, e.freqValue, e.freqMax, e.freqMin, s.freqRange[size_t(t)]);
  }
  for (int i = 0; i < 3; ++i) section.ReadInt(kTimePositionEntries[i], s.timePositions[size_t(i)]);
  for (int i = 0; i < 3; ++i) section.ReadInt(kFreqPositionEntries[i], s.freqPositions[size_t(i)]);
  section.ReadInt("WindowWidth", s.frameWidth);
  section.ReadInt("WindowHeight", s.frameHeight);
  section.ReadString("Trace2Delay", s.traceDelayText);
  section.ReadInt("DisplayMode", s.displayMode);
  // The names have to stand in the same order as in the save: "HorizRangeMin" fills the maximum
  // and "HorizFreqRangeMin" the minimum.
  ReadSlider(section, "HorizValue", "HorizRangeMin", "HorizFreqRangeMin", s.timeBase);
  section.ReadInt("TriggerMode", s.triggerMode);
  // Seeding the text with the current trace lets a missing entry pass through the same parsing
  // unchanged: index 1 becomes "2" and then 1 again.
  std::string triggerChannel = FormatInt(s.triggerTrace + 1);
  section.ReadString("TriggerChannel", triggerChannel);
  // Only a leading number 2 selects the second trace. Anything else, such as "3" or a text without
  // digits, selects the first.
  s.triggerTrace = ParseIntPrefix(triggerChannel) == 2 ? 1 : 0;
  section.ReadTenths("TriggerDelay", s.triggerDelay);
  section.ReadFlag("TriggerEdge", s.triggerRising);
  section.ReadInt("TriggerLevel", s.triggerLevel);
  section.ReadUnsigned("FrequencyMax", s.freqMax);
  section.ReadUnsigned("FrequencyMin", s.freqMin);
  section.ReadFlag("ToolbarVisible", s.toolBarVisible);
  section.ReadFlag("StatusbarVisible", s.statusBarVisible);
  section.ReadFlag("ShowToolTip", s.toolTips);
  // The entries can hold any 32-bit value or any text, so the limits are applied here, before the
  // caller sees the result.
  ClampScopeSettings(s);
  settings = std::move(s);
}

void LoadScopeProfile(unsigned instance, ScopeSettings& settings) {
  LoadScopeProfile(platform::RegistryTree::CurrentUser(), instance, settings);
}

}  // namespace oscilloscope
