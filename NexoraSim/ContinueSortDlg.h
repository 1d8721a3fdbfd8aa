#pragma once
// "Sort ?": asked when the first sorter status report of a run arrives, whether to run
// the sorting module and the start-up diagnostics. Yes is IDOK, No is IDCANCEL.

#include "platform/ui/Dialog.h"

namespace nexora {

extern const DialogTemplate kContinueSortTemplate;

class CContinueSortDlg : public CDialog {
 public:
  explicit CContinueSortDlg(CWnd* parent = nullptr) : CDialog(kContinueSortTemplate, parent) {}
};

}  // namespace nexora
