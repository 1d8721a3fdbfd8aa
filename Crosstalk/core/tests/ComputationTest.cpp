// The numbers of a crosstalk run: both band filters against a long-double reference and
// their pass and stop bands, the correlation, the classes at their boundaries, and the
// calculation of every channel in map order (pairs listed under both channels with the
// same values, cells without samples, series too short to compare).

#include "ChannelGrid/core/GridChannels.h"
#include "Crosstalk/core/CrosstalkCell.h"
#include "Crosstalk/core/CrosstalkFilters.h"
#include "Crosstalk/core/CrosstalkMeasurement.h"
#include "Crosstalk/core/tests/CrosstalkTesting.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>

namespace crosstalk {
namespace {

using testing::Noise;
using testing::RecordingWindow;
using testing::Sum;
using testing::Tone;
using testing::ToSamples;

// The difference equation in long double, written from the transfer function.
std::vector<long double> Reference(const BandPassRecord& band, const std::vector<int16_t>& x) {
  std::vector<long double> y(x.size(), 0.0L);
  for (size_t i = 0; i < x.size(); ++i) {
    long double v = 0.0L;
    for (size_t k = 0; k <= 4 && k <= i; ++k) v += (long double)band.b[k] * x[i - k];
    for (size_t k = 1; k <= 4 && k <= i; ++k) v -= (long double)band.a[k] * y[i - k];
    y[i] = v;
  }
  return y;
}

double SettledRms(const std::vector<double>& y) {
  double sum = 0.0;
  for (size_t i = kSettlingSamples; i < y.size(); ++i) sum += y[i] * y[i];
  return std::sqrt(sum / double(y.size() - kSettlingSamples));
}

TEST(CrosstalkFilters, BothBandsFollowTheReferenceAndPassOnlyTheirOwnBand) {
  CrosstalkCell cell(1);
  cell.SetSamples(ToSamples(Noise(3000.0, 32000, 7)));
  cell.FilterBands();
  ASSERT_EQ(cell.SeriesA().size(), 32000u);
  ASSERT_EQ(cell.SeriesB().size(), 32000u);
  const auto a = Reference(kBandA, cell.Samples());
  const auto b = Reference(kBandB, cell.Samples());
  for (size_t i = 0; i < 32000; ++i) {
    ASSERT_NEAR(cell.SeriesA()[i], double(a[i]), 1e-6) << i;
    ASSERT_NEAR(cell.SeriesB()[i], double(b[i]), 1e-6) << i;
  }
  EXPECT_EQ(cell.SeriesA()[0], kBandA.b[0] * cell.Samples()[0]);

  struct Case {
    double hz;
    double gainA, gainB;  // expected RMS ratio, with a tolerance each
  };
  for (const Case& c : {Case{750.0, 1.0, 0.0}, Case{2000.0, 0.0, 1.0}, Case{100.0, 0.0, 0.0}, Case{5000.0, 0.0, 0.0}}) {
    CrosstalkCell tone(1);
    tone.SetSamples(ToSamples(Tone(c.hz, 10000.0, 32000)));
    tone.FilterBands();
    const double in = 10000.0 / std::sqrt(2.0);
    EXPECT_NEAR(SettledRms(tone.SeriesA()) / in, c.gainA, c.gainA > 0 ? 0.05 : 0.1) << c.hz;
    EXPECT_NEAR(SettledRms(tone.SeriesB()) / in, c.gainB, c.gainB > 0 ? 0.05 : 0.1) << c.hz;
  }
  // The stop band of one is far below the pass band of the other.
  CrosstalkCell low(1);
  low.SetSamples(ToSamples(Tone(750.0, 10000.0, 32000)));
  low.FilterBands();
  EXPECT_LT(SettledRms(low.SeriesB()), 0.1 * SettledRms(low.SeriesA()));
  CrosstalkCell high(1);
  high.SetSamples(ToSamples(Tone(2000.0, 10000.0, 32000)));
  high.FilterBands();
  EXPECT_LT(SettledRms(high.SeriesA()), 0.1 * SettledRms(high.SeriesB()));

  CrosstalkCell unused(0);  // a cell without a channel filters nothing
  unused.SetSamples({1, 2, 3});
  unused.FilterBands();
  EXPECT_TRUE(unused.SeriesA().empty());
}

TEST(CrosstalkFilters, PearsonOfIdenticalNegatedAndIndependentSeries) {
  const auto x = Noise(1.0, 30000, 1);
  const auto y = Noise(1.0, 30000, 2);
  std::vector<double> negated(x.size());
  for (size_t i = 0; i < x.size(); ++i) negated[i] = -3.0 * x[i] + 5.0;
  EXPECT_NEAR(PearsonCorrelation(x.data(), x.data(), x.size()), 1.0, 1e-12);
  EXPECT_NEAR(PearsonCorrelation(x.data(), negated.data(), x.size()), -1.0, 1e-12);
  EXPECT_NEAR(PearsonCorrelation(x.data(), y.data(), x.size()), 0.0, 0.03);
  const std::vector<double> flat(100, 4.0);
  EXPECT_EQ(PearsonCorrelation(flat.data(), x.data(), flat.size()), 0.0);
  EXPECT_EQ(PearsonCorrelation(x.data(), y.data(), 0), 0.0);
}

// A batch of partners side by side gives each partner the very number, to the last bit,
// that the two-pass routine gives it: flat, offset, scaled, independent and identical
// series, in batches of one to four, and cells of other lengths through the two-pass
// routine itself.
TEST(CrosstalkFilters, BatchedCorrelationsAreTheTwoPassRoutinesNumbers) {
  const auto x = Sum(Noise(1.0, 30000, 1), Tone(750.0, 0.5, 30000));
  std::vector<std::vector<double>> partners = {Noise(3.0, 30000, 2), std::vector<double>(30000, 4.0), x,
                                               Sum(x, Noise(2.0, 30000, 3)), Noise(1e4, 30000, 4)};
  for (double& v : partners[4]) v += 12345.678;
  const SeriesMoments mx = MomentsOf(x.data(), x.size());
  for (std::size_t count = 1; count <= kCorrelationBatch; ++count) {
    for (std::size_t first = 0; first + count <= partners.size(); ++first) {
      const double* ys[kCorrelationBatch];
      SeriesMoments mys[kCorrelationBatch];
      for (std::size_t k = 0; k < count; ++k) {
        ys[k] = partners[first + k].data();
        mys[k] = MomentsOf(ys[k], 30000);
      }
      double r[kCorrelationBatch];
      PearsonCorrelations(x.data(), mx, ys, mys, count, r);
      for (std::size_t k = 0; k < count; ++k)
        EXPECT_EQ(r[k], PearsonCorrelation(x.data(), ys[k], 30000)) << count << " from " << first << " #" << k;
    }
  }

  std::vector<std::unique_ptr<CrosstalkCell>> cells;
  for (uint32_t channel = 1; channel <= 7; ++channel) {
    cells.push_back(std::make_unique<CrosstalkCell>(channel));
    const uint32_t length = channel == 4 ? 31000 : channel == 6 ? kSettlingSamples : 32000;
    cells.back()->SetSamples(ToSamples(Sum(Noise(2000.0, length, channel), Tone(750.0, 1500.0, length))));
    cells.back()->FilterBands();
  }
  const std::vector<const CrosstalkCell*> others = {cells[1].get(), cells[2].get(), cells[3].get(), cells[4].get(),
                                                    cells[5].get(), cells[6].get()};
  const std::vector<CrosstalkPair> pairs = CorrelateCells(*cells[0], others);
  ASSERT_EQ(pairs.size(), 5u) << "channel 6's record is no longer than the settling time";
  std::size_t at = 0;
  for (const CrosstalkCell* other : others) {
    CrosstalkPair one;
    if (!CorrelateCells(*cells[0], *other, one)) continue;
    EXPECT_EQ(pairs[at].partner, one.partner);
    EXPECT_EQ(pairs[at].rA, one.rA) << one.partner;
    EXPECT_EQ(pairs[at].rB, one.rB) << one.partner;
    ++at;
  }
}

TEST(CrosstalkClasses, ThresholdsAtTheirBoundaries) {
  struct Case {
    double mean;
    bool listed;
    uint32_t cls;
  };
  for (const Case& c :
       {Case{0.0, false, kClassNone}, Case{0.4249999, false, kClassNone}, Case{0.425, false, kClassWeak},
        Case{0.4250001, true, kClassWeak}, Case{0.5999999, true, kClassWeak}, Case{0.6, true, kClassModerate},
        Case{0.7999999, true, kClassModerate}, Case{0.8, true, kClassStrong}, Case{1.0, true, kClassStrong},
        Case{NAN, false, kClassNone}}) {
    EXPECT_EQ(IsCrosstalk(c.mean), c.listed) << c.mean;
    EXPECT_EQ(ClassOfMean(c.mean), c.cls) << c.mean;
  }
  // A pair's class is its own mean; the cell's is the mean of the two band averages.
  CrosstalkCell cell(4);
  cell.AddPair({7, 0.9, 0.7});   // 0.8: Strong
  cell.AddPair({9, 0.5, 0.45});  // Weak
  cell.AddPair({7, 0.1, 0.1});   // a second pair with 7 is never looked at
  EXPECT_EQ(cell.ClassifyCrosstalk(7), kClassStrong);
  EXPECT_EQ(cell.ClassifyCrosstalk(9), kClassWeak);
  EXPECT_EQ(cell.ClassifyCrosstalk(8), kClassNone);
  // (0.5 + 0.4166..) / 2 = 0.4583: Weak.
  EXPECT_EQ(cell.ClassifyCrosstalk(0), kClassWeak);
  EXPECT_STREQ(ClassWord(kClassModerate), "Moderate");
  EXPECT_STREQ(ClassWord(kClassNone), "");
}

// Five channels: 1 and 4 carry the same signal (4 with a little noise of its own), 2
// carries it weakly under strong noise, 3 is independent, 5 has no samples.
class Calculation : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto common = Sum(Tone(750.0, 2000.0, 32000), Sum(Tone(2000.0, 2000.0, 32000), Noise(1000.0, 32000, 11)));
    Record(1, common);
    Record(2, Sum(Noise(6000.0, 32000, 12), common, 0.25));
    Record(3, Noise(3000.0, 32000, 13));
    Record(4, Sum(common, Noise(300.0, 32000, 14)));
    std::vector<grid::GridPos> positions(5);
    for (int i = 0; i < 5; ++i) positions[size_t(i)] = {i, 0};
    m.SetPositions(positions);
  }
  void Record(uint32_t channel, const std::vector<double>& x) {
    m.CellAt(channel - 1)->SetSamples(ToSamples(x));
    m.CellAt(channel - 1)->FilterBands();
  }
  void CalculateAll() {
    for (uint32_t index = 0; index < m.Count(); ++index)
      if (m.IsPlaced(index)) m.CalculateChannel(index);
  }
  RecordingWindow window;
  CrosstalkMeasurement m{grid::SingleInstrumentChannels(5), false, window};
};

