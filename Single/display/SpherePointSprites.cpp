// Lit spheres as textured point sprites (see the header).

#define GL_GLEXT_PROTOTYPES 1
#include "Single/display/SpherePointSprites.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace display {

namespace {

constexpr int kTextureSize = 64;

// The feature space's light sits at the eye, so a sphere's normal meets it at the cosine
// the view gives it: 1 in the middle of the disc, 0 at its rim. The scene's light and
// material give colour * (0.2 model ambient + 0.3 light ambient + 0.7 diffuse * cosine);
// the texture holds half of that factor and the texture stage doubles it back, so the
// result saturates as the lit sphere's does. Alpha marks the disc.
std::vector<uint8_t> ShadingTexels() {
  std::vector<uint8_t> texels(kTextureSize * kTextureSize * 4);
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) {
      const double u = (x + 0.5) / kTextureSize * 2.0 - 1.0, v = (y + 0.5) / kTextureSize * 2.0 - 1.0;
      const double rr = u * u + v * v;
      const double cosine = rr < 1.0 ? std::sqrt(1.0 - rr) : 0.0;
      const auto half = uint8_t(std::lround(255.0 * (0.5 + 0.7 * cosine) / 2.0));
      uint8_t* t = &texels[std::size_t(y * kTextureSize + x) * 4];
      t[0] = t[1] = t[2] = half;
      t[3] = rr <= 1.0 ? 255 : 0;
    }
  return texels;
}

bool HasExtension(const char* name) {
  const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!all) return false;
  const std::size_t length = std::strlen(name);
  for (const char* p = std::strstr(all, name); p; p = std::strstr(p + length, name))
    if ((p == all || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
  return false;
}

bool HasPointSprites() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const bool twoOrLater = version && version[0] >= '2' && version[0] <= '9';
  return twoOrLater || (HasExtension("GL_ARB_point_sprite") && HasExtension("GL_ARB_point_parameters"));
}

}  // namespace

double SpherePointSprites::Projection::Diameter(double radius, double depth) const {
  if (!perspective) return 2.0 * radius * pixelsPerUnit;
  if (!(depth > 0.0)) return std::numeric_limits<double>::infinity();
  return 2.0 * radius * pixelsPerUnit / depth;
}

bool SpherePointSprites::Create() {
  Destroy();
  if (!HasPointSprites()) return false;
  GLfloat range[2] = {1.0f, 1.0f};
  glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
  largestSize_ = range[1];
  const std::vector<uint8_t> texels = ShadingTexels();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  texture_ = texture;
  return true;
}

void SpherePointSprites::Destroy() {
  if (texture_) glDeleteTextures(1, &texture_);
  texture_ = 0;
}

const float* SpherePointSprites::Fronts(const float* xyz, std::size_t count, double radius,
                                        const Projection& projection) {
  fronts_.resize(3 * count);
  const float r = float(radius);
  for (std::size_t i = 0; i < 3 * count; i += 3) {
    float d[3];
    for (int a = 0; a < 3; ++a) d[a] = projection.perspective ? projection.eye[a] - xyz[i + a] : projection.toEye[a];
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float step = length > 0.0f ? r / length : 0.0f;
    for (int a = 0; a < 3; ++a) fronts_[i + a] = xyz[i + a] + d[a] * step;
  }
  return fronts_.data();
}

void SpherePointSprites::Draw(const float* xyz, const float* rgba, std::size_t count, double radius,
                              const Projection& projection) {
  if (!texture_ || count == 0) return;
  glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_BLEND);
  glEnable(GL_POINT_SPRITE);
  glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  // Size = 1 / sqrt(a + b d + c d^2) at the sprite's depth d. The sprite lies `radius`
  // nearer than the centre, so with k = 1 / (diameter at depth 1) squared, a = k r^2,
  // b = 2 k r and c = k give 1 / (k (d + r)^2): the centre's projected diameter.
  const double atDepthOne = 2.0 * radius * projection.pixelsPerUnit;
  if (projection.perspective && atDepthOne > 0.0) {
    const double k = 1.0 / (atDepthOne * atDepthOne);
    const GLfloat attenuation[3] = {GLfloat(k * radius * radius), GLfloat(2.0 * k * radius), GLfloat(k)};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    glPointSize(1.0f);
  } else {
    const GLfloat none[3] = {1.0f, 0.0f, 0.0f};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, none);
    glPointSize(GLfloat(std::max(atDepthOne, 1e-3)));
  }
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, Fronts(xyz, count, radius, projection));
  glColorPointer(4, GL_FLOAT, 0, rgba);
  glDrawArrays(GL_POINTS, 0, GLsizei(count));
  glPopClientAttrib();
  glPopAttrib();
}

}  // namespace display
