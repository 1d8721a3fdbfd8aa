// The feature-space control: its window, command queue and render thread, and the
// operations of the owner on camera, points and boundaries (window thread).

#include "Single/display/COpenGLControl.h"

#include "Single/display/SpikeDisplayHost.h"
#include "platform/gl/RenderThreadWindow.h"
#include "platform/ui/App.h"
#include "instlib/geometry/qzUnitMappingEllipsoid.h"
#include "platform/ui/WindowClass.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace display {

namespace {
constexpr const char* kClassName = "qz3dPattern";
constexpr UINT_PTR kAnimationTimer = 1;

// Keeps the control told whether the program's main window is minimised: nothing is
// drawn then.
class MinimisedWatch : public QObject {
 public:
  MinimisedWatch(QWidget* topLevel, std::atomic<bool>& minimised) : QObject(topLevel), minimised_(minimised) {
    topLevel->installEventFilter(this);
    // The filter sees only later changes, so the present state is stored first.
    minimised_.store(topLevel->isMinimized());
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange)
      minimised_.store(static_cast<QWidget*>(watched)->isMinimized());
    // The event is only observed; returning false lets the main window handle it as usual.
    return false;
  }

 private:
  std::atomic<bool>& minimised_;
};
}  // namespace

COpenGLControl::COpenGLControl() {
  // Slot 0 is the noise boundary and the slots from 1 on are the units, so a unit's number is its
  // index. Code that passes boundaries_ + 1 relies on this.
  boundaries_[0].Reset(int(kNoiseUnit));
  for (int u = 1; u < kBoundaryCount; ++u) boundaries_[u].Reset(u);
  // A plain ramp (sample 50 is 0.5) stands in until SetBasisWaveforms supplies the curves.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 128; ++i) basis_[k][i] = float(i) / 100.0f;
  // An inverted box means "no points": the first point replaces both ends, and readers test for
  // min above max.
  dataMin_ = {FLT_MAX, FLT_MAX, FLT_MAX};
  dataMax_ = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
}

COpenGLControl::~COpenGLControl() {
  // The render thread reads every member: it ends before any of them goes.
  stop_.store(true);
  // window_ is a QPointer, so it reads null if the container has already deleted the window.
  if (window_) window_->Stop();
  ClearPoints();
}

// ---- window ----

BOOL COpenGLControl::PreCreateWindow(CREATESTRUCT& cs) {
  WNDCLASS wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  wc.lpszClassName = kClassName;
  cs.lpszClass = AfxRegisterClass(&wc) ? kClassName : "";
  return CStatic::PreCreateWindow(cs);
}

int COpenGLControl::OnCreate(CREATESTRUCT* cs) {
  if (CStatic::OnCreate(cs) == -1) return -1;
  // SetStatus posts through this queue without a null test, so it has to exist before rendering
  // can start.
  windowQueue_ = std::make_unique<WindowThreadQueue>();
  if (CWnd* parent = GetParent()) parentHandle_ = parent->GetSafeHwnd();
  new MinimisedWatch(GetWidget()->window(), mainMinimised_);
  CRect client;
  GetClientRect(&client);
  viewportWidth_.store(client.Width());
  viewportHeight_.store(client.Height());
  // The camera starts at home (the move there has no steps from the initial camera).
  ResetCamera();
  toolTip_.CreateForOwner(this, toolTipActive_);
  toolTip_.SetBkColor(RGB(0, 0, 0));
  toolTip_.SetTextColor3(0xC8C8C8);
  return 0;
}

// The render window and its thread are made when the control is first shown: a control
// that stays hidden (an n-trode shows one plot per pair of its channels) never loads the
// OpenGL driver, which takes tens of milliseconds, and one shown with its program's window
// is ready before that window maps. Commands queued until then wait for the thread.
bool COpenGLControl::OnWidgetEvent(QEvent* event) {
  if (event->type() == QEvent::Show) StartRendering();
  return CStatic::OnWidgetEvent(event);
}

