// The analog-input chain's edges: conversions and their saturation, the lanes of a small
// front end, referencing, the adaptive and line-noise packets and their refusals, the
// per-lane setters, filters that blow up, the split and detection rows, the raw sample
// group and the line-noise preview.

#include "tavrelserver/core/tests/AinpTestSupport.h"

#include <limits>
#include <random>

namespace {

using ainptest::Chain;
using ainptest::RawWord;
using coretest::Packet;

// Drives the analog-input chain one sample at a time and compares its output with numbers worked
// out by hand. The conversion checks call the rounding and truncation functions directly. The
// others use the Chain fixture: lanes are configured first, Step then feeds one value per lane and
// returns the processed record, and the globals nspmem and g_ainp show the state carried between
// steps. ChainPackets adds the path through request packets, whose reports show what was accepted.
// Channel numbers in requests and settings count from 1, while lanes and table rows count from 0.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Only element 0 is returned, which is enough because QuadSplat gives all four the same value.
int16_t VectorRounded(float value, bool portable) {
  const NspQuad quad = QuadSplat(value);
  return int16_t((portable ? QuadRoundToInt16Portable(quad) : QuadRoundToInt16(quad))[0]);
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. At the top, 32766.5 ties down to
// 32766, while 32767.5 would tie up to 32768 and is therefore held at 32767.
TEST(AinpQuad, RoundingIsToNearestEvenSaturatedAndNaNIsZero) {
  const struct {
    float value;
    int16_t expected;
  } cases[] = {
      {2.5f, 2},           {3.5f, 4},           {-2.5f, -2},         {0.5f, 0},          {1.5f, 2},
      {-0.0f, 0},          {1e-40f, 0},         {40000.0f, 32767},   {-40000.0f, -32768}, {32767.4f, 32767},
      {32767.5f, 32767},   {-32768.4f, -32768}, {-32768.5f, -32768}, {32766.5f, 32766},   {kInf, 32767},
      {-kInf, -32768},     {kNaN, 0},           {3e38f, 32767},      {-3e38f, -32768},    {12582913.0f, 32767},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NspRoundToInt16(c.value), c.expected) << c.value;
    EXPECT_EQ(VectorRounded(c.value, false), c.expected) << c.value;
    EXPECT_EQ(VectorRounded(c.value, true), c.expected) << c.value;
    int16_t pairs[8];
    // The first quad fills the lower four outputs and the second the upper four, so opposite signs
    // in the two show whether the halves are swapped.
    QuadStorePairs(pairs, QuadSplat(c.value), QuadSplat(-c.value));
    EXPECT_EQ(pairs[0], c.expected) << c.value;
    EXPECT_EQ(pairs[7], NspRoundToInt16(-c.value)) << c.value;
  }
}

TEST(AinpQuad, EveryRoundingAgreesOverQuartersAndRandomBitPatterns) {
  std::vector<float> values;
  // Quarters from -35000 to 35000 are exact in a float, so this covers each tie in the 16-bit
  // range and passes both saturation bounds.
  for (int k = -140000; k <= 140000; ++k) values.push_back(k * 0.25f);
  // The fixed seed gives the same sequence on each run, so a disagreement can be reproduced.
  std::mt19937 random(7);
  for (int k = 0; k < 200000; ++k) {
    const uint32_t bits = random();
    float value;
    // Copying the bits instead of converting the number lets NaNs, infinities, denormals and huge
    // magnitudes into the set.
    memcpy(&value, &bits, sizeof value);
    values.push_back(value);
  }
  // Disagreements are counted and checked once, so that a broken rounding does not print hundreds
  // of thousands of failures.
  int differing = 0;
  for (float value : values) {
    const int16_t expected = NspRoundToInt16(value);
    if (VectorRounded(value, false) != expected || VectorRounded(value, true) != expected) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

TEST(AinpQuad, TruncationsSaturateAndTakeNaNAsZero) {
  EXPECT_EQ(NspTruncateToInt16(1.9f), 1);
  EXPECT_EQ(NspTruncateToInt16(-1.9f), -1);
  EXPECT_EQ(NspTruncateToInt16(40000.0f), 32767);
  EXPECT_EQ(NspTruncateToInt16(-40000.0f), -32768);
  EXPECT_EQ(NspTruncateToInt16(kNaN), 0);
  EXPECT_EQ(NspTruncateToInt16(-kInf), -32768);
  EXPECT_EQ(NspTruncateToUint32(60.9), 60u);
  EXPECT_EQ(NspTruncateToUint32(-1.0), 0u);
  EXPECT_EQ(NspTruncateToUint32(double(kNaN)), 0u);
  EXPECT_EQ(NspTruncateToUint32(5e9), UINT32_MAX);
  // The expected value is the largest finite float. A plain cast of a double beyond that range is
  // undefined in C++, so the conversion has to clamp first.
  EXPECT_EQ(NspSaturateToFloat(1e300), 3.4028234663852886e38f);
  EXPECT_EQ(NspSaturateToFloat(-1e300), -3.4028234663852886e38f);
}

// The value is 32768 minus the word, so larger words mean lower values. Word 0x0000 would give
// 32768, which does not fit and saturates to 32767, while 0xFFFF gives -32767.
TEST_F(Chain, RawWordsAreOffsetBinaryAndFilterZeroPassesTheValue) {
  ConfigureAllPlain();
  NspSampleRecord& record = nspmem->records[0];
  const uint16_t words[] = {0x8000, 0x0000, 0xFFFF, 0x7FFF, 0x8001};
  const int16_t expected[] = {0, 32767, -32767, 1, -1};
  for (int lane = 0; lane < 5; ++lane) ainptest::SetLaneWord(record, lane, words[lane]);
  StepRecord(record);
  for (int lane = 0; lane < 5; ++lane) {
    EXPECT_EQ(record.filtered[lane].cont, expected[lane]) << lane;
    EXPECT_EQ(record.filtered[lane].spike, expected[lane]) << lane;
  }
  for (int entry = NSP_LANES; entry < NSP_FILTERED_ENTRIES; ++entry) {
    EXPECT_EQ(record.filtered[entry].cont, 0);
    EXPECT_EQ(record.filtered[entry].spike, 0);
  }
}

TEST_F(Chain, WithASmallFrontEndTheAnalogInputsKeepTheirOwnWords) {
  // The channel limits are set before the cold start and init_nspconfig, and the assertion below
  // confirms that the analog inputs then begin at lane 66.
  g_nMaxFileChans = 66;
  g_bSetFEChans = 1;
  NspAinpColdStart();
  init_nspconfig();
  ASSERT_EQ(g_nFirstChanIndexAinp, 66);
  ConfigureAllPlain();
  NspSampleRecord& record = nspmem->records[0];
  for (int block = 0; block < NSP_FE_BLOCKS; ++block)
    for (int k = 0; k < 32; ++k) record.frontEnd[block].chan[k] = RawWord(block * 32 + k);
  for (int k = 0; k < NSP_AINP_CHANS; ++k) record.ainp[k] = RawWord(-1000 - k);
  StepRecord(record);
  // This loop relies on NspRawWord for the mapping from lane to word, so the literal values after
  // it are needed to pin the mapping itself.
  for (int lane = 0; lane < NSP_LANES; ++lane)
    EXPECT_EQ(record.filtered[lane].cont, 32768 - NspRawWord(record, lane)) << lane;
  EXPECT_EQ(record.filtered[66].cont, -1000);
  EXPECT_EQ(record.filtered[81].cont, -1015);
  // The sixteen analog inputs take lanes 66 to 81. Lane 82 then carries front-end word 82, so the
  // inputs replace the front-end words at their lanes and do not shift the later ones.
  EXPECT_EQ(record.filtered[82].cont, 82);
  EXPECT_EQ(record.filtered[260].cont, 0);  // no channel: zero
}

// The estimate is a slow running average. After 30000 samples of 1000 it has reached about 173,
// which leaves an output near 827, hence the bound of 850.
TEST_F(Chain, DcRemovalFollowsTheOffsetAndSwitchingItOnStartsAgain) {
  ConfigureAllPlain();
  Configure(0, 0, 0, qzAINPOPT_AC_COUPLING);
  double dc = 0;
  int16_t value = 0;
  for (int k = 0; k < 30000; ++k) {
    value = Step([](int) { return 1000; }).filtered[0].cont;
    dc = 0.9999937 * dc + 6.33e-6 * 1000;
  }
  EXPECT_EQ(value, NspRoundToInt16(float(1000 - dc)));
  EXPECT_LT(value, 850);
  SetAinpOffsetProc(0, true);  // already on: the estimate stays
  EXPECT_LT(Step([](int) { return 1000; }).filtered[0].cont, 850);
  SetAinpOffsetProc(0, false);
  SetAinpOffsetProc(0, true);  // off and on again: the estimate starts from 0
  // A fresh estimate is only 0.00633 after one sample, so the output still rounds to 1000.
  EXPECT_EQ(Step([](int) { return 1000; }).filtered[0].cont, 1000);
}

// Lanes 10 and 11 reference each other before the continuous filter, lane 12 has both
// bits, lane 13 is referenced before the spike filter only, lanes 14 and 15 name no lane.
TEST_F(Chain, ReferencingTakesAwayTheReferenceAsItWasBeforeTheStage) {
  ConfigureAllPlain();
  // Reference 12 means lane 11. Both lanes of the pair must read values from before the stage: if
  // lane 10 were overwritten with -100 first, lane 11 would give 1200 instead of 100.
  Configure(10, 0, 0, qzAINPOPT_REFELEC_CONT, 0, 12);
  Configure(11, 0, 0, qzAINPOPT_REFELEC_CONT, 0, 11);
  Configure(12, 0, 0, qzAINPOPT_REFELEC_CONT | qzAINPOPT_REFELEC_SPIKE, 0, 1);
  Configure(13, 0, 0, qzAINPOPT_REFELEC_SPIKE, 0, 1);
  Configure(14, 0, 0, qzAINPOPT_REFELEC_CONT, 0, 0);
  Configure(15, 0, 0, qzAINPOPT_REFELEC_SPIKE, 0, 273);
  // Lane 0 carries 7 and not 0, because subtracting a reference of 0 could not be told from
  // subtracting nothing.
  const NspSampleRecord& record = Step([](int lane) { return lane == 0 ? 7 : 100 * lane; });
  EXPECT_EQ(record.filtered[10].cont, 1000 - 1100);
  EXPECT_EQ(record.filtered[11].cont, 1100 - 1000);
  // What is subtracted before the continuous filter is also gone from the spike value.
  EXPECT_EQ(record.filtered[10].spike, 1000 - 1100);
  // With both bits set neither stage subtracts; a single subtraction of lane 0 would give 1193.
  EXPECT_EQ(record.filtered[12].cont, 1200);
  EXPECT_EQ(record.filtered[12].spike, 1200);
  EXPECT_EQ(record.filtered[13].cont, 1300);
  EXPECT_EQ(record.filtered[13].spike, 1300 - 7);
  EXPECT_EQ(record.filtered[14].spike, 1400);
  EXPECT_EQ(record.filtered[15].spike, 1500);
}

// Each helper sends one request, expects exactly one report and returns it, so a caller can
// compare what it asked for with what was kept.
class ChainPackets : public Chain {
 protected:
  qzPKT_ADAPTFILTINFO SendAdaptive(uint32_t mode, float rate, uint32_t ref1, uint32_t ref2) {
    qzPKT_ADAPTFILTINFO request{};
    request.mode = mode;
    request.learningRate = rate;
    request.refchan[0] = ref1;
    request.refchan[1] = ref2;
    Request(request, qzTYPE_ADAPTFILTINFO_SET);
    const auto reports = SentOf(qzTYPE_ADAPTFILTINFO_REPORT);
    EXPECT_EQ(reports.size(), 1u);
    // A zeroed report stands in when none arrived, since back() on an empty vector is undefined;
    // the failed expectation above has already recorded the problem.
    return reports.empty() ? qzPKT_ADAPTFILTINFO{} : reports.back().As<qzPKT_ADAPTFILTINFO>();
  }
  qzPKT_LNC SendLnc(uint32_t hz, uint32_t refchan, uint32_t globalMode = 0) {
    qzPKT_LNC request{};
    request.frequency = hz;
    request.refchan = refchan;
    request.globalMode = globalMode;
    Request(request, qzTYPE_LNC_SET);
    const auto reports = SentOf(qzTYPE_LNC_REPORT);
    EXPECT_EQ(reports.size(), 1u);
    return reports.empty() ? qzPKT_LNC{} : reports.back().As<qzPKT_LNC>();
  }
};

TEST_F(ChainPackets, TheAdaptiveFilterTakesOnlyRatesBelowTheLimitAndChannelsOfTheProcessor) {
  qzPKT_ADAPTFILTINFO report = SendAdaptive(1, 5e-10f, 3, 4);
  EXPECT_EQ(report.header.dlen, 5);
  EXPECT_EQ(report.chan, 0u);
  EXPECT_EQ(report.mode, 1u);
  EXPECT_EQ(report.learningRate, 5e-10f);
  EXPECT_EQ(report.refchan[0], 3u);
  EXPECT_EQ(report.refchan[1], 4u);
  // Channel 3 is stored as lane 2.
  EXPECT_EQ(nspmem->adapt.refLane[0], 2u);
  const uint32_t refused = g_nRefusedRequests;
  // Each pass sends a bad rate with channels 0 and 273, just outside 1 to 272. The three fields
  // are refused and counted separately, so four passes add 12.
  for (float rate : {9.1e-10f, -1e-12f, kNaN, kInf}) {
    report = SendAdaptive(1, rate, 0, 273);
    EXPECT_EQ(report.learningRate, 5e-10f) << rate;
    EXPECT_EQ(report.refchan[0], 3u);
    EXPECT_EQ(report.refchan[1], 4u);
  }
  EXPECT_EQ(g_nRefusedRequests, refused + 12);
  // A rate of exactly 0 and the highest channel, 272, are still accepted.
  report = SendAdaptive(2, 0.0f, 272, 1);
  EXPECT_EQ(report.learningRate, 0.0f);
  EXPECT_EQ(report.refchan[0], 272u);
  EXPECT_EQ(report.refchan[1], 1u);
}

TEST_F(ChainPackets, ANewAdaptiveModeStartsFromZeroWeights) {
  ConfigureAllPlain();
  SendAdaptive(1, 5e-10f, 1, 2);
  // The two reference lanes swing between -3000 and 3000 while the others step through 0, 500 and
  // 1000, which gives the canceller something to adapt to and moves the weights off zero.
  for (int k = 0; k < 100; ++k) Step([k](int lane) { return lane < 2 ? (k % 2 ? 3000 : -3000) : 500 * (k % 3); });
  EXPECT_NE(nspmem->adapt.weights[5][0][0], 0.0f);
  SendAdaptive(1, 5e-10f, 1, 2);  // the same mode keeps them
  EXPECT_NE(nspmem->adapt.weights[5][0][0], 0.0f);
  // Only a change of mode clears the weights; repeating the current mode, as above, must not throw
  // away what was learned.
  SendAdaptive(2, 5e-10f, 1, 2);
  for (const auto& quad : nspmem->adapt.weights)
    for (const auto& weights : quad)
      for (float w : weights) ASSERT_EQ(w, 0.0f);
}

// A learning rate far beyond the stable one (put in directly: the packet refuses it) makes
// the weights overflow; the lanes start again instead of carrying infinities on.
TEST_F(Chain, ADivergingCancellerLeavesNothingNonFiniteInTheChain) {
  ConfigureAllPlain();
  for (int lane = 0; lane < NSP_LANES; ++lane) Configure(lane, 3, 2, 2, 100);  // filters, soft line noise
  nspmem->adapt.mode = 1;
  nspmem->adapt.learningRate = 1e-3f;
  nspmem->adapt.refLane[0] = 0;
  nspmem->adapt.refLane[1] = 1;
  auto finite = [](const float* values, size_t count) {
    for (size_t k = 0; k < count; ++k)
      if (!std::isfinite(values[k])) return false;
    return true;
  };
  // Checking after each step makes a failure name the first sample at which something stopped
  // being finite.
  for (int k = 0; k < 2000; ++k) {
    Step([k](int lane) { return (k % 7 - 3) * 1000 + lane; });
    ASSERT_TRUE(finite(&nspmem->adapt.weights[0][0][0], NSP_LANES * 2)) << k;
    ASSERT_TRUE(finite(reinterpret_cast<const float*>(g_ainp.m_asWorking.signal), NSP_LANES)) << k;
    ASSERT_TRUE(finite(reinterpret_cast<const float*>(g_ainp.m_vfLfpTemp), NSP_LANES)) << k;
  }
  for (const auto& row : nspmem->lncSoft) ASSERT_TRUE(finite(row, NSP_LANES));
}

// Poles outside the unit circle (a filter request takes any finite coefficients): the
// output grows beyond every float, the lane then restarts from a cleared state and gives 0,
// and its neighbours in the same quad never notice.
TEST_F(Chain, AnUnstableFilterRestartsItsLaneInsteadOfKeepingNaN) {
  ConfigureAllPlain();
  // The ninth coefficient is the gain. Row 15 of the table is selected as filter 16, because
  // filter 0 means no filter.
  const float unstable[9] = {-2.5f, 1.5f, 0, 0, 0, 0, 0, 0, 1.0f};
  memcpy(nspmem->filterCoefs[15], unstable, sizeof unstable);
  Configure(5, 16, 16, 0);
  bool restarted = false;
  for (int k = 0; k < 2000; ++k) {
    const NspSampleRecord& record = Step([](int lane) { return lane * 10; });
    // Lanes 4 and 6 share a quad with the unstable lane 5, so a restart that cleared the whole
    // quad or let NaN spread would disturb them.
    ASSERT_EQ(record.filtered[4].cont, 40);
    ASSERT_EQ(record.filtered[6].spike, 60);
    // The first samples are left out so that a zero at the start is not taken for a restart.
    restarted |= record.filtered[5].cont == 0 && k > 10;
    for (int q = 0; q < NSP_QUADS; ++q) {
      const NspQuadFilter& f = g_ainp.m_avfFltSMP[q];
      for (int lane = 0; lane < 4; ++lane) ASSERT_TRUE(std::isfinite(f.s1[lane]) && std::isfinite(f.t1[lane]));
    }
  }
  EXPECT_TRUE(restarted);
  Configure(5, 0, 0, 0);
  EXPECT_EQ(Step([](int lane) { return lane * 10; }).filtered[5].cont, 50);
}

TEST_F(Chain, FilterNumbersBeyondTheTableAreIgnored) {
  Configure(8, 4, 4, 0);
  // Lane 8 is the first lane of quad 2. Keeping the whole quad also reveals a change to lanes 9 to
  // 11.
  const NspQuadFilter before = g_ainp.m_avfFltSMP[2];
  // Filter 16 is the last row of the table, so 17 is the first number refused.
  SetAinpSmpFilter(8, 17);
  SetAinpSpkFilter(8, 0xFFFFFFFF);
  SetAinpSmpFilter(NSP_LANES, 1);
  SetAinpSmpFilter(-1, 1);
  EXPECT_EQ(memcmp(&before, &g_ainp.m_avfFltSMP[2], sizeof before), 0);
  EXPECT_EQ(QuadLane(&g_ainp.m_avfFltSPK[2].gain, 0), double(nspmem->filterCoefs[3][8]));
}

TEST_F(Chain, LineNoiseControlsAndTheCountOfHardLanes) {
  ConfigureAllPlain();
  EXPECT_EQ(nspmem->lncEnabled, 0u);
  SetAinpLncProc(3, 1, 0);
  SetAinpLncProc(4, 1, 100);
  // Only lanes in mode 1 are counted, so moving lane 3 to mode 2 below takes the count from 2 to
  // 1.
  EXPECT_EQ(nspmem->lncEnabled, 2u);
  SetAinpLncProc(3, 2, 1000000);
  EXPECT_EQ(nspmem->lncEnabled, 1u);
  SetAinpLncProc(3, 2, 0xFFFFFFFF);  // mode 2 again: nothing changes
  SetAinpLncProc(NSP_LANES, 1, 0);   // no such lane
  EXPECT_EQ(nspmem->lncEnabled, 1u);
  // A time constant of 1000000 gives a factor of exactly 1, which holds the template.
  EXPECT_EQ(QuadLane(g_ainp.m_avfLncAdaptRate, 3), 1.0f);
  // At 60 Hz, 100 ms spans 6 line periods, and the template decays once per period, hence
  // exp(-1/6), about 0.846.
  EXPECT_FLOAT_EQ(QuadLane(g_ainp.m_avfLncAdaptRate, 4), std::exp(-1.0f / 6.0f));
  // An unknown mode switches the lane's line-noise removal off: its rate and both controls become
  // 0 and it leaves the count.
  SetAinpLncProc(4, 7, 0);
  EXPECT_EQ(QuadLane(g_ainp.m_avfLncAdaptRate, 4), 0.0f);
  EXPECT_EQ(QuadLane(g_ainp.m_avfLncHardControl, 4), 0.0f);
  EXPECT_EQ(QuadLane(g_ainp.m_avfLncSoftControl, 4), 0.0f);
  EXPECT_EQ(nspmem->lncEnabled, 0u);
}

TEST_F(Chain, AHeldTemplateNeverChangesAndAnInstantOneTakesTheWholeSignal) {
  ConfigureAllPlain();
  Configure(1, 0, 0, 2, 1000000);  // soft, held
  Configure(2, 0, 0, 2, 0);        // soft, follows at once
  // All rows are preset because the row in use moves with the line phase. The held lane then
  // subtracts 5 wherever the phase stands.
  for (auto& row : nspmem->lncSoft) row[1] = 5.0f;
  for (int k = 0; k < 1000; ++k) {
    const NspSampleRecord& record = Step([k](int) { return 100 + k % 50; });
    ASSERT_EQ(record.filtered[1].cont, 100 + k % 50 - 5);
    ASSERT_EQ(record.filtered[2].cont, 0);
  }
  for (const auto& row : nspmem->lncSoft) ASSERT_EQ(row[1], 5.0f);
}

TEST_F(Chain, SplitRowsAreWrittenOnEvenIndicesAndDetectionFlagsOfTheRecordCleared) {
  ConfigureAllPlain();
  // A row belongs to two indices, since 6 and 7 both halve to 3. The marker -1 would therefore
  // show a write made on the odd index.
  for (float& value : g_vfSplitRate2High[3]) value = -1.0f;
  for (float& value : g_vfSplitRate2Low[3]) value = -1.0f;
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    NspRaiseDetection(7, lane, NspDetection{});
    NspRaiseDetection(8, lane, NspDetection{});
  }
  // The odd index runs first. It must leave the split's state cleared as well as its rows, or the
  // exact first-step values expected after index 6 would not hold.
  index_ = 7;
  Step([](int) { return 1000; });
  EXPECT_EQ(g_vfSplitRate2High[3][0], -1.0f);  // odd: not written
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    EXPECT_EQ(m_asSpikes[7][lane].flag, 0) << lane;
    EXPECT_EQ(m_asSpikes[8][lane].flag, 1) << lane;
  }
  index_ = 6;
  Step([](int) { return 1000; });
  // First step of the split from a cleared state: w0 = x.
  EXPECT_FLOAT_EQ(g_vfSplitRate2High[3][100], 1000.0f * 0.74306315f);
  EXPECT_FLOAT_EQ(g_vfSplitRate2Low[3][100], 1000.0f * 0.03357181f);
}

TEST_F(ChainPackets, TheRawGroupCarriesTheRoundedWorkingValuesInListOrder) {
  ConfigureAllPlain();
  // Lane 6 is configured before lane 2, yet the packet is expected in ascending lane order.
  Configure(6, 1, 2, qzAINPOPT_RAWSTREAM);  // filtered continuous and spike values, raw group
  Configure(2, 0, 0, qzAINPOPT_RAWSTREAM);
  Configure(9, 0, 0, qzAINPOPT_RAWSTREAM);
  // The group list is rebuilt after the options change, and Sent() then discards packets already
  // queued so that only those of the next step are examined.
  updategroups();
  Sent();
  Step([](int lane) { return -100 * lane; });
  const auto packets = SentOf(6, qzCHID_GROUP);
  ASSERT_EQ(packets.size(), 1u);
  const qzPKT_HEADER& header = packets[0].header;
  // The length counts 32-bit words: three 16-bit values take 6 bytes, padded to 8, which makes 2.
  EXPECT_EQ(header.dlen, 2);
  const int16_t* data = reinterpret_cast<const int16_t*>(packets[0].bytes.data() + sizeof header);
  EXPECT_EQ(data[0], -200);
  EXPECT_EQ(data[1], -600);  // before its filters
  EXPECT_EQ(data[2], -900);
  EXPECT_EQ(data[3], 0);  // padding
  EXPECT_NE(nspmem->records[lastIndex_].filtered[6].cont, -600);  // the record then carries filtered values
  // No raw channel: no packet.
  Configure(2, 0, 0, 0);
  Configure(6, 0, 0, 0);
  Configure(9, 0, 0, 0);
  updategroups();
  Sent();
  Step([](int) { return 1; });
  EXPECT_TRUE(SentOf(6, qzCHID_GROUP).empty());
}

TEST_F(ChainPackets, TheLineNoisePacketTakesUsableFrequenciesAndChannels) {
  qzPKT_LNC report = SendLnc(50, 9, 5);
  EXPECT_EQ(report.header.dlen, 3);
  EXPECT_EQ(report.frequency, 50u);
  EXPECT_EQ(report.refchan, 9u);
  EXPECT_EQ(report.globalMode, 5u);
  // One line period is 30000 / 50 = 600 samples.
  EXPECT_EQ(g_ainp.fsOverfLN, 600);
  for (int k = 0; k < NSP_LNC_TABLE; ++k)
    ASSERT_FLOAT_EQ(g_ainp.fCosLncQuant[k], float(std::cos(k * 2.0 * M_PI * 50 / 30000 - M_PI / 2))) << k;
  const uint32_t refused = g_nRefusedRequests;
  // 49 and 71 lie just outside the accepted range. Each request also names channel 0, so the four
  // passes add 8 refusals.
  for (uint32_t hz : {0u, 49u, 71u, 0xFFFFFFFFu}) {
    report = SendLnc(hz, 0);
    EXPECT_EQ(report.frequency, 50u) << hz;
    EXPECT_EQ(report.refchan, 9u) << hz;
  }
  // Fields are judged one by one: 60 Hz is taken although channel 273 is refused, which brings the
  // refusals to 9.
  EXPECT_EQ(SendLnc(60, 273).refchan, 9u);
  EXPECT_EQ(g_nRefusedRequests, refused + 9);
  EXPECT_EQ(g_ainp.fsOverfLN, 500);
  EXPECT_EQ(g_ainp.nLncRefChan, 8u);
  // Calling initLnc directly bypasses the packet's checks, so it has to ignore 0 and NaN itself
  // and keep 60 Hz.
  initLnc(0.0f);
  initLnc(kNaN);
  EXPECT_EQ(g_ainp.fLN, 60.0f);
  sendLNCParameters();
  const auto parameters = SentOf(qzTYPE_LNC_REPORT);
  ASSERT_EQ(parameters.size(), 1u);
  EXPECT_EQ(parameters[0].As<qzPKT_LNC>().frequency, 60u);
  EXPECT_EQ(parameters[0].As<qzPKT_LNC>().refchan, 9u);
  EXPECT_EQ(parameters[0].As<qzPKT_LNC>().globalMode, 0u);
}

TEST_F(ChainPackets, TheReferenceElectrodeRecordIsKeptAndReportedAtItsOwnLength) {
  // The extra words make the request longer than the record, so the copy must stop at the record's
  // size and the report must not repeat the sender's length.
  struct {
    qzPKT_REFELECFILTINFO record;
    uint32_t extra[7];
  } request{};
  request.record.header.chid = qzCHID_CONFIG;
  request.record.header.type = qzTYPE_REFELECFILTINFO_SET;
  request.record.header.dlen = 10;
  request.record.mode = 1;
  request.record.refchan = 33;
  Deliver(&request, sizeof request);
  EXPECT_EQ(nspmem->refElec.refchan, 33u);
  // The kept copy already carries the report type.
  EXPECT_EQ(nspmem->refElec.header.type, qzTYPE_REFELECFILTINFO_REPORT);
  const auto reports = SentOf(qzTYPE_REFELECFILTINFO_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].bytes.size(), sizeof(qzPKT_REFELECFILTINFO));
  EXPECT_EQ(reports[0].As<qzPKT_REFELECFILTINFO>().mode, 1u);
}

