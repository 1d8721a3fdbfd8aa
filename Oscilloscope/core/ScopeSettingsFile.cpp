/*
 * Turns a ScopeSettings value into .ocf XML text and back. On a save, OcfValues lists every key
 * with its text, FillOcfParams puts the pairs into an XmlParamFile under the root element, and
 * that object formats or writes them. On a load, the text is read twice: DocumentProblem checks it
 * with Qt's strict reader and collects the value elements, then the parameter store parses it, and
 * UnmappedElement compares the two results. Only then does ApplyOcfValues fill a copy of the
 * settings, which replaces the caller's. Key names are spelt out on both sides and must be changed
 * together.
 */
#include "Oscilloscope/core/ScopeSettings.h"
#include "platform/kernel/RegularFile.h"

#include "NexoraSim/config/XmlParamFile.h"
#include "Oscilloscope/core/ScopeSettingsText.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace oscilloscope {
namespace {

constexpr const char* kRoot = "Oscilloscope";
constexpr const char* kLineEnd = "\r\n";

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }
// Trace flags are saved in capitals, bars and tool tips in title case. The reader ignores case, so
// either spelling loads.
const char* TitleTrueFalse(bool value) { return value ? "True" : "False"; }

const char* TriggerModeName(int mode) {
  switch (mode) {
    case kScopeTriggerOff: return "Off";
    case kScopeTriggerAuto: return "Auto";
    case kScopeTriggerNormal: return "Normal";
    case kScopeTriggerSingle: return "Single";
    default: return "";
  }
}

// The match is exact and case-sensitive. Any other text, including the empty one TriggerModeName
// gives for an unknown mode, reads as Off.
int TriggerModeOf(const std::string& name) {
  if (name == "Auto") return kScopeTriggerAuto;
  if (name == "Normal") return kScopeTriggerNormal;
  if (name == "Single") return kScopeTriggerSingle;
  return kScopeTriggerOff;
}

// Every key with its text, as a save writes them.
std::vector<std::pair<std::string, std::string>> OcfValues(const ScopeSettings& s) {
  std::vector<std::pair<std::string, std::string>> values;
  auto add = [&](std::string key, std::string text) { values.emplace_back(std::move(key), std::move(text)); };
  for (int t = 0; t < kScopeTraces; ++t) {
    // Trace keys count from 1 while the arrays count from 0: index 0 is written as "Channel1...".
    const std::string n = std::to_string(t + 1);
    const size_t i = size_t(t);
    add("Channel" + n + "Enabled", TrueFalse(s.traceEnabled[i]));
    add("Channel" + n + "Channel", FormatInt(s.traceChannel[i]));
    add("Channel" + n + "Color", FormatInt(s.traceColor[i]));
    add("Channel" + n + "VRange", FormatTenths(s.timeRange[i].value));
    add("Channel" + n + "VRangeMax", FormatTenths(s.timeRange[i].maximum));
    add("Channel" + n + "VRangeMin", FormatTenths(s.timeRange[i].minimum));
    add("Channel" + n + "FreqVRange", FormatTenths(s.freqRange[i].value));
    add("Channel" + n + "FreqVRangeMax", FormatTenths(s.freqRange[i].maximum));
    add("Channel" + n + "FreqVRangeMin", FormatTenths(s.freqRange[i].minimum));
    add("Channel" + n + "InvertedFreq", TrueFalse(s.freqInverted[i]));
  }
  // The key of trace 1's time inversion is spelt with a letter l; files keep it so.
  add("ChannellInvertedTime", TrueFalse(s.timeInverted[0]));
  add("Channel2InvertedTime", TrueFalse(s.timeInverted[1]));
  // Here the number in the key is the array index itself, not a trace number plus one: Channel0 is
  // the single marker, Channel1 and Channel2 are the zero lines of traces 1 and 2.
  for (int p = 0; p < 3; ++p) {
    add("Channel" + std::to_string(p) + "OffsetTime", FormatInt(s.timePositions[size_t(p)]));
    add("Channel" + std::to_string(p) + "OffsetFreq", FormatInt(s.freqPositions[size_t(p)]));
  }
  add("FrameWidth", FormatInt(s.frameWidth));
  add("FrameHeight", FormatInt(s.frameHeight));
  add("Channel2Delay", s.traceDelayText);
  add("DisplayMode", s.displayMode == kScopeFrequencyMode ? "Frequency" : "Time");
  add("MsPerDiv", FormatTenths(s.timeBase.value));
  add("MsPerDivMax", FormatTenths(s.timeBase.maximum));
  add("MsPerDivMin", FormatTenths(s.timeBase.minimum));
  add("TriggerMode", TriggerModeName(s.triggerMode));
  // Stored counting from 1: triggerTrace 0 is written as "1" and 1 as "2", the one text the reader
  // takes for trace 2.
  add("TriggerChannel", FormatInt(s.triggerTrace + 1));
  add("TriggerDelay", FormatTenths(s.triggerDelay));
  add("TriggerEdge", s.triggerRising ? "Rising" : "Falling");
  add("TriggerLevel", FormatInt(s.triggerLevel));
  add("FreqMax", FormatInt(s.freqMax));
  add("FreqMin", FormatInt(s.freqMin));
  add("ToolBar", TitleTrueFalse(s.toolBarVisible));
  add("StatusBar", TitleTrueFalse(s.statusBarVisible));
  add("ToolTip", TitleTrueFalse(s.toolTips));
  return values;
}

