#pragma once
// "Mapfile Information": the path and description of the map in use.

#include "platform/ui/Dialog.h"

namespace grid {

class CMapInfo : public CDialog {
 public:
  CMapInfo(CWnd* parent, const char* path, const char* description);

 protected:
  BOOL OnInitDialog() override;

 private:
  CString path_;
  CString description_;
};

}  // namespace grid