TEST_F(Calculation, APairStandsUnderBothChannelsWithTheSameValues) {
  CalculateAll();
  const CrosstalkCell& one = *m.CellAt(0);
  const CrosstalkCell& four = *m.CellAt(3);
  ASSERT_EQ(one.Pairs().size(), 1u);
  EXPECT_EQ(one.Pairs()[0].partner, 4);
  EXPECT_GT(one.Pairs()[0].Mean(), 0.95);
  // Channel 4's only partner is lower: it lists it with the values channel 1 computed.
  ASSERT_EQ(four.Pairs().size(), 1u);
  EXPECT_EQ(four.Pairs()[0].partner, 1);
  EXPECT_EQ(four.Pairs()[0].rA, one.Pairs()[0].rA);
  EXPECT_EQ(four.Pairs()[0].rB, one.Pairs()[0].rB);
  EXPECT_EQ(one.State(), kHasCrosstalk);
  EXPECT_EQ(one.Class(), kClassStrong);
  EXPECT_EQ(four.Class(), kClassStrong);
  // The weakly coupled channel: correlated, but below the threshold.
  EXPECT_EQ(m.CellAt(1)->State(), kNoCrosstalk);
  EXPECT_EQ(m.CellAt(2)->State(), kNoCrosstalk);
  // Without samples: measured, no pairs.
  EXPECT_EQ(m.CellAt(4)->State(), kNoCrosstalk);
  EXPECT_TRUE(m.CellAt(4)->Pairs().empty());
  // Each calculation told the window twice (cleared, then its result).
  EXPECT_EQ(window.results.size(), 10u);

  const RunCounts counts = m.Counts(5);
  EXPECT_EQ(counts.tested, 5u);
  EXPECT_EQ(counts.withCrosstalk, 2u);
  EXPECT_EQ(counts.channels, (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(m.Counts(3).withCrosstalk, 1u);
  // Every measured cell is reported, those without pairs too.
  const auto lines = m.ReportChannels();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[1].partners.empty());
  EXPECT_EQ(lines[3].label, "chan4");
  EXPECT_EQ(lines[3].partners, (std::vector<std::pair<std::string, uint32_t>>{{"chan1", kClassStrong}}));

  m.ClearResults();
  EXPECT_EQ(m.Counts(5).tested, 0u);
}

TEST_F(Calculation, UnplacedCellsAndShortSeriesAreNeverCompared) {
  std::vector<grid::GridPos> positions(5);
  for (int i = 0; i < 4; ++i) positions[size_t(i)] = {i, 0};
  positions[0] = {};  // channel 1 has no place in the map
  m.SetPositions(positions);
  // Channel 4's record is as short as the settling time: nothing to compare.
  Record(4, Tone(750.0, 1000.0, kSettlingSamples));
  CalculateAll();
  for (uint32_t index : {1u, 2u, 3u}) EXPECT_EQ(m.CellAt(index)->State(), kNoCrosstalk) << index;
  // One more value than the settling time compares one value: r is 0, nothing listed.
  Record(4, Tone(750.0, 1000.0, kSettlingSamples + 1));
  Record(2, Tone(750.0, 1000.0, 32000));
  CalculateAll();
  EXPECT_TRUE(m.CellAt(1)->Pairs().empty());
}

}  // namespace
}  // namespace crosstalk
