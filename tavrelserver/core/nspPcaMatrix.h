#pragma once
// The matrix work of a PCA basis: the covariance of a batch of waveforms, its eigenvectors
// by the cyclic Jacobi method, and their order by falling eigenvalue. Pure functions over
// the matrices they are given, so the basis can be computed away from the processing loop.

#include "tavrelserver/core/nspImage.h"

constexpr int PCA_MAX_SWEEPS = 50;

using PcaWaveforms = float[NSP_PCA_WAVES][NSP_PCA_SAMPLES];   // one waveform per row
using PcaCovariance = double[NSP_PCA_SAMPLES][NSP_PCA_SAMPLES];
using PcaVectors = float[NSP_PCA_SAMPLES][NSP_PCA_SAMPLES];   // row = sample, column = vector
using PcaValues = double[NSP_PCA_SAMPLES];

// The L x L covariance of the first N rows (N at least 2, L at most 128), both halves.
void makePCACovMatrix(const PcaWaveforms& data, int L, int N, PcaCovariance& cov);
// Diagonalises `a` (its upper triangle is used up): the eigenvectors go to the columns of
// `v` (identity outside the first L rows and columns stays zero), the eigenvalues to
// `values`, both ordered by falling eigenvalue when the method converged. The sweeps it
// took, or PCA_MAX_SWEEPS + 1 when it did not converge (the vectors then stay in the
// order of the diagonal).
int findPCAEigenVectors(PcaCovariance& a, int L, PcaVectors& v, PcaValues& values);
// Selection sort by falling eigenvalue (the later one first on a tie), moving the columns.
void sort(PcaValues& values, PcaVectors& v, int L);

// The whole basis of a batch: covariance, eigenvectors, order. The sweeps, as above, or -1
// (nothing computed) for fewer than 2 waveforms or a length outside 1..128.
int PcaComputeBasis(const PcaWaveforms& data, int L, int N, PcaCovariance& work, PcaVectors& v, PcaValues& values);
