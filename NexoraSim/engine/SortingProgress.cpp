#include "NexoraSim/engine/SortingProgress.h"

#include "NexoraSim/engine/SorterModes.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzStatusBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nexora {

std::string SortingProgressText(float timeOutMinutes) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Progress toward the completion of spike sorting.\nTotal completion time %0.1f minutes.",
                static_cast<double>(timeOutMinutes));
  return text;
}

int TenthsOfSecond(float minutes) {
  // The minutes come from the instrument: never convert an unbounded float to int.
  if (!std::isfinite(minutes) || minutes <= 0.0f) return 0;
  return static_cast<int>(std::min(static_cast<double>(minutes) * 600.0, 600000000.0));
}

SortingProgress::SortingProgress(ISortingProgressWindow& window, ISortingProgressHost& host, unsigned instance)
    : m_window(window), m_host(host), m_instance(instance) {}

SortingProgress::~SortingProgress() { ReleaseRecordingBlock(); }

void SortingProgress::OnStatus(const qzAdaptControl& numUnits) {
  // The sorter left the timed phase (another mode was chosen): the phase is over, and so is
  // its block and its progress.
  if (numUnits.mode != kAdaptTimed && m_bRecordingBlocked) {
    ReleaseRecordingBlock();
    if (m_window.Exists() && m_window.IsVisible()) m_window.Hide();
  }
  if (!m_bSortProgress || !m_bProgressEnabled || numUnits.mode != kAdaptTimed) return;
  const float timeOut = numUnits.timeOutMinutes;
  const float elapsed = numUnits.elapsedMinutes;

  if (!m_window.Exists()) {
    m_window.Create();
    ShowTimeOut(timeOut);
    m_window.Hide();
  }
  if (!m_window.IsVisible() && !m_window.IsCancelled() && timeOut > elapsed) {
    m_window.Clear();
    ShowTimeOut(timeOut);
    m_window.Show();
    m_host.SortingPhaseShown();
    HoldRecordingBlock();
  }
  if (m_window.IsCancelled()) {
    Cancel();
    return;
  }
  if (elapsed < timeOut) {
    if (timeOut != m_fShownTimeOut) ShowTimeOut(timeOut);
    m_window.SetPos(TenthsOfSecond(elapsed));
    return;
  }
  if (m_window.IsVisible()) {
    m_window.Hide();
    m_bCrosstalkPending = true;
    ReleaseRecordingBlock();
    m_host.SortingPhaseCompleted();
  } else {
    // Its window was closed by its close box before the end: the phase ended all the same.
    ReleaseRecordingBlock();
  }
}

void SortingProgress::OnCancelRequested() {
  if (m_bProgressEnabled && m_window.Exists() && m_window.IsCancelled()) Cancel();
}

void SortingProgress::ShowTimeOut(float timeOutMinutes) {
  m_window.SetText(SortingProgressText(timeOutMinutes));
  m_window.SetRange(0, TenthsOfSecond(timeOutMinutes));
  m_fShownTimeOut = timeOutMinutes;
}

void SortingProgress::Cancel() {
  ReleaseRecordingBlock();
  // Reports that arrive while the choices are open leave the progress alone.
  m_bProgressEnabled = false;
  m_window.Clear();
  m_window.Hide();
  m_host.ShowCancelOptions();
  m_bCrosstalkPending = true;
  m_bProgressEnabled = true;
}

void SortingProgress::HoldRecordingBlock() {
  if (m_bRecordingBlocked) return;
  if (qzSTATUSBUFF* status = qzGetStatusBuffer(m_instance)) {
    qzRaiseRecordingBlock(status);
    m_bRecordingBlocked = true;
  }
}

void SortingProgress::ReleaseRecordingBlock() {
  if (!m_bRecordingBlocked) return;
  m_bRecordingBlocked = false;
  if (qzSTATUSBUFF* status = qzGetStatusBuffer(m_instance)) qzLowerRecordingBlock(status);
}

}  // namespace nexora
