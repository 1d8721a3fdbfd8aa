#pragma once
// The threshold program's application: several copies may run; each attaches to the
// instance of --instance and runs the "Thresholding" dialog.

#include "utilities/frame/SingleDialogApp.h"

class CAppLevelgate : public CSingleDialogApp {
 public:
  CAppLevelgate();

 protected:
  std::unique_ptr<CSingleDialog> MakeDialog() override;
};
