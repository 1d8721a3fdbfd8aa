#pragma once
// "Serial Input Value" / "Digital Input Value": the last value of any watched input, in
// hexadecimal and as bits; placeholders until the first one arrives.

#include "utilities/frame/SingleDialog.h"
#include "utilities/inputwatch/InputWatchPrograms.h"

class CqzDlg : public CSingleDialog, private inputwatch::IInputWatchView {
 public:
  explicit CqzDlg(const InputWatchProgram& watch);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  instlib::client::IPacketSink& PacketSink() override { return m_watch; }

 private:
  void ShowValue(const std::string& hex, const std::string& bits) override;

  CStatic m_textBits;
  CStatic m_textHex;
  inputwatch::InputWatch m_watch;
};

// The watch's picture under IDR_MAINFRAME (once per process).
void RegisterInputWatchIcon(inputwatch::WatchedInput input);
