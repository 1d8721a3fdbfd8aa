// The writers reading a real instance's configuration image through the library.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "File/writers/DigitalScaling.h"
#include "File/writers/InstanceConfig.h"
#include "File/writers/NevFile.h"
#include "File/writers/tests/WriterTestSupport.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Registry.h"

namespace filewriters::testing {
namespace {

// Writes configuration records straight into a test instance's image and checks what the event and
// continuous files, the digital scaling and the PCA rule make of them. Header stamps a record's
// packet header first, then the test fills in the fields and marks an instrument as running before
// a writer opens. The image stays live: a test can change a channel's scaling after the files are
// written and see it in the next scaling call. The PCA rule comes from the user's registry tree
// instead, under a key that depends on the program instance.
template <typename Record>
void Header(Record& rec, uint16_t type, uint8_t instrument = 0) {
  rec.header.chid = qzCHID_CONFIG;
  rec.header.type = type;
  // The length counts 32-bit words after the packet header, so it follows from the record's type
  // and must be worked out per record.
  rec.header.dlen = uint16_t((sizeof(Record) - qzPKT_HEADER_SIZE) / 4);
  rec.header.instrument = instrument;
}

TEST(InstanceConfig, WritersReadTheAttachedInstance) {
  instlib::testing::TestInstance instance(0);
  auto* cfg = reinterpret_cast<qzCFGBUFF*>(instance.views().cfg);
  auto* status = reinterpret_cast<qzSTATUSBUFF*>(instance.views().status);

  Header(cfg->sysinfo, qzTYPE_SYSINFO_REPORT);
  cfg->sysinfo.sysfreq = 30000;
  // Sets the event packet size, 2 x 32 + 8 = 72 bytes, and the sample count at offset 22 of the
  // NEUEVWAV header.
  cfg->sysinfo.spikelen = 32;
  cfg->sysinfo.runlevel = qzRUNLEVEL_RUNNING;
  qzPKT_PROCINFO& proc = cfg->procinfo[0];
  Header(proc, qzTYPE_PROCINFO_REPORT);
  proc.proc = 1;
  proc.chancount = 2;
  // Groups count from 1 but are stored from 0, so index 4 holds group 5. The same index marks it
  // as recorded below, and its file is run.ns5.
  qzPKT_GROUPINFO& group = cfg->groupinfo[0][4];
  Header(group, qzTYPE_GROUPINFO_REPORT);
  group.proc = 1;
  group.group = 5;
  std::strcpy(group.label, "30 kS/s");
  group.period = 1;
  group.length = 1;
  group.list[0] = 1;

  qzPKT_CHANINFO& fe = cfg->chaninfo[0];
  Header(fe, qzTYPE_CHANINFO_REPORT);
  fe.chan = 1;
  fe.proc = 1;
  fe.bank = 1;
  fe.term = 7;
  fe.chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP | qzCHAN_FRONTEND;
  fe.ainpcaps = qzAINP_OPTIONS | qzAINP_SAMPLING | qzAINP_SPIKES;
  fe.spkcaps = 0x10001;
  std::strcpy(fe.label, "elec-one");
  // 8191 uV over 32764 digital steps is 0.25 uV, which the NEUEVWAV header gives as 250 nV per
  // unit.
  fe.physcalin = {-32764, 32764, -8191, 8191, 1, "uV"};
  fe.scalin = fe.physcalin;
  fe.phyfiltin = {"", 300, 1, 1, 7500000, 3, 1};
  fe.spkthrlevel = -300;
  // The one valid first hoop is what the unit count of 1 at offset 20 of the NEUEVWAV header comes
  // from.
  fe.spkhoops[1][0].valid = 1;
  fe.smpgroup = 5;

  qzPKT_CHANINFO& din = cfg->chaninfo[1];
  Header(din, qzTYPE_CHANINFO_REPORT);
  din.chan = 2;
  din.proc = 1;
  din.chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DINP;
  din.dinpcaps = 0x2000;
  din.dinpopts = 0x2000;
  std::strcpy(din.label, "door");

  status->counts.total = 2;
  status->counts.digitalIn = 1;
  instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);

  RecorderState recorder;
  recorder.groupPresent[4] = recorder.groupRecorded[4] = true;
  // The 2 is the program's instance, which ends up in the header as "Inst 2". It is separate from
  // the library instance 0 opened above.
  InstanceConfig config(2);  // no "PCARule" stored: no side file
  TempFolder folder;
  {
    // The inner block ends the writer's life before its files are read back.
    CNevFile23 writer(recorder, config);
    ASSERT_TRUE(writer.Open(folder / "run"));
    EXPECT_EQ(writer.PacketBytes(), 2 * 32 + 8u);
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "run.pca"));
  Bytes nev{ReadFile(folder / "run.nev")};
  // Four extended headers: the waveform, label and filter of channel 1 at 336, 368 and 400, then
  // the digital input at 432. No packet was written, so nothing follows them.
  ASSERT_EQ(nev.data.size(), 336u + 4 * 32);
  EXPECT_EQ(nev.Slice(44, 32), Layout(32, {Txt(0, 32, "File Dialog v7.7.0 Inst 2")}));
  EXPECT_EQ(nev.Slice(336, 32),
            Layout(32, {Txt(0, 8, "NEUEVWAV"), Num(8, 2, 1), Num(10, 1, 1), Num(11, 1, 7), Num(12, 2, 250),
                        Num(18, 2, uint16_t(-300)), Num(20, 1, 1), Num(21, 1, 2), Num(22, 2, 32)}));
  EXPECT_EQ(nev.Slice(368, 32), Layout(32, {Txt(0, 8, "NEUEVLBL"), Num(8, 2, 1), Txt(10, 16, "elec-one")}));
  EXPECT_EQ(nev.Slice(432, 32), Layout(32, {Txt(0, 8, "DIGLABEL"), Txt(8, 16, "door"), Num(24, 1, 1)}));

