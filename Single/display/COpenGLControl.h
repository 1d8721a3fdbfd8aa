#pragma once
// The feature space: a child window that shows one channel's spike features as points in
// a 3-D principal-component view or a 2-D plane, with the five unit ellipsoids and the
// noise ellipsoid, a flying camera and boundary editing by mouse and keyboard.
//
// All OpenGL work runs on the control's render thread (platform/gl): the window thread
// turns every drawing or geometry request into a command on a bounded queue, which the
// render thread drains in order. State both threads use is kept under small locks: the
// scene (camera and view flags), the boundaries, the points and the lasso; the point and
// boundary locks are never held together. The owner reaches the boundaries through its
// COpenGLListener, from either thread.

#include "Single/display/COpenGLListener.h"
#include "Single/display/COscToolTip.h"
#include "Single/display/SpherePointSprites.h"
#include "Single/display/core/BoundaryEditing.h"
#include "Single/display/core/FeatureCamera.h"
#include "Single/display/core/FeatureKeys.h"
#include "Single/display/core/FeaturePoints.h"
#include "Single/display/core/FeatureSelection.h"
#include "Single/display/core/RenderQueue.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WindowThread.h"

#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QEvent;
class QWidget;

namespace platform::gl {
class RenderContext;
class RenderThreadWindow;
}  // namespace platform::gl

namespace display {

// Posted to the parent after every frame: wParam waveforms collected, lParam basis size
// (both 0 while no basis is being collected).
constexpr UINT WM_GL_FRAME = WM_USER + 10;

class COpenGLControl : public CStatic, private IRenderExecutor, private IUnprojector {
 public:
  COpenGLControl();
  ~COpenGLControl() override;

  // Set by the owner before the window is created.
  int m_nControlId = 0;
  COpenGLListener* m_pListener = nullptr;
  unsigned m_nInstance = 0;  // the instance whose spike length and sorting statistics are read

  // Commands.
  void QueueCommand(const GLCommand& command);
  void Redraw(UINT minInterval);
  void RunClustering(int method);
  void SetOverlayText(const char* text);
  // What the status bar and tool tip show while the pointer is over the control.
  void SetHoverText(const char* text) { hoverText_ = text ? text : ""; }
  BOOL IsFullScreen() const { return fullScreen_.load(); }
  // A lasso fit or a clustering is queued or running: it will store boundaries through
  // the listener when it ends.
  bool IsEditing() const { return editsPending_.load() > 0; }
  int IsToolTipActive() const { return toolTipActive_; }
  // The hover text on or off (a host's Tool Tip command): status bar and tooltip alike.
  void ShowToolTip(int shown);

  // Appearance (before the window is created).
  void SetBackgroundColor(const BYTE rgb[3]);
  void SetColorTable(const COLORREF* table) { colors_ = table; }
  void SetBasisWaveforms(const float* interleaved);
  void SetBasisScale(float scale);
  void SetBasisPending(bool pending);
  void SetWaveformsCollected(UINT count);
  void SetActiveFrame(bool shown);
  void PostWaveformProgress(UINT basisSize);

  // Owner parameters.
  void SetClassificationMode(int mode) { classificationMode_.store(mode); }
  void SetClusterParameters(const ClusterParameters& parameters);

  // Camera (window thread).
  void GetEye(float out[3]) const;
  void GetLookAt(float out[3]) const;
  void SetCamera(const float eye[3], const float lookAt[3]);
  void AnimateCamera(const float lookAt[3], const float eye[3], float seconds, int framesPerSecond);
  void ResetCamera();
  void Set2DView();
  void Set3DView();
  void SetPairPlot();
  int GetZoomLevel() const;
  void SetZoomLevel(int level);
  void ZoomToFitData();
  void FitCameraToPoints(const std::vector<Vec3>& points, float margin, bool exact, float seconds);
  void PanOriginToCorner();
  void LookAtBoundary(int index);
  void LookAtDataCentre();
  bool Is3DView() const;

