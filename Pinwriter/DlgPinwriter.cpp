/*
 * Ties the eight radios to the digital outputs: one range handler works out the output and its
 * state from the control id, sends the switch and remembers it in m_switchedOn, from which
 * ShowOutput redraws a pair.
 */
#include "Pinwriter/DlgPinwriter.h"

#include "Pinwriter/core/DigitalOutputs.h"

BEGIN_MESSAGE_MAP(CDlgPinwriter, CSingleDialog)
  ON_CONTROL_RANGE(BN_CLICKED, IDC_OUTPUT1_ON, IDC_OUTPUT4_OFF, &CDlgPinwriter::OnOutputRadio)
END_MESSAGE_MAP()

CDlgPinwriter::CDlgPinwriter() : CSingleDialog(kPinwriterTemplate, kPinwriterProgram, kDrainAtAnyLevel) {
  RegisterPinwriterIcon();
}

void CDlgPinwriter::OnPlaced() {
  for (int output = 1; output <= pinwriter::kOutputs; ++output) {
    pinwriter::SetOutput(output, false);
    ShowOutput(output);
  }
}

void CDlgPinwriter::OnOutputRadio(UINT id) {
  // Id 1005 gives (1005 - 1000) / 2 = 2 and, being odd, Off.
  const int output = OutputOfRadio(int(id));
  const bool on = IsOnRadio(int(id));
  // Kept only for a switch that went out, so ShowStoredValues can put the radios back after one
  // that did not.
  if (pinwriter::SetOutput(output, on)) m_switchedOn[size_t(output - 1)] = on;
}

void CDlgPinwriter::ShowStoredValues() {
  for (int output = 1; output <= pinwriter::kOutputs; ++output) ShowOutput(output);
}

void CDlgPinwriter::ShowOutput(int output) {
  const bool on = m_switchedOn[size_t(output - 1)];
  CheckDlgButton(OnRadioOf(output), on ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(OffRadioOf(output), on ? BST_UNCHECKED : BST_CHECKED);
}
