#pragma once
// CSmartFrame: a tree of layout frames inside a dialog. A frame is a child window (or a
// hidden stand-in for an existing control, WrapControl) whose rectangle lies in its
// parent frame's client coordinates. A layout pass (ReOrganize) places each visible child
// in turn: aligned with a corner on an anchor point of the parent or of a sibling, else
// floated to the nearest free place, then filled out into the free space around it;
// earlier children keep their places. Visibility and enabling pass down the tree: a
// frame shows when its own flag and every parent's are set.
//
// Children are kept by pointer; the program owns them and keeps them alive.

#include "Optiform/OptiformExport.h"
#include "platform/ui/Wnd.h"

#include <vector>

class OPTIFORM_EXPORT CSmartFrame : public CWnd {
 public:
  // Anchor points of a w x h frame, from its top-left corner.
  enum ENUM_ANCHOR {
    ANCHOR_TOPLEFT = 0,       // (0, 0)
    ANCHOR_BOTTOMLEFT = 1,    // (0, h)
    ANCHOR_BOTTOMRIGHT = 2,   // (w, h)
    ANCHOR_TOPRIGHT = 3,      // (w, 0)
    ANCHOR_TOPCENTER = 4,     // (w/2, 0)
    ANCHOR_LEFTCENTER = 5,    // (0, h/2)
    ANCHOR_BOTTOMCENTER = 6,  // (w/2, h)
    ANCHOR_RIGHTCENTER = 7,   // (w, h/2)
    ANCHOR_CENTER = 8,        // (w/2, h/2)
  };
  enum ENUM_FILL {
    FILL_HORIZONTAL = 0,  // left and right to the extents
    FILL_VERTICAL = 1,    // up and down
    FILL_BOTH = 2,
    FILL_LEFT = 3,
    FILL_RIGHT = 4,
    FILL_DOWN = 5,
    FILL_UP = 6,
  };
  // Layout style bits: floating moves the frame horizontally with kFloat | kFloatAcross,
  // vertically with kFloat | kFloatDown; kAlign and kFill switch those steps on;
  // kFloatFromDesired floats from the desired rectangle instead of the current one.
  static constexpr DWORD kFloat = 0x01;
  static constexpr DWORD kFloatAcross = 0x02;
  static constexpr DWORD kFloatDown = 0x04;
  static constexpr DWORD kAlign = 0x08;
  static constexpr DWORD kFill = 0x10;
  static constexpr DWORD kFloatFromDesired = 0x40;

  CSmartFrame();
  ~CSmartFrame() override;

  CRect GetRect() const { return m_rect; }
  void SetRect(const CRect& rect) { m_rect = rect; }
  CRect GetRectDes() const { return m_rectDesired; }
  void SetRectDes(const CRect& rect) { m_rectDesired = rect; }
  CRect GetRectMin() const { return m_rectMin; }
  void SetRectMin(const CRect& rect) { m_rectMin = rect; }
  ENUM_ANCHOR GetAnchor() const { return m_anchor; }
  void SetAnchor(ENUM_ANCHOR anchor) { m_anchor = anchor; }
  ENUM_ANCHOR GetAlign() const { return m_align; }
  void SetAlign(ENUM_ANCHOR align) { m_align = align; }
  // -1 aligns to the parent, else to the sibling of that index.
  void SetAlignControl(int sibling) { m_nAlignControl = sibling; }
  ENUM_FILL GetFill() const { return m_fill; }
  void SetFill(ENUM_FILL fill) { m_fill = fill; }
  int GetId() const { return m_nId; }
  void SetId(int id) { m_nId = id; }
  void SetLayoutStyle(DWORD style) { m_dwLayoutStyle = style; }
  bool IsLayoutStyleSet(DWORD mask) const { return (m_dwLayoutStyle & mask) != 0; }
  bool IsLaid() const { return m_bLaid; }
  void SetLaid(bool laid) { m_bLaid = laid; }
  bool IsInitialized() const { return m_bInitialized; }
  void SetInitialized(bool initialized) { m_bInitialized = initialized; }
  bool IsVisible() const { return m_bOwnVisible && m_bEffectiveVisible; }
  bool IsEnabled() const { return m_bOwnEnabled && m_bEffectiveEnabled; }
  bool IsOverlapped() const { return m_bOverlapped; }
  bool IsOverlappable() const { return m_bOverlappable; }
  void SetOverlappable(bool overlappable) { m_bOverlappable = overlappable; }
  bool IsMainFrame() const { return m_pSmartParent == nullptr; }
  bool IsWrapper() const { return m_pWrapped != nullptr; }
  CSmartFrame* GetSmartParent() const { return m_pSmartParent; }
  CWnd* GetWrappedControl() const { return m_pWrapped; }
  const std::vector<CSmartFrame*>& GetChildren() const { return m_children; }
  // The wrapped control's id when wrapping.
  int GetDlgCtrlID() const;
  void SetAnchorPoint(ENUM_ANCHOR anchor, CPoint point);
  // The child's absolute point when the index names a child, else this frame's relative one.
  CPoint GetAnchorPoint(ENUM_ANCHOR anchor, int child = -1) const;
  int GetExtentTop() const { return m_nExtentTop; }
  int GetExtentLeft() const { return m_nExtentLeft; }
  int GetExtentBottom() const { return m_nExtentBottom; }
  int GetExtentRight() const { return m_nExtentRight; }

