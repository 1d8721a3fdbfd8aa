// The feature space's render thread: context set-up, the command loop, and the drawing
// of one frame (camera, grid, axes, basis waveforms, points, boundaries, handles and the
// window-space overlay). Only this thread calls OpenGL.

#include "Single/display/COpenGLControl.h"

#include "instlib/qzConfigImage.h"
#include "instlib/qzGetters.h"
#include "platform/gl/RenderThreadWindow.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace display {

namespace {

enum List { kOverlay1 = 0, kOverlay2 = 1, kPointSphere = 2, kUnitSphere = 3 };

uint32_t TickCount() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Sphere(double radius, int slices, int stacks) {
  GLUquadric* q = gluNewQuadric();
  gluSphere(q, radius, slices, stacks);
  gluDeleteQuadric(q);
}

void DiskAndCylinder(double radius, double height) {
  GLUquadric* q = gluNewQuadric();
  gluDisk(q, 0.0, radius, 15, 1);
  gluCylinder(q, radius, radius, height, 15, 15);
  gluDeleteQuadric(q);
}

void Ring(double radius) {
  GLUquadric* q = gluNewQuadric();
  gluQuadricDrawStyle(q, GLU_SILHOUETTE);
  gluQuadricNormals(q, GLU_NONE);
  // Lighting is off because the ring has no normals. It is switched on unconditionally afterwards,
  // as in Arrow and BoxHandle, so a caller that wants it off has to disable it again.
  glDisable(GL_LIGHTING);
  gluDisk(q, 0.0, radius, 30, 1);
  glEnable(GL_LIGHTING);
  gluDeleteQuadric(q);
}

void Arrow(double length) {
  glLineWidth(0.005f);
  glDisable(GL_LIGHTING);
  glBegin(GL_LINES);
  glVertex3d(0, 0, 0);
  glVertex3d(0, 0, length);
  glEnd();
  glEnable(GL_LIGHTING);
  glPushMatrix();
  // The cone takes the last fifth: with a length of 10 it starts at z 8 with radius 1 and ends in
  // a point at 10. The disk is turned round so that its normal faces back along the shaft.
  glTranslated(0, 0, 0.8 * length);
  GLUquadric* q = gluNewQuadric();
  glPushMatrix();
  glRotated(180, 1, 0, 0);
  gluDisk(q, 0.0, 0.1 * length, 15, 1);
  glPopMatrix();
  gluCylinder(q, 0.1 * length, 0.0, 0.2 * length, 15, 15);
  gluDeleteQuadric(q);
  glPopMatrix();
}

void BoxHandle(double length) {
  glDisable(GL_LIGHTING);
  glBegin(GL_LINES);
  glVertex3d(0, 0, 0);
  glVertex3d(0, 0, length);
  glEnd();
  glEnable(GL_LIGHTING);
  glPushMatrix();
  glTranslated(0, 0, 0.93 * length);
  DiskAndCylinder(0.15 * length, 0.2 * length);
  glPopMatrix();
}

// Translate to the centre, then the unit axes as the first three columns.
void ApplyEllipsoidTransform(const CEllipsoid& e) {
  // The axes are normalised, so the matrix turns without scaling: DrawEllipsoid adds the lengths
  // itself, and the manipulator keeps its own size. Callers test HasZeroAxis first, since a zero
  // axis has no direction.
  glTranslatef(e.m_center[0], e.m_center[1], e.m_center[2]);
  const Vec3 a = Unit(Vec3::From(e.m_axis1)), b = Unit(Vec3::From(e.m_axis2)), c = Unit(Vec3::From(e.m_axis3));
  const GLfloat m[16] = {a.x, a.y, a.z, 0, b.x, b.y, b.z, 0, c.x, c.y, c.z, 0, 0, 0, 0, 1};
  glMultMatrixf(m);
}

}  // namespace

// ---- the thread ----

