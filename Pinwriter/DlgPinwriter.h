#pragma once
// "Digital Outputs": an On and an Off radio for each of the first four digital outputs.
// Opening the dialog switches every existing one of them Off, whatever another program
// had set (the outputs are never read back); afterwards each click sends one switch, also
// on the radio already selected. The packets of the receive ring are drained unread.

#include "Pinwriter/PinwriterResource.h"
#include "utilities/frame/SingleDialog.h"

extern const DialogTemplate kPinwriterTemplate;

class CDlgPinwriter : public CSingleDialog {
 public:
  CDlgPinwriter();

 protected:
  void OnPlaced() override;
  instlib::client::IPacketSink& PacketSink() override { return m_discard; }
  void OnOutputRadio(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  struct Discard : instlib::client::IPacketSink {
    bool OnPacket(const qzPKT_HEADER&) override { return true; }
  } m_discard;
};

// The program's picture under IDR_MAINFRAME (once per process).
void RegisterPinwriterIcon();