  // The frame that fills its window's parent (a dialog), at least this big.
  void SetMainFrame(int minimumWidth, int minimumHeight);
  // Appends a child frame: true when refused (this frame wraps a control, or no child).
  bool AddControl(CSmartFrame* child);
  // Makes this frame (without a window yet) stand for the control: -> this, else null.
  CSmartFrame* WrapControl(CWnd* control);
  void SetParent(CSmartFrame* parent);
  void InitDimensions();
  void SetVisible(bool visible);
  void SetEnabled(bool enabled);
  void ReOrganize(bool initial);
  void ReSize();

  // Steps of the layout pass. Align and Float: true when the frame could not move.
  bool Align();
  bool Float();
  bool Float(CRect rect);
  void Fill();
  // The free space around the rectangle (the child's own when null) of child `index`,
  // left by its visible earlier siblings; it becomes the child's extents.
  void UpdateExtents(int index, const CRect* rect = nullptr);
  // Whether child `index` may take the rectangle.
  bool IsAvailable(const CRect& rect, int index) const;
  void ResetAnchors();
  void SetExtents(int top, int left, int bottom, int right);
  void SetChildWindowPosRelative(CSmartFrame* child, int dx, int dy, int dw, int dh);
  void UpdateWrappedDimension();

 protected:
  void OnAttached() override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void MoveAnchorPast(const CSmartFrame& child);
  void ApplyVisible(bool shown);
  void ApplyEnabled(bool enabled);
  // The window that shows this frame: the wrapped control, else its own window.
  CWnd* Shown() { return m_pWrapped ? m_pWrapped : (GetWidget() ? this : nullptr); }

  CRect m_rect;
  CRect m_rectDesired;
  CRect m_rectMin;
  bool m_bLaid = false;
  bool m_bOwnVisible = true;
  bool m_bEffectiveVisible = true;
  bool m_bOwnEnabled = true;
  bool m_bEffectiveEnabled = true;
  bool m_bOverlapped = false;
  bool m_bOverlappable = false;
  bool m_bInitialized = false;
  bool m_bResizing = false;
  ENUM_ANCHOR m_anchor = ANCHOR_TOPLEFT;
  ENUM_ANCHOR m_align = ANCHOR_TOPLEFT;
  ENUM_FILL m_fill = FILL_HORIZONTAL;
  int m_nId = 0;
  int m_nAlignControl = -1;
  int m_nExtentTop = 0;
  int m_nExtentLeft = 0;
  int m_nExtentBottom = 0;
  int m_nExtentRight = 0;
  CPoint m_relativeAnchors[9];
  CPoint m_absoluteAnchors[9];
  DWORD m_dwLayoutStyle = 7;
  CSmartFrame* m_pSmartParent = nullptr;
  std::vector<CSmartFrame*> m_children;
  CWnd* m_pWrapped = nullptr;
};