void COpenGLControl::RenderThreadMain(platform::gl::RenderContext& context) {
  // context_ is set just while this method runs. Without a valid context the loop still runs,
  // because clustering and full screen need none; the GL objects are released after the loop,
  // while the context still exists.
  context_ = &context;
  contextValid_.store(context.IsValid());
  if (context.IsValid()) InitContext();
  RunRenderLoop(queue_, stop_, *this);
  if (context.IsValid()) DestroyContext();
  context_ = nullptr;
}

void COpenGLControl::Execute(const GLCommand& c) {
  if (c.kind == kGLFitLasso || c.kind == kGLCluster) {
    ExecuteCommand(c);
    // The count drops after the work is done, also when ExecuteCommand returned early, so a fit or
    // clustering under way still counts as pending.
    editsPending_.fetch_sub(1);
    return;
  }
  ExecuteCommand(c);
}

void COpenGLControl::ExecuteCommand(const GLCommand& c) {
  // Clustering and full screen need no GL; everything else needs a context.
  if (c.kind == kGLCluster) return ClusterPoints(c.p1);
  if (c.kind == kGLFullScreen) return windowQueue_->Post([this] { ToggleFullScreenOnWindowThread(); });
  if (!context_ || !context_->IsValid()) return;
  switch (c.kind) {
    case kGLRender: return Render(UINT(c.p1));
    case kGLResize: return ResizeViewport();
    case kGLRebuildPointSphere: return RebuildPointSphere();
    case kGLPick: return Pick(c.p3, c.p4);
    case kGLClearOverlay:
      // Compiling an empty list under the same name drops the old content, so DrawOverlay can go
      // on calling it.
      glNewList(lists_[kOverlay1], GL_COMPILE);
      glEndList();
      return;
    case kGLPan: return PanByDrag(c.p3, c.p4, c.p5, c.p6);
    case kGLFitLasso: return FitBoundaryToLasso();
    case kGLManipulate: return ManipulateBoundaryCommand(c);
    default: return;
  }
}

void COpenGLControl::InitContext() {
  float background[3];
  {
    std::lock_guard lock(stateLock_);
    std::copy(background_, background_ + 3, background);
  }
  glClearColor(background[0], background[1], background[2], 1.0f);
  glClearDepth(1.0);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Lets glColor set the material, so unit colours show under lighting. GL_NORMALIZE below
  // restores the normals that DrawEllipsoid's scaling stretches, and two-sided lighting lights the
  // inner wall when the eye is inside a boundary.
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  const GLfloat ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f}, diffuse[4] = {0.7f, 0.7f, 0.7f, 1.0f},
                specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  CreateDisplayLists();
  ResizeViewport();
}

void COpenGLControl::CreateDisplayLists() {
  for (unsigned& list : lists_) {
    if (list) glDeleteLists(list, 1);
    list = glGenLists(1);
  }
  glNewList(lists_[kOverlay1], GL_COMPILE);
  glEndList();
  glNewList(lists_[kOverlay2], GL_COMPILE);
  glEndList();
  // Remembers the radius compiled into the list; DrawPointSpheres compares it with the scene's
  // size to notice a stale list.
  listPointSize_ = State().pointSize;
  glNewList(lists_[kPointSphere], GL_COMPILE);
  Sphere(listPointSize_, 6, 6);
  glEndList();
  glNewList(lists_[kUnitSphere], GL_COMPILE);
  Sphere(1.0, 50, 50);
  glEndList();
  sprites_.Create();
}

void COpenGLControl::DestroyContext() {
  sprites_.Destroy();
  for (unsigned& list : lists_) {
    if (list) glDeleteLists(list, 1);
    // A zero name tells CreateDisplayLists there is nothing to delete.
    list = 0;
  }
}

void COpenGLControl::RebuildPointSphere() {
  glDeleteLists(lists_[kPointSphere], 1);
  lists_[kPointSphere] = glGenLists(1);
  listPointSize_ = State().pointSize;
  glNewList(lists_[kPointSphere], GL_COMPILE);
  Sphere(listPointSize_, 6, 6);
  glEndList();
}

