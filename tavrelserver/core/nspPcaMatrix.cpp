// Covariance and cyclic Jacobi diagonalisation of spike waveforms, in double precision
// with single-precision eigenvectors.

#include "tavrelserver/core/nspPcaMatrix.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// An off-diagonal element counts as negligible when 100 times its size is no more than this
// fraction of the value it is compared with.
constexpr double kEpsilon = 2.22045e-16;
constexpr int kThresholdSweeps = 3;  // sweeps that skip the small elements
constexpr int kFirstPruningSweep = 5;

// One Jacobi update of a pair: (g, h) rotated by s with tau = s / (1 + c).
template <typename T>
void Rotate(T& g, T& h, double s, double tau) {
  // Both old values are read first because each result needs both. As s * tau equals 1 - c, the
  // results are c * g - s * h and s * g + c * h.
  const double gv = g;
  const double hv = h;
  g = T(gv - s * (hv + gv * tau));
  h = T(hv + s * (gv - hv * tau));
}

double OffDiagonalSum(const PcaCovariance& a, int L) {
  double sum = 0;
  for (int p = 0; p < L - 1; ++p)
    for (int q = p + 1; q < L; ++q) sum += std::fabs(a[p][q]);
  return sum;
}

// The tangent of the rotation that zeroes a(p, q).
double RotationTangent(double apq, double h, double g) {
  // For a tiny apq, theta would be huge and t is apq / h to within rounding. Otherwise |t| is at
  // most 1: apq 1 and h 2 give theta 1 and t about 0.414. apq must not be 0, which Sweep ensures
  // by rotating only above a threshold of at least 0.
  if (g <= kEpsilon * std::fabs(h)) return apq / h;
  const double theta = 0.5 * h / apq;
  const double t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
  return theta < 0 ? -t : t;
}

// The working diagonal lives here, not in the matrix: d is current within a sweep, z sums the
// sweep's changes, and b is the diagonal at the sweep's start. Adding z to b once per sweep limits
// rounding error.
struct JacobiState {
  double b[NSP_PCA_SAMPLES];
  double d[NSP_PCA_SAMPLES];
  double z[NSP_PCA_SAMPLES];
};

void RotatePair(PcaCovariance& a, int L, PcaVectors& v, JacobiState& st, int p, int q) {
  const double apq = a[p][q];
  const double g = 100.0 * std::fabs(apq);
  const double t = RotationTangent(apq, st.d[q] - st.d[p], g);
  const double c = 1.0 / std::sqrt(1.0 + t * t);
  const double s = t * c;
  const double tau = s / (1.0 + c);
  const double h = t * apq;
  st.z[p] -= h;
  st.z[q] += h;
  st.d[p] -= h;
  st.d[q] += h;
  a[p][q] = 0;
  // Three ranges keep every access above the diagonal, the only half kept up to date. With p 1 and
  // q 3, j 2 pairs a[1][2] with a[2][3].
  for (int j = 0; j < p; ++j) Rotate(a[j][p], a[j][q], s, tau);
  for (int j = p + 1; j < q; ++j) Rotate(a[p][j], a[j][q], s, tau);
  for (int j = q + 1; j < L; ++j) Rotate(a[p][j], a[q][j], s, tau);
  for (int j = 0; j < L; ++j) Rotate(v[j][p], v[j][q], s, tau);
}

void Sweep(PcaCovariance& a, int L, PcaVectors& v, JacobiState& st, int sweep, double threshold) {
  for (int p = 0; p < L - 1; ++p) {
    for (int q = p + 1; q < L; ++q) {
      const double g = 100.0 * std::fabs(a[p][q]);
      if (sweep >= kFirstPruningSweep && g <= kEpsilon * std::fabs(st.d[p]) && g <= kEpsilon * std::fabs(st.d[q]))
        a[p][q] = 0;
      else if (std::fabs(a[p][q]) > threshold)
        RotatePair(a, L, v, st, p, q);
    }
  }
}

}  // namespace

void makePCACovMatrix(const PcaWaveforms& data, int L, int N, PcaCovariance& cov) {
  double mean[NSP_PCA_SAMPLES];
  for (int j = 0; j < L; ++j) {
    double sum = 0;
    for (int r = 0; r < N; ++r) sum += data[r][j];
    mean[j] = sum / N;
  }
  for (int i = 0; i < L; ++i)
    for (int j = i; j < L; ++j) cov[i][j] = 0;
  double centred[NSP_PCA_SAMPLES];
  for (int r = 0; r < N; ++r) {
    for (int j = 0; j < L; ++j) centred[j] = data[r][j] - mean[j];
    for (int i = 0; i < L; ++i) {
      const double ci = centred[i];
      double* row = cov[i];
      for (int j = i; j < L; ++j) row[j] += ci * centred[j];
    }
  }
  for (int i = 0; i < L; ++i) {
    for (int j = i; j < L; ++j) {
      // Dividing by N - 1 rules out a single waveform, which PcaComputeBasis refuses.
      cov[i][j] /= (N - 1);
      cov[j][i] = cov[i][j];
    }
  }
}

void sort(PcaValues& values, PcaVectors& v, int L) {
  for (int k = 0; k < L - 1; ++k) {
    int largest = k;
    for (int i = k + 1; i < L; ++i)
      if (values[i] >= values[largest]) largest = i;
    if (largest == k) continue;
    std::swap(values[k], values[largest]);
    for (int row = 0; row < L; ++row) std::swap(v[row][k], v[row][largest]);
  }
}

int findPCAEigenVectors(PcaCovariance& a, int L, PcaVectors& v, PcaValues& values) {
  memset(v, 0, sizeof(PcaVectors));
  JacobiState st;
  for (int p = 0; p < L; ++p) {
    v[p][p] = 1;
    st.b[p] = st.d[p] = a[p][p];
    st.z[p] = 0;
  }
  for (int sweep = 1; sweep <= PCA_MAX_SWEEPS; ++sweep) {
    const double sum = OffDiagonalSum(a, L);
    // Convergence means a sum of exactly 0, so a matrix that is already diagonal returns 0 sweeps.
    if (sum == 0) {
      for (int p = 0; p < L; ++p) values[p] = st.d[p];
      sort(values, v, L);
      return sweep - 1;
    }
    // With L 4 and a sum of 8 the threshold is 0.1. From the fourth sweep on it is 0, so non-zero
    // elements are rotated unless pruned.
    const double threshold = sweep <= kThresholdSweeps ? 0.2 * sum / (double(L) * L) : 0.0;
    Sweep(a, L, v, st, sweep, threshold);
    for (int p = 0; p < L; ++p) {
      st.b[p] += st.z[p];
      st.d[p] = st.b[p];
      st.z[p] = 0;
      values[p] = st.d[p];
    }
  }
  return PCA_MAX_SWEEPS + 1;
}

int PcaComputeBasis(const PcaWaveforms& data, int L, int N, PcaCovariance& work, PcaVectors& v, PcaValues& values) {
  if (N < 2 || N > NSP_PCA_WAVES || L < 1 || L > NSP_PCA_SAMPLES) return -1;
  makePCACovMatrix(data, L, N, work);
  return findPCAEigenVectors(work, L, v, values);
}