  // Points.
  void AddPoint(const float pos[3], int unit);
  void AppendPoint(const GLFeaturePoint& point);
  void ClearPoints();
  void ClassifyPoints();
  // How many unit and noise points are kept (1500 and 200 unless set).
  void SetPointCaps(std::size_t unitCap, std::size_t noiseCap);
  // Copies for the owner and tests.
  std::vector<GLFeaturePoint> UnitPoints() const;
  std::vector<GLFeaturePoint> NoisePoints() const;

  // Boundaries.
  void UpdateNoiseBoundary(const float centre[3], const float axes[3][3]);
  void LoadNoiseBoundary(qzMANUALUNITMAPPING* out = nullptr);
  void SaveNoiseBoundary();
  void LoadUnitBoundaries();
  void SaveUnitBoundaries();
  void ClearUnitBoundaries();
  void DeleteUnitBoundary(int unit);
  CEllipsoid GetBoundary(int index) const;
  int GetSelectedUnit() const;
  void SetSelectedUnit(int index);

  // What the view shows (tests and the owner's status).
  struct ViewFlags {
    bool grid, basis, noiseBoundary, boundaries, spheres, secondOverlay, lasso, hiddenGate, reclassify;
    int tool, activeHandle;
    double pointSize;
    float orbitSpeed;
    bool orbiting;  // the orbit animation runs
    bool moving;    // an animated camera move runs
  };
  ViewFlags GetViewFlags() const;

  // The render window, for tests that read frames back; null once the window is gone.
  platform::gl::RenderThreadWindow* RenderWindow() const;
  bool RenderThreadRunning() const;
  // Frames drawn so far (render thread), for tests and the benchmark.
  uint32_t FramesDrawn() const { return framesDrawn_.load(); }
  // The stencil test keeps the handles visible only with stencil bits.
  bool HasContext() const { return contextValid_.load(); }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;
  bool OnWidgetEvent(QEvent* event) override;

