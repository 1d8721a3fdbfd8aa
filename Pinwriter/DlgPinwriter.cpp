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
    CheckDlgButton(OnRadioOf(output), BST_UNCHECKED);
    CheckDlgButton(OffRadioOf(output), BST_CHECKED);
    pinwriter::SetOutput(output, false);
  }
}

void CDlgPinwriter::OnOutputRadio(UINT id) { pinwriter::SetOutput(OutputOfRadio(int(id)), IsOnRadio(int(id))); }
