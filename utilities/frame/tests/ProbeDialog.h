#pragma once
// A program on the single-dialog frame that only records what reaches it: the frame's
// tests open its dialog in the test process and start it as a program of its own
// (frame_probe).

#include "utilities/frame/SingleDialogApp.h"

#include <functional>
#include <vector>

extern const SingleDialogProgram kProbeProgram;
constexpr const char kProbeTitle[] = "Frame Probe";

class CProbeDialog : public CSingleDialog, private instlib::client::IPacketSink {
 public:
  CProbeDialog();
  // The channel ids of the packets the frame handed over, in order.
  std::vector<uint16_t> received;
  // How many times the dialog was asked to show the instrument's values again.
  int storedValuesShown = 0;
  int Ask(const char* text) { return AskWithDataHeld(text, MB_OKCANCEL); }
  // What the dialog sends as it handles the command of control 1001 or a slider step, and
  // as it reads a packet.
  std::function<void()> sendsOnCommand;
  std::function<void()> sendsOnPacket;

 protected:
  instlib::client::IPacketSink& PacketSink() override { return *this; }
  void ShowStoredValues() override { ++storedValuesShown; }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;

 private:
  bool OnPacket(const qzPKT_HEADER& packet) override;
};

class CProbeApp : public CSingleDialogApp {
 public:
  CProbeApp() : CSingleDialogApp(kProbeProgram) {}

 protected:
  std::unique_ptr<CSingleDialog> MakeDialog() override { return std::make_unique<CProbeDialog>(); }
};