void COpenGLControl::StartRendering() {
  QWidget* host = GetWidget();
  // Show events come again after each hide; an existing window_ makes the later ones do nothing.
  if (window_ || !host || !m_hWnd) return;
  window_ = new platform::gl::RenderThreadWindow();
  container_ = QWidget::createWindowContainer(window_, host);
  container_->setFocusPolicy(Qt::StrongFocus);
  CRect client;
  GetClientRect(&client);
  container_->setGeometry(0, 0, std::max(client.Width(), 1), std::max(client.Height(), 1));
  container_->show();
  // The render window covers the control and receives the mouse and keyboard input itself, so its
  // events are handed back here.
  window_->SetEventSink([this](QEvent* event) { return OnRenderWindowEvent(event); });
  // stop_ starts out true and must be false before the thread runs.
  stop_.store(false);
  window_->Start([this](platform::gl::RenderContext& context) { RenderThreadMain(context); },
                 [this] {
                   // The flag is set before the wake-up, so a render thread that was waiting on
                   // the queue finds it set when it resumes.
                   stop_.store(true);
                   queue_.Wake();
                 });
}

void COpenGLControl::OnDestroy() {
  CStatic::OnDestroy();
  StopTimer();
  stop_.store(true);
  if (window_) window_->Stop();  // before the surface goes
}

platform::gl::RenderThreadWindow* COpenGLControl::RenderWindow() const { return window_.data(); }

bool COpenGLControl::RenderThreadRunning() const { return window_ && window_->IsRunning(); }

void COpenGLControl::OnSize(UINT type, int cx, int cy) {
  CStatic::OnSize(type, cx, cy);
  if (container_) container_->setGeometry(0, 0, std::max(cx, 1), std::max(cy, 1));
  // A minimised or empty control keeps its last real viewport size, which spares the projection a
  // zero width or height.
  if (cx < 1 || cy < 1 || type == SIZE_MINIMIZED) return;
  viewportWidth_.store(cx);
  viewportHeight_.store(cy);
  QueueCommand({kGLResize});
  Redraw(0);
  const CRect client(0, 0, cx, cy);
  if (toolTip_.m_hWnd) toolTip_.SetToolRect(this, UINT_PTR(GetDlgCtrlID()), &client);
}

void COpenGLControl::OnPaint() {
  Redraw(0);
  CStatic::OnPaint();
}

void COpenGLControl::OnTimer(UINT_PTR id) {
  if (id != kAnimationTimer) return CStatic::OnTimer(id);
  // TimerStep moves the camera by one step and reports the end of the move. The redraw below comes
  // in either case, so the final position is drawn too.
  const bool ended = WithState([](SceneState& s) { return s.camera.TimerStep(); });
  if (ended) StopTimer();
  Redraw(0);
}

void COpenGLControl::StartTimer(int periodMs) {
  // Setting a timer under an id already in use replaces its period, so a new move takes over from
  // a running one.
  timerId_ = SetTimer(kAnimationTimer, UINT(periodMs));
}

void COpenGLControl::StopTimer() {
  if (!timerId_) return;
  KillTimer(kAnimationTimer);
  // GetViewFlags reads a nonzero id as a running animation, so it must be cleared along with the
  // timer.
  timerId_ = 0;
}

// ---- commands ----

void COpenGLControl::QueueCommand(const GLCommand& command) {
  // A full queue means the render thread is far behind: the command is dropped, and the
  // next render draws the current state.
  const bool edit = command.kind == kGLFitLasso || command.kind == kGLCluster;
  // Counted before the push: the render thread could otherwise finish the edit before it was
  // counted, and IsEditing would miss it. A dropped command takes its count back.
  if (edit) editsPending_.fetch_add(1);
  if (!queue_.Push(command) && edit) editsPending_.fetch_sub(1);
}

void COpenGLControl::Redraw(UINT minInterval) { QueueCommand({kGLRender, int32_t(minInterval)}); }

void COpenGLControl::RunClustering(int method) { QueueCommand({kGLCluster, method}); }

void COpenGLControl::SetOverlayText(const char* text) {
  overlayText_ = text ? text : "";
  QueueCommand({kGLClearOverlay});
}

