/*
 * Makes the decisions around a run that need no window: it reads the calibration numbers, picks
 * the measuring mode from the channels present, packs the impedances for the instruments and
 * recognises the switch check's pulse pattern. ChooseMode reports a problem through flags and a
 * message in its result, and acting on them is left to the caller. The functions share no state
 * and work on the channels or measurement passed in.
 */
#include "Ohmsweep/core/RunControl.h"

#include "instlib/qzRings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ohmsweep {
namespace {

constexpr uint32_t kImpedanceValues = 252;
constexpr uint32_t kFlatCellsNeeded = 21;
constexpr uint32_t kPairedCellsNeeded = 9;

bool HasLocalNumber(const grid::GridChannels& channels, uint32_t local) {
  for (uint32_t n : channels.local)
    if (n == local) return true;
  return false;
}

}  // namespace

double SettingNumber(const std::string& text, double defaultValue) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno only on an error, so an ERANGE left by an earlier call would discard a good
  // number.
  errno = 0;
  const double value = std::strtod(begin, &end);
  // Only the start of the text has to be a number: "12abc" gives 12, while "abc", an empty text,
  // "inf" and "nan" give the default.
  if (end == begin || errno == ERANGE || !std::isfinite(value)) return defaultValue;
  return value;
}

Settings ReadSettings(const SettingText& calculations, bool patientCable) {
  const auto number = [&](const char* entry, const char* defaultText) {
    // The default text serves twice: the callback may return it for a missing entry, and its
    // number replaces text that cannot be read.
    return SettingNumber(calculations(entry, defaultText), std::atof(defaultText));
  };
  Settings settings;
  settings.calibration.m = number("mValue", "5.4");
  settings.calibration.expectedRms = number("ExpectedRMS", "4460");
  settings.calibration.b = number("bValue", "34");
  settings.calibration.minimum = number("MinValue", patientCable ? "50" : "15");
  settings.calibration.maximum = number("MaxValue", "800");
  settings.rmsReference = number("RMSReference", "3000.0");
  settings.refPercentage = number("RefPercentage", "0.95");
  return settings;
}

ModeChoice ChooseMode(const std::string& impedanceType, const grid::GridChannels& channels) {
  ModeChoice choice;
  // The comparison is exact, so an empty or differently cased type also takes this branch, where
  // the reference channels keep their initial 125 and 123.
  if (impedanceType != "PatientCable") {
    if (channels.FrontEndCount() == 0) {
      choice.closeAtOnce = true;
      choice.message = kNoFrontEndText;
    }
    return choice;
  }
  if (channels.multiInstrument) {
    choice.refused = true;
    choice.message = kMultiInstrumentText;
    return choice;
  }
  choice.patientCable = true;
  // 0 stands for a channel that is not there. Only the first reference is required; a missing
  // second one does not refuse the run.
  choice.referenceChannel = HasLocalNumber(channels, 125) ? 125 : 0;
  choice.secondReferenceChannel = HasLocalNumber(channels, 123) ? 123 : 0;
  if (choice.referenceChannel == 0) {
    choice.refused = true;
    choice.message = kNoReferenceText;
  }
  return choice;
}

qzPKT_IMPEDANCE BuildImpedancePacket(const impedance::ImpedanceMeasurement& measurement) {
  qzPKT_IMPEDANCE packet{};
  packet.header.chid = qzCHID_CONFIG;
  packet.header.type = qzTYPE_IMPEDANCE_SET;
  packet.header.dlen = kImpedanceValues;
  // With 256 front-end channels the count is 252, and the last four are not sent.
  const uint32_t count = std::min(measurement.Channels().FrontEndCount(), kImpedanceValues);
  for (uint32_t i = 0; i < count; ++i) {
    // Reset for each channel, so one without a cell is sent as 0 and not with its neighbour's
    // value.
    double z = 0.0;
    if (const impedance::ImpedanceCell* cell = measurement.Cell(i + 1)) cell->GetValues(nullptr, &z);
    packet.data[i] = float(z);
  }
  return packet;
}

int SendImpedancePacket(const impedance::ImpedanceMeasurement& measurement) {
  qzPKT_IMPEDANCE packet = BuildImpedancePacket(measurement);
  return qzSendPacketToAllInstruments(&packet.header, 0);
}

bool DetectPulsePattern(impedance::ImpedanceMeasurement& measurement) {
  uint32_t flat = 0, paired = 0;
  bool previousTimed = false;
  for (uint32_t channel = 1; channel <= measurement.Channels().total; ++channel) {
    impedance::ImpedanceCell* cell = measurement.Cell(channel);
    // A channel without a cell leaves previousTimed alone, so the cells on either side of it count
    // as neighbours.
    if (!cell) continue;
    const uint32_t timing = cell->CheckPulseTiming();
    if (timing == 0) ++flat;
    // Timings 1, 1, 1 make two pairs and 1, 0, 1 none, so an unbroken run of ten timed cells
    // reaches the nine needed.
    if (timing == 1 && previousTimed) ++paired;
    previousTimed = timing == 1;
  }
  return flat >= kFlatCellsNeeded && paired >= kPairedCellsNeeded;
}

}  // namespace ohmsweep
