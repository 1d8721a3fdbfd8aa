#pragma once
// The digital-output program's application: one copy per instance.

#include "utilities/frame/SingleDialogApp.h"

class CAppPinwriter : public CSingleDialogApp {
 public:
  CAppPinwriter();

 protected:
  std::unique_ptr<CSingleDialog> MakeDialog() override;
};
