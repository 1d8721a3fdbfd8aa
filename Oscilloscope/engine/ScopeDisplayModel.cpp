/*
 * Turns sample values into queued drawing commands, one step of the sweep at a time. AddColumn and
 * AddPoint extend a trace's vertex list; when a step runs past the right edge, AfterStep sets the
 * finished part aside as pending and goes on in a new list. Flush then queues the pending part,
 * the current part and the markers, and moves the start column on. Trigger line and size changes
 * travel in the control ring, so they overtake drawing that is already queued. The two traces
 * share one background, so a strip is repainted by one polyline at most and the other is drawn
 * over it.
 */
#include "Oscilloscope/engine/ScopeDisplayModel.h"

#include <algorithm>

namespace scope {

ScopeDisplayModel::ScopeDisplayModel() = default;

bool ScopeDisplayModel::FitToGrid(int clientWidth, int clientHeight) {
  // Rounds down to 50 equal cells plus one closing pixel. A client width of 640 gives 639 / 50 =
  // 12 pixels a cell, a width of 601 and major divisions of 60, ten across. A client size of 0
  // still gives a width of 1.
  minorX_ = std::max(clientWidth - 1, 0) / 50;
  minorY_ = std::max(clientHeight - 1, 0) / 50;
  majorX_ = 5 * minorX_;
  majorY_ = 5 * minorY_;
  const int width = 50 * minorX_ + 1;
  const int height = 50 * minorY_ + 1;
  if (width == width_ && height == height_) return false;
  width_ = width;
  height_ = height;
  for (auto& trace : traces_) {
    trace.m_nWidth = width;
    trace.m_nHeight = height;
    if (trace.m_fUnitsPerDiv != 0.0f) trace.SetRange(trace.m_fUnitsPerDiv, trace.m_fDigitalPerUnit);
    trace.ResetDivisions();
  }
  return true;
}

void ScopeDisplayModel::Resize(int clientWidth, int clientHeight) {
  FitToGrid(clientWidth, clientHeight);
  ScopeCommand resize;
  resize.type = ScopeCommandType::Resize;
  resize.width = width_;
  resize.height = height_;
  queues_.QueueControl(std::move(resize));
  // Drops the drawing queued for the old size and queues a repaint of the new width.
  ClearTraces();
  startColumn_ = 0;
}

void ScopeDisplayModel::RequeueTriggerLine(int trace) {
  // The queued line command carries its own copy of the colour and pixel row, so a change to the
  // trigger trace has to send a new one. The other trace does not affect the line.
  if (TriggerLineVisible() && Index(trace) == triggerTrace_) SetTriggerLine(TRUE, Trace(trace).m_nLevelY);
}

void ScopeDisplayModel::SetTraceColor(int trace, COLORREF color) {
  Trace(trace).SetColor(color);
  RequeueTriggerLine(trace);
}

void ScopeDisplayModel::SetTraceOffset(int trace, int y) {
  Trace(trace).SetOrigin(y);
  RequeueTriggerLine(trace);
}

void ScopeDisplayModel::SetTraceInverted(int trace, BOOL inverted) {
  Trace(trace).SetInverted(inverted);
  RequeueTriggerLine(trace);
}

void ScopeDisplayModel::SetTraceRange(int trace, float unitsPerDiv, float digitalPerUnit) {
  Trace(trace).SetRange(unitsPerDiv, digitalPerUnit);
  RequeueTriggerLine(trace);
}

void ScopeDisplayModel::SetTriggerLevel(int level) {
  CChannelDispData& trace = traces_[triggerTrace_];
  trace.SetLevel(level);
  if (TriggerLineVisible()) SetTriggerLine(TRUE, trace.m_nLevelY);
}

void ScopeDisplayModel::SetTriggerTrace(int trace) {
  // Read before triggerTrace_ changes: the new trigger trace takes over the level of the old one.
  const int level = traces_[triggerTrace_].m_nLevel;
  triggerTrace_ = Index(trace);
  SetTriggerLevel(level);
}

void ScopeDisplayModel::SetTriggerFlags(BOOL visible) {
  const int shown = visible ? 1 : 0;
  const bool changed = triggerLineVisible_.exchange(shown, std::memory_order_acq_rel) != shown;
  endOfSweepRequest_ = shown;
  CChannelDispData& trace = traces_[triggerTrace_];
  // The pixel row must be current before it is copied into the line command below.
  trace.RecomputeLevelPixel();
  SetTriggerLine(visible, trace.m_nLevelY);
  // The render thread draws the line only when it repaints the first division, and a
  // repaint it took before this change drew the line as it was. With no data coming no
  // step repaints the division again, so it is repainted now, after the change.
  if (changed) RepaintTriggerDivision();
}

void ScopeDisplayModel::RepaintTriggerDivision() {
  ScopeCommand repaint;
  repaint.type = ScopeCommandType::RepaintStrip;
  repaint.x1 = 0;
  // Covers columns 0 to majorX_ inclusive, 61 columns when a division is 60 wide.
  repaint.width = majorX_ + 1;
  queues_.QueueDraw(std::move(repaint));
}

void ScopeDisplayModel::SetTriggerLine(BOOL visible, int y) {
  const CChannelDispData& trace = traces_[triggerTrace_];
  ScopeCommand line;
  line.type = ScopeCommandType::TriggerLine;
  line.red = trace.m_fRed;
  line.green = trace.m_fGreen;
  line.blue = trace.m_fBlue;
  line.lineVisible = visible ? 1 : 0;
  line.lineY = y;
  queues_.QueueControl(std::move(line));
}

void ScopeDisplayModel::RestartTraces() {
  for (auto& trace : traces_) trace.ResetPosition();
  startColumn_ = 0;
}

int ScopeDisplayModel::SetPointsPerStep(float points, BOOL keep) {
  if (points >= float(width_)) {
    RestartTraces();
    points = float(width_);
  }
  // With a width of 601, 60 points or more become a full-width step of 601 unless keep is set,
  // while 59 stay 59. With keep, 60 to 600 are left as they are. Going to full width restarts both
  // traces at column 0, and the result is never below 2.
  if (points >= float(width_ / 10) && !keep) {
    RestartTraces();
    points = float(width_);
  }
  pointsPerStep_ = std::max(2, SaturatingInt(points));
  return pointsPerStep_;
}

void ScopeDisplayModel::SetStartColumn(int x) {
  startColumn_ = x;
  if (x >= 0 && x < traces_[0].m_nWidth) traces_[0].SetPosition(x);
  if (x < traces_[1].m_nWidth) traces_[1].SetPosition(x);
  for (auto& trace : traces_) trace.m_nStepStart = x;
}

void ScopeDisplayModel::ClearTraces() {
  for (auto& trace : traces_) trace.ResetPosition();
  // Must come before the repaint is queued, or the repaint would be discarded along with the old
  // drawing.
  queues_.DiscardDrawing();
  ScopeCommand repaint;
  repaint.type = ScopeCommandType::RepaintStrip;
  repaint.x1 = 0;
  repaint.width = width_;
  queues_.QueueDraw(std::move(repaint));
  startColumn_ = 0;
}

void ScopeDisplayModel::ShowScreen() {
  ScopeCommand repaint;
  repaint.type = ScopeCommandType::RepaintStrip;
  repaint.x1 = 0;
  repaint.width = width_;
  queues_.QueueDraw(std::move(repaint));
  // A stretch that ended at the right edge left its vertices pending.
  for (int t = 0; t < 2; ++t) {
    // The pending part goes first because it was drawn first. Neither part repaints a strip, since
    // the command above already covers the whole width.
    CChannelDispData& data = traces_[t];
    QueuePolyline(t, data.m_pPendingVertices, data.m_nPendingVertices, data.m_bPendingJoined, RepaintMode::None);
    QueuePolyline(t, data.m_pVertices, data.m_nVertices, data.m_bJoined, RepaintMode::None);
  }
  for (auto& trace : traces_) trace.ClearLists();
  QueueMarker(ScopeCommandType::StepMarker);
}

BOOL ScopeDisplayModel::AfterStep(int trace, BOOL ranPastEdge) {
  CChannelDispData& data = Trace(trace);
  if (!ranPastEdge) return FALSE;
  if (endOfSweep_) return TRUE;
  if (data.m_nX != 0) return FALSE;  // full at the right edge: this step has no more room
  // Carries the unused capacity over to the new list: with a capacity of 20 and 12 vertices used,
  // the rest of the step gets room for 8. It has to be worked out before the counts are zeroed.
  const int room = data.m_nCapacity - data.m_nVertices;
  data.m_pPendingVertices = std::move(data.m_pVertices);
  data.m_nPendingVertices = data.m_nVertices;
  data.m_bPendingJoined = data.m_bJoined;
  data.m_nVertices = data.m_nCapacity = 0;
  if (room > 0) data.BeginVertices(room);
  return FALSE;
}

BOOL ScopeDisplayModel::AddColumn(int trace, int high, int low) {
  return AfterStep(trace, Trace(trace).AddMinMax(high, low));
}

BOOL ScopeDisplayModel::AddPoint(int trace, int value) {
  return AfterStep(trace, Trace(trace).AddSample(value));
}

bool ScopeDisplayModel::QueuePolyline(int trace, VertexList& list, int& count, BOOL joined, RepaintMode mode) {
  // In both outcomes the list is given up and the count is 0, so a caller can't queue the same
  // vertices twice.
  if (!list || count < 1) {
    list.reset();
    count = 0;
    return false;
  }
  const CChannelDispData& data = Trace(trace);
  ScopeCommand polyline;
  polyline.type = ScopeCommandType::Polyline;
  polyline.count = count;
  polyline.red = data.m_fRed;
  polyline.green = data.m_fGreen;
  polyline.blue = data.m_fBlue;
  // The strip begins after a joining vertex: that vertex stands in the last column of the
  // step before, whose vertical edge a repaint there would wipe out.
  const int first = joined && count > 1 ? std::min(list[0].x + 1, list[1].x) : list[0].x;
  polyline.repaintStrip = mode != RepaintMode::None;
  polyline.x1 = first;
  // With a joining vertex at column 40, the next at 44 and the last at 60, the strip starts at 41.
  // Span then covers 60 - 41 + 1 = 20 columns, and ToEdge in a width of 601 covers 560.
  polyline.width = mode == RepaintMode::Span ? list[size_t(count - 1)].x - first + 1 : width_ - first;
  polyline.vertices = std::move(list);
  count = 0;
  queues_.QueueDraw(std::move(polyline));
  return true;
}

void ScopeDisplayModel::QueueMarker(ScopeCommandType type) {
  ScopeCommand marker;
  marker.type = type;
  queues_.QueueDraw(std::move(marker));
}

BOOL ScopeDisplayModel::Flush() {
  // A sweep starts with a skip marker, so a render thread that has fallen behind can drop whole
  // sweeps up to the newest start.
  if (startColumn_ == 0) QueueMarker(ScopeCommandType::SkipMarker);

  CChannelDispData& t0 = traces_[0];
  CChannelDispData& t1 = traces_[1];
  const bool pending0 =
      QueuePolyline(0, t0.m_pPendingVertices, t0.m_nPendingVertices, t0.m_bPendingJoined, RepaintMode::ToEdge);
  // A second repaint of the same strip would wipe out trace 0's line, so trace 1 repaints only
  // when trace 0 queued nothing.
  const bool pending1 = QueuePolyline(1, t1.m_pPendingVertices, t1.m_nPendingVertices, t1.m_bPendingJoined,
                                      pending0 ? RepaintMode::None : RepaintMode::ToEdge);
  if (pending0 || pending1) {
    // The pending part closes the old sweep; what follows belongs to the new one and gets a skip
    // marker of its own.
    QueueMarker(ScopeCommandType::StepMarker);
    QueueMarker(ScopeCommandType::SkipMarker);
  }

  RepaintMode mode = RepaintMode::Span;
  int next = startColumn_;
  if (!endOfSweep_) {
    next += pointsPerStep_;
    // In a width of 601, a step of 50 from column 580 goes on at 630 - 601 = 29.
    if (next > width_) next -= width_;
    if (pointsPerStep_ == width_) {
      next = 0;
      mode = RepaintMode::ToEdge;
    }
  } else {
    const bool listAtZero = (t0.m_pVertices && t0.m_nX == 0) || (t1.m_pVertices && t1.m_nX == 0);
    // The sweep goes on only while the step fits: from column 560, 50 points reach 610, past 601,
    // so the sweep ends and the rest up to the edge is repainted. A list whose position is back at
    // 0 has already run past the edge.
    if (!listAtZero && pointsPerStep_ != width_ && startColumn_ + pointsPerStep_ <= width_) {
      next += pointsPerStep_;
    } else {
      next = 0;
      mode = RepaintMode::ToEdge;
    }
  }

  const bool current0 = QueuePolyline(0, t0.m_pVertices, t0.m_nVertices, t0.m_bJoined, mode);
  QueuePolyline(1, t1.m_pVertices, t1.m_nVertices, t1.m_bJoined, current0 ? RepaintMode::None : mode);
  for (auto& trace : traces_) trace.ClearLists();
  if (next == 0) QueueMarker(ScopeCommandType::StepMarker);
  SetStartColumn(next);
  // Taken over last, after this flush has chosen its next column and repaint mode, so the request
  // first affects the step that follows.
  if (endOfSweepRequest_) {
    endOfSweepRequest_ = 0;
    endOfSweep_ = 1;
  }
  return next == 0;
}

}  // namespace scope
