#pragma once
// "Digital Outputs": an On and an Off radio for each of the first four digital outputs.
// Opening the dialog switches every existing one of them Off, whatever another program
// had set (the outputs are never read back); afterwards each click sends one switch, also
// on the radio already selected. A switch the instrument's request queue had no room for
// is told, and the radios show each output as it was last switched. The packets of the
// receive ring are drained unread.

#include "Pinwriter/PinwriterResource.h"
#include "utilities/frame/SingleDialog.h"

#include <array>

extern const DialogTemplate kPinwriterTemplate;

class CDlgPinwriter : public CSingleDialog {
 public:
  CDlgPinwriter();

 protected:
  void OnPlaced() override;
  instlib::client::IPacketSink& PacketSink() override { return m_discard; }
  void ShowStoredValues() override;
  void OnOutputRadio(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowOutput(int output);

  // Each output as its last switch that went out left it.
  std::array<bool, 4> m_switchedOn{};
  struct Discard : instlib::client::IPacketSink {
    bool OnPacket(const qzPKT_HEADER&) override { return true; }
  } m_discard;
};

// The program's picture under IDR_MAINFRAME (once per process).
void RegisterPinwriterIcon();
