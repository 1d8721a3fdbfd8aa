#pragma once
// The feature-space camera: eye, look-at point and up vector, the 3-D perspective and
// 2-D orthographic views, zoom levels, animated moves, orbit, pan, dolly and fitting.
// Plain data and arithmetic; the control runs its timer and redraws.

#include "Single/display/core/FeatureVector.h"

#include <optional>
#include <span>

namespace display {

class FeatureCamera {
 public:
  static constexpr float kQuarterTurn = 0.7853975f;  // the half field of view, 45 degrees
  static constexpr float kMinimumDistance = 0.1f;

  Vec3 eye{0.0f, -400.0f, 400.0f};
  Vec3 lookAt{0.0f, 0.0f, 0.0f};
  Vec3 up{0.0f, 0.0f, 1.0f};
  bool view3D = true;
  bool pairPlot = false;
  Vec3 eyeStep, lookAtStep;
  int framesLeft = 0;
  float orbitSpeed = 0.01f;

  float Distance() const { return Length(eye - lookAt); }
  // 0 below 6, else (d - 5) / 50 truncated.
  int ZoomLevel() const;
  // Puts the eye at 50L + 5 on the same line; false (and nothing moved) when it lies
  // within one unit of it already.
  bool SetZoomLevel(int level);
  // Starts a move of framesPerSecond x seconds frames; the timer period in ms.
  int Animate(const Vec3& targetLookAt, const Vec3& targetEye, float seconds, int framesPerSecond);
  // Resets to the home position of the view; false when nothing moves (a 2-D pair plot).
  bool Reset();
  // One timer tick: a step of the move (true when it was the last), or an orbit step.
  bool TimerStep();
  void RotateEyeAboutVertical(float angle);
  void Orbit(float dx, float dy, bool scaled);
  void Pan(float dx, float dy, bool scaled);
  // Moves the eye along the view line to distance d - amount (at least 0.1).
  void Dolly(float amount, bool scaled);
  // The dolly of a right-button drag from the last point by (dx, dy) pixels.
  void DollyByDrag(int dx, int dy);
  // Switches views; false when already in that view. The target eye of the move is set.
  bool Set2DView();
  bool Set3DView();
  // The eye that fits the points into (1 - margin) x 45 degrees; none for no points.
  std::optional<Vec3> FitEye(std::span<const Vec3> points, float margin, bool exact) const;
  // The eye that looks at a boundary with this centre and first axis from 1.5 axis
  // lengths away.
  Vec3 EyeForBoundary(const Vec3& centre, const Vec3& axis1) const;
  // Half-width of the 2-D orthographic projection.
  float OrthoHalfWidth() const { return Distance() * std::tan(kQuarterTurn); }

 private:
  // The unit view direction; the last known one (or the default) when the eye sits on
  // the look-at point.
  Vec3 ViewDirection() const;
};

}  // namespace display
