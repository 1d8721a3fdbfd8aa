// The feature space's editing commands on the render thread: picking boundaries and
// handles, panning by drag, fitting a boundary to the lasso, dragging handles, and
// clustering the unit points into units.

#include "Single/display/COpenGLControl.h"

#include "platform/gl/RenderThreadWindow.h"

#include <QCursor>
#include <QGuiApplication>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace display {

namespace {

// Holds the matrices and viewport in the form gluProject and gluUnProject take. Read needs the
// context current on the calling thread and captures what is loaded at that moment, normally the
// camera of the last drawn frame.
struct Matrices {
  GLdouble model[16], projection[16];
  GLint viewport[4];
  void Read() {
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
  }
};

}  // namespace

// ---- picking ----

std::vector<uint32_t> COpenGLControl::PickNames(int x, int y) {
  const SceneState s = State();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLuint buffer[512];
  glRenderMode(GL_RENDER);
  glSelectBuffer(512, buffer);
  glRenderMode(GL_SELECT);
  glInitNames();
  glPushName(0);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The pick matrix has to be multiplied in before the perspective, and its centre counts y from
  // the bottom: with a viewport 600 high, a click at y 100 picks around 500. The modelview is not
  // touched here, so the camera of the last frame applies.
  gluPickMatrix(x, viewport[3] - y, 5, 5, viewport);
  gluPerspective(90.0, 1.0, 0.1, 200000.0);
  glMatrixMode(GL_MODELVIEW);
  // Empties the stack again, so a hit carries just what the drawing pushes: a boundary index,
  // followed by a handle name if a handle was hit.
  glInitNames();

  CEllipsoid boundaries[kBoundaryCount];
  CopyBoundaries(boundaries);
  selecting_ = true;
  if (s.boundariesShown && s.selected >= 0 && s.selected < kBoundaryCount && boundaries[s.selected].m_valid &&
      s.tool != 0)
    DrawManipulator(s, boundaries[s.selected], s.selected);
  DrawBoundaries(s, boundaries);
  selecting_ = false;

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  // A negative count means the buffer overflowed: no hit is trusted then.
  const GLint hits = glRenderMode(GL_RENDER);
  return ProcessHits(hits, std::span<const uint32_t>(buffer, 512));
}

void COpenGLControl::Pick(int x, int y) {
  const std::vector<uint32_t> names = PickNames(x, y);
  if (names.size() <= 1) return;  // nothing, or an ellipsoid alone
  const int boundary = int(names.front());
  const int handle = int(names.back());
  const int previous = GetSelectedUnit();
  if (boundary != previous) {
    if (boundary != 0) {
      if (m_pListener) m_pListener->DefineUnit(m_nControlId, boundary);
    } else {
      // Noise boundary 0 is selected directly instead of through the listener, which is then
      // handed the unit selected before, unless that was -1.
      SetSelectedUnit(0);
      if (previous != -1 && m_pListener) m_pListener->DefineUnit(m_nControlId, previous);
    }
  }
  if (handle < 14) WithState([handle](SceneState& s) { s.activeHandle = handle; });
}

// ---- unprojection ----

