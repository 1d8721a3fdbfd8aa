#include "Crosstalk/CrosstalkApp.h"

#include "Crosstalk/CrosstalkResource.h"
#include "Crosstalk/MainFrame.h"
#include "Crosstalk/core/CrosstalkReports.h"
#include "instlib/app/AttachBox.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzInstance.h"
#include "instlib/qzKeptSettings.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/EndingWithoutWindows.h"
#include "platform/ui/TerminationSignals.h"

#include <QPainter>

#include <memory>

namespace crosstalk {
namespace {

// Two traces joined by a spark.
QImage ProgramIcon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(0, 0, 0));
  QPainter p(&icon);
  p.setPen(QPen(QColor(0, 255, 0), 2));
  p.drawLine(2, 8, 30, 8);
  p.setPen(QPen(QColor(255, 165, 0), 2));
  p.drawLine(2, 24, 30, 24);
  p.setPen(QPen(QColor(255, 0, 0), 2));
  p.drawLine(16, 8, 12, 16);
  p.drawLine(12, 16, 20, 16);
  p.drawLine(20, 16, 16, 24);
  return icon;
}

}  // namespace

CAppCrosstalk::CAppCrosstalk() = default;
CAppCrosstalk::~CAppCrosstalk() = default;

// A start that is refused writes nothing: the summary and the log stay those of the last
// run that ran (a copy of it may be running still).
void CAppCrosstalk::NotRun(const std::string& why, const char* before) {
  RefuseUnattendedStart(before, NotRunSentence(why));
}

void CAppCrosstalk::EndOnSignal() {
  const auto* frame = static_cast<CMainFrame*>(MainFrame());
  if (frame && frame->GetView()) frame->GetView()->Terminate();
  CloseMainWindow();
}

BOOL CAppCrosstalk::InitInstance() {
  if (!InitApp("Crosstalk")) return FALSE;
  CloseOnTerminationSignals([this] { EndOnSignal(); });
  RegisterCrosstalkStrings();
  RegisterIcon(IDR_MAINFRAME, ProgramIcon());
  const std::vector<std::string>& argv = Arguments();
  m_bBackground = IsBackgroundRun(std::vector<std::string>(argv.begin() + (argv.empty() ? 0 : 1), argv.end()));
  if (m_bBackground) TellUnsentRequestsInLogOnly();
  if (!TakeInstanceGuard()) {
    if (m_bBackground) NotRun("another copy of it is running");
    return FALSE;
  }
  // Unattended, nobody answers a Retry box: one attempt.
  if (!Attach(m_bBackground)) {
    if (m_bBackground) NotRun("the main program's instance could not be opened", kAttachFailedText);
    return FALSE;
  }
  // Unattended, a run that could not measure beside the test that measures ends at once.
  if (const std::string holder = qzTestTurnHolder(unsigned(GetInstance())); m_bBackground && !holder.empty()) {
    NotRun(qzTestRunningText(holder));
    return FALSE;
  }
  if (qzSTATUSBUFF* status = qzGetStatusBuffer(unsigned(GetInstance()))) {
    qzRaiseRecordingBlock(status);
    m_bBlockRaised = true;
  }
  auto frame = std::make_unique<CMainFrame>(m_bBackground);
  if (!frame->CreateFrame()) {
    if (m_bBackground) NotRun("its window could not be made");
    else
      MarkStartRefused();
    return FALSE;
  }
  KeepFrame(std::move(frame), m_bBackground);
  WhenEndingWithoutWindows([this] {
    if (CViewCrosstalk* view = MainFrame() ? static_cast<CMainFrame*>(MainFrame())->GetView() : nullptr)
      view->EndWithoutWindows();
  });
  return TRUE;
}

int CAppCrosstalk::ExitInstance() {
  WhenEndingWithoutWindows({});
  CViewCrosstalk* view = MainFrame() ? static_cast<CMainFrame*>(MainFrame())->GetView() : nullptr;
  // What a background run left undone, once nothing more can happen to it.
  const std::string notDone = m_bBackground && view ? view->FinishBackgroundRun() : std::string();
  // Another test measured: this one changed nothing, as a start that was refused.
  if (view && view->Refused()) MarkStartRefused();
  DestroyFrame();
  if (m_bBlockRaised) {
    if (qzSTATUSBUFF* status = qzGetStatusBuffer(unsigned(GetInstance()))) qzLowerRecordingBlock(status);
    m_bBlockRaised = false;
  }
  return UnattendedRunStatus(CFrameProgramApp::ExitInstance(), notDone);
}

}  // namespace crosstalk
