// More channels asked into a sample group than its list holds: the instrument refuses
// the ones beyond the list, so the reports, the configuration image and a recording of
// that configuration all show what is really sampled.
#include "File/writers/InstanceConfig.h"
#include "File/writers/NsxFile.h"
#include "File/writers/tests/WriterTestSupport.h"
#include "NexoraSim/engine/tests/pump/PumpTesting.h"

#include <map>

namespace {

using namespace pumptest;

constexpr uint32_t kOneKilo = 2;     // 1 kS/s
constexpr uint32_t kThirtyKilo = 5;  // 30 kS/s
constexpr uint32_t kChannels = 512;  // every front-end channel
constexpr uint32_t kListed = qzMAX_GROUP_CHANS;

// The ids of a continuous file's channel headers (66 bytes each after the 314-byte basic
// header).
std::vector<uint32_t> ChannelIds(const filewriters::testing::Bytes& file) {
  std::vector<uint32_t> ids;
  for (size_t at = 314; at + 66 <= file.data.size(); at += 66) ids.push_back(file.U16(at + 2));
  return ids;
}

std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
  std::vector<uint32_t> numbers;
  for (uint32_t n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

TEST(SampleGroups, AFullGroupKeepsTheChannelsItRefusesInTheirOldGroupEverywhere) {
  PumpBench bench;
  bench.BringUp();
  // The channels beyond the list sample at 1 kS/s first; then every channel asks for 30 kS/s.
  for (uint32_t chan = kListed + 1; chan <= kChannels; ++chan) ASSERT_EQ(qzSetAinpSampling(chan, 0, kOneKilo, 0), 0);
  for (uint32_t chan = 1; chan <= kChannels; ++chan) ASSERT_EQ(qzSetAinpSampling(chan, 0, kThirtyKilo, 0), 0);
  bench.Tick((kChannels - kListed + kChannels) / nexora::Pump::kGlobalPerTurn + 2);

  std::map<uint32_t, uint32_t> reported;  // the last sampling report's group, by channel
  uint32_t reports = 0;
  for (const auto& packet : bench.Published()) {
    const auto report = As<qzPKT_CHANINFO>(packet);
    if (report.header.chid != qzCHID_CONFIG || report.header.type != qzTYPE_CHANINFO_SAMPLING_REPORT) continue;
    ++reports;
    reported[report.chan] = report.smpgroup;
  }
  EXPECT_EQ(reports, kChannels - kListed + kChannels);
  std::map<uint32_t, uint32_t> membersByReport, membersByImage;
  for (uint32_t chan = 1; chan <= kChannels; ++chan) {
    ++membersByReport[reported[chan]];
    ++membersByImage[bench.Image().chaninfo[chan - 1].smpgroup];
  }
  const std::map<uint32_t, uint32_t> expected{{kOneKilo, kChannels - kListed}, {kThirtyKilo, kListed}};
  EXPECT_EQ(membersByReport, expected);
  EXPECT_EQ(membersByImage, expected);
  const qzPKT_GROUPINFO& thirty = bench.Image().groupinfo[0][kThirtyKilo - 1];
  ASSERT_EQ(thirty.length, kListed);
  EXPECT_EQ(std::vector<uint32_t>(thirty.list, thirty.list + kListed), Range(1, kListed));
  EXPECT_EQ(bench.Image().groupinfo[0][kOneKilo - 1].length, kChannels - kListed);

  // A recording of this configuration: each file holds the channels its group samples.
  filewriters::RecorderState recorder;
  for (uint32_t group : {kOneKilo, kThirtyKilo})
    recorder.groupPresent[group - 1] = recorder.groupRecorded[group - 1] = true;
  const filewriters::InstanceConfig config(0);  // no "PCARule" stored: no side file
  const std::string base = bench.instance.environment().folder() + "/recording";
  {
    filewriters::CNsxFile22 writer(recorder, config);
    ASSERT_TRUE(writer.OpenGroupFiles(base));
    std::string error;
    writer.CloseGroupFiles(&error);
    EXPECT_EQ(error, "");
  }
  const filewriters::testing::Bytes ns5{filewriters::testing::ReadFile(base + ".ns5")};
  ASSERT_EQ(ns5.data.size(), 314u + 66 * kListed);
  EXPECT_EQ(ns5.U32(310), kListed);
  EXPECT_EQ(ChannelIds(ns5), Range(1, kListed));
  const filewriters::testing::Bytes ns2{filewriters::testing::ReadFile(base + ".ns2")};
  ASSERT_EQ(ns2.data.size(), 314u + 66 * (kChannels - kListed));
  EXPECT_EQ(ns2.U32(310), kChannels - kListed);
  EXPECT_EQ(ChannelIds(ns2), Range(kListed + 1, kChannels));
}

}  // namespace