 public:
  // Mouse and keyboard, as the render window forwards them (window thread).
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMButtonDown(UINT flags, CPoint point);
  void OnMButtonUp(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  // The key's toolkit code (Qt::Key); `repeated` for an auto-repeat.
  void OnFeatureKey(int key, bool keypad, bool repeated);

  // Which CTRL and SHIFT keys are held (the left and right keys act differently on Z).
  struct Modifiers {
    bool leftCtrl = false, rightCtrl = false, leftShift = false, rightShift = false;
  };
  void SetModifiersForTesting(const Modifiers& m) { modifiers_ = m; }

 private:
  struct SceneState {
    FeatureCamera camera;
    bool gridShown = false, basisShown = false, noiseShown = true, boundariesShown = true, spheres = true;
    bool lassoShown = false, secondOverlay = false, activeFrame = false, basisPending = false;
    bool hiddenGate = false, reclassifyIncoming = false;
    int tool = 1, selected = -1, activeHandle = 0;
    double pointSize = 5.0;
    UINT waveformsCollected = 0;
    float basisScale = 300.0f;
  };
  template <typename F>
  auto WithState(F f) {
    std::lock_guard lock(stateLock_);
    return f(state_);
  }
  template <typename F>
  auto WithState(F f) const {
    std::lock_guard lock(stateLock_);
    return f(state_);
  }
  SceneState State() const;

  // Window thread.
  void StartRendering();
  bool OnRenderWindowEvent(QEvent* event);
  void StartTimer(int periodMs);
  void StopTimer();
  void HandleKey(const FeatureKeyBinding& key);
  void HandleMouseMove(UINT flags, CPoint point);
  void ButtonPressed(CPoint point);
  void ButtonReleased(CPoint point);
  void ToggleFullScreenOnWindowThread();
  void ShowHover();
  void CopyBoundaries(CEllipsoid out[kBoundaryCount]) const;
  std::vector<Vec3> UnitPositions() const;
  std::vector<Vec3> DataBoundsCorners() const;

  // Render thread.
  void RenderThreadMain(platform::gl::RenderContext& context);
  void Execute(const GLCommand& command) override;
  void ExecuteCommand(const GLCommand& command);
  bool UnprojectToPlane(int x, int y, const Vec3& point, const Vec3& normal, Vec3& out) override;
  void InitContext();
  void CreateDisplayLists();
  void DestroyContext();
  void Render(UINT minInterval);
  void SetProjection(const SceneState& s);
  void ResizeViewport();
  void RebuildPointSphere();
  void DrawScene(const SceneState& s);
  void DrawAxes(const SceneState& s);
  void DrawGrid(int extent);
  void DrawBasisWaveforms(const SceneState& s, int size);
  void DrawPoints(const SceneState& s);
  void CopyPointsForDrawing();
  void DrawPointSpheres(const SceneState& s);
  void DrawBoundaries(const SceneState& s, const CEllipsoid boundaries[kBoundaryCount]);
  void DrawEllipsoid(const SceneState& s, const CEllipsoid& e, int index);
  void DrawManipulator(const SceneState& s, const CEllipsoid& e, int index);
  void DrawOverlay(const SceneState& s);
  void UnitColour(uint32_t unit, float alpha, float out[4]) const;
  void SetUnitColour(uint32_t unit, float alpha = 1.0f) const;
  void Pick(int x, int y);
  std::vector<uint32_t> PickNames(int x, int y);
  void PanByDrag(int x0, int y0, int x1, int y1);
  void FitBoundaryToLasso();
  void CollectLassoPoints(std::vector<GLFeaturePoint>& out, int selected);
  void ManipulateBoundaryCommand(const GLCommand& command);
  void ClusterPoints(int method);
  void SetStatus(const CString& text);

  // Lifetime.
  QPointer<platform::gl::RenderThreadWindow> window_;  // owned by its container widget
  QWidget* container_ = nullptr;
  platform::gl::RenderContext* context_ = nullptr;  // render thread only
  std::atomic<bool> contextValid_{false};
  std::atomic<bool> stop_{true};
  std::unique_ptr<WindowThreadQueue> windowQueue_;
  GLCommandQueue queue_;
  HWND parentHandle_ = 0;

  // Render thread only.
  FrameGate gate_;
  unsigned lists_[4] = {0, 0, 0, 0};
  double listPointSize_ = 5.0;
  SpherePointSprites sprites_;
  std::vector<float> drawXyz_, drawRgba_;  // this frame's points: positions, colours
  bool selecting_ = false;  // a picking pass draws
  std::atomic<uint32_t> framesDrawn_{0};

  // Window thread only.
  UINT_PTR timerId_ = 0;
  CPoint lastPoint_{0, 0};
  bool leftDown_ = false, middleDown_ = false, rightDown_ = false, clickPending_ = false;
  uint32_t lastMouseTick_ = 0;
  Modifiers modifiers_;
  bool boundariesLoaded_ = false;
  int toolTipActive_ = 1;
  COscToolTip toolTip_;
  CString hoverText_;
  CString overlayText_ = "Controls: C";
  CRect normalRect_;
  bool parentWasMaximised_ = false;

  // Shared, each under its own lock or atomic.
  mutable std::mutex stateLock_;
  SceneState state_;
  mutable std::mutex boundaryLock_;
  CEllipsoid boundaries_[kBoundaryCount];
  mutable std::mutex pointLock_;
  FeaturePointLists points_;
  Vec3 dataMin_, dataMax_;
  mutable std::mutex lassoLock_;
  std::vector<LassoPoint> lasso_;
  LassoBounds lassoBounds_;
  mutable std::mutex basisLock_;
  float basis_[3][128];
  mutable std::mutex clusterLock_;
  ClusterParameters clusterParameters_;
  CClusterModel clusterModel_;  // render thread
  std::atomic<int> classificationMode_{kClassifyOverride};
  std::atomic<bool> fullScreen_{false};
  std::atomic<int> editsPending_{0};
  std::atomic<bool> mainMinimised_{false};
  std::atomic<int> viewportWidth_{0}, viewportHeight_{0};
  float background_[3] = {0.0f, 0.0f, 0.0f};
  const COLORREF* colors_ = nullptr;
};

}  // namespace display
