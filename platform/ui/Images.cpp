#include "platform/ui/Images.h"

#include <QIcon>
#include <QPixmap>

#include <algorithm>

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int) {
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

const QImage* CImageList::GetImage(int index) const {
  return index >= 0 && size_t(index) < images_.size() ? &images_[size_t(index)] : nullptr;
}
