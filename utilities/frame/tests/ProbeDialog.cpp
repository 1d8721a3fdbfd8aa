/*
 * Stands in for a real dialog in the frame's tests: it notes each packet's channel and runs a
 * test's hooks from inside packet and command handling, which lets a test send at exactly those
 * moments.
 */
#include "utilities/frame/tests/ProbeDialog.h"

#include <QImage>

const SingleDialogProgram kProbeProgram{
    .name = "FrameProbe",
    .singleCopy = true,
    .attachCaption = "Probe Error",
    .workspaceKind = 12,
    .aboutEntry = "&About Probe...",
    .aboutLine = "Frame Probe",
};

namespace {

const DialogTemplate kProbeTemplate{IDD_SINGLE_DIALOG, kProbeTitle, 120, 40, {
    {1001, ControlKind::Static, "probe", 8, 8, 60, 8},
}};

}  // namespace

CProbeDialog::CProbeDialog() : CSingleDialog(kProbeTemplate, kProbeProgram) {
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::darkCyan);
  RegisterIcon(IDR_MAINFRAME, picture);
}

bool CProbeDialog::OnPacket(const qzPKT_HEADER& packet) {
  received.push_back(packet.chid);
  if (sendsOnPacket) sendsOnPacket();
  return true;
}

BOOL CProbeDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // An unset hook must be skipped, because calling an empty std::function throws. The hook runs
  // before the base class sees the command.
  if (LOWORD(wParam) == 1001 && sendsOnCommand) sendsOnCommand();
  return CSingleDialog::OnCommand(wParam, lParam);
}

void CProbeDialog::OnVScroll(UINT code, UINT pos, CWnd* scrollBar) {
  if (sendsOnCommand) sendsOnCommand();
  CSingleDialog::OnVScroll(code, pos, scrollBar);
}
