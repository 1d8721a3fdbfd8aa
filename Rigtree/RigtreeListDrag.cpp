// Dragging rows of the list pane: the selected rows of the page follow the cursor as one
// picture; in the icon views they land where they were dropped.

#include "Rigtree/RigtreeListView.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/Input.h"

#include <QImage>

#include <algorithm>

namespace {

// The colour of the drag picture that shows what lies under it.
constexpr COLORREF kSeeThrough = RGB(0, 255, 0);

CRect Union(const CRect& a, const CRect& b) {
  if (a.IsRectEmpty()) return b;
  return CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom));
}

bool RowsMove(DWORD view) { return view == LV_VIEW_ICON || view == LV_VIEW_SMALLICON; }

}  // namespace

std::unique_ptr<CImageList> CRigtreeListView::MakeDragImage(CRect& bounds) {
  CRect client;
  m_list.GetClientRect(&client);
  std::vector<std::pair<int, CRect>> rows;
  const int top = m_list.GetTopIndex();
  const int end = std::min(m_list.GetItemCount(), top + m_list.GetCountPerPage());
  bounds = CRect();
  for (int i = top; i < end; ++i) {
    CRect row;
    if (!m_list.GetItemState(i, LVIS_SELECTED) || !m_list.GetItemRect(i, &row, LVIR_BOUNDS)) continue;
    row.right = std::min(row.right, client.right);
    if (row.IsRectEmpty()) continue;
    rows.emplace_back(i, row);
    bounds = Union(bounds, row);
  }
  if (rows.empty()) return nullptr;

  QImage bitmap(bounds.Width(), bounds.Height(), QImage::Format_RGB32);
  {
    CDC dc(&bitmap);
    dc.FillSolidRect(CRect(0, 0, bounds.Width(), bounds.Height()), kSeeThrough);
    for (const auto& [item, row] : rows) {
      CPoint corner;
      const std::unique_ptr<CImageList> picture(m_list.CreateDragImage(item, &corner));
      if (picture) picture->Draw(&dc, 0, CPoint(corner.x - bounds.left, corner.y - bounds.top), ILD_NORMAL);
    }
  }
  auto image = std::make_unique<CImageList>();
  if (!image->Create(bounds.Width(), bounds.Height(), ILC_COLOR32 | ILC_MASK, 0, 1) ||
      image->Add(bitmap, kSeeThrough) < 0)
    return nullptr;
  return image;
}

void CRigtreeListView::OnBeginDrag(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* drag = reinterpret_cast<const NMLISTVIEW*>(header);
  CRect bounds;
  std::unique_ptr<CImageList> image = MakeDragImage(bounds);
  if (!image) return;  // no selected row: no drag
  m_bDragging = true;
  m_pDragImage = std::move(image);
  // The list fills the pane, so its client points are the pane's.
  m_ptDragStart = drag->ptAction;
  m_list.GetOrigin(&m_ptOrigin);
  m_ptHotSpot = CPoint(m_ptDragStart.x - bounds.left, m_ptDragStart.y - bounds.top);
  m_pDragImage->BeginDrag(0, m_ptHotSpot);
  CImageList::DragShowNolock(TRUE);
  CImageList::DragEnter(this, m_ptDragStart);
  SetCapture();
}

void CRigtreeListView::OnMouseMove(UINT flags, CPoint point) {
  if (m_bDragging) CImageList::DragMove(point);
  CWnd::OnMouseMove(flags, point);
}

void CRigtreeListView::OnLButtonUp(UINT flags, CPoint point) {
  if (m_bDragging) {
    m_bDragging = false;
    CImageList::DragLeave(this);
    CImageList::EndDrag();
    m_pDragImage.reset();
    if (RowsMove(m_list.GetView())) MoveDroppedRows(point);
    ReleaseCapture();
  }
  CWnd::OnLButtonUp(flags, point);
}

// Every selected row moves by the drag's distance. Positions are read in client
// coordinates and set in view coordinates: the view origin turns one into the other.
void CRigtreeListView::MoveDroppedRows(CPoint drop) {
  const CPoint shift(drop.x - m_ptDragStart.x + m_ptOrigin.x, drop.y - m_ptDragStart.y + m_ptOrigin.y);
  for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED)) {
    CPoint at;
    if (!m_list.GetItemPosition(i, &at)) continue;
    m_list.SetItemPosition(i, CPoint(at.x + shift.x, at.y + shift.y));
    m_list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    m_list.EnsureVisible(i, FALSE);
  }
  m_list.SetFocus();
}
