/*
 * Completes the about box when it opens, by appending version numbers to the texts the template
 * already holds. The processor's line depends on whether library instance 0 answers.
 */
#include "Plugrunner/PlugrunnerAbout.h"

#include "Plugrunner/sdk/qzsdk.h"

BOOL CPlugrunnerAbout::OnInitDialog() {
  CDialog::OnInitDialog();
  CString text, line;
  // Zeroed, so fields that a failed call leaves alone print as 0; the first two lines are written
  // either way.
  qzSdkVersion v{};
  const bool known = qzSdkGetVersion(0, &v) == QZSDK_SUCCESS;
  GetDlgItemText(IDC_ABOUT_APPLICATION, text);
  // Parts after the first are padded to two digits: 1, 2, 3, 0 prints as v1.02.03.00.
  line.Format("%s v%u.%02u.%02u.%02u", text.GetString(), v.libMajor, v.libMinor, v.libRelease, v.libBeta);
  SetDlgItemText(IDC_ABOUT_APPLICATION, line);
  GetDlgItemText(IDC_ABOUT_PROTOCOL, text);
  line.Format("%s v%u.%02u", text.GetString(), v.protocolMajor, v.protocolMinor);
  SetDlgItemText(IDC_ABOUT_PROTOCOL, line);
  GetDlgItemText(IDC_ABOUT_INSTRUMENTS, text);
  if (!known) {
    text += " not connected";
    SetDlgItemText(IDC_ABOUT_INSTRUMENTS, text);
    return TRUE;
  }
  uint32_t connType = 0, instrType = 0;
  CString name;
  if (qzSdkGetType(0, &connType, &instrType) == QZSDK_SUCCESS) {
    if (instrType != 0 && instrType != 2) name = "Tavrel";
    if (connType == 1) name += "(Nexora)";
  }
  line.Format("%s v%u.%02u.%02u.%02u", name.GetString(), v.procMajor, v.procMinor, v.procRelease, v.procBeta);
  SetDlgItemText(IDC_ABOUT_INSTRUMENTS, line);
  return TRUE;
}
