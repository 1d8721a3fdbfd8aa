// The protocol monitor's loss check, driven through the pump with monitors that the
// instrument side sends (the simulated instrument sends none of its own).
#include "NexoraSim/engine/tests/pump/PumpTesting.h"

namespace {

using namespace pumptest;
using instlib::testing::MakePacket;

struct Monitor {
  int32_t countError;  // what the instrument reports beyond the packets that arrived
  uint32_t sequence;
};

struct LossCase {
  const char* name;
  std::vector<Monitor> monitors;
  uint32_t reportState;
  std::vector<uint32_t> posted;  // lParam of each 1034
};

const LossCase kLossCases[] = {
    {"NoLoss", {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}, 0, {}},
    {"SequenceGapAtOnce", {{0, 1}, {0, 3}}, 0, {nexora::kSequenceGap}},
    {"FifthLossyMonitorInARow", {{0, 1}, {-2, 2}, {-2, 3}, {-2, 4}, {-2, 5}, {-2, 6}}, 0, {10}},
    {"DifferenceThatCancelsOut", {{0, 1}, {-2, 2}, {2, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}, 0, {}},
    {"MoreCountedThanMovedIsSigned", {{0, 1}, {3, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}}, 0, {uint32_t(-3)}},
    {"HeldBackWhileTheNoticeIsUp", {{0, 1}, {0, 5}}, 1, {}},
};

class LossCheck : public ::testing::TestWithParam<LossCase> {};

TEST_P(LossCheck, ReportsLostPacketsOfTheInstrument) {
  const LossCase& c = GetParam();
  PumpBench bench;
  bench.BringUp();
  bench.pump->Window().dataLossReportState = c.reportState;
  for (const Monitor& m : c.monitors) {
    for (uint32_t k = 0; k < 3; ++k) bench.FromInstrument(MakePacket(qzCHID_GROUP, 1, 1));
    // Three packets and the monitor itself arrived since the previous monitor.
    const uint32_t sent = static_cast<uint32_t>(4 + m.countError);
    bench.FromInstrument(MakePacket(qzCHID_CONFIG, qzTYPE_PROTOCOL_MONITOR, 2, {sent, m.sequence}));
    bench.Tick();
  }
  std::vector<uint32_t> posted;
  for (const auto& message : bench.host.Posts(nexora::kMsgDataLoss)) {
    EXPECT_EQ(message.wParam, 1u);
    posted.push_back(message.lParam);
  }
  EXPECT_EQ(posted, c.posted);
}

INSTANTIATE_TEST_SUITE_P(Pump, LossCheck, ::testing::ValuesIn(kLossCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
