#pragma once
// The modulation program's settings dialogs: the frequency range and bin count (135),
// whose range checks keep it open on a value out of range (the top first, then the
// bottom, then the bins); the warning (136) for a range whose top is not at least 2 Hz
// above its bottom; and the number of 50 ms windows per slot (138, 1 to 20).

#include "platform/ui/Ui.h"

class CDlgFrequencyRange : public CDialog {
 public:
  explicit CDlgFrequencyRange(CWnd* parent = nullptr);
  int m_nLowHz = 0;
  int m_nHighHz = 50;
  int m_nBins = 10;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CDlgRangeWarning : public CDialog {
 public:
  explicit CDlgRangeWarning(CWnd* parent = nullptr);
};

class CDlgWindowCount : public CDialog {
 public:
  explicit CDlgWindowCount(CWnd* parent = nullptr);
  int m_nWindows = 1;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
