/*
 * Shows the summary text above a row of three buttons and keeps that layout as the window is
 * resized. The first data exchange puts m_strSummary into the text control, so it has to be filled
 * before the dialog opens. The buttons do no work themselves: each posts a message to the parent
 * window, and Close also ends the dialog.
 */
#include "NexoraSim/DlgSystemSummary.h"

#include "NexoraSim/NexoraResource.h"

#include <QWidget>

namespace nexora {

const DialogTemplate kSystemSummaryTemplate{IDD_SYSTEM_SUMMARY, "System Summary", 300, 200, {
    {IDC_SUMMARY_TEXT, ControlKind::Static, "", 7, 7, 286, 164},
    {IDC_DISABLE_CROSSTALK, ControlKind::PushButton, "Disable Crosstalking Channels", 7, 179, 110, 14},
    {IDOK, ControlKind::DefPushButton, "Close", 125, 179, 50, 14, WS_GROUP},
    {IDC_LAUNCH_IMPEDANCE, ControlKind::PushButton, "Launch Impedance Tester", 183, 179, 110, 14},
}};

BEGIN_MESSAGE_MAP(CDlgSystemSummary, CDialog)
  ON_BN_CLICKED(IDC_DISABLE_CROSSTALK, &CDlgSystemSummary::OnDisableCrosstalk)
  ON_BN_CLICKED(IDC_LAUNCH_IMPEDANCE, &CDlgSystemSummary::OnLaunchImpedance)
END_MESSAGE_MAP()

void CDlgSystemSummary::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_SUMMARY_TEXT, m_strSummary);
}

BOOL CDlgSystemSummary::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect close;
  GetDlgItem(IDOK)->GetWindowRect(&close);
  // The Close button's right edge plus 20 becomes the least width, so narrowing the window cannot
  // cut that button off.
  CPoint closeRight(close.right, close.top);
  ScreenToClient(&closeRight);
  QWidget* window = GetWidget();
  window->setMinimumSize(closeRight.x + 20, kMinimumHeight);
  window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (window->height() < kMinimumHeight) window->resize(window->width(), kMinimumHeight);
  return TRUE;
}

void CDlgSystemSummary::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  CWnd* text = GetDlgItem(IDC_SUMMARY_TEXT);
  CWnd* close = GetDlgItem(IDOK);
  if (!text || !close) return;
  CRect textRect;
  text->GetWindowRect(&textRect);
  CPoint textCorner(textRect.left, textRect.top);
  ScreenToClient(&textCorner);
  // The text's distance from the top also serves as the margin below the buttons. With a client
  // height of 300, a margin of 10 and buttons 20 high, the buttons start at 270 and the text gets
  // 270 - 4 - 10 = 256.
  const int margin = textCorner.y;
  int buttonTop = 0;
  for (int id : {IDC_DISABLE_CROSSTALK, IDOK, IDC_LAUNCH_IMPEDANCE}) {
    CWnd* button = GetDlgItem(id);
    CRect rect;
    button->GetWindowRect(&rect);
    CPoint corner(rect.left, rect.top);
    ScreenToClient(&corner);
    buttonTop = cy - margin - rect.Height();
    button->MoveWindow(corner.x, buttonTop, rect.Width(), rect.Height());
  }
  text->MoveWindow(textCorner.x, textCorner.y, cx - 2 * textCorner.x, buttonTop - 4 - textCorner.y);
  text->SetWindowText(m_strSummary.c_str());
}

void CDlgSystemSummary::NotifyOwner(UINT message) {
  // Posted rather than sent, so the button's handler returns before the parent acts; without a
  // parent nothing happens.
  if (CWnd* parent = GetParentWindow()) parent->PostMessage(message, 0, 0);
}

void CDlgSystemSummary::OnOK() {
  NotifyOwner(WM_SUMMARY_DISMISSED);
  CDialog::OnOK();
}

void CDlgSystemSummary::OnDisableCrosstalk() { NotifyOwner(WM_DISABLE_CROSSTALK); }

void CDlgSystemSummary::OnLaunchImpedance() { NotifyOwner(WM_LAUNCH_IMPEDANCE); }

}  // namespace nexora
