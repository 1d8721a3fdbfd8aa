// The feature space's mouse and keyboard (window thread): events of the render window
// become the control's handlers; drags orbit, pan, dolly, draw the lasso or drag a
// handle; keys switch views, tools and the camera.

#include "Single/display/COpenGLControl.h"

#include "Single/display/SpikeDisplayHost.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <chrono>

namespace display {

namespace {

// The count is cut to 32 bits and wraps; the unsigned subtraction in OnMouseMove still gives the
// right gap, as 14 - 4294967290 comes out as 20.
uint32_t InputTickCount() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

UINT MouseFlags(const QMouseEvent* e) {
  UINT flags = 0;
  if (e->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
  if (e->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
  if (e->buttons() & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (e->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
  if (e->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
  return flags;
}

// X keyboard scan codes of the left and right CTRL and SHIFT keys.
constexpr quint32 kLeftCtrl = 37, kRightCtrl = 105, kLeftShift = 50, kRightShift = 62;

}  // namespace

bool COpenGLControl::OnRenderWindowEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Expose:
      Redraw(0);
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const CPoint point(e->pos().x(), e->pos().y());
      const UINT flags = MouseFlags(e);
      // A double click counts as a press, so for the middle and right buttons it runs the
      // button-down handler again. A move also gets true here, but it is dealt with first.
      const bool press = event->type() != QEvent::MouseButtonRelease;
      if (event->type() == QEvent::MouseMove)
        OnMouseMove(flags, point);
      else if (e->button() == Qt::LeftButton && event->type() == QEvent::MouseButtonDblClick)
        OnLButtonDblClk(flags, point);
      else if (e->button() == Qt::LeftButton)
        press ? OnLButtonDown(flags, point) : OnLButtonUp(flags, point);
      else if (e->button() == Qt::MiddleButton)
        press ? OnMButtonDown(flags, point) : OnMButtonUp(flags, point);
      else if (e->button() == Qt::RightButton)
        press ? OnRButtonDown(flags, point) : OnRButtonUp(flags, point);
      return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* e = static_cast<QKeyEvent*>(event);
      const bool down = event->type() == QEvent::KeyPress;
      const quint32 code = e->nativeScanCode();
      const bool ctrl = e->key() == Qt::Key_Control, shift = e->key() == Qt::Key_Shift;
      // Without a scan code to tell the sides, a key counts as the left one.
      if (ctrl) (code == kRightCtrl ? modifiers_.rightCtrl : modifiers_.leftCtrl) = down;
      if (shift) (code == kRightShift ? modifiers_.rightShift : modifiers_.leftShift) = down;
      (void)kLeftCtrl;
      (void)kLeftShift;
      // CTRL and SHIFT end in modifiers_ alone; other keys act on the press, and their release is
      // taken without effect.
      if (down && !ctrl && !shift) OnFeatureKey(e->key(), e->modifiers() & Qt::KeypadModifier, e->isAutoRepeat());
      return true;
    }
    case QEvent::FocusOut:
      // The release of a key held now goes to another window, so a CTRL or SHIFT left set would
      // steer the next fit key as if it were still down.
      modifiers_ = {};
      return false;
    default:
      return false;
  }
}

// ---- mouse ----

void COpenGLControl::ButtonPressed(CPoint point) {
  if (container_) container_->setFocus();
  // Drag steps are measured from the press. Without this the first step would start at the last
  // move that got past the 20 ms limit in OnMouseMove.
  lastPoint_ = point;
  if (m_pListener) m_pListener->OnActivate(m_nControlId);
}

void COpenGLControl::ButtonReleased(CPoint point) {
  lastPoint_ = point;
  Redraw(20);
}

void COpenGLControl::OnLButtonDown(UINT flags, CPoint point) {
  leftDown_ = true;
  // Stays set until the mouse moves, so OnLButtonUp can tell a CTRL click from a drawn lasso.
  clickPending_ = true;
  const bool boundariesShown = WithState([](const SceneState& s) { return s.boundariesShown; });
  if (!boundariesShown) {
    // Full screen comes with the double click (OnLButtonDblClk): no waiting here.
  } else if (flags & MK_CONTROL) {
    // CTRL starts a lasso for the unit the listener reports as selected, which is also copied into
    // the scene. Without a listener the value is -1: no lasso starts, and the scene's selection
    // becomes -1.
    const int selected = m_pListener ? m_pListener->GetSelectedUnit(m_nControlId) : -1;
    const bool lasso = selected >= 0 && selected < kBoundaryCount;
    if (lasso) {
      std::lock_guard lock(lassoLock_);
      lassoBounds_.Reset();
    }
    WithState([&](SceneState& s) {
      s.selected = selected;
      if (lasso) {
        // Handle 1 stands for the lasso; 2 to 13 are the manipulator's parts. HandleMouseMove and
        // OnLButtonUp choose their branch by this number.
        s.activeHandle = 1;
        s.lassoShown = true;
      }
    });
  } else {
    // The pick needs GL and runs later on the render thread. Moves that arrive before it has set
    // activeHandle still act on the old value, so with 0 they orbit or pan.
    QueueCommand({kGLPick, 0, 0, point.x, point.y});
  }
  ButtonPressed(point);
}

void COpenGLControl::OnLButtonDblClk(UINT flags, CPoint point) {
  // The second press of a double click is a press; with the boundaries hidden it also
  // toggles full screen.
  OnLButtonDown(flags, point);
  if (!WithState([](const SceneState& s) { return s.boundariesShown; })) QueueCommand({kGLFullScreen});
}

void COpenGLControl::OnLButtonUp(UINT flags, CPoint point) {
  leftDown_ = false;
  const SceneState s = State();
  if (s.activeHandle == 1) {
    std::lock_guard lock(lassoLock_);
    // More than three points are needed for a fit. Repeating the first one closes the loop, so 4
    // points become 5; the render thread takes them from lasso_ when it handles the command.
    if (lasso_.size() > 3) {
      lasso_.push_back(lasso_.front());
      QueueCommand({kGLFitLasso});
    }
  } else if (s.activeHandle >= 2 && s.activeHandle <= 13) {
    // A handle drag is saved here, on release, and not at each step: units 1 to 5 through one
    // call, the noise boundary through another.
    if (s.selected >= 1 && s.selected <= 5)
      SaveUnitBoundaries();
    else if (s.selected == 0)
      SaveNoiseBoundary();
  }
  WithState([](SceneState& state) { state.activeHandle = 0; });
  // A CTRL press began a lasso instead of a pick, so a CTRL click without a move in between does
  // its pick here.
  if (clickPending_ && s.boundariesShown && (flags & MK_CONTROL)) QueueCommand({kGLPick, 0, 0, point.x, point.y});
  ButtonReleased(point);
}

void COpenGLControl::OnMButtonDown(UINT, CPoint point) {
  middleDown_ = true;
  ButtonPressed(point);
}
void COpenGLControl::OnMButtonUp(UINT, CPoint point) {
  middleDown_ = false;
  ButtonReleased(point);
}
void COpenGLControl::OnRButtonDown(UINT, CPoint point) {
  // Besides the dolly drag, this flag together with leftDown_ is the chord that HandleKey demands
  // for the hidden toggles.
  rightDown_ = true;
  ButtonPressed(point);
}
void COpenGLControl::OnRButtonUp(UINT, CPoint point) {
  rightDown_ = false;
  ButtonReleased(point);
}

void COpenGLControl::OnMouseMove(UINT flags, CPoint point) {
  // Cleared ahead of the time limit, so a move that is dropped below still ends the click.
  clickPending_ = false;
  const uint32_t now = InputTickCount();
  // lastPoint_ stays as it was for a dropped move, so the next one that passes covers the whole
  // distance and no travel is lost.
  if (now - lastMouseTick_ < 20) return;
  lastMouseTick_ = now;
  HandleMouseMove(flags, point);
  if (leftDown_ || middleDown_ || rightDown_) {
    const bool lassoDrawn = WithState([](const SceneState& s) { return s.activeHandle == 1 && s.lassoShown; });
    Redraw(lassoDrawn ? 33 : 0);
  }
  if (toolTipActive_ == 1) ShowHover();
}

void COpenGLControl::ShowToolTip(int shown) {
  toolTipActive_ = shown ? 1 : 0;
  if (toolTip_.m_hWnd) toolTip_.Activate(toolTipActive_);
}

void COpenGLControl::ShowHover() {
  if (ISpikeDisplayHost* host = HostOf(this)) {
    host->DisplayMessage(hoverText_, 1);
    host->DisplayMessage("", 2);
    host->DisplayMessage("", 3);
  }
  if (toolTip_.m_hWnd && !hoverText_.IsEmpty()) {
    toolTip_.SetTextColor(0xC0C0C0);
    toolTip_.SetText1(hoverText_);
    toolTip_.UpdateText(this, UINT(GetDlgCtrlID()));
  }
}

void COpenGLControl::HandleMouseMove(UINT, CPoint point) {
  const SceneState s = State();
  if (leftDown_) {
    if (s.activeHandle == 1) {
      // Points and bounds grow under one lock, since CollectLassoPoints takes the pair away
      // together and a half update would make them disagree.
      std::lock_guard lock(lassoLock_);
      lassoBounds_.Grow(point.x, point.y);
      lasso_.push_back({point.x, point.y});
    } else if (s.activeHandle >= 2 && s.activeHandle <= 13) {
      if (s.selected >= 0 && s.selected <= 5)
        QueueCommand({kGLManipulate, s.activeHandle, s.selected, lastPoint_.x, lastPoint_.y, point.x, point.y});
    } else if (s.camera.view3D) {
      // From (100, 100) to (110, 95) this gives dx -10 and dy 5: x is negated and y counted
      // upwards.
      const float dx = -float(point.x - lastPoint_.x), dy = float(lastPoint_.y - point.y);
      WithState([&](SceneState& state) { state.camera.Orbit(dx, dy, true); });
    } else {
      QueueCommand({kGLPan, 0, 0, lastPoint_.x, lastPoint_.y, point.x, point.y});
    }
  } else if (middleDown_) {
    QueueCommand({kGLPan, 0, 0, lastPoint_.x, lastPoint_.y, point.x, point.y});
  } else if (rightDown_) {
    const int dx = point.x - lastPoint_.x, dy = point.y - lastPoint_.y;
    const int zoom = WithState([&](SceneState& state) {
      state.camera.DollyByDrag(dx, dy);
      return state.camera.ZoomLevel();
    });
    if (m_pListener) m_pListener->OnZoomChanged(m_nControlId, zoom);
  }
  lastPoint_ = point;
}

// ---- keyboard ----

void COpenGLControl::OnFeatureKey(int key, bool keypad, bool repeated) {
  // Holding a key would otherwise flip a toggle back and forth.
  if (repeated) return;
  HandleKey(BindFeatureKey(key, keypad));
  Redraw(0);
}

void COpenGLControl::HandleKey(const FeatureKeyBinding& key) {
  using K = FeatureKey;
  const SceneState s = State();
  auto toggle = [this](bool SceneState::*flag) { WithState([flag](SceneState& st) { st.*flag = !(st.*flag); }); };
  // Tools are 0 none, 1 move, 2 rotate and 3 scale, as DrawManipulator reads them.
  auto setTool = [this](int tool) { WithState([tool](SceneState& st) { st.tool = tool; }); };
  switch (key.action) {
    case K::kNone:
      break;
    case K::kResetOrLookAt:
      if (!s.camera.view3D) {
        ResetCamera();
      } else {
        Vec3 target;
        // In 3D the current eye is passed on unchanged, and the view turns to the centre of the
        // selected boundary if that one is valid.
        if (s.selected >= 0 && s.selected < kBoundaryCount) {
          const CEllipsoid e = GetBoundary(s.selected);
          if (e.m_valid) target = Vec3::From(e.m_center);
        }
        float t[3], eye[3];
        target.To(t);
        s.camera.eye.To(eye);
        AnimateCamera(t, eye, 0.5f, 30);
      }
      break;
    case K::kGrowPoints:
    case K::kShrinkPoints:
      WithState([&](SceneState& st) {
        // Steps of 1.5 between 0.01 and 50: 40 grows to 50 rather than 60, and shrinking from
        // there gives 33.3, not 40. The size is compiled into the point sphere's list, hence the
        // rebuild command.
        st.pointSize = key.action == K::kGrowPoints ? std::min(st.pointSize * 1.5, 50.0) : std::max(st.pointSize / 1.5, 0.01);
      });
      QueueCommand({kGLRebuildPointSphere});
      break;
    case K::kDeleteUnit:
      if (s.selected >= 1 && s.selected <= 5 && m_pListener) m_pListener->DeleteUnit(m_nControlId, s.selected);
      break;
    case K::kSelectNoise:
      if (s.selected == 0) {
        SetSelectedUnit(-1);
      } else {
        SetSelectedUnit(0);
        if (s.selected != -1 && m_pListener) m_pListener->DefineUnit(m_nControlId, s.selected);
      }
      break;
    case K::kDefineUnit:
      if (m_pListener) m_pListener->DefineUnit(m_nControlId, key.value);
      break;
    case K::kOrbitSpeed:
      // Masking keeps the index within 0 to 3; a value of 5 would pick entry 1.
      WithState([&](SceneState& st) { st.camera.orbitSpeed = kOrbitSpeeds[key.value & 3]; });
      break;
    case K::kToggleOrbit:
      if (!s.camera.view3D) break;
      if (timerId_)
        StopTimer();
      else
        StartTimer(33);
      break;
    case K::kToggleBoundaries: toggle(&SceneState::boundariesShown); break;
    case K::kToggleSecondOverlay: toggle(&SceneState::secondOverlay); break;
    case K::kToggleHiddenGate:
      if (leftDown_ && rightDown_) toggle(&SceneState::hiddenGate);
      break;
    case K::kToolRotate: setTool(2); break;
    case K::kLookAtBoundary: LookAtBoundary(s.selected); break;
    case K::kToggleGrid: toggle(&SceneState::gridShown); break;
    case K::kFullScreen: QueueCommand({kGLFullScreen}); break;
    case K::kToggleNoiseBoundary: toggle(&SceneState::noiseShown); break;
    case K::kToolNone: setTool(0); break;
    case K::kToolScale: setTool(3); break;
    case K::kSpheresOrReclassify:
      if (s.hiddenGate && leftDown_ && rightDown_)
        toggle(&SceneState::reclassifyIncoming);
      else
        toggle(&SceneState::spheres);
      break;
    case K::kToggleBasis: toggle(&SceneState::basisShown); break;
    case K::kToolMove: setTool(1); break;
    case K::kClearPoints: ClearPoints(); break;
    case K::kFitOrReset:
      // CTRL fits to the unit points, SHIFT to the corners of the data bounds; the right-hand key
      // passes true where the left one passes false. The tests run in this order, so CTRL wins
      // over SHIFT and left over right.
      if (modifiers_.leftCtrl)
        FitCameraToPoints(UnitPositions(), 0.1f, false, 0.2f);
      else if (modifiers_.rightCtrl)
        FitCameraToPoints(UnitPositions(), 0.1f, true, 0.2f);
      else if (modifiers_.leftShift)
        FitCameraToPoints(DataBoundsCorners(), 0.1f, false, 0.2f);
      else if (modifiers_.rightShift)
        FitCameraToPoints(DataBoundsCorners(), 0.1f, true, 0.2f);
      else
        ResetCamera();
      break;
  }
}

// ---- full screen (posted by the render thread) ----

void COpenGLControl::ToggleFullScreenOnWindowThread() {
  CWnd* parent = GetParent();
  if (!parent) return;
  const bool entering = !fullScreen_.load();
  fullScreen_.store(entering);
  if (entering) {
    // Read before ShowWindow changes it, because leaving full screen needs the old state.
    parentWasMaximised_ = parent->IsZoomed();
    CRect placed;
    GetWindowRect(&placed);
    // MoveWindow places a child in its parent's client coordinates, so the screen rectangle is
    // converted before it is kept for the way back.
    CPoint topLeft = placed.TopLeft(), bottomRight = placed.BottomRight();
    parent->ScreenToClient(&topLeft);
    parent->ScreenToClient(&bottomRight);
    normalRect_ = CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    SetFocus();
    parent->ShowWindow(SW_RESTORE);
    parent->ShowWindow(SW_MAXIMIZE);
    CRect client;
    parent->GetClientRect(&client);
    MoveWindow(client);
    if (GetWidget()) GetWidget()->raise();
  } else {
    MoveWindow(normalRect_);
    parent->ShowWindow(SW_MAXIMIZE);
    parent->ShowWindow(SW_RESTORE);
    if (parentWasMaximised_) parent->ShowWindow(SW_MAXIMIZE);
  }
}

}  // namespace display