void COpenGLControl::SetBackgroundColor(const BYTE rgb[3]) {
  std::lock_guard lock(stateLock_);  // the render thread reads it once, at its start
  // Maps 0..255 to 0..1, so a byte of 51 becomes 0.2.
  for (int i = 0; i < 3; ++i) background_[i] = float(rgb[i]) / 255.0f;
}

void COpenGLControl::SetBasisWaveforms(const float* interleaved) {
  {
    // The source holds 128 samples of three values, 384 floats in all; sample 10 of curve 2 is at
    // index 32.
    std::lock_guard lock(basisLock_);
    for (int j = 0; j < 128; ++j)
      for (int k = 0; k < 3; ++k) basis_[k][j] = interleaved[3 * j + k];
  }
  // Cleared only after the copy, so whoever sees the basis as no longer pending finds the new
  // curves in place. The two locks are taken one after the other, not nested.
  WithState([](SceneState& s) { s.basisPending = false; });
}

void COpenGLControl::SetBasisScale(float scale) {
  WithState([scale](SceneState& s) { s.basisScale = scale; });
}
void COpenGLControl::SetBasisPending(bool pending) {
  WithState([pending](SceneState& s) { s.basisPending = pending; });
}
void COpenGLControl::SetWaveformsCollected(UINT count) {
  WithState([count](SceneState& s) { s.waveformsCollected = count; });
}
void COpenGLControl::SetActiveFrame(bool shown) {
  WithState([shown](SceneState& s) { s.activeFrame = shown; });
}

void COpenGLControl::PostWaveformProgress(UINT basisSize) {
  const UINT collected = WithState([](SceneState& s) { return s.waveformsCollected; });
  // Posting does not wait for the parent to handle the message, and the state lock is already
  // released here.
  if (parentHandle_) ::PostMessage(parentHandle_, WM_GL_FRAME, collected, LPARAM(basisSize));
}

void COpenGLControl::SetClusterParameters(const ClusterParameters& parameters) {
  std::lock_guard lock(clusterLock_);
  clusterParameters_ = parameters;
}

COpenGLControl::SceneState COpenGLControl::State() const {
  // A full copy lets the caller work on one consistent scene without holding the lock.
  std::lock_guard lock(stateLock_);
  return state_;
}

COpenGLControl::ViewFlags COpenGLControl::GetViewFlags() const {
  // The values are positional and must follow the field order of ViewFlags. A running timer with
  // no frames left to go is an orbit; frames left mean a camera move. timerId_ belongs to the
  // window thread, so this is called there.
  return WithState([this](const SceneState& s) {
    return ViewFlags{s.gridShown, s.basisShown, s.noiseShown, s.boundariesShown, s.spheres, s.secondOverlay,
                     s.lassoShown, s.hiddenGate, s.reclassifyIncoming, s.tool, s.activeHandle, s.pointSize,
                     s.camera.orbitSpeed, timerId_ != 0 && s.camera.framesLeft == 0, s.camera.framesLeft > 0};
  });
}

// ---- camera (window thread) ----

void COpenGLControl::GetEye(float out[3]) const {
  WithState([out](const SceneState& s) { s.camera.eye.To(out); });
}
void COpenGLControl::GetLookAt(float out[3]) const {
  WithState([out](const SceneState& s) { s.camera.lookAt.To(out); });
}
bool COpenGLControl::Is3DView() const {
  return WithState([](const SceneState& s) { return s.camera.view3D; });
}

// Mind the order: this takes the eye first, AnimateCamera the look-at point first.
void COpenGLControl::SetCamera(const float eye[3], const float lookAt[3]) { AnimateCamera(lookAt, eye, 0.5f, 30); }

void COpenGLControl::AnimateCamera(const float lookAt[3], const float eye[3], float seconds, int framesPerSecond) {
  const int period = WithState([&](SceneState& s) {
    return s.camera.Animate(Vec3::From(lookAt), Vec3::From(eye), seconds, framesPerSecond);
  });
  StartTimer(period);
}

void COpenGLControl::ResetCamera() {
  if (WithState([](SceneState& s) { return s.camera.Reset(); })) StartTimer(33);
}

