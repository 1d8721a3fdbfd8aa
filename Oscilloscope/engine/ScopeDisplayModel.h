#pragma once
// The window-thread half of the oscilloscope display: the drawing area fitted to the
// grid, the two traces, the stepping of the sweep, the trigger line, and the commands
// each operation queues for the render thread. The display window adds the render
// thread that executes them; the acquisition drives this half directly.

#include "Oscilloscope/engine/CChannelDispData.h"
#include "Oscilloscope/engine/ScopeCommands.h"

#include <atomic>

namespace scope {

// How a polyline repaints the background under it before it is drawn.
enum class RepaintMode { None, Span, ToEdge };

class ScopeDisplayModel {
 public:
  ScopeDisplayModel();
  virtual ~ScopeDisplayModel() = default;
  ScopeDisplayModel(const ScopeDisplayModel&) = delete;
  ScopeDisplayModel& operator=(const ScopeDisplayModel&) = delete;

  // The drawing area for a client area: 50 n + 1 pixels each way. True when it changed.
  bool FitToGrid(int clientWidth, int clientHeight);
  // FitToGrid, the resize command, ClearTraces and start column 0 (a new client size).
  void Resize(int clientWidth, int clientHeight);

  void SetTraceColor(int trace, COLORREF color);
  void SetTraceOffset(int trace, int y);
  void SetTraceInverted(int trace, BOOL inverted);
  void SetTraceRange(int trace, float unitsPerDiv, float digitalPerUnit);
  void SetTriggerLevel(int level);
  void SetTriggerTrace(int trace);
  // The trigger line shown or hidden, and the end of sweep requested or not; a change of
  // the line repaints the first division, where the line is drawn.
  void SetTriggerFlags(BOOL visible);
  // The next flush ends the sweep (set again after every end).
  void RequestEndOfSweep() { endOfSweepRequest_ = 1; }
  void SetTriggerLine(BOOL visible, int y);
  int SetPointsPerStep(float points, BOOL keep);
  void SetStartColumn(int x);
  void ClearTraces();
  void ShowScreen();
  BOOL AddColumn(int trace, int high, int low);
  // One sample of a step drawn point by point, stepping as AddColumn does.
  BOOL AddPoint(int trace, int value);
  BOOL Flush();

  // The background (the colour table's Background entry) for the render thread's clear.
  void SetBackgroundColor(COLORREF color) { background_.store(color); }
  COLORREF BackgroundColor() const { return background_.load(); }

  CChannelDispData& Trace(int trace) { return traces_[Index(trace)]; }
  const CChannelDispData& Trace(int trace) const { return traces_[Index(trace)]; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int MajorX() const { return majorX_; }
  int MajorY() const { return majorY_; }
  int MinorX() const { return minorX_; }
  int MinorY() const { return minorY_; }
  int StartColumn() const { return startColumn_; }
  int PointsPerStep() const { return pointsPerStep_; }
  int TriggerTrace() const { return triggerTrace_; }
  BOOL EndOfSweep() const { return endOfSweep_; }
  BOOL EndOfSweepRequested() const { return endOfSweepRequest_; }
  // Read by the render thread when it repaints a strip.
  BOOL TriggerLineVisible() const { return triggerLineVisible_.load(std::memory_order_acquire); }

  ScopeCommandQueues& Queues() { return queues_; }

 private:
  static int Index(int trace) { return trace == 1 ? 1 : 0; }
  void RequeueTriggerLine(int trace);
  void RepaintTriggerDivision();
  BOOL AfterStep(int trace, BOOL ranPastEdge);
  bool QueuePolyline(int trace, VertexList& list, int& count, BOOL joined, RepaintMode mode);
  void QueueMarker(ScopeCommandType type);
  void RestartTraces();

  int height_ = 0, width_ = 0;
  int majorX_ = 0, majorY_ = 0, minorX_ = 0, minorY_ = 0;
  CChannelDispData traces_[2];
  int startColumn_ = 0;
  int pointsPerStep_ = 2;
  BOOL endOfSweepRequest_ = 0;
  BOOL endOfSweep_ = 0;
  std::atomic<int> triggerLineVisible_{0};
  int triggerTrace_ = 0;
  std::atomic<COLORREF> background_{0};
  ScopeCommandQueues queues_;
};

}  // namespace scope
