// The channel settings an electrode test keeps for the user, between real processes: a
// test killed with SIGKILL leaves them, and the next look sends them back as the
// instrument's requests (set-everything channel records with the labels the channels have
// now, the channels the operator switched off off again, the running instruments' adaptive
// filters), once; what a running test keeps is sent by nobody but stands in another
// test's copy for what the test set; what a test kept of an earlier creation of the
// instance goes unsent. One test at a time has the instance's turn to change the
// channels; what ended tests kept waits while another test has it, and goes back as the
// next one takes it.
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzHoldings.h"
#include "instlib/qzInstance.h"
#include "instlib/qzKeptSettings.h"
#include "instlib/qzRings.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace kept_settings_test {
namespace {

using instlib::testing::ChildProcess;

void SetChannel(qzPKT_CHANINFO& record, uint32_t chan, const char* label) {
  record.header.chid = qzCHID_CONFIG;
  record.header.type = 0x40;
  record.header.dlen = qzCHANSET_DLEN;
  record.header.instrument = 0;
  record.chan = chan;
  record.spkopts = qzSPKOPT_EXTRACT;
  record.smpgroup = 0;
  std::memset(record.label, 0, sizeof record.label);
  std::strncpy(record.label, label, sizeof record.label);
}

// The instrument's image as the test found it: three channels, their spike extraction on,
// and the adaptive filters of three instruments, of which the first runs.
void FillImage() {
  qzCFGBUFF& image = *qzGetWritableCfgBuffer(0);
  for (uint32_t chan = 1; chan <= 3; ++chan) SetChannel(image.chaninfo[chan - 1], chan, "now");
  std::snprintf(image.chaninfo[0].label, sizeof image.chaninfo[0].label, "renamed");
  for (uint8_t i = 0; i < qzMAX_INSTRUMENTS; ++i) {
    image.adaptinfo[i].header.chid = qzCHID_CONFIG;
    image.adaptinfo[i].header.type = 0x25;
    image.adaptinfo[i].header.dlen = (sizeof(qzPKT_ADAPTFILTINFO) - sizeof(qzPKT_HEADER)) / 4;
    image.adaptinfo[i].header.instrument = i;
    image.adaptinfo[i].mode = 1;
  }
  qzSetInstrumentState(1, qzINSTRUMENT_RUNNING);
  qzSetInstrumentState(2, qzINSTRUMENT_ABSENT);
  qzSetInstrumentState(3, qzINSTRUMENT_ABSENT);
}

// A test that keeps the user's settings (channel 1 sampled in group 2 under its old label,
// channel 3 switched off by the operator) and then runs until it is killed.
std::unique_ptr<ChildProcess> StartTest() {
  auto child = std::make_unique<ChildProcess>([] {
    if (qzOpen(0, 0) != 0) return 1;
    auto user = std::make_unique<qzCFGBUFF>();
    std::memcpy(user.get(), qzGetCfgBuffer(0), sizeof(qzCFGBUFF));
    SetChannel(user->chaninfo[0], 1, "old");
    user->chaninfo[0].smpgroup = 2;
    static qzSettingsKeeper keeper;
    if (!keeper.Keep(*user, {{3, true}}, 0)) return 2;
    ChildProcess::SignalReady();
    for (;;) pause();
  });
  return child->WaitReady() ? std::move(child) : nullptr;
}

std::vector<std::vector<uint8_t>> SentPackets() {
  std::vector<std::vector<uint8_t>> sent;
  while (const qzPKT_HEADER* packet = qzTakeGlobalPacket(0)) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(packet);
    sent.emplace_back(bytes, bytes + sizeof(qzPKT_HEADER) + 4 * packet->dlen);
  }
  return sent;
}

const qzPKT_CHANINFO& AsChannel(const std::vector<uint8_t>& packet) {
  return *reinterpret_cast<const qzPKT_CHANINFO*>(packet.data());
}

std::string Label(const qzPKT_CHANINFO& record) { return std::string(record.label, strnlen(record.label, 16)); }

std::vector<std::string> KeptRecords() {
  std::vector<std::string> kept;
  for (const std::string& name : platform::RuntimeEntries(".held"))
    if (name.starts_with("qzUserSettings.")) kept.push_back(name);
  return kept;
}

class KeptSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(qzOpen(1, 0), 0);
    FillImage();
  }
  void TearDown() override { qzClose(1, 0); }
  platform::testing::TestEnvironment env;
};

TEST_F(KeptSettings, AKilledTestsSettingsGoBackOnceAsRequestsWithTheLabelsTheChannelsHaveNow) {
  auto test = StartTest();
  ASSERT_TRUE(test);
  EXPECT_EQ(qzReleaseHoldingsOfEndedPrograms(0), 0);  // it runs: nothing goes back
  EXPECT_TRUE(SentPackets().empty());

  test->Kill(SIGKILL);
  test->Wait();
  EXPECT_EQ(qzReleaseHoldingsOfEndedPrograms(0), 1);
  const std::vector<std::vector<uint8_t>> sent = SentPackets();
  ASSERT_EQ(sent.size(), 4u);
  for (int k = 0; k < 3; ++k) {
    const qzPKT_CHANINFO& record = AsChannel(sent[k]);
    EXPECT_EQ(record.header.chid, qzCHID_CONFIG);
    EXPECT_EQ(record.header.type, qzTYPE_CHANINFO_SET);
    EXPECT_EQ(record.header.dlen, qzCHANSET_DLEN);
    EXPECT_EQ(record.chan, uint32_t(k + 1));
  }
  EXPECT_EQ(AsChannel(sent[0]).smpgroup, 2u);
  EXPECT_EQ(Label(AsChannel(sent[0])), "renamed");  // the label given meanwhile stays
  EXPECT_EQ(AsChannel(sent[1]).spkopts, qzSPKOPT_EXTRACT);
  EXPECT_EQ(AsChannel(sent[2]).spkopts, 0u);  // the operator switched it off
  EXPECT_EQ(AsChannel(sent[2]).smpgroup, 0u);
  const auto& adaptive = *reinterpret_cast<const qzPKT_ADAPTFILTINFO*>(sent[3].data());
  EXPECT_EQ(adaptive.header.type, 0xA5);  // the running instrument's only
  EXPECT_EQ(adaptive.header.instrument, 0);
  EXPECT_EQ(adaptive.mode, 1u);

  EXPECT_EQ(qzReleaseHoldingsOfEndedPrograms(0), 0);
  EXPECT_TRUE(SentPackets().empty());
  EXPECT_THAT(KeptRecords(), ::testing::IsEmpty());
}