void COpenGLControl::Set2DView() {
  // When the camera reports no change, the points and the timer are left alone. A real switch also
  // drops the points collected so far, as Set3DView does.
  if (!WithState([](SceneState& s) { return s.camera.Set2DView(); })) return;
  StartTimer(33);
  ClearPoints();
}

void COpenGLControl::Set3DView() {
  if (!WithState([](SceneState& s) { return s.camera.Set3DView(); })) return;
  StartTimer(33);
  ClearPoints();
}

void COpenGLControl::SetPairPlot() {
  WithState([](SceneState& s) { s.camera.pairPlot = true; });
}

int COpenGLControl::GetZoomLevel() const {
  return WithState([](const SceneState& s) { return s.camera.ZoomLevel(); });
}

void COpenGLControl::SetZoomLevel(int level) {
  if (WithState([level](SceneState& s) { return s.camera.SetZoomLevel(level); })) Redraw(20);
}

// Only unit points count for the fit; noise points may end up outside the view.
void COpenGLControl::ZoomToFitData() { FitCameraToPoints(UnitPositions(), 0.1f, false, 0.2f); }

void COpenGLControl::FitCameraToPoints(const std::vector<Vec3>& points, float margin, bool exact, float seconds) {
  const SceneState s = State();
  const std::optional<Vec3> eye = s.camera.FitEye(points, margin, exact);
  if (!eye) return;  // no points: the camera stays
  if (seconds > 0.0f) {
    float target[3], lookAt[3];
    eye->To(target);
    s.camera.lookAt.To(lookAt);
    AnimateCamera(lookAt, target, seconds, 30);
  } else {
    // With no duration the eye jumps at once, and neither a timer nor a redraw is started here.
    WithState([&](SceneState& state) { state.camera.eye = *eye; });
  }
}

void COpenGLControl::PanOriginToCorner() {
  // Offsets of nearly half the viewport, left and down in sign: 840 by 630 gives (-400, 300).
  const CPoint corner(int(-float(viewportWidth_.load()) / 2.1f), int(float(viewportHeight_.load()) / 2.1f));
  QueueCommand({kGLPan, 0, 0, lastPoint_.x, lastPoint_.y, corner.x, corner.y});
  // The pan ends at the corner, so the next one starts there; a second call straight after this
  // one has no distance left to cover.
  lastPoint_ = corner;
}

void COpenGLControl::LookAtBoundary(int index) {
  // Checked here because GetBoundary clamps: a bad index would otherwise fly the camera to some
  // other boundary.
  if (index < 0 || index >= kBoundaryCount) return;
  const CEllipsoid e = GetBoundary(index);
  if (!e.m_valid) return;
  const Vec3 centre = Vec3::From(e.m_center);
  const Vec3 eye = WithState([&](const SceneState& s) { return s.camera.EyeForBoundary(centre, Vec3::From(e.m_axis1)); });
  float c[3], n[3];
  centre.To(c);
  eye.To(n);
  AnimateCamera(c, n, 0.5f, 30);
}

void COpenGLControl::LookAtDataCentre() {
  Vec3 middle;
  {
    std::lock_guard lock(pointLock_);
    if (dataMin_.x > dataMax_.x) return;  // no points since the last clear
    // The middle of the bounding box, not the mean: x values 0, 1 and 10 give 5. The point lock is
    // released before the state lock is taken.
    middle = (dataMin_ + dataMax_) * 0.5f;
  }
  WithState([&](SceneState& s) { s.camera.lookAt = middle; });
}

std::vector<Vec3> COpenGLControl::UnitPositions() const {
  std::lock_guard lock(pointLock_);
  std::vector<Vec3> out;
  out.reserve(points_.unitPoints.size());
  for (const GLFeaturePoint& p : points_.unitPoints) out.push_back(Vec3::From(p.pos));
  return out;
}

