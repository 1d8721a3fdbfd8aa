#pragma once
// Conversion between a unit's ellipsoid and its 16-bit form in the channel record.

#include "instlib/geometry/CEllipsoid.h"
#include "instlib/qzChanRecord.h"

// Centre and axes from the record (rows 0..2 = axes 1..3); the ellipsoid becomes
// valid and keeps its unit. The record's own valid flag is the caller's to weigh.
void qzEllipsoidFromUnitMapping(const qzMANUALUNITMAPPING& mapping, CEllipsoid& ellipsoid);

// Writes the centre and the three axes in 16-bit form (truncated toward zero,
// saturated); the unit, angle and valid fields of the record are left as they are.
void qzEllipsoidToUnitMapping(const CEllipsoid& ellipsoid, qzMANUALUNITMAPPING& mapping);
