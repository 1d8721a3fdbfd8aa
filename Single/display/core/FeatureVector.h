#pragma once
// Three-float vectors of the feature space, as the camera and the boundary editing use them.

#include <cmath>

namespace display {

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  static Vec3 From(const float v[3]) { return {v[0], v[1], v[2]}; }
  void To(float out[3]) const {
    out[0] = x;
    out[1] = y;
    out[2] = z;
  }
  float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
  Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
  bool operator==(const Vec3&) const = default;
};

inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }
// The vector made unit length; a zero vector stays zero.
inline Vec3 Unit(const Vec3& v) {
  const float length = Length(v);
  return length > 0.0f ? v * (1.0f / length) : Vec3{};
}

// Rotates v about the unit axis k by the angle whose cosine and sine are given.
inline Vec3 RotateVector3AroundAxis(float cosine, float sine, const Vec3& v, const Vec3& k) {
  return v * cosine + Cross(k, v) * sine + k * (Dot(k, v) * (1.0f - cosine));
}

}  // namespace display
