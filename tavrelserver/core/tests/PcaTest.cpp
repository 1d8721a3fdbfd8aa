// PCA bases: the eigen-solver against a reference, and the stage as spike extraction and
// the clients drive it (collection, scheduling, reports, loaded bases).

#include "tavrelserver/core/nspPcaMatrix.h"
#include "tavrelserver/core/tests/SortTestSupport.h"

#include <cmath>
#include <memory>

namespace {

using sorttest::kLane;

// --- the eigen-solver -----------------------------------------------------------------

struct Matrices {
  PcaCovariance a;
  PcaVectors v;
  PcaValues values;
};

// The top eigenpairs of a symmetric matrix by power iteration with deflation, in long
// double: a method of its own to hold the Jacobi results against.
struct Eigenpair {
  long double value;
  std::vector<long double> vector;
};
// Each pass finds the largest eigenvalue still in the matrix, so the pairs come out in descending
// order with vectors of unit length.
std::vector<Eigenpair> ReferenceTop(const std::vector<std::vector<long double>>& m, int count) {
  const int n = int(m.size());
  // The shift is the Frobenius norm: for a diagonal matrix of 3 and -4 it is 5, which moves the
  // eigenvalues to 8 and 1.
  long double shift = 0;
  for (const auto& row : m)
    for (long double x : row) shift += x * x;
  shift = std::sqrt(shift);  // above every |eigenvalue|: the shifted matrix is positive
  auto a = m;
  for (int i = 0; i < n; ++i) a[i][i] += shift;
  std::vector<Eigenpair> pairs;
  for (int k = 0; k < count; ++k) {
    std::vector<long double> x(n, 1), y(n);
    // The slight tilt keeps the start from being orthogonal to a wanted vector. A plain (1, 1)
    // would never turn towards (1, -1), but (1, 1.01) does.
    for (int i = 0; i < n; ++i) x[i] += 0.01L * i;
    long double lambda = 0;
    for (int iteration = 0; iteration < 4000; ++iteration) {
      for (int i = 0; i < n; ++i) {
        y[i] = 0;
        for (int j = 0; j < n; ++j) y[i] += a[i][j] * x[j];
      }
      long double norm = 0;
      for (long double v : y) norm += v * v;
      norm = std::sqrt(norm);
      for (int i = 0; i < n; ++i) x[i] = y[i] / norm;
      // With x at unit length, the norm of a*x converges to the eigenvalue. A norm has no sign,
      // which is why the shift must come first.
      lambda = norm;
    }
    pairs.push_back({lambda - shift, x});
    // Deflation: the pair just found drops to eigenvalue 0 while the others keep theirs, so the
    // next pass converges to the next largest.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a[i][j] -= lambda * x[i] * x[j];
  }
  return pairs;
}

TEST(PcaMatrix, ADiagonalCovarianceStopsBeforeAnyRotation) {
  auto m = std::make_unique<Matrices>();
  const double variances[] = {3, 9, 1, 7, 5, 9};
  const int L = 6;
  for (int i = 0; i < L; ++i)
    for (int j = 0; j < L; ++j) m->a[i][j] = i == j ? variances[i] : 0;
  // The result is the number of sweeps made, and a matrix with no off-diagonal values needs none.
  EXPECT_EQ(findPCAEigenVectors(m->a, L, m->v, m->values), 0);
  const double sorted[] = {9, 9, 7, 5, 3, 1};
  for (int i = 0; i < L; ++i) EXPECT_EQ(m->values[i], sorted[i]);
  // The unit vectors of the largest variances; of two equal ones the later comes first.
  const int axes[] = {5, 1, 3};
  // With no rotation there is no rounding, so the vectors can be compared exactly.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < L; ++i) EXPECT_EQ(m->v[i][k], i == axes[k] ? 1.0f : 0.0f) << k << "," << i;
}

TEST(PcaMatrix, ARandomSymmetricMatrixMatchesTheReferenceUpToSign) {
  std::mt19937 random(31);
  std::uniform_real_distribution<double> uniform(-1, 1);
  for (int L : {2, 16, 48}) {
    auto m = std::make_unique<Matrices>();
    std::vector<std::vector<long double>> reference(L, std::vector<long double>(L));
    // One draw fills both triangles of both matrices. The reference keeps its own copy, so the
    // checks below do not depend on what the solver leaves in its input.
    for (int i = 0; i < L; ++i)
      for (int j = i; j < L; ++j) reference[i][j] = reference[j][i] = m->a[i][j] = m->a[j][i] = uniform(random);
    const int sweeps = findPCAEigenVectors(m->a, L, m->v, m->values);
    EXPECT_GE(sweeps, 1) << L;
    EXPECT_LE(sweeps, PCA_MAX_SWEEPS) << L;
    for (int k = 0; k + 1 < L; ++k) EXPECT_GE(m->values[k], m->values[k + 1]) << L;

    // Every pair: the vectors rebuild the matrix.
    double worst = 0;
    for (int i = 0; i < L; ++i) {
      for (int j = 0; j < L; ++j) {
        long double sum = 0;
        // This is element (i, j) of V * diag(values) * V transposed. It comes out right only if
        // values and vectors are paired correctly, including the small ones the reference does not
        // cover.
        for (int k = 0; k < L; ++k) sum += (long double)m->v[i][k] * m->values[k] * m->v[j][k];
        worst = std::max(worst, double(std::fabs(sum - reference[i][j])));
      }
    }
    EXPECT_LT(worst, 1e-5) << L;

    // A matrix of size 2 has only two pairs to compare.
    const auto top = ReferenceTop(reference, std::min(L, 3));
    for (size_t k = 0; k < top.size(); ++k) {
      EXPECT_NEAR(m->values[k], double(top[k].value), 1e-9) << L << " vector " << k;
      long double dot = 0;
      // An eigenvector is fixed only up to its sign, so two unit vectors agree when the absolute
      // dot product is 1.
      for (int i = 0; i < L; ++i) dot += m->v[i][k] * top[k].vector[i];
      EXPECT_NEAR(double(std::fabs(dot)), 1.0, 1e-5) << L << " vector " << k;
    }
  }
}

TEST(PcaMatrix, TheCovarianceOfABatchAndTooFewWaveforms) {
  struct Batch {
    PcaWaveforms rows;
  };
  auto batch = std::make_unique<Batch>();
  PcaWaveforms& data = batch->rows;
  auto m = std::make_unique<Matrices>();
  // Two samples: x and 2x + 1 over x = 0..3: variances 5/3 and 20/3, covariance 10/3.
  for (int r = 0; r < 4; ++r) {
    data[r][0] = float(r);
    data[r][1] = float(2 * r + 1);
  }
  // The divisor is the number of waveforms less one: 0..3 deviate from their mean 1.5 by squares
  // that sum to 5, and 5 / (4 - 1) is 5/3.
  makePCACovMatrix(data, 2, 4, m->a);
  EXPECT_DOUBLE_EQ(m->a[0][0], 5.0 / 3);
  EXPECT_DOUBLE_EQ(m->a[1][1], 20.0 / 3);
  EXPECT_DOUBLE_EQ(m->a[0][1], 10.0 / 3);
  EXPECT_DOUBLE_EQ(m->a[1][0], 10.0 / 3);
  // A single waveform would make that divisor 0. Lengths of 0 and 129 samples are refused with the
  // same -1.
  EXPECT_EQ(PcaComputeBasis(data, 2, 1, m->a, m->v, m->values), -1);
  EXPECT_EQ(PcaComputeBasis(data, 0, 4, m->a, m->v, m->values), -1);
  EXPECT_EQ(PcaComputeBasis(data, 129, 4, m->a, m->v, m->values), -1);
}

// --- the stage --------------------------------------------------------------------------

using Pca = sorttest::PcaStage;

// Follows one lane through its states: 2 is idle, 0 collecting, and 1 a full batch waiting for its
// basis. A recalculation report of mode 2 marks the start of collecting, one of mode 1 the
// finished basis.
TEST_F(Pca, InManualModeALaneCollectsOnlyAfterARecalculationRequest) {
  const int N = int(m_pktSSStatistics.waveBasisSize);
  for (int i = 0; i < N; ++i) Spike(kLane, Wave());
  EXPECT_EQ(nspmem->preview[kLane].pcaState, 2u);
  EXPECT_TRUE(Recalcs().empty());

  RecalcRequest(0);
  // Reading the reports also removes them, so the next check sees only what the following spike
  // sent.
  ASSERT_EQ(Recalcs().size(), 1u);  // the echo
  Spike(kLane, Wave());
  auto recalcs = Recalcs();
  ASSERT_EQ(recalcs.size(), 1u);
  EXPECT_EQ(recalcs[0].chan, uint32_t(kLane + 1));
  EXPECT_EQ(recalcs[0].mode, 2u);
  // Starts at 1 because the spike above was already the first of the batch.
  for (int i = 1; i < N; ++i) Spike(kLane, Wave());
  EXPECT_EQ(nspmem->pcaPending, 1u);
  EXPECT_EQ(nspmem->preview[kLane].pcaState, 1u);
  Spike(kLane, Wave());  // a pending batch is not overwritten
  EXPECT_EQ(nspmem->preview[kLane].pcaCollected, 0u);
  Compute();

  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header.type, qzTYPE_SS_RECALC_REPORT);
  EXPECT_EQ(sent[0].As<qzPKT_SS_RECALC>().mode, 1u);
  ASSERT_EQ(sent[1].header.type, qzTYPE_FS_BASIS_REPORT);
  const qzPKT_FS_BASIS basis = sent[1].As<qzPKT_FS_BASIS>();
  const int L = int(nspmem->sysinfo.spikelen);
  EXPECT_EQ(basis.header.dlen, qzFsBasisDlen(L));
  EXPECT_EQ(basis.chan, uint32_t(kLane + 1));
  EXPECT_EQ(basis.mode, 3u);
  EXPECT_EQ(basis.fs, 0u);
  // The three components come out in the order of their weights.
  for (int k = 0; k < 3; ++k) {
    double dot = 0, norm = 0, shapeNorm = 0;
    for (int i = 0; i < L; ++i) {
      dot += basis.basis[i][k] * Shape(k, i);
      norm += basis.basis[i][k] * basis.basis[i][k];
      shapeNorm += Shape(k, i) * Shape(k, i);
    }
    EXPECT_NEAR(norm, 1, 1e-4) << k;
    EXPECT_GT(std::fabs(dot) / std::sqrt(shapeNorm), 0.99) << k;
  }
  EXPECT_EQ(nspmem->preview[kLane].pcaState, 2u);
  EXPECT_EQ(nspmem->preview[kLane].pcaBasisValid, 1u);
  // Idle again: further spikes collect nothing.
  for (int i = 0; i < N; ++i) Spike(kLane, Wave());
  EXPECT_TRUE(Recalcs().empty());
}