std::vector<Vec3> COpenGLControl::DataBoundsCorners() const {
  std::lock_guard lock(pointLock_);
  if (dataMin_.x > dataMax_.x) return {};
  std::vector<Vec3> corners;
  // Bits 0, 1 and 2 of i choose the maximum in x, y and z: i = 5 is max x, min y, max z.
  for (int i = 0; i < 8; ++i)
    corners.push_back({i & 1 ? dataMax_.x : dataMin_.x, i & 2 ? dataMax_.y : dataMin_.y, i & 4 ? dataMax_.z : dataMin_.z});
  return corners;
}

// ---- points ----

void COpenGLControl::AddPoint(const float pos[3], int unit) {
  // The owner's unit boundaries are fetched once, with the first point, so that it is already
  // sorted against them.
  if (!boundariesLoaded_) {
    LoadUnitBoundaries();
    boundariesLoaded_ = true;
  }
  GLFeaturePoint point{uint32_t(unit), {pos[0], pos[1], pos[2]}};
  const bool reclassify = WithState([](const SceneState& s) { return s.reclassifyIncoming; });
  if (reclassify) {
    // Boundaries are copied out under their own lock before the point lock is taken, since the two
    // are never held together.
    CEllipsoid boundaries[kBoundaryCount];
    CopyBoundaries(boundaries);
    point.unit = ReclassifyIncoming(point.pos, point.unit, boundaries);
  }
  {
    std::lock_guard lock(pointLock_);
    const Vec3 p = Vec3::From(pos);
    // The box covers unit and noise points alike and only grows until ClearPoints, even when older
    // points leave the lists.
    dataMin_ = {std::min(dataMin_.x, p.x), std::min(dataMin_.y, p.y), std::min(dataMin_.z, p.z)};
    dataMax_ = {std::max(dataMax_.x, p.x), std::max(dataMax_.y, p.y), std::max(dataMax_.z, p.z)};
    points_.Append(point);
  }
  Redraw(100);
}

void COpenGLControl::AppendPoint(const GLFeaturePoint& point) {
  // Unlike AddPoint, this stores the point as it is: no reclassifying, no change to the bounds and
  // no redraw.
  std::lock_guard lock(pointLock_);
  points_.Append(point);
}

void COpenGLControl::ClearPoints() {
  std::lock_guard lock(pointLock_);
  points_.Clear();
  dataMin_ = {FLT_MAX, FLT_MAX, FLT_MAX};
  dataMax_ = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
}

void COpenGLControl::SetPointCaps(std::size_t unitCap, std::size_t noiseCap) {
  std::lock_guard lock(pointLock_);
  points_.unitCap = unitCap;
  points_.noiseCap = noiseCap;
}

void COpenGLControl::ClassifyPoints() {
  CEllipsoid boundaries[kBoundaryCount];
  CopyBoundaries(boundaries);  // never under the point lock
  std::lock_guard lock(pointLock_);
  // Reassigns the stored points by the current mode. No redraw is queued here, so the new colours
  // show with the next frame.
  points_.Classify(boundaries, classificationMode_.load());
}

std::vector<GLFeaturePoint> COpenGLControl::UnitPoints() const {
  std::lock_guard lock(pointLock_);
  return {points_.unitPoints.begin(), points_.unitPoints.end()};
}

std::vector<GLFeaturePoint> COpenGLControl::NoisePoints() const {
  std::lock_guard lock(pointLock_);
  return {points_.noisePoints.begin(), points_.noisePoints.end()};
}

// ---- boundaries ----

void COpenGLControl::CopyBoundaries(CEllipsoid out[kBoundaryCount]) const {
  std::lock_guard lock(boundaryLock_);
  std::copy(std::begin(boundaries_), std::end(boundaries_), out);
}

CEllipsoid COpenGLControl::GetBoundary(int index) const {
  std::lock_guard lock(boundaryLock_);
  // Out-of-range indices are clamped: -1 gives the noise boundary, a large one the last unit.
  return boundaries_[std::clamp(index, 0, kBoundaryCount - 1)];
}