  Bytes ns5{ReadFile(folder / "run.ns5")};
  ASSERT_EQ(ns5.data.size(), 314u + 66);
  EXPECT_EQ(ns5.Slice(14, 16), Layout(16, {Txt(0, 16, "30 kS/s")}));
  EXPECT_EQ(ns5.Slice(314, 66),
            Layout(66, {Txt(0, 2, "CC"), Num(2, 2, 1), Txt(4, 16, "elec-one"), Num(20, 1, 1), Num(21, 1, 7),
                        Num(22, 2, uint16_t(-32764)), Num(24, 2, 32764), Num(26, 2, uint16_t(-8191)),
                        Num(28, 2, 8191), Txt(30, 16, "uV"), Num(46, 4, 300), Num(50, 4, 1), Num(54, 2, 1),
                        Num(56, 4, 7500000), Num(60, 4, 3), Num(64, 2, 1)}));

  // Scaling with the channel's user scaling; no overflow, absent channels unscaled.
  EXPECT_EQ(ScaleDigitalToAnalog(1, 32764, 0), 8191);
  EXPECT_EQ(ScaleDigitalToAnalog(1, -3, 0), 0);  // -3 x 8191 / 32764 truncates toward 0
  EXPECT_EQ(ScaleDigitalToAnalog(9, 1234, 0), 1234);
  // 1,000,000 x 5000 / 1 is 5,000,000,000, beyond 32 bits, so the result stops at INT32_MAX
  // instead of wrapping.
  fe.scalin = {-1, 1, -5000, 5000, 1, "mV"};
  EXPECT_EQ(ScaleDigitalToAnalog(1, 1000000, 0), INT32_MAX);
  // A gain of 0 turns scaling off: 77 comes back as it is, not as 385,000.
  fe.scalin.anagain = 0;
  EXPECT_EQ(ScaleDigitalToAnalog(1, 77, 0), 77);
}

TEST(InstanceConfig, PcaRuleKeyPerInstance) {
  EXPECT_EQ(InstanceConfig::PcaRuleKeyPath(0), "Software\\Veltrane\\Nexora\\Settings");
  EXPECT_EQ(InstanceConfig::PcaRuleKeyPath(2), "Software\\Veltrane\\Nexora\\Settings\\Instance2");
}

// "Log PCA Coordinates on 'Record'" is stored by the main program as the user's
// "PCARule" of its instance: a recording started afterwards has the `.pca` side file
// exactly when that value is 1.
TEST(InstanceConfig, ThePcaSideFileFollowsTheUsersRuleOfItsInstance) {
  instlib::testing::TestInstance instance(0);
  auto* cfg = reinterpret_cast<qzCFGBUFF*>(instance.views().cfg);
  Header(cfg->sysinfo, qzTYPE_SYSINFO_REPORT);
  cfg->sysinfo.spikelen = 48;
  instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
  const auto user = platform::RegistryTree::CurrentUser();
  struct Case {
    const char* what;
    const char* key;  // where the rule is stored; null: nowhere
    uint32_t value;
    // Picks the key the rule is read from; the library instance stays 0 in every case.
    unsigned programInstance;
    bool sideFile;
  };
  const Case cases[] = {
      {"not stored", nullptr, 0, 0, false},
      {"on", "Software\\Veltrane\\Nexora\\Settings", 1, 0, true},
      {"off", "Software\\Veltrane\\Nexora\\Settings", 0, 0, false},
      {"only 1 is on", "Software\\Veltrane\\Nexora\\Settings", 2, 0, false},
      {"another instance's rule", "Software\\Veltrane\\Nexora\\Settings", 1, 2, false},
      {"its own instance's rule", "Software\\Veltrane\\Nexora\\Settings\\Instance2", 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both keys are cleared before each case, or a 1 stored by an earlier case would switch the
    // side file on in a later one.
    for (const char* key : {"Software\\Veltrane\\Nexora\\Settings", "Software\\Veltrane\\Nexora\\Settings\\Instance2"})
      user.Delete(key, "PCARule");
    if (c.key) {
      ASSERT_TRUE(user.SetDword(c.key, "PCARule", c.value));
    }
    // Made after the rule is stored, since the rule applies to recordings started afterwards.
    InstanceConfig config(c.programInstance);
    EXPECT_EQ(config.PcaEnabled(), c.sideFile);
    RecorderState recorder;
    TempFolder folder;
    {
      CNevFile23 writer(recorder, config);
      ASSERT_TRUE(writer.Open(folder / "run"));
    }
    // The event file must exist in every case, so a missing side file is due to the rule and not
    // to a failed start.
    EXPECT_TRUE(std::filesystem::exists(folder / "run.nev"));
    EXPECT_EQ(std::filesystem::exists(folder / "run.pca"), c.sideFile);
  }
}

}  // namespace
}  // namespace filewriters::testing
