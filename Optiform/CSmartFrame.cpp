/*
 * Lays out a tree of child frames inside their parents and carries the result over to the Qt
 * widgets. A control joins the tree through WrapControl and then AddControl, which gives each
 * child its index. ReOrganize places the visible children in index order by Align, Float and Fill,
 * and each one gives way to siblings with a lower index. ReSize then moves the windows and runs
 * the same pass one level down. A child's m_rect is in its parent frame's coordinates. Visibility
 * and enabling also pass down the tree, combined with each frame's own setting.
 */
#include "Optiform/CSmartFrame.h"

#include <QWidget>

#include <algorithm>

namespace {

// The comparisons are strict, so rectangles that merely touch, such as 0 to 10 and 10 to 20, do
// not overlap and frames can be packed edge to edge.
bool Intersect(const CRect& a, const CRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Goes through the top-level window, so `in` need not be the widget's parent but must share its
// window. With a null `in` the place is relative to the widget's own parent.
CRect RectOf(const QWidget* widget, const QWidget* in) {
  const QPoint origin =
      in ? widget->mapTo(in->window(), QPoint(0, 0)) - in->mapTo(in->window(), QPoint(0, 0)) : widget->pos();
  return CRect(origin.x(), origin.y(), origin.x() + widget->width(), origin.y() + widget->height());
}

}  // namespace

CSmartFrame::CSmartFrame() = default;

CSmartFrame::~CSmartFrame() = default;

int CSmartFrame::GetDlgCtrlID() const { return m_pWrapped ? m_pWrapped->GetDlgCtrlID() : CWnd::GetDlgCtrlID(); }

void CSmartFrame::SetAnchorPoint(ENUM_ANCHOR anchor, CPoint point) {
  if (anchor >= 0 && anchor <= ANCHOR_CENTER) m_relativeAnchors[anchor] = point;
}

CPoint CSmartFrame::GetAnchorPoint(ENUM_ANCHOR anchor, int child) const {
  if (anchor < 0 || anchor > ANCHOR_CENTER) return CPoint();
  // A child's absolute anchors are in this frame's coordinates, as that child's last ResetAnchors
  // left them. An index out of range, such as -1, selects this frame's own points.
  if (child >= 0 && size_t(child) < m_children.size()) return m_children[size_t(child)]->m_absoluteAnchors[anchor];
  return m_relativeAnchors[anchor];
}

void CSmartFrame::SetExtents(int top, int left, int bottom, int right) {
  m_nExtentTop = top;
  m_nExtentLeft = left;
  m_nExtentBottom = bottom;
  m_nExtentRight = right;
}

// ---- the tree ----

void CSmartFrame::OnAttached() {
  CWnd::OnAttached();
  if (!m_rect.IsRectEmpty() || !GetWidget()->parentWidget()) return;
  m_rect = RectOf(GetWidget(), nullptr);
  m_rectDesired = m_rect;
  m_rectMin = m_rect;
}

// Makes this frame the root, covering its parent widget. Nothing is laid out until
// ReOrganize(true) is called.
void CSmartFrame::SetMainFrame(int minimumWidth, int minimumHeight) {
  m_fill = FILL_BOTH;
  m_pSmartParent = nullptr;
  const QWidget* parent = GetWidget() ? GetWidget()->parentWidget() : nullptr;
  m_rect = parent ? CRect(0, 0, parent->width(), parent->height()) : CRect();
  m_rectMin = CRect(m_rect.left, m_rect.top, m_rect.left + minimumWidth, m_rect.top + minimumHeight);
  m_bInitialized = true;
}

// Returns true when the child is refused, which happens for a null child or when this frame wraps
// a control. The child's id is its index in m_children, so it is set before the push;
// InitDimensions comes last because it needs the rectangle that SetParent works out.
bool CSmartFrame::AddControl(CSmartFrame* child) {
  if (m_pWrapped || !child) return true;
  child->SetParent(this);
  child->m_nId = int(m_children.size());
  m_children.push_back(child);
  child->InitDimensions();
  return false;
}

CSmartFrame* CSmartFrame::WrapControl(CWnd* control) {
  if (GetWidget() || !control || !control->GetWidget() || !control->GetWidget()->parentWidget()) return nullptr;
  CWnd* controlParent = CWnd::FromWidget(control->GetWidget()->parentWidget(), true);
  if (!controlParent) return nullptr;
  m_pWrapped = control;
  // A window that is never shown stands for the control in the tree.
  if (!CreateEx(0, "CMyMessageOnlyWindowClass", WS_CHILD, RectOf(control->GetWidget(), nullptr), controlParent, 0)) {
    m_pWrapped = nullptr;
    return nullptr;
  }
  return this;
}

void CSmartFrame::SetParent(CSmartFrame* parent) {
  m_pSmartParent = parent;
  QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
  const QWidget* shown = m_pWrapped ? m_pWrapped->GetWidget() : GetWidget();
  if (shown && parentWidget) m_rect = RectOf(shown, parentWidget);
  if (QWidget* own = GetWidget(); own && parentWidget && own->parentWidget() != parentWidget) {
    const bool hidden = own->isHidden();
    own->setParent(parentWidget);
    own->setGeometry(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height());
    if (!hidden) own->show();
  }
}

void CSmartFrame::InitDimensions() {
  m_bInitialized = true;
  // The present size becomes both the wish and the minimum, so ReSize will not shrink the frame
  // below it unless the minimum is changed.
  m_rectDesired = m_rect;
  m_rectMin = m_rect;
  ReSize();
}

// ---- the layout pass ----

void CSmartFrame::ResetAnchors() {
  const int w = m_rect.Width();
  const int h = m_rect.Height();
  const CPoint points[9] = {{0, 0},     {0, h},     {w, h},     {w, 0},        {w / 2, 0},
                            {0, h / 2}, {w / 2, h}, {w, h / 2}, {w / 2, h / 2}};
  for (int i = 0; i < 9; ++i) {
    m_relativeAnchors[i] = points[i];
    m_absoluteAnchors[i] = CPoint(points[i].x + m_rect.left, points[i].y + m_rect.top);
  }
}

void CSmartFrame::ReOrganize(bool initial) {
  if (initial) {
    if (!IsMainFrame()) return;
    const QWidget* parent = GetWidget() ? GetWidget()->parentWidget() : nullptr;
    if (parent) m_rect = CRect(0, 0, parent->width(), parent->height());
    ResetAnchors();
    m_bInitialized = true;
    // ReSize ends by calling ReOrganize(false), which places the children.
    ReSize();
    return;
  }
  if (m_pWrapped) {
    UpdateWrappedDimension();
    return;
  }
  ResetAnchors();
  for (CSmartFrame* child : m_children) child->m_bLaid = false;
  for (CSmartFrame* child : m_children) {
    if (!child->IsVisible() || child->m_bLaid) continue;
    // Align returns true when its place is taken; the frame then keeps its old rectangle and is
    // not floated. An aligned frame, or one without alignment, goes on to Float.
    if (!child->Align()) child->Float();
    child->Fill();
    child->m_bLaid = true;
  }
  // Windows move after the placing loop has finished. Hidden children were skipped there but are
  // sized here too.
  for (CSmartFrame* child : m_children) child->ReSize();
}

bool CSmartFrame::Align() {
  if (!IsLayoutStyleSet(kAlign) || m_align < ANCHOR_TOPLEFT || m_align > ANCHOR_TOPRIGHT || !m_pSmartParent)
    return false;
  const int w = m_rectDesired.Width();
  const int h = m_rectDesired.Height();
  const CPoint corners[4] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
  const CPoint target = m_pSmartParent->GetAnchorPoint(m_anchor, m_nAlignControl);
  const CPoint corner = corners[m_align];
  // Puts the frame's chosen corner on the target point: 80 wide, aligned by its top right corner
  // to x 200, it spans 120 to 200.
  const CRect placed(target.x - corner.x, target.y - corner.y, target.x - corner.x + w, target.y - corner.y + h);
  if (!m_pSmartParent->IsAvailable(placed, m_nId)) return true;
  m_rect = placed;
  if (m_nAlignControl == -1) m_pSmartParent->MoveAnchorPast(*this);
  m_bOverlapped = false;
  return false;
}

// The parent's anchor point that a frame was aligned to moves past it, so the next frame
// aligned to it comes beside it (or below it, when the frames fill across).
void CSmartFrame::MoveAnchorPast(const CSmartFrame& child) {
  if (child.m_anchor < ANCHOR_TOPLEFT || child.m_anchor > ANCHOR_CENTER) return;
  const int w = child.m_rect.Width();
  const int h = child.m_rect.Height();
  const ENUM_FILL f = child.m_fill;
  const bool filling = child.IsLayoutStyleSet(kFill);
  const auto fills = [&](ENUM_FILL a, ENUM_FILL b) { return filling && (f == a || f == b); };
  CPoint& point = m_relativeAnchors[child.m_anchor];
  switch (child.m_anchor) {
    // A frame filling to the right uses up its row, so the point drops to a new row at x 0.
    // Otherwise a frame 60 wide moves it from (0, 0) to (60, 0).
    case ANCHOR_TOPLEFT:
    case ANCHOR_LEFTCENTER:
      if (fills(FILL_HORIZONTAL, FILL_RIGHT))
        point = CPoint(0, point.y + h);
      else
        point.x += w;
      break;
    case ANCHOR_BOTTOMLEFT:
      if (fills(FILL_HORIZONTAL, FILL_RIGHT))
        point = CPoint(0, point.y - h);
      else
        point.x += w;
      break;
    case ANCHOR_BOTTOMRIGHT:
      if (fills(FILL_HORIZONTAL, FILL_LEFT))
        point.y -= h;
      else
        point.x -= w;
      break;
    case ANCHOR_TOPRIGHT:
    case ANCHOR_RIGHTCENTER:
      if (fills(FILL_HORIZONTAL, FILL_LEFT))
        point.y += h;
      else
        point.x -= w;
      break;
    case ANCHOR_TOPCENTER:
      if (fills(FILL_VERTICAL, FILL_DOWN))
        point.x -= w;
      else
        point.y += h;
      break;
    case ANCHOR_BOTTOMCENTER:
      if (fills(FILL_VERTICAL, FILL_UP))
        point.x += w;
      else
        point.y -= h;
      break;
    case ANCHOR_CENTER:
      break;
  }
}

bool CSmartFrame::Float() { return Float(IsLayoutStyleSet(kFloatFromDesired) ? m_rectDesired : m_rect); }

bool CSmartFrame::Float(CRect rect) {
  if (!m_pSmartParent) return true;
  CSmartFrame& parent = *m_pSmartParent;
  // Sets this frame's own extents, which bound the searches below.
  parent.UpdateExtents(m_nId, &rect);
  const auto take = [&](const CRect& place) {
    if (!parent.IsAvailable(place, m_nId)) return false;
    m_rect = place;
    return true;
  };
  const bool across = IsLayoutStyleSet(kFloat) && IsLayoutStyleSet(kFloatAcross);
  const bool down = IsLayoutStyleSet(kFloat) && IsLayoutStyleSet(kFloatDown);
  if (across) {
    CRect place = rect;
    if (take(place)) return false;
    // Tries one pixel at a time, first to the left, then to the right of the start. With an
    // earlier sibling at 50 to 80 in the same rows, a frame at 50 to 70 ends up at 30 to 50.
    for (place.OffsetRect(-1, 0); place.left > m_nExtentLeft; place.OffsetRect(-1, 0))
      if (take(place)) return false;
    place = rect;
    for (place.OffsetRect(1, 0); place.left < m_nExtentRight; place.OffsetRect(1, 0))
      if (take(place)) return false;
  }
  if (down) {
    CRect place = rect;
    if (take(place)) return false;
    for (place.OffsetRect(0, -1); place.top > m_nExtentTop; place.OffsetRect(0, -1))
      if (take(place)) return false;
    place = rect;
    for (place.OffsetRect(0, 1); place.top < m_nExtentBottom; place.OffsetRect(0, 1))
      if (take(place)) return false;
  }
  return true;
}

void CSmartFrame::Fill() {
  if (!IsLayoutStyleSet(kFill) || !m_pSmartParent) return;
  // The extents must be taken before any edge moves. A frame at 60 to 100 in a parent 300 wide,
  // with an earlier sibling at 200 to 260 in its rows, fills horizontally to 0 to 200.
  m_pSmartParent->UpdateExtents(m_nId, &m_rect);
  const bool left = m_fill == FILL_HORIZONTAL || m_fill == FILL_BOTH || m_fill == FILL_LEFT;
  const bool right = m_fill == FILL_HORIZONTAL || m_fill == FILL_BOTH || m_fill == FILL_RIGHT;
  const bool up = m_fill == FILL_VERTICAL || m_fill == FILL_BOTH || m_fill == FILL_UP;
  const bool down = m_fill == FILL_VERTICAL || m_fill == FILL_BOTH || m_fill == FILL_DOWN;
  if (left) m_rect.left = m_nExtentLeft;
  if (right) m_rect.right = m_nExtentRight;
  if (up) m_rect.top = m_nExtentTop;
  if (down) m_rect.bottom = m_nExtentBottom;
}

void CSmartFrame::UpdateExtents(int index, const CRect* rect) {
  if (index < 0 || size_t(index) >= m_children.size()) return;
  CSmartFrame& child = *m_children[size_t(index)];
  const CRect r = rect ? *rect : child.m_rect;
  const int width = m_rect.Width();
  const int height = m_rect.Height();
  int top = 0, left = 0, bottom = height, right = width;
  for (int i = 0; i < index; ++i) {
    const CSmartFrame& sibling = *m_children[size_t(i)];
    if (!sibling.IsVisible()) continue;
    const CRect& s = sibling.m_rect;
    // Looks at the strip above the frame, as the next tests do for the other sides. The limit
    // stops at the frame's own edge: a sibling from 10 to 60 above a top of 50 gives 50.
    if (Intersect(s, CRect(r.left, 0, r.right, r.top))) top = std::min(std::max(top, int(s.bottom)), int(r.top));
    if (Intersect(s, CRect(0, r.top, r.left, r.bottom))) left = std::min(std::max(left, int(s.right)), int(r.left));
    if (Intersect(s, CRect(r.left, r.bottom, r.right, height)))
      bottom = std::max(std::min(bottom, int(s.top)), int(r.bottom));
    if (Intersect(s, CRect(r.right, r.top, width, r.bottom)))
      right = std::max(std::min(right, int(s.left)), int(r.right));
  }
  child.SetExtents(top, left, bottom, right);
}

bool CSmartFrame::IsAvailable(const CRect& rect, int index) const {
  if (index <= 0) return true;
  const size_t end = std::min(size_t(index), m_children.size());
  // Two frames may share space when both are marked overlappable; one mark is not enough.
  const bool overlappable = size_t(index) < m_children.size() && m_children[size_t(index)]->m_bOverlappable;
  for (size_t i = 0; i < end; ++i) {
    const CSmartFrame& sibling = *m_children[i];
    if (!sibling.IsVisible() || (overlappable && sibling.m_bOverlappable)) continue;
    if (Intersect(rect, sibling.m_rect)) return false;
  }
  return true;
}

void CSmartFrame::ReSize() {
  // A frame that may not float along an axis is shifted back to its desired position there,
  // keeping its size.
  if (!IsLayoutStyleSet(kFloat) && !IsLayoutStyleSet(kFloatAcross))
    m_rect.OffsetRect(m_rectDesired.left - m_rect.left, 0);
  if (!IsLayoutStyleSet(kFloat) && !IsLayoutStyleSet(kFloatDown)) m_rect.OffsetRect(0, m_rectDesired.top - m_rect.top);
  if (m_rect.Width() < m_rectMin.Width()) m_rect.right = m_rect.left + m_rectMin.Width();
  if (m_rect.Height() < m_rectMin.Height()) m_rect.bottom = m_rect.top + m_rectMin.Height();
  if (m_pWrapped) {
    UpdateWrappedDimension();
    return;
  }
  if (!GetWidget()) return;
  // Keeps OnSize from starting a second layout while SetWindowPos runs; the children are laid out
  // once, below.
  m_bResizing = true;
  SetWindowPos(nullptr, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), SWP_NOZORDER);
  m_bResizing = false;
  if (m_bInitialized) ReOrganize(false);
}