void COpenGLControl::UpdateNoiseBoundary(const float centre[3], const float axes[3][3]) {
  {
    // The guard has its own block because ClassifyPoints locks the boundaries again, and a
    // std::mutex locked twice by one thread would hang. The other boundary methods follow the same
    // pattern.
    std::lock_guard lock(boundaryLock_);
    boundaries_[0].Set(centre, axes[0], axes[1], axes[2]);
  }
  ClassifyPoints();
}

void COpenGLControl::LoadNoiseBoundary(qzMANUALUNITMAPPING* out) {
  // Works in two directions: with `out` the current boundary is written to that record and nothing
  // is loaded; without it the boundary is fetched from the owner and the points are sorted again.
  if (out) {
    const CEllipsoid noise = GetBoundary(0);
    qzEllipsoidToUnitMapping(noise, *out);
    out->valid = noise.m_valid ? 1u : 0u;
    out->phi = 0;
    return;
  }
  if (!m_pListener) return;
  // Outputs the owner leaves alone stay zero, and a boundary without extent is no boundary.
  float centre[3] = {}, a1[3] = {}, a2[3] = {}, a3[3] = {};
  // The owner is called with no lock held, so it may call back into the control.
  m_pListener->GetNoiseBoundary(m_nControlId, centre, a1, a2, a3);
  {
    std::lock_guard lock(boundaryLock_);
    boundaries_[0].Set(centre, a1, a2, a3);
    if (HasZeroAxis(boundaries_[0])) boundaries_[0].m_valid = 0;
  }
  ClassifyPoints();
}

void COpenGLControl::SaveNoiseBoundary() {
  const CEllipsoid noise = GetBoundary(0);
  // An invalid boundary is not passed to the owner, but the points are sorted again all the same.
  if (noise.m_valid && m_pListener)
    m_pListener->SetNoiseBoundary(m_nControlId, noise.m_center, noise.m_axis1, noise.m_axis2, noise.m_axis3);
  ClassifyPoints();
}

void COpenGLControl::LoadUnitBoundaries() {
  if (!m_pListener) return;
  qzMANUALUNITMAPPING records[5] = {};
  m_pListener->GetUnitBoundaries(m_nControlId, records);
  {
    std::lock_guard lock(boundaryLock_);
    // Record 0 belongs to unit 1, hence the offset past the noise boundary.
    UnitsFromRecords(records, boundaries_ + 1);
  }
  ClassifyPoints();
}

void COpenGLControl::SaveUnitBoundaries() {
  if (m_pListener) {
    qzMANUALUNITMAPPING records[5] = {};
    // The owner's records are read first and then updated, so whatever UnitsToRecords leaves alone
    // goes back unchanged.
    m_pListener->GetUnitBoundaries(m_nControlId, records);
    {
      std::lock_guard lock(boundaryLock_);
      UnitsToRecords(boundaries_ + 1, records);
    }
    m_pListener->SetUnitBoundaries(m_nControlId, records);
  }
  ClassifyPoints();
}

void COpenGLControl::ClearUnitBoundaries() {
  {
    std::lock_guard lock(boundaryLock_);
    // Starts at 1 to spare the noise boundary. The save that follows carries the cleared units to
    // the owner and sorts the points again.
    for (int u = 1; u < kBoundaryCount; ++u) boundaries_[u].Clear();
  }
  SaveUnitBoundaries();
}

void COpenGLControl::DeleteUnitBoundary(int unit) {
  // Index 0 is refused as well: it is the noise boundary, not a unit.
  if (unit < 1 || unit > 5) return;
  {
    std::lock_guard lock(boundaryLock_);
    boundaries_[unit].Clear();
  }
  SaveUnitBoundaries();
}

int COpenGLControl::GetSelectedUnit() const {
  return WithState([](const SceneState& s) { return s.selected; });
}

void COpenGLControl::SetSelectedUnit(int index) {
  WithState([index](SceneState& s) { s.selected = index; });
}

void COpenGLControl::SetStatus(const CString& text) {
  // The host is looked up and called on the window thread, when the queue runs this. The text is
  // captured by value because the caller's string may be gone by then.
  windowQueue_->Post([this, text] {
    if (ISpikeDisplayHost* host = HostOf(this)) host->DisplayMessage(text, 1);
  });
}

}  // namespace display
