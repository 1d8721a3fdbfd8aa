/*
 * Both directions go through the ellipsoid's own 16-bit accessors, so the rounding and range rules
 * sit in that class and not here.
 */
#include "instlib/geometry/qzUnitMappingEllipsoid.h"

void qzEllipsoidFromUnitMapping(const qzMANUALUNITMAPPING& mapping, CEllipsoid& ellipsoid) {
  ellipsoid.SetFromShorts(mapping.center, mapping.axes[0], mapping.axes[1], mapping.axes[2]);
}

void qzEllipsoidToUnitMapping(const CEllipsoid& ellipsoid, qzMANUALUNITMAPPING& mapping) {
  ellipsoid.GetCenterShort(mapping.center);
  ellipsoid.GetAxis1Short(mapping.axes[0]);
  ellipsoid.GetAxis2Short(mapping.axes[1]);
  ellipsoid.GetAxis3Short(mapping.axes[2]);
}