void COpenGLControl::ResizeViewport() {
  glViewport(0, 0, viewportWidth_.load(), viewportHeight_.load());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(90.0, 1.0, 0.1, 200000.0);
  glMatrixMode(GL_MODELVIEW);
}

void COpenGLControl::SetProjection(const SceneState& s) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (s.camera.view3D) {
    gluPerspective(90.0, 1.0, 0.1, 200000.0);
  } else {
    // Width and height get the same half extent, so a half width of 50 shows -50 to 50 both ways,
    // stretched to the window's shape.
    const double h = s.camera.OrthoHalfWidth();
    glOrtho(-h, h, -h, h, 0.1, 200000.0);
  }
  glMatrixMode(GL_MODELVIEW);
}

void COpenGLControl::Render(UINT minInterval) {
  const uint32_t now = TickCount();
  // The gate may turn the frame down before GL is touched, from the time, the requested interval
  // and whether the main window is minimised; the command is then used up without a drawing.
  if (!gate_.Begin(now, minInterval, mainMinimised_.load())) return;
  context_->BeginFrame();
  const SceneState s = State();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SetProjection(s);
  DrawScene(s);
  context_->SwapBuffers();
  gate_.End(now, TickCount());
  framesDrawn_.fetch_add(1);
}

// ---- one frame ----

void COpenGLControl::UnitColour(uint32_t unit, float alpha, float out[4]) const {
  // Unit 3 gets entry qzCOLOR_UNIT_FIRST + 3. A number above 5 that is not the noise unit falls
  // back to the colour of unit 0, and without a palette the colour is white.
  uint32_t index = qzCOLOR_UNIT_FIRST;
  if (unit <= 5) index = qzCOLOR_UNIT_FIRST + unit;
  else if (unit == kNoiseUnit) index = 73;
  const COLORREF c = colors_ ? colors_[index] : RGB(255, 255, 255);
  out[0] = GetRValue(c) / 255.0f;
  out[1] = GetGValue(c) / 255.0f;
  out[2] = GetBValue(c) / 255.0f;
  out[3] = alpha;
}

void COpenGLControl::SetUnitColour(uint32_t unit, float alpha) const {
  float c[4];
  UnitColour(unit, alpha, c);
  glColor4fv(c);
}

void COpenGLControl::DrawScene(const SceneState& s) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const FeatureCamera& cam = s.camera;
  // gluLookAt gives no usable matrix if up is parallel to the line of sight, so the flat view uses
  // y in place of z.
  const Vec3 up = cam.view3D ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  gluLookAt(cam.eye.x, cam.eye.y, cam.eye.z, cam.lookAt.x, cam.lookAt.y, cam.lookAt.z, up.x, up.y, up.z);
  const GLfloat light[4] = {cam.eye.x, cam.eye.y, cam.eye.z, 1.0f};
  // GL transforms the position by the modelview of this moment, so the light must be set after
  // gluLookAt to sit at the eye.
  glLightfv(GL_LIGHT0, GL_POSITION, light);

  CEllipsoid boundaries[kBoundaryCount];
  CopyBoundaries(boundaries);
  const bool handles = s.boundariesShown && s.selected >= 0 && s.selected < kBoundaryCount &&
                       boundaries[s.selected].m_valid && s.tool != 0;
  if (handles) {
    // The handles mark the stencil, so the translucent boundaries never cover them.
    glEnable(GL_STENCIL_TEST);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    DrawManipulator(s, boundaries[s.selected], s.selected);
    // From here until the test is disabled before the overlay, drawing is refused where the
    // stencil is 1. That covers grid, axes, waveforms and points as well as the boundaries.
    glStencilFunc(GL_NOTEQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  }

  glColor3f(0.3f, 0.3f, 0.3f);
  const int level = cam.ZoomLevel();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  if (s.gridShown) DrawGrid(50 * level);
  DrawAxes(s);
  if (s.basisShown) DrawBasisWaveforms(s, 100 * level);
  glEnable(GL_LIGHTING);
  glDisable(GL_BLEND);
  // Opaque points go first and write depth; the translucent boundaries are then blended over them.
  // The other way round, points inside a boundary would paint over its colour, as boundaries write
  // no depth.
  DrawPoints(s);
  if (s.boundariesShown) DrawBoundaries(s, boundaries);
  glDisable(GL_STENCIL_TEST);
  DrawOverlay(s);
}

