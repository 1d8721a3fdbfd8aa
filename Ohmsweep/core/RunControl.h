#pragma once
// What the impedance program decides without a window when it starts and after a run:
// the calibration settings, the measuring method and its reference channels (or why the
// system cannot be measured), the impedance packet for the instruments, and the switch
// check's pulse pattern.

#include "ChannelGrid/core/GridChannels.h"
#include "ChannelGrid/impedance/ImpedanceMeasurement.h"
#include "instlib/qzEventRecords.h"

#include <functional>
#include <string>

namespace ohmsweep {

// A number from a text setting; a text that is not a number keeps the default (a
// calibration slope of 0 would make every impedance equal to the offset).
double SettingNumber(const std::string& text, double defaultValue);

struct Settings {
  impedance::Calibration calibration;
  double rmsReference = 3000.0;   // "RMSReference": the switch-check threshold
  double refPercentage = 0.95;    // "RefPercentage": the second reference's share
};

// Reads an entry of the per-instance section "Calculations": its text, or the default.
using SettingText = std::function<std::string(const char* entry, const char* defaultText)>;
Settings ReadSettings(const SettingText& calculations, bool patientCable);

inline constexpr const char* kNoFrontEndText =
    "This system does not have enough channels to calculate impedances.  Is your hub connected properly?";
inline constexpr const char* kNoReferenceText =
    "This system does not have enough channels to calculate impedances using the patient cable.  If you want to "
    "switch to Halvix Headstage mode, click Tools Options in Nexora.";
inline constexpr const char* kMultiInstrumentText =
    "This system does not support using an analog Patient Cable.  If you want to switch to Halvix Headstage mode, "
    "click Tools Options in Nexora.";

struct ModeChoice {
  bool patientCable = false;
  uint32_t referenceChannel = 125;
  uint32_t secondReferenceChannel = 123;
  bool refused = false;       // the window is not created: the program ends
  bool closeAtOnce = false;   // the window is created and closes again
  std::string message;        // shown unless the run is unattended; empty for none
};

// The method of the shared setting "ImpedanceType" on these channels.
ModeChoice ChooseMode(const std::string& impedanceType, const grid::GridChannels& channels);

// The impedance packet: channel i + 1's impedance in entry i, for the front-end channels
// and at most 252 of them; the rest 0.
qzPKT_IMPEDANCE BuildImpedancePacket(const impedance::ImpedanceMeasurement& measurement);
// Sends it once to every running instrument (qzSendPacketToAllInstruments' result).
int SendImpedancePacket(const impedance::ImpedanceMeasurement& measurement);

// The switch check of the headstage: at least 21 cells without a loud sample and more
// than 8 whose correctly timed pulse follows one of the cell before.
bool DetectPulsePattern(impedance::ImpedanceMeasurement& measurement);

}  // namespace ohmsweep
