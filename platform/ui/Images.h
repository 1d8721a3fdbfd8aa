#pragma once
// Image lists: pictures of one size, by index, made from icons (Icons.h). The list keeps
// copies of its pictures.

#include "platform/ui/Icons.h"

#include <QImage>

#include <vector>

// Image list flags (Create).
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

class CImageList {
 public:
  // Pictures of cx x cy pixels; the initial count and growth only reserve room.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // -> the new picture's index, -1 for a null icon or a list not created.
  int Add(HICON icon);
  int GetImageCount() const { return int(images_.size()); }
  // The picture at the index, or null.
  const QImage* GetImage(int index) const;
  CSize GetImageSize() const { return size_; }

 private:
  std::vector<QImage> images_;
  CSize size_;
  bool created_ = false;
};
