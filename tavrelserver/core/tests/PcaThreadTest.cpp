// The hand-over of batches to the PCA computation thread and of bases back to the loop,
// with reschedules and restarts while a basis is being computed (also under
// ThreadSanitizer).

#include "tavrelserver/core/tests/SortTestSupport.h"

namespace {

using sorttest::PcaStage;

TEST_F(PcaStage, EveryCompleteBatchComesBackAsItsLanesBasis) {
  RecalcRequest(0);
  Sent();
  const int N = int(m_pktSSStatistics.waveBasisSize);
  const int lanes[] = {0, 7, 100, 255, 271};
  for (int i = 0; i < N; ++i)
    for (int lane : lanes) Spike(lane, Wave());
  Sent();
  EXPECT_EQ(nspmem->pcaPending, 5u);
  Compute();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 10u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(sent[2 * i].As<qzPKT_SS_RECALC>().chan, uint32_t(lanes[i] + 1));
    EXPECT_EQ(sent[2 * i + 1].As<qzPKT_FS_BASIS>().chan, uint32_t(lanes[i] + 1));
    EXPECT_EQ(nspmem->preview[lanes[i]].pcaBasisValid, 1u);
  }
}

TEST_F(PcaStage, ReschedulesAndRestartsWhileABasisIsComputedLoseNothingElse) {
  for (int round = 0; round < 20; ++round) {
    RecalcRequest(0);
    const int N = int(m_pktSSStatistics.waveBasisSize);
    for (int i = 0; i < N; ++i)
      for (int lane = 0; lane < 4; ++lane) Spike(lane, Wave());
    Sent();
    procPCABasisVectors(0);  // lane 0 goes to the computation
    const int action = round % 4;
    if (action == 0) RecalcRequest(1);  // lane 0 starts over: its basis is dropped
    if (action == 1) initPca();         // a restart stops the thread, whatever it does
    if (action == 2) SendBasis(LoadRequest(1, 1), nspmem->sysinfo.spikelen);  // answered by its echo
    Compute();
    size_t lane0 = 0;
    size_t others = 0;
    for (const auto& b : SentOf(qzTYPE_FS_BASIS_REPORT)) (b.As<qzPKT_FS_BASIS>().chan == 1 ? lane0 : others) += 1;
    EXPECT_EQ(lane0, action >= 2 ? 1u : 0u) << round;
    EXPECT_EQ(others, action == 1 ? 0u : 3u) << round;
    EXPECT_EQ(nspmem->pcaPending, 0u);
    EXPECT_FALSE(PcaComputationInFlight());
  }
}

}  // namespace