void COpenGLControl::DrawGrid(int extent) {
  const int step = extent / 10;
  if (step <= 0) return;  // level 0: no extent, no grid
  glLineWidth(1.5f);
  glBegin(GL_LINES);
  for (int v = -extent; v <= extent; v += step) {
    if (v == 0) continue;
    glVertex3i(-extent, v, 0);
    glVertex3i(extent, v, 0);
    glVertex3i(v, -extent, 0);
    glVertex3i(v, extent, 0);
  }
  glEnd();
}

void COpenGLControl::DrawAxes(const SceneState& s) {
  const float a = float((s.camera.pairPlot ? 100 : 50) * s.camera.ZoomLevel());
  glLineWidth(1.0f);
  glLineStipple(1, 0x0F0F);
  glEnable(GL_LINE_STIPPLE);
  const struct { float x, y, z, r, g, b; } axes[6] = {
      {a, 0, 0, 1.0f, 0.4f, 0.4f}, {-a, 0, 0, 0.4f, 0, 0}, {0, a, 0, 0.4f, 1.0f, 0.4f},
      {0, -a, 0, 0, 0.4f, 0},      {0, 0, a, 0.4f, 0.4f, 1.0f}, {0, 0, -a, 0, 0, 0.4f}};
  glBegin(GL_LINES);
  for (const auto& axis : axes) {
    glColor3f(axis.r, axis.g, axis.b);
    glVertex3f(0, 0, 0);
    glVertex3f(axis.x, axis.y, axis.z);
  }
  glEnd();
  glDisable(GL_LINE_STIPPLE);
}

void COpenGLControl::DrawBasisWaveforms(const SceneState& s, int size) {
  uint32_t spikeLength = 0, pretrigger = 0, sysfreq = 0;
  qzGetSpikeLength(&spikeLength, &pretrigger, &sysfreq, m_nInstance);
  // At least two samples (a line needs two) and never past the 128 stored.
  const int n = int(std::clamp<uint32_t>(spikeLength, 2, 128));
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  float basis[3][128];
  {
    std::lock_guard lock(basisLock_);
    std::copy(&basis_[0][0], &basis_[0][0] + 3 * 128, &basis[0][0]);
  }
  const struct { float r, g, b, angle, ax, ay, az; } kinds[3] = {
      {1.0f, 0.4f, 0.4f, 0, 0, 0, 0}, {0.4f, 1.0f, 0.4f, 90, 0, 0, 1}, {0.4f, 0.4f, 1.0f, 90, 0, -1, 0}};
  glLineWidth(1.0f);
  for (int k = 0; k < 3; ++k) {
    // The waveform keeps its axis's column and stands upright on the screen.
    GLdouble basisMatrix[16] = {1, 0, 0, m[3], 0, 0, 1, m[7], 0, 1, 0, m[11], m[12], m[13], m[14], m[15]};
    // The matrix is column-major and starts with local z pointing up the screen. Column k is then
    // replaced by the camera's, which keeps that axis's direction, while the last column keeps the
    // position of the origin.
    std::copy(m + 4 * k, m + 4 * k + 4, basisMatrix + 4 * k);
    glPushMatrix();
    glLoadMatrixd(basisMatrix);
    glColor3f(kinds[k].r, kinds[k].g, kinds[k].b);
    // The line is drawn along local x, so 90 degrees about z turns it onto y, and 90 about -y onto
    // z. The scale reaches the vertices first and stretches just the sample values.
    if (kinds[k].angle != 0) glRotatef(kinds[k].angle, kinds[k].ax, kinds[k].ay, kinds[k].az);
    glScalef(1.0f, 1.0f, s.basisScale);
    // The samples hit both ends: with size 200 and n = 51, x runs from 0 to 100 in 50 steps of 2.
    const float x0 = 0.0f, x1 = float(size / 2), step = (x1 - x0) / float(n - 1);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n; ++i) glVertex3f(x0 + float(i) * step, 0.0f, basis[k][i]);
    glEnd();
    glPopMatrix();
  }
}

