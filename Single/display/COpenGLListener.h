#pragma once
// What a feature-space control asks of its owner: the channel's unit and noise
// boundaries, the unit definitions and the owner's selection. The first argument is the
// control's id. The control calls it from the window thread and, for picking, lasso
// fitting and clustering, from its render thread: an owner answers from either.

#include "instlib/qzChanRecord.h"

namespace display {

class COpenGLListener {
 public:
  virtual ~COpenGLListener() = default;
  virtual void OnZoomChanged(int id, int zoomLevel) = 0;
  virtual void GetUnitBoundaries(int id, qzMANUALUNITMAPPING out[5]) = 0;
  virtual void GetNoiseBoundary(int id, float centre[3], float axis1[3], float axis2[3], float axis3[3]) = 0;
  virtual void SetUnitBoundaries(int id, const qzMANUALUNITMAPPING in[5]) = 0;
  virtual void SetNoiseBoundary(int id, const float centre[3], const float axis1[3], const float axis2[3],
                                const float axis3[3]) = 0;
  virtual void DefineUnit(int id, int unit) = 0;
  virtual void DeleteUnit(int id, int unit) = 0;
  // -1 none, 0 the noise boundary, 1 to 5 a unit.
  virtual int GetSelectedUnit(int id) = 0;
  virtual void OnActivate(int /*id*/) {}
};

}  // namespace display