bool COpenGLControl::UnprojectToPlane(int x, int y, const Vec3& point, const Vec3& normal, Vec3& out) {
  // Cuts the plane with the ray through the pixel, from depth 0 to depth 1. With the near point at
  // z 10, the far point at z -10, and the plane z = 0 with normal (0, 0, 1), along is -20 and t is
  // (0 - 10) / -20 = 0.5.
  Matrices m;
  m.Read();
  const double wy = double(m.viewport[3] - y - 1);
  GLdouble n[3], f[3];
  if (!gluUnProject(x, wy, 0.0, m.model, m.projection, m.viewport, &n[0], &n[1], &n[2]) ||
      !gluUnProject(x, wy, 1.0, m.model, m.projection, m.viewport, &f[0], &f[1], &f[2]))
    return false;
  const Vec3 nearPoint{float(n[0]), float(n[1]), float(n[2])}, farPoint{float(f[0]), float(f[1]), float(f[2])};
  const float along = Dot(normal, farPoint - nearPoint);
  // A ray parallel to the plane gives 0 here and has no crossing, so it is refused before the
  // division.
  if (along == 0.0f || !std::isfinite(along)) return false;
  const float t = (Dot(normal, point) - Dot(normal, nearPoint)) / along;
  out = nearPoint + (farPoint - nearPoint) * t;
  return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

void COpenGLControl::PanByDrag(int x0, int y0, int x1, int y1) {
  const SceneState s = State();
  const Vec3 u = Unit(s.camera.lookAt - s.camera.eye);
  Vec3 p00, p10, p01;
  // Besides the start, two points are unprojected that differ from it in x alone and in y alone.
  // Their distances on the plane through the look-at point split the drag into two components,
  // whose signs are put back below.
  if (!UnprojectToPlane(x0, y0, s.camera.lookAt, u, p00) || !UnprojectToPlane(x1, y0, s.camera.lookAt, u, p10) ||
      !UnprojectToPlane(x0, y1, s.camera.lookAt, u, p01))
    return;  // rays that cannot be unprojected: no pan
  float dx = Length(p10 - p00), dy = Length(p01 - p00);
  if (x1 < x0) dx = -dx;
  if (y1 < y0) dy = -dy;
  WithState([&](SceneState& state) { state.camera.Pan(dx, dy, false); });
}

// ---- lasso ----

void COpenGLControl::CollectLassoPoints(std::vector<GLFeaturePoint>& out, int selected) {
  Matrices m;
  m.Read();
  std::vector<LassoPoint> lasso;
  LassoBounds bounds;
  {
    // The swap hands the stroke over and leaves lasso_ empty for the next one, while the window
    // thread may be waiting to append. This lock is released before pointLock_ is taken.
    std::lock_guard lock(lassoLock_);
    lasso.swap(lasso_);
    bounds = lassoBounds_;
    lassoBounds_.Reset();
  }
  std::lock_guard lock(pointLock_);
  auto collect = [&](const std::deque<GLFeaturePoint>& list) {
    for (const GLFeaturePoint& p : list) {
      GLdouble wx, wy, wz;
      if (!gluProject(p.pos[0], p.pos[1], p.pos[2], m.model, m.projection, m.viewport, &wx, &wy, &wz)) continue;
      const int x = int(wx), y = int(m.viewport[3] - wy);
      if (!PointInLasso(x, y, bounds, lasso)) continue;
      GLFeaturePoint copy = p;
      copy.unit = uint32_t(selected);
      out.push_back(copy);
    }
  };
  collect(points_.unitPoints);
  collect(points_.noisePoints);
}

void COpenGLControl::FitBoundaryToLasso() {
  // The selection may have changed while the lasso was drawn: only the six boundaries.
  const SceneState s = State();
  const int selected = s.selected;
  std::vector<GLFeaturePoint> inside;
  // Called ahead of the checks, so the stroke is consumed even if the selection is out of range or
  // fewer than three points lie inside.
  CollectLassoPoints(inside, selected);
  if (selected < 0 || selected >= kBoundaryCount || inside.size() < 3) return;
  CPointList list;
  for (const GLFeaturePoint& p : inside) list.AddPoint(p.pos, selected);
  {
    std::lock_guard lock(boundaryLock_);
    if (s.camera.view3D)
      boundaries_[selected].FitEllipsoid(list);
    else
      boundaries_[selected].FitEllipse(list);
  }
  if (selected == 0)
    SaveNoiseBoundary();
  else
    SaveUnitBoundaries();
}

// ---- dragging handles ----

void COpenGLControl::ManipulateBoundaryCommand(const GLCommand& c) {
  const int handle = c.p1, index = c.p2;
  if (index < 0 || index >= kBoundaryCount) return;
  const SceneState s = State();
  // The edit works on a copy outside the lock and is written back once ManipulateBoundary reports
  // success; a failed step leaves the boundary as it was.
  CEllipsoid edited = GetBoundary(index);
  if (!ManipulateBoundary(edited, handle, Unit(s.camera.lookAt - s.camera.eye), c.p3, c.p4, c.p5, c.p6, *this)) return;
  std::lock_guard lock(boundaryLock_);
  boundaries_[index] = edited;
}

// ---- clustering ----

void COpenGLControl::ClusterPoints(int method) {
  if (method != kClusterKMeans && method != kClusterDensity) return;
  // Cursor calls belong to the window thread. Qt stacks override cursors, so this one needs the
  // matching restore below, which is reached on failure too.
  windowQueue_->Post([] { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); });
  ClusterParameters parameters;
  {
    std::lock_guard lock(clusterLock_);
    parameters = clusterParameters_;
  }
  std::string why;
  bool ran;
  {
    // The model takes a contiguous vector, so the deque is copied. pointLock_ stays held for the
    // whole run, and other code that needs it waits that long.
    std::lock_guard lock(pointLock_);
    const std::vector<GLFeaturePoint> units(points_.unitPoints.begin(), points_.unitPoints.end());
    ran = RunClusterModel(clusterModel_, method, parameters, units, &why);
  }
  if (ran) {
    std::vector<CPointList> groups;
    for (int g = 0; g < CClusterModel::kMaxGroups; ++g) groups.push_back(clusterModel_.Group(g));
    const bool view3D = State().camera.view3D;
    {
      std::lock_guard lock(boundaryLock_);
      // Starting at boundary 1 keeps the noise boundary out of the clustering result.
      UnitsFromGroups(groups, view3D, boundaries_ + 1);
    }
    SaveUnitBoundaries();
  } else {
    SetStatus(why.c_str());
  }
  windowQueue_->Post([] { QGuiApplication::restoreOverrideCursor(); });
  Redraw(0);
}

}  // namespace display
