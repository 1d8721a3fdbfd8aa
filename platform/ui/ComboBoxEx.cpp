/*
 * Gives the rows of a combo box pictures from an image list. A row stores the index of its picture
 * under an item role, and its icon is made from the list set at that moment. SetImageList can
 * therefore come before or after the rows: it makes the icons anew from the stored indexes.
 */
#include "platform/ui/ComboBoxEx.h"

#include <QComboBox>
#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <utility>

namespace {
// CComboBox keeps a row's item data one role lower, so neither value overwrites the other.
constexpr int kImageRole = Qt::UserRole + 2;
QComboBox* ExtendedCombo(const CWnd* window) { return dynamic_cast<QComboBox*>(window->GetWidget()); }
}  // namespace

BOOL CComboBoxEx::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (!CComboBox::Create(style, rect, parent, id)) return FALSE;
  // The rectangle's height is the dropped list's.
  QComboBox* combo = ExtendedCombo(this);
  // A height of 200 over a closed box of 25 shows 8 rows; the result is at least 1.
  combo->setMaxVisibleItems(std::max(1, int(rect.Height()) / std::max(1, combo->height())));
  return TRUE;
}

int CComboBoxEx::InsertItem(const COMBOBOXEXITEM* item) {
  QComboBox* combo = ExtendedCombo(this);
  if (!combo || !item) return -1;
  const int row = InsertString(int(item->iItem), (item->mask & CBEIF_TEXT) && item->pszText ? item->pszText : "");
  if (row < 0) return -1;
  // Without CBEIF_IMAGE the row stores -1, which GetItemImage also returns for no picture.
  const int image = (item->mask & CBEIF_IMAGE) ? item->iImage : -1;
  combo->setItemData(row, image, kImageRole);
  if (const QImage* picture = imageList_ ? imageList_->GetImage(image) : nullptr)
    combo->setItemIcon(row, QIcon(QPixmap::fromImage(*picture)));
  if (item->mask & CBEIF_LPARAM) SetItemData(row, DWORD_PTR(item->lParam));
  return row;
}

int CComboBoxEx::DeleteItem(int index) { return DeleteString(index); }

CImageList* CComboBoxEx::SetImageList(CImageList* list) {
  CImageList* previous = std::exchange(imageList_, list);
  if (QComboBox* combo = ExtendedCombo(this)) {
    if (list) combo->setIconSize(QSize(list->GetImageSize().cx, list->GetImageSize().cy));
    for (int row = 0; row < combo->count(); ++row) {
      const QImage* picture = list ? list->GetImage(GetItemImage(row)) : nullptr;
      combo->setItemIcon(row, picture ? QIcon(QPixmap::fromImage(*picture)) : QIcon());
    }
  }
  return previous;
}

int CComboBoxEx::GetItemImage(int index) const {
  QComboBox* combo = ExtendedCombo(this);
  if (!combo || index < 0 || index >= combo->count()) return -1;
  const QVariant image = combo->itemData(index, kImageRole);
  return image.isValid() ? image.toInt() : -1;
}
