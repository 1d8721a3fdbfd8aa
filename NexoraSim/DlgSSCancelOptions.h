#pragma once
// What to do when the sorting progress is cancelled: one choice of five (-1 none).

#include "platform/ui/Dialog.h"

namespace nexora {

extern const DialogTemplate kSSCancelOptionsTemplate;

class CDlgSSCancelOptions : public CDialog {
 public:
  enum Choice : int {
    kNone = -1,
    kRebuildModel = 0,
    kLockUnits = 1,
    kLockUnitsAndStatistics = 2,
    kLoadRules = 3,
    kSortingOff = 4,
  };

  explicit CDlgSSCancelOptions(CWnd* parent = nullptr) : CDialog(kSSCancelOptionsTemplate, parent) {}

  int m_nChoice = kNone;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

}  // namespace nexora
