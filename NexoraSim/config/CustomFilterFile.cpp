/*
 * Turns one XML parameter file into a filter definition packet and sends it to the running
 * instruments. The load works in three stages: the fields are read and checked into a plain
 * structure, a packet is built from that structure, and the packet goes out once per instrument.
 * Each stage runs only if the one before succeeded, so a rejected file sends nothing. Reading
 * reports a problem as text and building as a result code; the public function turns either into
 * one notice.
 */
#include "NexoraSim/config/CustomFilterFile.h"

#include <cstring>
#include <string>
#include <vector>

#include "NexoraSim/config/ConfigMessages.h"
#include "NexoraSim/config/XmlParamFile.h"
#include "instlib/qzChannels.h"
#include "instlib/qzRings.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/qzSystemRecords.h"

namespace {

constexpr unsigned kFirstCustomFilter = 13;
// The three markers stand for a field the file lacks, so a file that really contains its field's
// marker, such as a gain of 100, is also refused as incomplete.
constexpr double kMissingFrequency = -1.0;
constexpr unsigned kMissingOrder = 100;
constexpr double kMissingNumber = 100.0;
constexpr size_t kMaxLabelChars = 15;

// What the file says, once every field has been read and checked.
struct FilterFields {
  std::string label;
  std::string type;
  double lowHz = kMissingFrequency;
  double highHz = kMissingFrequency;
  // Must start as the marker: the unsigned lookup takes no default, unlike the text and double
  // ones, so a missing order is recognized by this initial value.
  unsigned order = kMissingOrder;
  std::string calcType;
  double gain = kMissingNumber;
  double coefficients[8] = {};
};

// Reads every field in the file's order; on the first problem returns its reason.
std::string ReadFields(const XmlParamFile& file, FilterFields& f) {
  if (!file.GetString("Custom_NSP_Filter:Filter_label", f.label, "")) return "Unable to read filter label.";
  if (f.label.empty() || f.label.size() > kMaxLabelChars)
    return "Filter label is either empty or over 15 characters long.";
  if (!file.GetString("Custom_NSP_Filter:Filtertype", f.type, "")) return "Unable to read filter type.";
  if (f.type.empty()) return "No filter type listed.";
  if (!file.GetDouble("Custom_NSP_Filter:Low_frequency", f.lowHz, kMissingFrequency))
    return "Unable to read low frequency of filter.";
  if (f.lowHz == kMissingFrequency) return "No low frequency listed in file (must have a value even if not used).";
  if (!file.GetDouble("Custom_NSP_Filter:High_frequency", f.highHz, kMissingFrequency))
    return "Unable to read high frequency of filter.";
  if (f.highHz == kMissingFrequency)
    return "No high frequency listed in file (must have a value even if not used).";
  std::vector<std::string> orderPath;
  SplitParamPath("Custom_NSP_Filter:SOS_order", orderPath);
  if (!GetParamUInt(file.params, orderPath, f.order)) return "Unable to read order of filter.";
  if (f.order == kMissingOrder) return "No filter order listed in file.";
  if (!file.GetString("Custom_NSP_Filter:Calc_type", f.calcType, ""))
    return "Unable to read filter calculation type.";
  if (f.calcType.empty()) return "No filter calculation type (like Butterworth) listed.";
  if (!file.GetDouble("Custom_NSP_Filter:Gain", f.gain, kMissingNumber)) return "Unable to read gain of filter.";
  if (f.gain == kMissingNumber) return "No gain listed in file.";
  static const char* const kCoefficients[8] = {
      "Custom_NSP_Filter:BA_coefficients:SOS_1:a1", "Custom_NSP_Filter:BA_coefficients:SOS_1:a2",
      "Custom_NSP_Filter:BA_coefficients:SOS_1:b1", "Custom_NSP_Filter:BA_coefficients:SOS_1:b2",
      "Custom_NSP_Filter:BA_coefficients:SOS_2:a1", "Custom_NSP_Filter:BA_coefficients:SOS_2:a2",
      "Custom_NSP_Filter:BA_coefficients:SOS_2:b1", "Custom_NSP_Filter:BA_coefficients:SOS_2:b2"};
  for (int i = 0; i < 8; ++i) {
    if (!file.GetDouble(kCoefficients[i], f.coefficients[i], kMissingNumber))
      return "Unable to read a filter coefficient.";
    if (f.coefficients[i] == kMissingNumber) return "At least one filter coefficient is missing.";
  }
  return {};
}

// One side of the filter description: a corner in mHz, its order and its type.
struct Corner {
  uint32_t freq = 0;
  uint32_t order = 0;
  uint32_t type = 0;
};

// A corner that reaches the instrument must be a frequency it can filter at; the range
// also keeps the conversion to milli-hertz defined.
bool MakeCorner(double hz, unsigned order, uint32_t type, Corner& corner) {
  // Written as a negated range so that NaN, which fails both comparisons, is rejected too. The
  // largest accepted value, 15000 Hz, becomes 15000000 and fits 32 bits.
  if (!(hz > 0.0 && hz <= kMaxFilterCornerHz)) return false;
  corner = Corner{static_cast<uint32_t>(hz * 1000.0), order, type};
  return true;
}

enum class BuildResult { Ok, InvalidType, LowOutOfRange, HighOutOfRange };

BuildResult BuildPacket(const FilterFields& f, unsigned filterIndex, qzPKT_FILTINFO& packet) {
  // Clears the caller's uninitialized packet; the label copy below brings no terminator of its own
  // and relies on these zeros.
  std::memset(&packet, 0, sizeof packet);
  packet.header.chid = qzCHID_CONFIG;
  packet.header.type = qzTYPE_FILTINFO_SET;
  // Counted in 32-bit words after the header, hence the division by 4.
  packet.header.dlen = (sizeof packet - qzPKT_HEADER_SIZE) / 4;
  packet.proc = 1;
  // Index 0 gives filter 13, index 3 gives 16.
  packet.filter = kFirstCustomFilter + filterIndex;
  std::memcpy(packet.desc.label, f.label.data(), f.label.size());

  // The comparison is exact and case-sensitive; any other calculation type is sent as off rather
  // than refused, unlike an unknown filter type.
  const uint32_t b = f.calcType == "Butterworth" ? qzFILTTYPE_BUTTERWORTH : qzFILTTYPE_OFF;
  const bool lowPass = f.type == "Low-pass", highPass = f.type == "High-pass";
  const bool bandPass = f.type == "Band-pass", bandReject = f.type == "Band-reject";
  if (!lowPass && !highPass && !bandPass && !bandReject) return BuildResult::InvalidType;
  // The high-pass side of a band-pass is its lower edge, of a band-reject its upper one.
  Corner hp, lp;
  // For a band-reject from 50 to 60 Hz the high-pass corner becomes 60000 and the low-pass corner
  // 50000; a band-pass with the same edges gets them the other way round. A plain low-pass or
  // high-pass leaves the other corner at its zeros.
  if (highPass || bandReject) {
    if (!MakeCorner(f.highHz, f.order, b, hp)) return BuildResult::HighOutOfRange;
  } else if (bandPass && !MakeCorner(f.lowHz, f.order, b, hp)) {
    return BuildResult::LowOutOfRange;
  }
  if (lowPass || bandReject) {
    if (!MakeCorner(f.lowHz, f.order, b, lp)) return BuildResult::LowOutOfRange;
  } else if (bandPass && !MakeCorner(f.highHz, f.order, b, lp)) {
    return BuildResult::HighOutOfRange;
  }
  packet.desc.hpfreq = hp.freq;
  packet.desc.hporder = hp.order;
  packet.desc.hptype = hp.type;
  packet.desc.lpfreq = lp.freq;
  packet.desc.lporder = lp.order;
  packet.desc.lptype = lp.type;
  packet.gain = f.gain;
  // Must list the fields in the order of kCoefficients, because values are matched by index alone:
  // index 5 is a2 of the second section in both.
  double* const sos[8] = {&packet.sos1a1, &packet.sos1a2, &packet.sos1b1, &packet.sos1b2,
                          &packet.sos2a1, &packet.sos2a2, &packet.sos2b1, &packet.sos2b2};
  for (int i = 0; i < 8; ++i) *sos[i] = f.coefficients[i];
  return BuildResult::Ok;
}

}  // namespace