TEST_F(Pca, InAutomaticModeTheBasisIsRenewedEverySampleSizeBatches) {
  SetSampleSize(2);  // from manual: every lane collects
  Sent();
  const int N = int(m_pktSSStatistics.waveBasisSize);
  std::vector<int> computedAt;
  // With a sample size of 2, the first full batch gives a basis at once and later ones come two
  // batches apart: N, 3N, 5N. Computing after every spike ties each basis to the spike that
  // completed its batch.
  for (int i = 1; i <= 5 * N; ++i) {
    Spike(kLane, Wave());
    Compute();
    for (const auto& r : Recalcs())
      if (r.mode == 1) computedAt.push_back(i);
  }
  EXPECT_EQ(computedAt, (std::vector<int>{N, 3 * N, 5 * N}));
  SetSampleSize(0);
  EXPECT_EQ(nspmem->preview[kLane].pcaState, 2u);
  // Lane 0 never had a spike, yet it too leaves collecting: the switch to manual reaches lanes
  // other than the one in use.
  EXPECT_EQ(nspmem->preview[0].pcaState, 2u);
}

TEST_F(Pca, BasisRequestsAnswerEveryValidBasisAndLoadOneLane) {
  const int L = int(nspmem->sysinfo.spikelen);
  SendBasis(LoadRequest(3, 0.5f), L);
  SendBasis(LoadRequest(200, 0.25f), L);
  EXPECT_EQ(SentOf(qzTYPE_FS_BASIS_REPORT).size(), 2u);  // the echoes
  // Channels in packets count from 1 and lanes from 0, so channel 3 is stored at index 2.
  EXPECT_EQ(nspmem->pca.eigenvectors[2][L - 1][2], 0.5f);
  EXPECT_EQ(nspmem->preview[199].pcaBasisValid, 1u);

  qzPKT_FS_BASIS all{};
  all.mode = qzFS_BASIS_ALL_MODE;
  all.fs = qzFS_BASIS_ALL_FS;
  SendBasis(all, 0);
  const auto answers = SentOf(qzTYPE_FS_BASIS_REPORT);
  // The request comes back first with its channel 0, then one answer for each loaded lane in
  // ascending order.
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].As<qzPKT_FS_BASIS>().chan, 0u);
  EXPECT_EQ(answers[1].As<qzPKT_FS_BASIS>().chan, 3u);
  EXPECT_EQ(answers[2].As<qzPKT_FS_BASIS>().chan, 200u);
  EXPECT_EQ(answers[2].As<qzPKT_FS_BASIS>().basis[L - 1][0], 0.25f);

  SendBasis(LoadRequest(273, 1), L);  // no such channel: no answer
  EXPECT_TRUE(Sent().empty());
  SendBasis(LoadRequest(4, 1), L - 1);  // shorter than the spike length: answered, not loaded
  EXPECT_EQ(SentOf(qzTYPE_FS_BASIS_REPORT).size(), 1u);
  EXPECT_EQ(nspmem->preview[3].pcaBasisValid, 0u);
}

