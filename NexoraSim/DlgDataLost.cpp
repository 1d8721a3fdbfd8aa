/*
 * Shows the data-loss alert and records it. Opening the notice beeps, starts the flashing, writes
 * a log line and, during a recording, adds a comment to it, so the kind, instrument and loss must
 * be set before the dialog is created. The buttons end in CloseWith, which posts the chosen
 * command to the parent, hides the notice and posts a message to itself that leads to its
 * deletion. Two shared variables track the notice in force and all those not yet deleted.
 */
#include "NexoraSim/DlgDataLost.h"

#include "NexoraSim/NexoraResource.h"
#include "NexoraSim/ProgramLog.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"
#include "platform/ui/WindowThread.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <set>

namespace nexora {

namespace {

CDlgDataLost* currentNotice = nullptr;
std::set<CDlgDataLost*> liveNotices;  // closed ones wait here for their deletion

constexpr UINT kMsgCloseNotice = WM_USER + 1;  // posted to itself
constexpr UINT_PTR kFlashTimer = 0;
constexpr uint32_t kCommentColour = 0xFF000000;

}  // namespace

const DialogTemplate kDataLostTemplate{IDD_DATA_LOST, "Error", 280, 150, {
    {IDC_DATA_LOST_TEXT, ControlKind::Static, "", 7, 7, 266, 112},
    {IDOK, ControlKind::DefPushButton, "OK", 7, 128, 60, 14, WS_GROUP},
    {IDCANCEL, ControlKind::PushButton, "Reset NSP", 110, 128, 60, 14},
    {IDC_EXIT_NEXORA, ControlKind::PushButton, "Exit Nexora", 213, 128, 60, 14},
}};

BEGIN_MESSAGE_MAP(CDlgDataLost, CDialog)
  ON_BN_CLICKED(IDC_EXIT_NEXORA, &CDlgDataLost::OnExitProgram)
  ON_MESSAGE(kMsgCloseNotice, &CDlgDataLost::OnCloseNotice)
END_MESSAGE_MAP()

CDlgDataLost::CDlgDataLost(CWnd* parent) : CDialog(kDataLostTemplate, parent) {
  // The newest notice takes over as the current one; an older one may still be waiting for its
  // deletion.
  currentNotice = this;
  liveNotices.insert(this);
}

CDlgDataLost::~CDlgDataLost() {
  // An older notice going away must not clear the pointer to a newer one.
  if (currentNotice == this) currentNotice = nullptr;
  liveNotices.erase(this);
}

// Each destructor takes its notice out of the set, so the loop fetches the first element afresh
// and ends when none is left.
void CDlgDataLost::DeleteAll() {
  while (!liveNotices.empty()) delete *liveNotices.begin();
}

CDlgDataLost* CDlgDataLost::Current() { return currentNotice; }

void CDlgDataLost::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_DATA_LOST_TEXT, m_strText);
}

BOOL CDlgDataLost::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* reset = GetDlgItem(IDCANCEL)) reset->ShowWindow(m_bResetOffered ? SW_SHOW : SW_HIDE);
  SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Repeats every second until OnDestroy stops it.
  SetTimer(kFlashTimer, 1000);
  QApplication::beep();
  WriteLogLine();
  InsertRecordingComment();
  return TRUE;
}

void CDlgDataLost::OnTimer(UINT_PTR id) {
  if (id == kFlashTimer && GetWidget()) QApplication::alert(GetWidget(), 1000);
}

std::string CDlgDataLost::FormatLogLine(uint32_t kind, uint32_t instrument, uint32_t lost, std::time_t when) {
  std::string text;
  char buffer[160];
  switch (kind) {
    case kLinkBroken:
      text = "The Link between the PC and the NSP appears to have been broken.";
      break;
    case kDataNotAcknowledged:
      text = "Data sent to the NSP was not acknowledged.";
      break;
    case kDataNotReceived:
      std::snprintf(buffer, sizeof buffer, "Not all data sent from NSP or Hub %d was received.", int(instrument));
      text = buffer;
      // This value marks a missing packet and is not a count, so it gets words in place of a
      // number.
      if (lost == kSequenceGap) {
        text += " missing SysProtocol packet.";
      } else {
        std::snprintf(buffer, sizeof buffer, " %d packet discrepancy.", int(lost));
        text += buffer;
      }
      break;
    case kInternalLogError:
      text = "NSP Internal log error generated.";
      break;
    default:
      // An unknown kind gives an empty text, without even a time stamp.
      return {};
  }
  return LogTimeStamp(when, " \t") + "DlgDataLost: " + text + "\r\n";
}

std::string CDlgDataLost::CommentText(uint32_t lost) {
  // Zero means that no count is known, so the comment speaks of a possible loss.
  if (lost == 0) return "Data Loss. Information Possibly Lost On The NSP!";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Data Loss, %d packet discrepancy.", int(lost));
  return buffer;
}

void CDlgDataLost::WriteLogLine() {
  const std::string line = FormatLogLine(m_nKind, m_nInstrument, m_nLost, std::time(nullptr));
  AppendToLogFile(ProgramLogFileName(), line);
}

void CDlgDataLost::InsertRecordingComment() {
  if (!qzIsRecording(m_nInstance)) return;
  uint64_t now = 0;
  // The comment is stamped with the recording's own time, not the PC clock.
  qzGetRecBufferTime(&now, m_nInstance);
  qzSetComment(0, kCommentColour, now, CommentText(m_nLost).c_str(), m_nInstance);
}

void CDlgDataLost::OnOK() {
  // OK also asks for the reset if one is offered while a recording runs; otherwise it only closes.
  if (m_bResetOffered && qzIsRecording(m_nInstance)) CloseWith(kMsgResetInstruments);
  else CloseWith(0);
}

// Button 2 ("Reset NSP") is the dialog's cancel, so Escape does what it does; a notice
// that offers no reset only closes.
void CDlgDataLost::OnCancel() { OnResetInstruments(); }

void CDlgDataLost::OnResetInstruments() { CloseWith(m_bResetOffered ? UINT(kMsgResetInstruments) : 0); }

void CDlgDataLost::OnExitProgram() { CloseWith(WM_CLOSE_PROGRAM); }

// Zero closes without telling the parent anything. Messages are posted, not sent, so the parent
// acts after the click handler has returned.
void CDlgDataLost::CloseWith(UINT parentMessage) {
  if (parentMessage != 0)
    if (CWnd* parent = GetParentWindow()) parent->PostMessage(parentMessage, 0, 0);
  if (currentNotice == this) currentNotice = nullptr;  // a new alert opens a new notice
  if (GetWidget()) GetWidget()->hide();
  PostMessage(kMsgCloseNotice, 0, 0);
}

LRESULT CDlgDataLost::OnCloseNotice(WPARAM, LPARAM) {
  // Runs from the posted message, never inside the button's own click.
  RunOnWindowThread([this] {
    // DeleteAll may have removed the notice before this runs. The set is searched by address
    // alone, so a notice already gone is not deleted twice.
    if (liveNotices.count(this)) delete this;
  });
  return 0;
}

void CDlgDataLost::OnDestroy() { KillTimer(kFlashTimer); }

}  // namespace nexora
