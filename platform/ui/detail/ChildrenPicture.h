#pragma once
// Inside the window layer: shows what was drawn into the kept images of a window's
// children as one picture. Each child whose drawing changed outside a paint (CClientDC)
// is noted; at the next turn of the event loop the changed parts of their kept images
// are copied into the top-level window's backing store in one pass and put on the screen
// at once, instead of Qt repainting each child widget on its own. A child that cannot be
// shown so (hidden, waiting for its own paint, covered by a sibling or reaching past its
// parent, a parent not wholly seen, a window not on the screen) takes the normal repaint.

#include <QObject>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

class QPaintDevice;
class QWidget;

namespace platform::ui::detail {

class PaintSurface;

class ChildrenPicture : public QObject {
 public:
  explicit ChildrenPicture(QWidget* parent);
  ~ChildrenPicture() override;
  // The child's kept image changed: shown with the others at the next turn.
  void Show(PaintSurface* child);
  // The child noted here goes before it was shown.
  void Forget(PaintSurface* child);

 protected:
  bool event(QEvent* event) override;
  // Notes the changes of the children's places that make the layout stale.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Where the parent's children lie and which of them no sibling covers, kept in each
  // child (PaintSurface::placement) under the layout's number; worked out again only
  // after a child was added, removed, moved, resized, shown, hidden or restacked, or the
  // parent resized (the events the picture watches say so).
  struct Layout {
    uint64_t number = 0;
    bool stale = true;
    // Watches each child with `watcher` for the changes that make the layout stale.
    void Refresh(const QWidget& parent, QObject* watcher);
  };
  // The changed part of a child's image, and where the child lies in the window.
  struct Part {
    QRect changed;
    QPoint at;
    const PaintSurface* child;
  };
  void ShowNoted();
  static void JoinRows(std::vector<Part>& parts);
  static void CopyParts(QPaintDevice* device, const std::vector<Part>& parts);
  bool ShowsDirectly(const PaintSurface& child);

  QWidget* parent_;
  std::vector<PaintSurface*> noted_;  // each forgets itself here when it goes
  std::vector<PaintSurface*> showing_;
  std::vector<Part> shown_;
  bool posted_ = false;
  Layout layout_;
};

}  // namespace platform::ui::detail