TEST_F(Pca, LoadingABasisForAPendingLaneCountsItDown) {
  RecalcRequest(kLane + 1);
  for (int i = 0; i < int(m_pktSSStatistics.waveBasisSize); ++i) Spike(kLane, Wave());
  ASSERT_EQ(nspmem->pcaPending, 1u);
  // The loaded basis replaces the one the batch was waiting for. State and pending count must
  // change together, or the count would include a lane that no longer waits.
  SendBasis(LoadRequest(kLane + 1, 0.125f), nspmem->sysinfo.spikelen);
  EXPECT_EQ(nspmem->pcaPending, 0u);
  EXPECT_EQ(nspmem->preview[kLane].pcaState, 2u);
  EXPECT_EQ(nspmem->preview[kLane].pcaBasisValid, 1u);
}

TEST_F(Pca, ASpikeLengthChangeClearsEveryBasis) {
  SendBasis(LoadRequest(1, 0.5f), nspmem->sysinfo.spikelen);
  SendBasis(LoadRequest(272, 0.5f), nspmem->sysinfo.spikelen);
  // Works on a copy of the current settings, so the request changes nothing but the spike length.
  qzPKT_SYSINFO sys = nspmem->sysinfo;
  sys.spikelen = 64;
  Request(sys, qzTYPE_SYSINFO_SPKLEN_SET);
  ASSERT_EQ(nspmem->sysinfo.spikelen, 64u);
  for (int lane = 0; lane < NSP_LANES; ++lane) ASSERT_EQ(nspmem->preview[lane].pcaBasisValid, 0u) << lane;
}