// The unit points, then the noise points, as positions and colours for vertex arrays.
void COpenGLControl::CopyPointsForDrawing() {
  // The lock is held for the copy alone; DrawPoints and DrawPointSpheres then read the arrays
  // without it. Both arrays get their full size first, because the copies write through indexes.
  std::lock_guard lock(pointLock_);
  const std::size_t n = points_.unitPoints.size() + points_.noisePoints.size();
  drawXyz_.resize(3 * n);
  drawRgba_.resize(4 * n);
  std::size_t i = 0;
  auto add = [&](const GLFeaturePoint& p) {
    std::copy(p.pos, p.pos + 3, &drawXyz_[3 * i]);
    UnitColour(p.unit, 1.0f, &drawRgba_[4 * i]);
    ++i;
  };
  for (const GLFeaturePoint& p : points_.unitPoints) add(p);
  for (const GLFeaturePoint& p : points_.noisePoints) add(p);
}

void COpenGLControl::DrawPoints(const SceneState& s) {
  CopyPointsForDrawing();
  const std::size_t count = drawXyz_.size() / 3;
  if (count == 0) return;
  if (s.spheres) return DrawPointSpheres(s);
  glDisable(GL_LIGHTING);
  // Point sizes are diameters in pixels, while pointSize is a radius for the spheres: 2 gives
  // points 4 pixels wide.
  glPointSize(float(2.0 * s.pointSize));
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, drawXyz_.data());
  glColorPointer(4, GL_FLOAT, 0, drawRgba_.data());
  // GL reads the arrays through the pointers during this call, so they must not be resized between
  // setting the pointers and here.
  glDrawArrays(GL_POINTS, 0, GLsizei(count));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glEnable(GL_LIGHTING);
}

// Every sphere whose projection a sprite can cover is one sprite; a sphere so close that
// it would be larger than the largest sprite is drawn tessellated.
void COpenGLControl::DrawPointSpheres(const SceneState& s) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  // With a viewport 600 high, pixelsPerUnit is 300 in perspective, which holds at depth 1; in the
  // flat view with a half width of 50 it is 6.
  SpherePointSprites::Projection projection;
  projection.perspective = s.camera.view3D;
  // The projection maps depth 1 (perspective, 90 degrees) or the half width (orthographic)
  // onto half the viewport's height.
  projection.pixelsPerUnit = viewport[3] / 2.0 / (s.camera.view3D ? 1.0 : s.camera.OrthoHalfWidth());
  s.camera.eye.To(projection.eye);
  (s.camera.eye - s.camera.lookAt).To(projection.toEye);
  const float toEyeLength = Length(s.camera.eye - s.camera.lookAt);
  for (float& c : projection.toEye) c = toEyeLength > 0.0f ? c / toEyeLength : 0.0f;
  const std::size_t count = drawXyz_.size() / 3;
  std::size_t sprites = 0;
  struct Tessellated {
    float pos[3], rgba[4];
  };
  std::vector<Tessellated> tessellated;
  for (std::size_t i = 0; i < count; ++i) {
    const float* p = &drawXyz_[3 * i];
    // The third row of the modelview gives the eye-space z, which is negative in front of the eye,
    // so it is negated into a distance.
    const double depth = -(m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
    if (sprites_.Usable() && sprites_.Fits(projection.Diameter(s.pointSize, depth))) {
      // Sprites are packed to the front in place. If points 0 and 2 fit and 1 does not, 1 is
      // copied out, 2 moves to slot 1 and sprites ends as 2. The write slot is at most the read
      // slot, so no unread point is overwritten.
      if (sprites != i) {
        std::copy(p, p + 3, &drawXyz_[3 * sprites]);
        std::copy(&drawRgba_[4 * i], &drawRgba_[4 * i] + 4, &drawRgba_[4 * sprites]);
      }
      ++sprites;
    } else {
      Tessellated t;
      std::copy(p, p + 3, t.pos);
      std::copy(&drawRgba_[4 * i], &drawRgba_[4 * i] + 4, t.rgba);
      tessellated.push_back(t);
    }
  }
  sprites_.Draw(drawXyz_.data(), drawRgba_.data(), sprites, s.pointSize, projection);
  if (tessellated.empty()) return;
  // The point size may have changed while the rebuild command is still queued.
  if (listPointSize_ != s.pointSize) RebuildPointSphere();
  for (const Tessellated& t : tessellated) {
    glPushMatrix();
    glColor4fv(t.rgba);
    glTranslatef(t.pos[0], t.pos[1], t.pos[2]);
    glCallList(lists_[kPointSphere]);
    glPopMatrix();
  }
}

