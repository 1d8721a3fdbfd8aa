/*
 * Stores equally sized pictures cut from bitmaps or rendered from icons, and runs the single drag
 * that floats one of them over a window. BeginDrag copies the picture into g_drag, DragEnter makes
 * a child widget to show it, and DragMove and DragShowNolock update the stored state and then the
 * widget. DragLeave removes only the widget, so DragEnter can show the same drag again, until
 * EndDrag drops everything.
 */
#include "platform/ui/Images.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int) {
  // A bad size leaves the list as it was; a good one discards the pictures it held.
  if (cx <= 0 || cy <= 0) return FALSE;
  size_ = CSize(cx, cy);
  images_.clear();
  images_.reserve(size_t(std::max(initial, 0)));
  created_ = true;
  return TRUE;
}

int CImageList::Add(HICON icon) {
  const QIcon picture = IconPicture(icon);
  if (!created_ || picture.isNull()) return -1;
  images_.push_back(picture.pixmap(size_.cx, size_.cy).toImage());
  return int(images_.size()) - 1;
}

// Takes one row from the top of the bitmap and ignores a remainder: with 16 pixel pictures, a
// bitmap 50 wide gives pictures at 0, 16 and 32, and the last 2 columns are dropped.
int CImageList::Add(const QImage& bitmap, COLORREF mask) {
  if (!created_ || bitmap.width() < size_.cx || bitmap.height() < size_.cy) return -1;
  const int first = int(images_.size());
  const QRgb transparent = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
  for (int left = 0; left + size_.cx <= bitmap.width(); left += size_.cx) {
    QImage picture = bitmap.copy(left, 0, size_.cx, size_.cy).convertToFormat(QImage::Format_ARGB32);
    // Without this test CLR_NONE would act as white, since its low three bytes are all 255.
    if (mask != CLR_NONE)
      for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Alpha is forced to opaque for the comparison, so only the colour decides.
        for (int x = 0; x < picture.width(); ++x)
          if ((line[x] | 0xFF000000u) == transparent) line[x] = 0;
      }
    images_.push_back(std::move(picture));
  }
  return first;
}

const QImage* CImageList::GetImage(int index) const {
  return index >= 0 && size_t(index) < images_.size() ? &images_[size_t(index)] : nullptr;
}

BOOL CImageList::Draw(CDC* dc, int image, CPoint point, UINT) const {
  const QImage* picture = GetImage(image);
  return dc && picture ? dc->DrawImage(point.x, point.y, *picture) : FALSE;
}

namespace {

// The floating picture of a drag: above the window's children, never under the mouse.
class DragPicture : public QWidget {
 public:
  DragPicture(QWidget* window, const QImage& picture) : QWidget(window), picture_(picture) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(picture.size());
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

 private:
  QImage picture_;
};

// The one drag under way (window thread only).
struct Drag {
  CImageList picture;
  CPoint hotSpot;
  CPoint point;
  bool shown = true;
  // The window's widget owns the picture as its child; the QPointer turns null if the window is
  // destroyed during the drag.
  QPointer<DragPicture> widget;
};
std::unique_ptr<Drag> g_drag;

// With the cursor at (100, 60) and a hot spot of (5, 8), the widget's corner goes to (95, 52).
// Without a widget the state waits for the next DragEnter.
void PlaceDragPicture() {
  if (!g_drag || !g_drag->widget) return;
  g_drag->widget->move(g_drag->point.x - g_drag->hotSpot.x, g_drag->point.y - g_drag->hotSpot.y);
  g_drag->widget->setVisible(g_drag->shown);
  g_drag->widget->raise();
}

}  // namespace

BOOL CImageList::BeginDrag(int image, CPoint hotSpot) {
  const QImage* picture = GetImage(image);
  if (!picture) return FALSE;
  EndDrag();  // one drag at a time: a drag left by a window that went ends here
  g_drag = std::make_unique<Drag>();
  // A list of the picture's own size makes Add cut exactly one picture, the index 0 that DragEnter
  // reads.
  g_drag->picture.Create(picture->width(), picture->height(), ILC_COLOR32, 1, 0);
  g_drag->picture.Add(*picture);
  g_drag->hotSpot = hotSpot;
  return TRUE;
}

BOOL CImageList::DragEnter(CWnd* lock, CPoint point) {
  if (!g_drag || !lock || !lock->GetWidget()) return FALSE;
  delete g_drag->widget;
  g_drag->widget = new DragPicture(lock->GetWidget(), *g_drag->picture.GetImage(0));
  g_drag->point = point;
  PlaceDragPicture();
  return TRUE;
}

BOOL CImageList::DragMove(CPoint point) {
  if (!g_drag) return FALSE;
  g_drag->point = point;
  PlaceDragPicture();
  return TRUE;
}

BOOL CImageList::DragLeave(CWnd*) {
  if (!g_drag) return FALSE;
  delete g_drag->widget;
  return TRUE;
}

void CImageList::EndDrag() {
  if (g_drag) delete g_drag->widget;
  g_drag.reset();
}

BOOL CImageList::DragShowNolock(BOOL show) {
  if (!g_drag) return FALSE;
  g_drag->shown = show;
  PlaceDragPicture();
  return TRUE;
}

// The returned list belongs to the drag and is gone after EndDrag or the next BeginDrag.
CImageList* CImageList::GetDragImage(CPoint* point, CPoint* hotSpot) {
  if (!g_drag) return nullptr;
  if (point) *point = g_drag->point;
  if (hotSpot) *hotSpot = g_drag->hotSpot;
  return &g_drag->picture;
}