// A size given from outside lays the children out again.
void CSmartFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (!m_bInitialized || m_bResizing) return;
  m_rect.right = m_rect.left + cx;
  m_rect.bottom = m_rect.top + cy;
  ReOrganize(false);
}

void CSmartFrame::SetChildWindowPosRelative(CSmartFrame* child, int dx, int dy, int dw, int dh) {
  CWnd* window = child ? child->Shown() : nullptr;
  if (!window) return;
  const QRect place = window->GetWidget()->geometry();
  // The new position is not recorded in m_rect, so the next layout pass puts the window back.
  window->SetWindowPos(nullptr, place.x() + dx, place.y() + dy, place.width() + dw, place.height() + dh, SWP_NOZORDER);
}

void CSmartFrame::UpdateWrappedDimension() {
  if (!m_pWrapped || !m_pWrapped->GetWidget()) return;
  QWidget* control = m_pWrapped->GetWidget();
  QPoint origin(m_rect.left, m_rect.top);
  // The control may have another parent widget than the frame's, so the origin is converted
  // through their common window: (10, 10) in a parent frame at (100, 50) becomes (110, 60) for a
  // control whose parent sits at (0, 0).
  if (m_pSmartParent && m_pSmartParent->GetWidget() && control->parentWidget())
    origin = m_pSmartParent->GetWidget()->mapTo(control->window(), origin) -
             control->parentWidget()->mapTo(control->window(), QPoint(0, 0));
  control->setGeometry(origin.x(), origin.y(), m_rect.Width(), m_rect.Height());
}

