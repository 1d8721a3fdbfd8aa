#pragma once
// The feature space's points drawn as lit spheres from one vertex each: a point sprite
// textured with the shading the fixed-function light gives a sphere seen from the light,
// sized to the sphere's projection. A software renderer's vertex stage then handles one
// vertex per point instead of a tessellated sphere's, which is what limited the frame rate
// with thousands of points. Render thread only; needs a current context.

#include <cstddef>
#include <vector>

namespace display {

class SpherePointSprites {
 public:
  // Makes the shading texture; false (and Draw unusable) when the context has no point
  // sprites or distance attenuation.
  bool Create();
  void Destroy();
  bool Usable() const { return texture_ != 0; }

  // The diameter in pixels of a sphere of `radius` at eye-space depth `depth` (perspective)
  // or anywhere (orthographic, `depth` ignored), for a viewport `height` pixels high.
  struct Projection {
    bool perspective = true;
    double pixelsPerUnit = 1.0;  // at depth 1 (perspective) or anywhere (orthographic)
    float eye[3] = {0, 0, 0};    // perspective: where the eye is
    float toEye[3] = {0, 0, 1};  // orthographic: the unit vector towards the viewer
    double Diameter(double radius, double depth) const;
  };
  // Whether a sphere that projects to `diameter` pixels can be drawn as one sprite.
  bool Fits(double diameter) const { return diameter <= largestSize_; }

  // Draws `count` spheres of `radius` centred at `xyz` (3 floats each) in `rgba` (4 floats
  // each) with the current model-view matrix, lit as the fixed-function light at the eye
  // lights a sphere of that colour. Each sprite lies on its sphere's nearest point, so it
  // hides and is hidden as the sphere's front would be. Leaves the state it found.
  void Draw(const float* xyz, const float* rgba, std::size_t count, double radius, const Projection& projection);

 private:
  const float* Fronts(const float* xyz, std::size_t count, double radius, const Projection& projection);

  unsigned texture_ = 0;
  std::vector<float> fronts_;
  double largestSize_ = 1.0;
};

}  // namespace display