TEST_F(Pca, ARescheduledLaneDropsTheBasisStillBeingComputed) {
  RecalcRequest(kLane + 1);
  for (int i = 0; i < int(m_pktSSStatistics.waveBasisSize); ++i) Spike(kLane, Wave());
  Sent();
  // This call only starts the computation. The lane stays counted as pending until the result is
  // taken or dropped.
  procPCABasisVectors(0);  // handed to the computation
  EXPECT_TRUE(PcaComputationInFlight());
  EXPECT_EQ(nspmem->pcaPending, 1u);
  RecalcRequest(kLane + 1);
  Compute();
  // Mode 1 would announce a finished basis. Other reports, such as the echo of the request, may
  // appear.
  for (const auto& r : Recalcs()) EXPECT_NE(r.mode, 1u);
  EXPECT_TRUE(SentOf(qzTYPE_FS_BASIS_REPORT).empty());
  EXPECT_EQ(nspmem->preview[kLane].pcaBasisValid, 0u);
  EXPECT_EQ(nspmem->preview[kLane].pcaState, 0u);  // collecting again
}

TEST_F(Pca, PcaSpacePointsAreTestedAgainstTheUnitEllipsoids) {
  qzMANUALUNITMAPPING& mapping = nspmem->chan[kLane].unitmapping[2];
  mapping.center[0] = 100;
  mapping.axes[0][0] = mapping.axes[1][1] = mapping.axes[2][2] = 10;
  // The offset (5, 5, 5) on axes of 10 gives 3 * 0.25 = 0.75, inside the limit of 1. The next
  // point gives 1.1 squared = 1.21, outside.
  EXPECT_TRUE(isInsidePCAFS(2, kLane, 105, 5, 5));
  EXPECT_FALSE(isInsidePCAFS(2, kLane, 111, 0, 0));
  EXPECT_FALSE(isInsidePCAFS(1, kLane, 100, 0, 0));  // all axes 0
  // Unit and lane numbers outside their ranges must give false rather than index the mapping.
  // NSP_LANES is one past the last lane.
  EXPECT_FALSE(isInsidePCAFS(-1, kLane, 100, 0, 0));
  EXPECT_FALSE(isInsidePCAFS(5, kLane, 100, 0, 0));
  EXPECT_FALSE(isInsidePCAFS(2, NSP_LANES, 100, 0, 0));
}

}  // namespace
