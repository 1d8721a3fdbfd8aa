#pragma once
// CManyChanListenerDialog: a listener dialog over a list of channels (system-wide
// numbers, in the caller's order). Channel reports of the listed channels fan out to
// one handler per part of the record; "Apply" (command 900) and OK send the dialog's
// values through SaveToTessaly. OK validates and reads the controls back first, so
// nothing is sent from a dialog that stays open.
//
// Many-channel editing: SaveToTessaly sends, for each listed channel, the channel's own
// values merged with the fields the operator changed; a blank edit, an indeterminate
// check box or a combo box without selection keeps each channel's own value (the keep
// operations of CListenerDialog).

#include "Optiform/CListenerDialog.h"

#include <vector>

class OPTIFORM_EXPORT CManyChanListenerDialog : public CListenerDialog {
 public:
  // An empty channel list opens nothing: DoModal reports the fault and returns -1.
  CManyChanListenerDialog(const DialogTemplate& dialogTemplate, CWnd* parent, const std::vector<int>& channels);
  ~CManyChanListenerDialog() override;

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void ProcessPktConfig(const qzPKT_CHANINFO& packet) override;

  virtual void OnApply();
  virtual void SaveToTessaly() = 0;
  virtual void ReadFromTessaly();
  virtual void OnInitDialogMany();
  virtual void OnInitDialogSingle();

  // Per-part channel handlers (only for listed channels).
  virtual void ProcessPktAinpAmpRej(const qzPKT_CHANINFO& packet);
  virtual void ProcessPktLabel(const qzPKT_CHANINFO& packet);
  virtual void ProcessPktAinpSampling(const qzPKT_CHANINFO& packet);
  virtual void ProcessPktAinp(const qzPKT_CHANINFO& packet);
  virtual void ProcessPktAinpSpikeOptions(const qzPKT_CHANINFO& packet);
  virtual void ProcessPktAinpThreshVal(const qzPKT_CHANINFO& packet);
  virtual void ProcessPktScaling(const qzPKT_CHANINFO& packet);
  virtual void ProcessPktAOut(const qzPKT_CHANINFO& packet);
  virtual void ProcessPktDinp(const qzPKT_CHANINFO& packet);
  virtual void ProcessPktDoutp(const qzPKT_CHANINFO& packet);

  // Whether the report's channel (its processor and number within it) is listed.
  bool IsMyChannel(const qzPKT_CHANINFO& packet) const;
  // Where the listed channels sit: "Bank: A   Pin: 5", "Bank: A ", "Front End Amplifier"
  // or "NSP: " with the identification of processor 1.
  void GetLocationText(CString& out) const;

 protected:
  DECLARE_MESSAGE_MAP()

  std::vector<int> m_vChannels;
};