// The parameter store a save writes: every key under the root element.
void FillOcfParams(const ScopeSettings& settings, XmlParamFile& file) {
  // The store addresses a value as "Oscilloscope:FrameWidth", root and key joined by a colon.
  // ParseOcf builds its lookups the same way.
  for (const auto& [key, text] : OcfValues(settings)) file.SetValue((std::string(kRoot) + ":" + key).c_str(), text);
}

// A key's text, or its default when the file does not have it.
using OcfLookup = std::function<std::string(const char* key, const char* fallback)>;

// The lookup is passed in so that one routine serves both a parsed file and OcfDefaultSettings.
// Defaults are texts that go through the same parsing as file values, so an absent key and a key
// holding its default text give the same setting.
void ApplyOcfValues(const OcfLookup& get, ScopeSettings& s) {
  // Anything but "TRUE" in some mix of cases is false, so "1" or "yes" switches a flag off.
  auto flag = [&](const char* key, const char* fallback) { return EqualsIgnoringCase(get(key, fallback), "TRUE"); };
  auto tenths = [&](const char* key, const char* fallback) { return ParseFloatPrefix(get(key, fallback)); };
  auto integer = [&](const char* key, const char* fallback) { return ParseIntPrefix(get(key, fallback)); };
  auto slider = [&](ScopeSliderValues& out, const std::string& key, const char* value, const char* maximum,
                    const char* minimum) {
    out.value = tenths(key.c_str(), value);
    out.maximum = tenths((key + "Max").c_str(), maximum);
    out.minimum = tenths((key + "Min").c_str(), minimum);
  };
  static constexpr const char* kChannelDefaults[kScopeTraces] = {"Chan1", "Chan2"};
  // Colours are 0x00BBGGRR, so these are green and cyan, not the start-up colours of
  // ScopeSettings.
  static constexpr const char* kColorDefaults[kScopeTraces] = {"0x00FF00", "0xFFFF00"};
  static constexpr const char* kEnabledDefaults[kScopeTraces] = {"True", "False"};
  for (int t = 0; t < kScopeTraces; ++t) {
    const std::string n = "Channel" + std::to_string(t + 1);
    const size_t i = size_t(t);
    s.traceEnabled[i] = flag((n + "Enabled").c_str(), kEnabledDefaults[t]);
    // A number outside the channels leaves the trace's channel as it is.
    const int channel = integer((n + "Channel").c_str(), kChannelDefaults[t]);
    // The signed number is tested before the cast, so a negative one cannot turn into a huge
    // channel. Without the test, 597 would reach ClampScopeSettings and become 0, "none", instead
    // of keeping the current channel.
    if (channel >= 1 && channel <= int(kScopeMaxChannel)) s.traceChannel[i] = uint32_t(channel);
    s.traceColor[i] = uint32_t(ParseColorPrefix(get((n + "Color").c_str(), kColorDefaults[t])));
    s.freqInverted[i] = flag((n + "InvertedFreq").c_str(), "False");
    slider(s.timeRange[i], n + "VRange", "90.0", "8191.0", "1.0");
    slider(s.freqRange[i], n + "FreqVRange", "7.0", "40.0", "0.2");
  }
  // Must match the spelling in OcfValues. If only one side changed, trace 1's inversion would load
  // as its default, False.
  s.timeInverted[0] = flag("ChannellInvertedTime", "False");
  s.timeInverted[1] = flag("Channel2InvertedTime", "False");
  for (int p = 0; p < 3; ++p) {
    s.timePositions[size_t(p)] = integer(("Channel" + std::to_string(p) + "OffsetTime").c_str(), "0");
    s.freqPositions[size_t(p)] = integer(("Channel" + std::to_string(p) + "OffsetFreq").c_str(), "0");
  }
  s.frameWidth = integer("FrameWidth", "800");
  s.frameHeight = integer("FrameHeight", "700");
  // Kept as text here. ClampScopeSettings checks it against five divisions of the new time base:
  // at 1000 ms per division, a delay of 6000 is pulled back to 5000.
  s.traceDelayText = get("Channel2Delay", "0.0");
  s.displayMode = get("DisplayMode", "Time") == "Time" ? kScopeTimeMode : kScopeFrequencyMode;
  slider(s.timeBase, "MsPerDiv", "1000.0", "1000.0", "0.1");
  s.triggerMode = TriggerModeOf(get("TriggerMode", "Off"));
  // The clamp below puts this back to trace 1 unless trace 2 is enabled, so a file with
  // TriggerChannel 2 but no Channel2Enabled triggers on trace 1.
  s.triggerTrace = get("TriggerChannel", "1") == "2" ? 1 : 0;
  s.triggerDelay = tenths("TriggerDelay", "0");
  s.triggerRising = get("TriggerEdge", "Rising") == "Rising";
  s.triggerLevel = integer("TriggerLevel", "50");
  // Negative numbers become 0 before the cast. Otherwise -5 would wrap to 4294967291 and be
  // clamped to 15000 rather than 0.
  s.freqMax = uint32_t(std::max(integer("FreqMax", "15000"), 0));
  s.freqMin = uint32_t(std::max(integer("FreqMin", "0"), 0));
  s.toolBarVisible = EqualsIgnoringCase(get("ToolBar", "True"), "True");
  s.statusBarVisible = EqualsIgnoringCase(get("StatusBar", "True"), "True");
  s.toolTips = EqualsIgnoringCase(get("ToolTip", "True"), "True");
  // Must come last, because some limits depend on other fields: the trace delay on the time base,
  // the trigger trace on trace 2 being enabled.
  ClampScopeSettings(s);
}