bool LoadCustomFilterXml(const char* path, unsigned filterIndex, ConfigMessages& messages) {
  XmlParamFile file;
  file.Load(path);
  const std::string prefix = std::string("Digital Filter XML File ") + (path ? path : "") + " is invalid: ";

  FilterFields fields;
  const std::string reason = ReadFields(file, fields);
  if (!reason.empty()) {
    messages.Notice(prefix + reason);
    return false;
  }
  qzPKT_FILTINFO packet;
  switch (BuildPacket(fields, filterIndex, packet)) {
    case BuildResult::Ok:
      break;
    case BuildResult::InvalidType:
      messages.Notice("Invalid Filter Type!");
      return false;
    case BuildResult::LowOutOfRange:
      messages.Notice(prefix + "Low frequency of filter must be above 0 and at most 15000 Hz.");
      return false;
    case BuildResult::HighOutOfRange:
      messages.Notice(prefix + "High frequency of filter must be above 0 and at most 15000 Hz.");
      return false;
  }
  // States are asked for by numbers from 1, while the header counts from 0: instrument 1 is sent
  // with 0. The one packet is reused, with only this field changed between sends.
  for (uint32_t instrument = 1; instrument <= qzMAX_INSTRUMENTS; ++instrument) {
    if (qzGetInstrumentState(instrument) != qzINSTRUMENT_RUNNING) continue;
    packet.header.instrument = static_cast<uint8_t>(instrument - 1);
    qzSendPacket(&packet.header, 0);
  }
  return true;
}