void COpenGLControl::DrawBoundaries(const SceneState& s, const CEllipsoid boundaries[kBoundaryCount]) {
  // The surfaces are blended without writing depth, so their order decides how the colours mix.
  // The index is not the draw position; it goes along as the pick name.
  for (int index : BoundaryDrawOrder(boundaries, s.camera.eye, s.noiseShown))
    DrawEllipsoid(s, boundaries[index], index);
}

void COpenGLControl::DrawEllipsoid(const SceneState& s, const CEllipsoid& e, int index) {
  if (HasZeroAxis(e)) return;  // no extent, no transform
  glPushName(GLuint(index));
  // With depth writing on, a near translucent wall would hide boundaries drawn after it. The mask
  // must be on again at the end, since glClear leaves the depth buffer alone while it is off.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_CULL_FACE);
  float eye[3];
  s.camera.eye.To(eye);
  // From outside the near wall is drawn, from inside the far one, so one layer is blended in
  // either case and the boundary stays visible around the eye.
  glCullFace(e.Contains(eye) ? GL_FRONT : GL_BACK);
  glPushMatrix();
  ApplyEllipsoidTransform(e);
  SetUnitColour(uint32_t(e.m_unit), 150.0f / 255.0f);
  glScalef(Length(Vec3::From(e.m_axis1)), Length(Vec3::From(e.m_axis2)), Length(Vec3::From(e.m_axis3)));
  // Mesa's software renderer crashes calling a display list in selection mode: the
  // picking pass draws the sphere itself.
  if (selecting_)
    Sphere(1.0, 50, 50);
  else
    glCallList(lists_[kUnitSphere]);
  glPopMatrix();
  glPopName();
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void COpenGLControl::DrawManipulator(const SceneState& s, const CEllipsoid& e, int index) {
  // Returns before the name and matrix are pushed, so both stacks stay balanced.
  if (HasZeroAxis(e)) return;
  glPushName(GLuint(index));
  glPushMatrix();
  ApplyEllipsoidTransform(e);
  // Growing with the distance keeps the handles about equally large in perspective: 100 units away
  // they are 20 long.
  const double size = 0.2 * Length(Vec3::From(e.m_center) - s.camera.eye);
  const bool z = s.camera.view3D;
  glLineWidth(1.5f);
  // The names are the handle numbers that Pick stores in activeHandle: 2 to 5 rotate, 6 to 9
  // scale, 10 to 13 move. They must stay below 14 and leave out 1, the lasso's number.
  auto named = [](GLuint name, auto draw) {
    glPushName(name);
    draw();
    glPopName();
  };
  auto along = [](int axis, auto draw) {  // local z turned onto local x (0), y (1) or kept (2)
    glPushMatrix();
    if (axis == 0) glRotated(90, 0, 1, 0);
    if (axis == 1) glRotated(90, -1, 0, 0);
    draw();
    glPopMatrix();
  };
  const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  switch (s.tool) {
    case 1:  // move
      named(10, [&] {
        glColor3f(1, 1, 1);
        DiskAndCylinder(0.15 * size, 0.2 * size);
      });
      for (int a = 0; a < (z ? 3 : 2); ++a)
        named(GLuint(11 + a), [&] {
          glColor3fv(colours[a]);
          along(a, [&] { Arrow(size); });
        });
      break;
    case 2:  // rotate
      if (z)
        named(2, [&] {
          glColor3f(1, 1, 1);
          Sphere(0.1 * size, 30, 30);
        });
      named(3, [&] {  // about axis 3: ring in the local x-y plane
        glColor3fv(colours[0]);
        Ring(size);
        along(0, [&] { Arrow(size); });
      });
      if (z) {
        named(4, [&] {  // about axis 1: ring in the y-z plane
          glColor3fv(colours[1]);
          along(0, [&] { Ring(size); });
          along(1, [&] { Arrow(size); });
        });
        named(5, [&] {  // about axis 2: ring in the x-z plane
          glColor3fv(colours[2]);
          along(1, [&] { Ring(size); });
          along(2, [&] { Arrow(size); });
        });
      }
      break;
    case 3:  // scale
      named(6, [&] {
        glColor3f(1, 1, 1);
        DiskAndCylinder(0.15 * size, 0.2 * size);
      });
      for (int a = 0; a < (z ? 3 : 2); ++a)
        named(GLuint(7 + a), [&] {
          glColor3fv(colours[a]);
          along(a, [&] { BoxHandle(size); });
        });
      break;
    default:
      break;
  }
  glPopMatrix();
  glPopName();
}

void COpenGLControl::DrawOverlay(const SceneState& s) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int w = viewport[2], h = viewport[3];
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel with y counted from the bottom, so mouse positions are flipped before
  // use: y 100 in a window 600 high becomes 500.
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor3f(1, 1, 1);
  glLineWidth(2.0f);

  int offset = 14;
  if (s.basisPending) {
    // Of the twelve values just v[10] is used, sent along with the waveform count. PostMessage
    // returns without waiting, so the render thread is not held up by the parent.
    uint32_t v[12] = {};
    if (qzGetSSStatistics(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                          m_nInstance) == 0 &&
        parentHandle_)
      ::PostMessage(parentHandle_, WM_GL_FRAME, s.waveformsCollected, LPARAM(v[10]));
    offset = 28;
  } else if (parentHandle_) {
    ::PostMessage(parentHandle_, WM_GL_FRAME, 0, 0);
  }
  glTranslatef(0, float(h - offset), 0);
  glCallList(lists_[kOverlay1]);
  if (s.secondOverlay) glCallList(lists_[kOverlay2]);
  // Drops the offset of the lists, as lasso and frame use plain window coordinates.
  glLoadIdentity();

  if (s.lassoShown) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SetUnitColour(s.selected == 0 ? kNoiseUnit : s.selected >= 1 && s.selected <= 5 ? uint32_t(s.selected) : 0,
                  100.0f / 255.0f);
    // The window thread may be adding points while the line is drawn.
    std::lock_guard lock(lassoLock_);
    glBegin(GL_LINE_STRIP);
    for (const LassoPoint& p : lasso_) glVertex2i(p.x, h - p.y);
    glEnd();
  }
  if (s.activeFrame) {
    glEnable(GL_BLEND);
    const COLORREF c = colors_ ? colors_[77] : RGB(255, 255, 0);
    glColor4f(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, 100.0f / 255.0f);
    glLineWidth(4.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2i(viewport[0], viewport[1]);
    glVertex2i(w, viewport[1]);
    glVertex2i(w, h);
    glVertex2i(viewport[0], h);
    glEnd();
  }
  glDisable(GL_BLEND);
  glMatrixMode(GL_PROJECTION);
  // Popping puts the scene's matrices back. PanByDrag and the lasso read them between frames, and
  // PickNames relies on the modelview.
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // InitContext enables the depth test once, so the next frame depends on its being on again here.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}

}  // namespace display
