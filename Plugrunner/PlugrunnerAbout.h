#pragma once
// The about box in the suite's layout, with the library's and the processor's versions
// of library instance 0.

#include "instlib/app/DlgAbout.h"

class CPlugrunnerAbout : public CDialog {
 public:
  explicit CPlugrunnerAbout(CWnd* parent = nullptr) : CDialog(kAboutBoxTemplate, parent) {}
  BOOL OnInitDialog() override;
};
