#pragma once
// CComboBoxEx: a drop-down list whose rows carry a picture from an image list beside
// their text, and item data. Like every combo box it tells its parent CBN_SELCHANGE when
// the operator picks a row, never when the program selects one. The height given to
// Create is the dropped height; the closed box keeps its natural height.

#include "platform/ui/Controls.h"
#include "platform/ui/Images.h"

constexpr UINT CBEIF_TEXT = 0x0001;
constexpr UINT CBEIF_IMAGE = 0x0002;
constexpr UINT CBEIF_SELECTEDIMAGE = 0x0004;
constexpr UINT CBEIF_LPARAM = 0x0020;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;

struct COMBOBOXEXITEM {
  UINT mask = 0;
  INT_PTR iItem = -1;  // -1 appends
  const char* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = -1;
  int iSelectedImage = -1;
  int iOverlay = 0;
  int iIndent = 0;
  LPARAM lParam = 0;
};

class CComboBoxEx : public CComboBox {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  // -> the new row's index, -1 when it could not be added.
  int InsertItem(const COMBOBOXEXITEM* item);
  // -> the rows left, -1 for a bad index.
  int DeleteItem(int index);
  // -> the previous list. The rows show their pictures from this list (kept by the caller).
  CImageList* SetImageList(CImageList* list);
  CImageList* GetImageList() const { return imageList_; }
  // The picture index of a row, -1 for none or a bad index.
  int GetItemImage(int index) const;

 private:
  CImageList* imageList_ = nullptr;
};
