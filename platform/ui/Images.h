#pragma once
// Image lists: pictures of one size, by index, made from icons (Icons.h) or cut from a
// bitmap. The list keeps copies of its pictures.
//
// One picture at a time can be dragged over a window, as a list's rows are:
//   images.BeginDrag(0, hotSpot);              // the point of the picture under the cursor
//   CImageList::DragEnter(this, point);        // shown over this window, at its point
//   CImageList::DragMove(point);               // as the cursor moves (same coordinates)
//   CImageList::DragLeave(this); CImageList::EndDrag();
// The picture floats above the window's children and never takes the mouse.

#include "platform/ui/Icons.h"

#include <QImage>

#include <vector>

class CDC;
class CWnd;

// Image list flags (Create).
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
// Draw styles: pictures keep their transparent parts either way.
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
// No colour: a bitmap added without a mask colour is opaque.
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

class CImageList {
 public:
  // Pictures of cx x cy pixels; the initial count and growth only reserve room.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // -> the new picture's index, -1 for a null icon or a list not created.
  int Add(HICON icon);
  // Cuts the bitmap into pictures of the list's size, left to right; pixels of the mask
  // colour become transparent. -> the first new picture's index, -1 when none fits.
  int Add(const QImage& bitmap, COLORREF mask = CLR_NONE);
  int GetImageCount() const { return int(images_.size()); }
  // The picture at the index, or null.
  const QImage* GetImage(int index) const;
  CSize GetImageSize() const { return size_; }
  BOOL Draw(CDC* dc, int image, CPoint point, UINT style) const;

  // Dragging (see above). BeginDrag copies the picture and ends any drag under way.
  BOOL BeginDrag(int image, CPoint hotSpot);
  static BOOL DragEnter(CWnd* lock, CPoint point);
  static BOOL DragMove(CPoint point);
  static BOOL DragLeave(CWnd* lock);
  static void EndDrag();
  // Hides or shows the picture of the drag under way.
  static BOOL DragShowNolock(BOOL show);
  // The list of the picture being dragged, null when no drag runs; `point` gets where
  // the cursor is in the window's coordinates and `hotSpot` the point of the picture
  // under it.
  static CImageList* GetDragImage(CPoint* point, CPoint* hotSpot);

 private:
  std::vector<QImage> images_;
  CSize size_;
  bool created_ = false;
};