// ---- visibility and enabling ----

void CSmartFrame::SetVisible(bool visible) {
  m_bOwnVisible = visible;
  // Under a hidden parent the wish is just stored; ApplyVisible uses it once the parent shows
  // again.
  if (m_pSmartParent && !m_pSmartParent->IsVisible()) {
    m_pSmartParent->ReOrganize(false);
    return;
  }
  ApplyVisible(visible);
  if (m_pSmartParent)
    m_pSmartParent->ReOrganize(false);
  else
    ReOrganize(false);
}

void CSmartFrame::ApplyVisible(bool shown) {
  m_bEffectiveVisible = shown;
  // Both must hold, so a frame hidden by its own SetVisible(false) stays hidden when its parent
  // reappears.
  const bool show = shown && m_bOwnVisible;
  for (CSmartFrame* child : m_children) child->ApplyVisible(show);
  if (m_pWrapped)
    m_pWrapped->ShowWindow(show ? SW_SHOW : SW_HIDE);
  else if (GetWidget())
    ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CSmartFrame::SetEnabled(bool enabled) {
  m_bOwnEnabled = enabled;
  // A disabled parent wins: the wish is kept and takes effect when the parent's ApplyEnabled comes
  // down the tree.
  if (m_pSmartParent && !m_pSmartParent->IsEnabled()) return;
  ApplyEnabled(enabled);
}

void CSmartFrame::ApplyEnabled(bool enabled) {
  m_bEffectiveEnabled = enabled;
  const bool on = enabled && m_bOwnEnabled;
  for (CSmartFrame* child : m_children) child->ApplyEnabled(on);
  if (CWnd* window = Shown()) window->EnableWindow(on);
}
