#pragma once
// The instrument the core tests read: two running processors with channels of every
// kind, sample groups, filters, n-trodes and processor settings.

#include "Rigtree/core/testing/TestRig.h"
#include "instlib/testing/TestInstance.h"

#include <gtest/gtest.h>

namespace rigtree {

class RigFixture : public ::testing::Test {
 protected:
  RigFixture() : rig(instance) {
    rig.AddProcessor(1);
    elec1 = rig.AddFrontEnd(1, "elec1");
    elec2 = rig.AddFrontEnd(1, "elec2");
    ainp1 = rig.AddAnalogIn(1, "ainp1");
    audio1 = rig.AddOutput(1, "audio1", true);
    aout1 = rig.AddOutput(1, "aout1", false);
    din1 = rig.AddDigitalIn(1, "din1");
    dout1 = rig.AddDigitalOut(1, "dout1");
    serial1 = rig.AddSerial(1, "serial1");
    rig.AddProcessor(2);
    elec3 = rig.AddFrontEnd(2, "elec3");
    elec4 = rig.AddFrontEnd(2, "elec4");

    rig.SetGroup(1, 2, "1 kS/s", {1});
    rig.SetGroup(1, 5, "30 kS/s", {1, 2});
    rig.SetGroup(1, 6, "raw", {1});
    rig.SetGroup(2, 5, "30 kS/s", {1});
    rig.SetFilter(1, 2, "250 Hz HP", 250000, 4, 0x102, 7500000, 3, 0x102);
    rig.SetFilter(1, 6, "LFP", 300, 1, 0x102, 250000, 3, 0x102);
    rig.SetFilter(1, 9, "10-250", 10000, 2, 0x102, 250000, 4, 0x102);

    // elec1: spikes and continuous at preset 2 (filter 6, group 2), in n-trode 1.
    auto& e1 = rig.Chan(elec1);
    e1.spkopts = qzSPKOPT_EXTRACT | 0x20000;
    e1.spkfilter = 2;
    e1.smpfilter = 6;
    e1.smpgroup = 2;
    e1.spkgroup = 1;
    e1.ainpopts = 1 | qzAINPOPT_RAWSTREAM;
    e1.lncrate = 10000;
    rig.SetNTrode(1, 1, "tetrode A", {0, 1});
    // elec2: continuous with filter 2 at group 1, which no preset has.
    auto& e2 = rig.Chan(elec2);
    e2.smpfilter = 2;
    e2.smpgroup = 1;
    e2.spkopts = qzSPKOPT_AMPLREJ;
    e2.amplrejneg = -400;
    e2.amplrejpos = 300;
  }

  instlib::testing::TestInstance instance;
  testing::TestRig rig;
  uint32_t elec1 = 0, elec2 = 0, ainp1 = 0, audio1 = 0, aout1 = 0, din1 = 0, dout1 = 0, serial1 = 0, elec3 = 0,
           elec4 = 0;
};

}  // namespace rigtree