TEST_F(KeptSettings, WhatARunningTestKeepsStandsInAnotherTestsCopyForWhatItSet) {
  auto test = StartTest();
  ASSERT_TRUE(test);
  std::vector<qzUserSettings> kept;
  EXPECT_EQ(qzGiveBackSettingsOfEndedTests(0, &kept), 0);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(SentPackets().empty());

  auto copy = std::make_unique<qzCFGBUFF>();
  std::memcpy(copy.get(), qzGetCfgBuffer(0), sizeof(qzCFGBUFF));
  qzPutKeptSettingsInto(kept, *copy);
  EXPECT_EQ(copy->chaninfo[0].smpgroup, 2u);
  EXPECT_EQ(copy->chaninfo[2].spkopts, 0u);
  EXPECT_EQ(copy->chaninfo[3].chan, 0u);  // no channel there: none put in
}

TEST_F(KeptSettings, WhatATestKeptOfAnEarlierCreationGoesUnsent) {
  auto test = StartTest();  // attached to this creation, running on past its end
  ASSERT_TRUE(test);
  qzClose(1, 0);
  ASSERT_EQ(qzOpen(1, 0), 0);
  FillImage();
  std::vector<qzUserSettings> kept;
  EXPECT_EQ(qzGiveBackSettingsOfEndedTests(0, &kept), 0);
  EXPECT_TRUE(kept.empty());
  test->Kill(SIGKILL);
  test->Wait();
  EXPECT_EQ(qzReleaseHoldingsOfEndedPrograms(0), 0);
  EXPECT_TRUE(SentPackets().empty());
  EXPECT_THAT(KeptRecords(), ::testing::IsEmpty());
}

// A test that takes the instance's turn as `program` and then runs until it is killed.
std::unique_ptr<ChildProcess> StartTestWithTheTurn(const char* program) {
  auto child = std::make_unique<ChildProcess>([program] {
    if (qzOpen(0, 0) != 0) return 1;
    static qzTestTurn turn;
    if (!turn.Take(program, 0)) return 2;
    ChildProcess::SignalReady();
    for (;;) pause();
  });
  return child->WaitReady() ? std::move(child) : nullptr;
}

TEST_F(KeptSettings, OneTestAtATimeHasTheTurnAndWhatEndedTestsKeptWaitsForIt) {
  auto measuring = StartTestWithTheTurn("Ohmsweep");
  ASSERT_TRUE(measuring);
  EXPECT_EQ(qzTestTurnHolder(0), "Ohmsweep");
  auto ended = StartTest();
  ASSERT_TRUE(ended);
  ended->Kill(SIGKILL);
  ended->Wait();

  // Nothing goes back under the test that has the turn; a copy still takes what it kept.
  EXPECT_EQ(qzReleaseHoldingsOfEndedPrograms(0), 0);
  std::vector<qzUserSettings> kept;
  EXPECT_EQ(qzGiveBackSettingsOfEndedTests(0, &kept), 0);
  EXPECT_EQ(kept.size(), 1u);
  EXPECT_TRUE(SentPackets().empty());
  EXPECT_EQ(KeptRecords().size(), 1u);
  {
    qzTestTurn second;
    std::string holder;
    EXPECT_FALSE(second.Take("Crosstalk", 0, &holder));
    EXPECT_EQ(holder, "Ohmsweep");
    EXPECT_EQ(qzTestRunningText(holder), "Ohmsweep is testing the electrodes of this instance");
  }
  EXPECT_TRUE(SentPackets().empty());

  // Its end gives the turn back, however it ends; the next test has it, and sends back
  // what ended tests kept as it takes it, before it does anything with it. Until it lets
  // the turn go, what it sent back still stands in its copies: the instrument may not
  // have taken it yet.
  measuring->Kill(SIGKILL);
  measuring->Wait();
  EXPECT_EQ(qzTestTurnHolder(0), "");
  {
    qzTestTurn next;
    ASSERT_TRUE(next.Take("Crosstalk", 0));
    EXPECT_EQ(qzTestTurnHolder(0), "Crosstalk");
    EXPECT_EQ(SentPackets().size(), 4u);
    EXPECT_THAT(KeptRecords(), ::testing::IsEmpty());
    kept.clear();
    EXPECT_EQ(qzGiveBackSettingsOfEndedTests(0, &kept), 0);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].chaninfo[0].smpgroup, 2u);
    EXPECT_TRUE(SentPackets().empty());
  }
  kept.clear();
  EXPECT_EQ(qzGiveBackSettingsOfEndedTests(0, &kept), 0);
  EXPECT_TRUE(kept.empty());
}

}  // namespace
}  // namespace kept_settings_test
