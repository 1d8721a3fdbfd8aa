#pragma once
// The colour bar beside the rate map: 255 equal segments across the window, segment i in
// the colour a rate of i/256 of the maximum scale gets through the current eccentricity.

#include "platform/ui/Ui.h"

class CColourBar : public CWnd {
 public:
  void SetEccentricity(double eccentricity);

 protected:
  void OnPaint() override;

 private:
  double m_eccentricity = 1.0;
};
