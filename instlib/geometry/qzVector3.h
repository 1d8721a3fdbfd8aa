#pragma once
// The small vector toolkit of the feature space: three-float vectors (x, y, z),
// rotations and the angles of a rotated frame. Angles are in radians.
//
// Rotations follow one convention everywhere: a vector is rotated about the x axis
// by ax, then about the y axis by ay, then about the z axis by az (each a
// right-handed rotation). qzAxesToAngles gives back exactly these three angles.

// out = s x in; returns out.
float* qzScaleVector3(const float in[3], float out[3], float s);

// The angle from a to b, measured about the axis: its magnitude is the angle
// between a and b, its sign the direction of rotation about the axis that carries
// a nearer to b (a tie gives the negative angle). 0 when a or b is a zero vector.
double qzSignedAngle(const float a[3], const float b[3], const float axis[3]);

// Rotates v in place about x by ax, then about y by ay, then about z by az.
void qzRotateVector3(float v[3], float ax, float ay, float az);

// The angles (ax, ay, az) of the rotation that carries the x and z unit axes to the
// directions of xAxis and zAxis: scaling the unit axes by any lengths and rotating
// them with qzRotateVector3(.., ax, ay, az) reproduces the axes. xAxis and zAxis are
// used as scratch space and come back rotated onto the unit axes; yAxis is not used.
// Unique for |ay| < pi/2.
void qzAxesToAngles(float xAxis[3], const float yAxis[3], float zAxis[3],
                    float* ax, float* ay, float* az);

// Rotates v in place about the given axis by the angle. The axis is used as given
// (it is expected to be of unit length).
void qzRotateVector3AroundAxis(double angle, float v[3], const float axis[3]);

// Sets v to (x, y, z); returns v.
float* qzMakeVector3(float v[3], float x, float y, float z);

// Copies src into dst; returns dst.
float* qzMakeVector3Copy(float dst[3], const float src[3]);

// Sets every component of v to the value.
void FillVector3(float v[3], float value);

// v = s x v; out = a copy of v; returns out.
float* ScaleVector3InPlace(float v[3], float out[3], float s);

// v = s x v with each product formed in double precision; out = a copy; returns out.
float* ScaleVector3ByDouble(float v[3], float out[3], double s);
