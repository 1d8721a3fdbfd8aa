#pragma once
// A small instrument in a test instance: instrument 1 runs, and each Add... stores the
// next channel record of a kind into the configuration image the way the main program
// stores reports, and counts it in the status buffer. Tests then see the instance as a
// program attached to a real instrument would.
//
//   instlib::testing::TestInstance instance;
//   utilities::testing::SmallInstrument instrument(instance);
//   const uint32_t fe = instrument.AddFrontEnd();
//   instance.Inject(utilities::testing::Preview(fe, 100));

#include "instlib/qzConfigImage.h"
#include "instlib/qzRecords.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"

#include <vector>

namespace utilities::testing {

// The front-end input scaling of the simulated instrument.
constexpr qzSCALING kFrontEndScaling{-32764, 32764, -8191, 8191, 1, "uV"};

class SmallInstrument {
 public:
  explicit SmallInstrument(instlib::testing::TestInstance& instance);

  // Each returns the system-wide channel number of the record it stored.
  uint32_t AddFrontEnd(const qzSCALING& scaling = kFrontEndScaling, bool thresholdCapability = true);
  uint32_t AddDigitalInput(uint32_t dinpcaps = 0x1400);  // parallel
  uint32_t AddSerialInput(uint32_t dinpcaps = 0x08);
  uint32_t AddDigitalOutput();
  uint32_t AddAnalogOutput();

  qzPKT_CHANINFO& Chan(uint32_t channel);
  uint32_t Count() const { return count_; }

 private:
  uint32_t Add(uint32_t chancaps, const char* label);

  qzCFGBUFF* cfg_;
  qzSTATUSBUFF* status_;
  uint32_t count_ = 0;
};

using Packet = instlib::testing::Packet;
// The instrument's heartbeat (channel id 0x8000, type 0).
Packet Heartbeat();
// A periodic preview of a channel with its energy at byte 28; `dlen` shorter than the
// record's cuts it.
Packet Preview(uint32_t channel, uint32_t energy, uint16_t dlen = 10);
// An input value packet of a digital or serial input channel: its first payload word.
Packet InputValue(uint32_t channel, uint32_t word, uint16_t dlen = 3);

// A threshold request (type 0xCA) read back from the global transmit ring.
struct ThresholdRequest {
  uint32_t channel;  // within its processor
  int32_t level;
  bool operator==(const ThresholdRequest&) const = default;
};
std::vector<ThresholdRequest> ThresholdRequests(const std::vector<Packet>& sent);
// The digital-output requests (type 0xDD): channel within its processor and value.
struct OutputRequest {
  uint16_t channel;
  uint16_t value;
  bool operator==(const OutputRequest&) const = default;
};
std::vector<OutputRequest> OutputRequests(const std::vector<Packet>& sent);
// How many preview requests for every channel (type 0x82, channel id 0x8000) were sent.
size_t PreviewRequests(const std::vector<Packet>& sent);

}  // namespace utilities::testing