// An element without child elements below the root, by the names on its way down.
struct OcfLeaf {
  // Runs from the root to the element itself, for example {"Oscilloscope", "FrameWidth"}.
  std::vector<std::string> path;
  qint64 line = 0;
};

// Why the text is no oscilloscope configuration file; empty when it is one. The elements
// that hold values go to `leaves`.
std::string DocumentProblem(std::string_view text, std::vector<OcfLeaf>& leaves) {
  // fromRawData does not copy the bytes, so `text` must stay alive and unchanged while the reader
  // is in use.
  QXmlStreamReader reader(QByteArray::fromRawData(text.data(), int(text.size())));
  bool rootSeen = false;
  struct Open {
    std::string name;
    qint64 line = 0;
    bool hasChild = false;
  };
  // The stack of elements not yet closed, root first. An element that closes without having had a
  // child is a leaf.
  std::vector<Open> open;
  // atEnd is also true after a parse error, so malformed text ends the loop and is reported by
  // hasError below.
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    // A document type could declare entities that expand without end: never needed here.
    if (token == QXmlStreamReader::DTD) return "it declares a document type";
    if (token == QXmlStreamReader::StartElement) {
      if (!rootSeen && reader.name() != QLatin1String(kRoot)) return "its root element is not <Oscilloscope>";
      rootSeen = true;
      if (!open.empty()) open.back().hasChild = true;
      open.push_back({reader.name().toString().toStdString(), reader.lineNumber(), false});
    } else if (token == QXmlStreamReader::EndElement && !open.empty()) {
      // The size test leaves out the root: an empty root element yields no leaves and is accepted,
      // with every key at its default.
      if (!open.back().hasChild && open.size() > 1) {
        OcfLeaf leaf;
        for (const Open& element : open) leaf.path.push_back(element.name);
        leaf.line = open.back().line;
        leaves.push_back(std::move(leaf));
      }
      open.pop_back();
    }
  }
  if (reader.hasError()) {
    std::string why = reader.errorString().toStdString();
    // ParseOcf ends the sentence with its own full stop.
    if (!why.empty() && why.back() == '.') why.pop_back();
    return "line " + std::to_string(reader.lineNumber()) + ": " + why;
  }
  if (!rootSeen) return "it holds no element";
  return {};
}

