#include "Clarimeter/ClarimeterApp.h"

#include "Clarimeter/ClarimeterResource.h"
#include "Clarimeter/MainFrame.h"
#include "Clarimeter/core/SnrOutputs.h"
#include "instlib/app/AttachBox.h"
#include "instlib/app/UnsentRequests.h"
#include "platform/ui/EndingWithoutWindows.h"

#include <QPainter>

#include <memory>

namespace {

QImage ProgramIcon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(0, 0, 0));
  QPainter p(&icon);
  p.setPen(QPen(QColor(0, 255, 0), 2));
  const QPoint wave[] = {{2, 20}, {8, 20}, {12, 6}, {16, 28}, {20, 16}, {24, 20}, {30, 20}};
  p.drawPolyline(wave, 7);
  return icon;
}

}  // namespace

CAppClarimeter::CAppClarimeter() = default;
CAppClarimeter::~CAppClarimeter() = default;

// A start that is refused writes nothing: the summary and the log stay those of the last
// run that ran (a copy of it may be running still).
void CAppClarimeter::NotRun(const std::string& why, const char* before) {
  RefuseUnattendedStart(before, clarimeter::NotRunSentence(why));
}

BOOL CAppClarimeter::InitInstance() {
  if (!InitApp("Clarimeter")) return FALSE;
  RegisterClarimeterStrings();
  RegisterIcon(IDR_MAINFRAME, ProgramIcon());
  const std::vector<std::string>& argv = Arguments();
  m_bBackground = clarimeter::IsBackgroundRun(std::vector<std::string>(argv.begin() + (argv.empty() ? 0 : 1), argv.end()));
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
  auto frame = std::make_unique<CMainFrame>(m_bBackground);
  if (!frame->CreateFrame()) {
    if (m_bBackground)
      NotRun("its window could not be made");
    else
      MarkStartRefused();
    return FALSE;
  }
  KeepFrame(std::move(frame), m_bBackground);
  WhenEndingWithoutWindows([this] {
    const auto* frame = static_cast<CMainFrame*>(MainFrame());
    if (frame && frame->GetView()) frame->GetView()->EndWithoutWindows();
  });
  return TRUE;
}

int CAppClarimeter::ExitInstance() {
  WhenEndingWithoutWindows({});
  const auto* frame = static_cast<CMainFrame*>(MainFrame());
  // What a background run left undone, once nothing more can happen to it.
  const std::string notDone = m_bBackground && frame && frame->GetView() ? frame->GetView()->EndUnfinishedRun() : "";
  return UnattendedRunStatus(CListenerApp::ExitInstance(), notDone);
}
