#pragma once
// A rig of one to three processors stored in a test instance the way the main program
// stores reports: processors, channel records of every kind, sample groups, filters,
// n-trodes and the processor-wide settings. Channels get their system numbers in the
// order processors are added, so add a processor's channels before the next processor.

#include "instlib/qzConfigImage.h"
#include "instlib/qzRecords.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"

#include <cstdint>
#include <initializer_list>

namespace rigtree::testing {

class TestRig {
 public:
  explicit TestRig(instlib::testing::TestInstance& instance);

  void AddProcessor(uint32_t proc, bool running = true);
  // The next channel of `proc` (its record present, its label set); returns its system number.
  uint32_t AddChannel(uint32_t proc, uint32_t chancaps, const char* label);
  uint32_t AddFrontEnd(uint32_t proc, const char* label);     // spikes and sampling capable
  uint32_t AddAnalogIn(uint32_t proc, const char* label);     // not front end
  uint32_t AddOutput(uint32_t proc, const char* label, bool audio);
  uint32_t AddDigitalIn(uint32_t proc, const char* label);
  uint32_t AddDigitalOut(uint32_t proc, const char* label);
  uint32_t AddSerial(uint32_t proc, const char* label);

  void SetGroup(uint32_t proc, uint32_t group, const char* label, std::initializer_list<uint16_t> localChans);
  void SetFilter(uint32_t proc, uint32_t filter, const char* label, uint32_t hpfreq, uint32_t hporder, uint32_t hptype,
                 uint32_t lpfreq, uint32_t lporder, uint32_t lptype);
  void SetNTrode(uint32_t ntrode, uint32_t proc, const char* label, std::initializer_list<uint16_t> sites);
  void SetLnc(uint32_t proc, uint32_t frequency, uint32_t refchan);
  void SetAdaptive(uint32_t proc, uint32_t mode, float rate, uint32_t ref1, uint32_t ref2);
  void SetSpikeLength(uint32_t length, uint32_t pretrigger);

  qzPKT_CHANINFO& Chan(uint32_t chan) { return cfg_->chaninfo[chan - 1]; }
  qzCFGBUFF& Cfg() { return *cfg_; }
  uint32_t Count() const { return count_; }

 private:
  instlib::testing::TestInstance& instance_;
  qzCFGBUFF* cfg_;
  qzSTATUSBUFF* status_;
  uint32_t count_ = 0;
};

}  // namespace rigtree::testing