// The first value element that the parameter store did not take in; empty when it took
// them all. A key the store misses would silently take its default.
std::string UnmappedElement(const XML_Param_Notify& params, const std::vector<OcfLeaf>& leaves) {
  for (const OcfLeaf& leaf : leaves) {
    // The parent's path selects the node and the last name is looked up among its entries. A leaf
    // has at least two names, so the parent path is never empty.
    const std::vector<std::string> nodePath(leaf.path.begin(), leaf.path.end() - 1);
    const XmlParamNode* node = params.FindNode(nodePath);
    if (node == nullptr || node->entries.count(leaf.path.back()) == 0)
      return "line " + std::to_string(leaf.line) + ": the element <" + leaf.path.back() + "> cannot be read";
  }
  return {};
}

}  // namespace

std::string OcfSavePath(const std::string& chosen) {
  // The search is case-sensitive and looks anywhere in the path: "a.ocf.bak" stays as it is,
  // "A.OCF" becomes "A.OCF.ocf".
  if (chosen.find(".ocf") != std::string::npos) return chosen;
  return chosen + ".ocf";
}

ScopeSettings OcfDefaultSettings(const ScopeSettings& current) {
  ScopeSettings settings = current;
  // This lookup ignores the key and answers with the fallback, as if the file held no key at all.
  ApplyOcfValues([](const char*, const char* fallback) { return std::string(fallback); }, settings);
  return settings;
}

std::string FormatOcf(const ScopeSettings& settings) {
  XmlParamFile file;
  FillOcfParams(settings, file);
  return file.Text(kLineEnd);
}

bool SaveOcfFile(const std::string& path, const ScopeSettings& settings, std::string& error) {
  XmlParamFile file;
  FillOcfParams(settings, file);
  // Cleared so that an error left by an earlier call is not reported as the reason. If Save fails
  // without setting errno, the message names only the path.
  errno = 0;
  if (file.Save(path.c_str(), 0666, kLineEnd)) return true;
  error = "Cannot write the configuration file \"" + path + "\"";
  if (errno != 0) error += std::string(": ") + std::strerror(errno);
  error += ".";
  return false;
}

bool ParseOcf(std::string_view text, ScopeSettings& settings, std::string& error) {
  std::vector<OcfLeaf> leaves;
  std::string problem = DocumentProblem(text, leaves);
  XmlParamFile file;
  if (problem.empty()) {
    // The store has to be connected before Parse runs, since it is filled from what the stream
    // reports while parsing.
    file.stream.SetNotify(&file.params);
    if (!text.empty()) file.stream.Parse(text.data(), int(text.size()));
    problem = UnmappedElement(file.params, leaves);
  }
  if (!problem.empty()) {
    error = "This is not an oscilloscope configuration file: " + problem + ".";
    return false;
  }
  // Starts from the current settings so that a channel without a valid number keeps its value. The
  // caller's object is assigned only after everything has succeeded.
  ScopeSettings parsed = settings;
  ApplyOcfValues(
      [&file](const char* key, const char* fallback) {
        std::string value;
        file.GetString((std::string(kRoot) + ":" + key).c_str(), value, fallback);
        return value;
      },
      parsed);
  settings = std::move(parsed);
  return true;
}

bool LoadOcfFile(const std::string& path, ScopeSettings& settings, std::string& error) {
  int failure = 0;
  // One byte more than allowed is requested so that an oversized file can be told apart: 1048576
  // bytes pass, while 1048577 fail the size test below.
  const std::optional<std::string> text = platform::ReadRegularFile(path, kOcfMaxFileSize + 1, &failure);
  if (!text) {
    error = "Cannot open the configuration file \"" + path + "\": " + platform::ReadErrorText(failure) + ".";
    return false;
  }
  if (text->size() > kOcfMaxFileSize) {
    error = "The file \"" + path + "\" is too large to be an oscilloscope configuration file.";
    return false;
  }
  std::string problem;
  if (ParseOcf(*text, settings, problem)) return true;
  error = "Cannot read \"" + path + "\". " + problem;
  return false;
}

}  // namespace oscilloscope
