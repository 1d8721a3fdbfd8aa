#pragma once
// The oscilloscope's main road, window-free: every continuous group packet is searched
// for the samples of the two traces, which go into their histories; the trigger trace is
// tested for level crossings as its samples arrive; and whenever a drawing step's worth
// of samples has piled up, the step is read back out of the histories and drawn on the
// display model as min/max columns or single points. The trigger modes Off, Auto, Normal
// and Single decide when a sweep may start; a pre-trigger delay reads further back in the
// history, a post-trigger delay counts the clock group's ticks.

#include "Oscilloscope/engine/CScopeAcquisition.h"
#include "Oscilloscope/engine/ScopeDisplayModel.h"
#include "Oscilloscope/engine/Spectrum.h"
#include "instlib/qzPacket.h"

#include <array>
#include <cstddef>

namespace scope {

enum class TriggerMode { Off = 0, Auto = 1, Normal = 2, Single = 3 };
enum class TriggerState { Sweeping = 0, Armed = 1, Delaying = 2, Held = 3 };

// What the engine asks of the view and the frame around it.
class ScopeEngineSink {
 public:
  virtual ~ScopeEngineSink() = default;
  // The frame's state text: "Online", "Hold".
  virtual void SetStateText(const char* text) = 0;
  // Re-derives the time base (points and ticks per step) after a time-base change.
  virtual void UpdateTimeBase() = 0;
  // Frequency mode: a step is ready, time for a spectrum.
  virtual void SpectrumStepReady() = 0;
};

// Where a trace's samples come from.
struct ScopeTraceSource {
  bool shown = false;
  uint16_t group = 0;    // 1..7
  int32_t position = -1;  // index of the channel in the group's channel list; -1 not found
  uint8_t instrument = 1;  // 1..3
};

class ScopeEngine {
 public:
  ScopeEngine(ScopeDisplayModel& display, ScopeEngineSink& sink);

  // One packet as the receive ring delivers it: `bytes` is what the slot holds, the
  // payload words beyond it are never read.
  void ProcessPktGroup(const qzPKT_HEADER* packet, size_t bytes);

  // Trigger controls (window thread).
  void SetTriggerMode(TriggerMode mode);
  // "Single" pressed again while a sweep is held: one more sweep.
  void RearmSingle();
  void SetTriggerSource(int trace);
  void SetTriggerEdge(bool rising);
  // The trigger trace's level in display units was changed: the armed history follows.
  void UpdateTriggerLevel();
  void SetTriggerDelay(float ms) { triggerDelay_ = ms; }

  // Configuration the view keeps in step with its traces and time base.
  void SetTraceSource(int trace, const ScopeTraceSource& source);
  void SetGroupTickWeight(int group, int ticks);
  void SetMsPerDivision(float ms) { msPerDivision_ = ms; }
  void SetFrequencyMode(bool on) { frequencyMode_ = on; }
  void SetHistoryShown(bool shown) { historyShown_ = shown; }
  void RequestClear() { clearRequest_ = true; }
  void RequestRescale() { rescalePending_ = true; }
  // A new window size: the next second of data is dropped.
  void StartHoldoff(int ticks = kTicksPerSecond) { startHoldoff_ = ticks; }

  // The newest 32,768 ticks of each shown and enabled trace, divided by its divisor, as
  // decibel values (frequency mode). False when a history cannot be positioned.
  bool ComputeSpectra(const double divisor[2], std::array<int32_t, kSpectrumBins> out[2]);

  // The decibel values of the shown traces across the display, the frequency window
  // [freqMin, freqMax] cut at each trace's Nyquist frequency and spread over the
  // columns; each column shows the maximum and minimum of its bins.
  void DrawSpectra(const std::array<int32_t, kSpectrumBins> spectra[2], uint32_t freqMin, uint32_t freqMax);

  // The paused view: the trace's history from its read position, one step's worth,
  // spread over `columns` columns from the display's start column as a live step is, so
  // the newest sample of the stretch lands in the last column. No line joins it to what
  // was drawn before.
  void DrawHistoryStretch(int trace, int columns);

  CScopeAcquisition& Acquisition() { return acquisition_; }
  const CScopeAcquisition& Acquisition() const { return acquisition_; }
  TriggerMode Mode() const { return mode_; }
  int TriggerSource() const { return triggerSource_; }
  bool TriggerRising() const { return triggerRising_; }
  TriggerState State() const { return state_; }
  int AutoCountdown() const { return autoCountdown_; }
  int DelayCountdown() const { return delayCountdown_; }
  int StartHoldoffTicks() const { return startHoldoff_; }
  float TriggerDelay() const { return triggerDelay_; }
  int ClockGroup() const;
  const ScopeTraceSource& TraceSource(int trace) const { return sources_[trace == 1 ? 1 : 0]; }

 private:
  int TickWeight(int group) const;
  void HandleCrossing();
  void Wait(float ms);
  void CountDown(int weight);
  bool StepReady() const;
  void DrawTimeStep();
  BOOL DrawStep(int trace);
  BOOL DrawColumns(int trace, int columns, float samplesPerColumn);
  BOOL DrawSamples(int trace, int samples);
  void SetUpSweep(int trace, int columns);
  void ArmTrigger();
  void ShowTrigger(bool on);

  ScopeDisplayModel& display_;
  ScopeEngineSink& sink_;
  CScopeAcquisition acquisition_;
  ScopeTraceSource sources_[2];
  std::array<int, 8> tickWeight_ = {1, 60, 30, 15, 3, 1, 1, 1};
  TriggerMode mode_ = TriggerMode::Off;
  TriggerState state_ = TriggerState::Sweeping;
  int autoCountdown_ = 0;
  int delayCountdown_ = 0;
  float triggerDelay_ = -5000.0f;
  int triggerSource_ = 0;
  bool triggerRising_ = true;
  float msPerDivision_ = 100.0f;
  bool frequencyMode_ = false;
  bool historyShown_ = false;
  bool clearRequest_ = true;
  int startHoldoff_ = kTicksPerSecond;
  bool rescalePending_ = false;
};

}  // namespace scope
