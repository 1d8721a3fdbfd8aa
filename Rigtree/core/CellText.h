#pragma once
// The cell texts of the lists as functions of the values the getters read.

#include <cstdint>
#include <string>

namespace rigtree {

std::string SignalTypeText(bool raw, bool spikes, bool continuous);
std::string LncModeText(uint32_t ainpopts);                 // full layout
std::string LncRateText(uint32_t ainpopts, uint32_t rate);  // acquisition-group layout
std::string SortingAlgorithmText(uint32_t spkopts);          // by the spike option bits
std::string SortingMethodText(uint32_t algorithm);           // by the statistics' number
std::string AmplitudeRejectText(bool enabled, int negative, int positive);
std::string RangeText(int32_t minimum, int32_t maximum, const char* unit, std::size_t unitSize);
// The output's function names; `monitor` is cleared when the output does not follow it.
std::string AoutFunctionText(uint32_t aoutopts, uint32_t& monitor);
std::string DinpBitsText(uint32_t dinpopts);
std::string DinpFunctionText(uint32_t dinpopts, uint32_t eopchar);
std::string DoutBitsText(uint32_t doutopts);
struct DoutMonitor {
  uint32_t options = 0, monitor = 0;
  int32_t value = 0;
  uint8_t trigType = 0;
  uint16_t trigChan = 0, trigValue = 0;
  uint32_t sysfreq = 30000;
};
// `label(channel)` names the trigger and monitored channels.
std::string DoutMonitorText(const DoutMonitor& d, std::string (*label)(uint32_t));
std::string BaudText(uint32_t dinpopts);
std::string FilterTypeText(uint32_t type);
std::string CornerText(uint32_t millihertz);
std::string NumberOrEmpty(uint32_t value);

}  // namespace rigtree