// The preview shows rows 0, 2, .., 598 of the lane's template, each truncated and saturated
// to 16 bits, less their mean, saturated again.
TEST_F(ChainPackets, TheLineNoisePreviewShowsTheLanesTemplateLessItsMean) {
  for (int row = 0; row < NSP_LNC_ROWS; ++row) {
    // Row 0 saturates to -32768 and the others to 32767, so subtracting their mean of 32548
    // overflows 16 bits at row 0 and gives 219 elsewhere.
    nspmem->lncSoft[row][20] = row == 0 ? -40000.0f : 40000.0f;
    nspmem->lncHard[row][21] = row == 4 ? kNaN : float(row) + 0.9f;
  }
  // Mode 1 makes lane 21 show its hard template, while lane 20 shows its soft one.
  nspmem->chan[21].ainpopts = 1;
  SendLNCPreview(20);
  SendLNCPreview(21);
  // There is no such lane, so only two packets are expected.
  SendLNCPreview(NSP_LANES);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  std::vector<Packet> soft{sent[0]}, hard{sent[1]};
  ASSERT_EQ(soft[0].header.chid, qzCHID_PREVIEW_BASE + 21);
  ASSERT_EQ(hard[0].header.chid, qzCHID_PREVIEW_BASE + 22);
  EXPECT_EQ(hard[0].header.type, qzTYPE_LNC_PREVIEW_REPORT);
  EXPECT_EQ(soft[0].bytes.size(), 620u);
  const qzPKT_LNC_PREVIEW s = soft[0].As<qzPKT_LNC_PREVIEW>();
  // The payload is one word of frequency and 300 16-bit points in 150 words; its 604 bytes and the
  // 16-byte header make the 620 above.
  EXPECT_EQ(s.header.dlen, 151);
  EXPECT_EQ(s.freq, uint32_t((60.0f + g_ainp.fLnDF) * 1000.0f));
  const int mean = (299 * 32767 - 32768) / 300;
  EXPECT_EQ(s.wave[0], -32768);  // -32768 - mean, saturated
  EXPECT_EQ(s.wave[1], 32767 - mean);
  const qzPKT_LNC_PREVIEW h = hard[0].As<qzPKT_LNC_PREVIEW>();
  EXPECT_EQ(h.freq, 0u);
  // The even rows sum to 299 * 300 = 89700. Row 4 counts as 0, leaving 89696, and integer division
  // by 300 gives 298, so wave[1] is 2 - 298 = -296.
  const int hardMean = (299 * 300 - 4) / 300;  // rows 0, 2, .., 598 truncated, row 4 (NaN) as 0
  EXPECT_EQ(h.wave[1], 2 - hardMean);
  EXPECT_EQ(h.wave[2], 0 - hardMean);
  EXPECT_EQ(h.wave[299], 598 - hardMean);
}

}  // namespace
