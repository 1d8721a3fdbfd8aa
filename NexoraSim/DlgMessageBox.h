#pragma once
// The notice that some channels cannot be sorted (no signal or too few spikes). Its
// owner creates it once and shows or hides it.

#include "platform/ui/Dialog.h"

namespace nexora {

extern const DialogTemplate kNoSortNoticeTemplate;

class DlgMessageBox : public CDialog {
 public:
  explicit DlgMessageBox(CWnd* parent = nullptr) : CDialog(kNoSortNoticeTemplate, parent) {}
};

}  // namespace nexora
