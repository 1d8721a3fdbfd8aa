#include "Ohmsweep/OhmsweepApp.h"

#include "Ohmsweep/MainFrame.h"
#include "instlib/app/AttachBox.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/client/Attach.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzInstance.h"
#include "instlib/qzKeptSettings.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/EndingWithoutWindows.h"
#include "platform/ui/TerminationSignals.h"

#include <ctime>
#include <memory>

namespace {

// The instance guards live as long as the program.
std::unique_ptr<CInstanceChecker> g_previous;
std::unique_ptr<CInstanceChecker> g_checker;

}  // namespace

CAppOhmsweep::CAppOhmsweep() = default;
CAppOhmsweep::~CAppOhmsweep() { LowerRecordingBlock(); }

// A start that is refused writes nothing: the summary, the log and the run record stay
// those of the last run that ran (a copy of it may be running still).
void CAppOhmsweep::NotRun(const std::string& why, const char* before) {
  if (!words_.Unattended()) return;
  if (!words_.background) return RefuseUnattendedStart(before, ohmsweep::SwitchCheckNotRunSentence(why));
  RefuseUnattendedStart(before, ohmsweep::NotMeasuredSentence(why));
}

bool CAppOhmsweep::AnotherTestMeasures() {
  CString type;
  GetGlobalProfileString(type, "", "ImpedanceType", "Halvix");
  if (!words_.Unattended() || (words_.special && std::string(type) != "PatientCable")) return false;
  const std::string holder = qzTestTurnHolder(unsigned(GetInstance()));
  if (holder.empty()) return false;
  NotRun(qzTestRunningText(holder));
  return true;
}

bool CAppOhmsweep::Attach() {
  // Unattended, nobody answers a Retry box: one attempt.
  if (words_.Unattended()) return instlib::client::AttachInstance(unsigned(GetInstance()), [] { return false; });
  return AttachWithBox(unsigned(GetInstance()), nullptr, MB_RETRYCANCEL);
}

void CAppOhmsweep::EndOnSignal() {
  if (m_pFrame && m_pFrame->IsWindow() && m_pFrame->GetView()) m_pFrame->GetView()->Terminate();
  CloseMainWindow();
}

BOOL CAppOhmsweep::InitInstance() {
  if (!InitApp("Ohmsweep")) return FALSE;
  CloseOnTerminationSignals([this] { EndOnSignal(); });
  RegisterOhmsweepStrings();
  RegisterIcon(IDR_MAINFRAME, OhmsweepIcon());
  const std::vector<std::string>& argv = Arguments();
  words_ = ohmsweep::ReadRunWords(std::vector<std::string>(argv.begin() + (argv.empty() ? 0 : 1), argv.end()));
  if (words_.Unattended()) TellUnsentRequestsInLogOnly();
  CString mutexName;
  GetAppMutexName(mutexName);
  if (words_.special) {
    g_previous = std::make_unique<CInstanceChecker>((mutexName + "prev").c_str());
    if (g_previous->IsAnotherInstanceRunning()) {
      NotRun("another copy of it is running");
      return FALSE;
    }
  }
  g_checker = std::make_unique<CInstanceChecker>(mutexName.c_str());
  if (g_checker->IsAnotherInstanceRunning()) {
    NotRun("another copy of it is running");
    return FALSE;
  }
  if (!Attach()) {
    NotRun("the main program's instance could not be opened", kAttachFailedText);
    return FALSE;
  }
  attached_ = true;
  if (AnotherTestMeasures()) return FALSE;
  if (qzSTATUSBUFF* status = qzGetStatusBuffer(unsigned(GetInstance()))) {
    qzRaiseRecordingBlock(status);
    blockRaised_ = true;
  }
  auto frame = std::make_unique<CMainFrame>(*this, words_);
  if (!frame->CreateFrame()) {
    // The impedance setting does not fit this system (an attended start has said so).
    const CViewOhmsweep* view = frame->GetView();
    const ohmsweep::ModeChoice* choice = view ? &view->Session().Choice() : nullptr;
    if (choice && choice->refused)
      NotRun("the impedance setting does not fit this system", choice->message.c_str());
    else
      NotRun("its window could not be made (see the log file)");
    MarkStartRefused();
    return FALSE;
  }
  m_pFrame = frame.release();  // the event loop ends when the window is gone
  m_pMainWnd = m_pFrame;
  WhenEndingWithoutWindows([this] {
    if (m_pFrame->GetView()) m_pFrame->GetView()->EndWithoutWindows();
  });
  CInstanceChecker::SetRunningWindow(m_pFrame->m_hWnd);
  if (!words_.Unattended()) {
    m_pFrame->ShowWindow(m_nCmdShow);
    m_pFrame->UpdateWindow();
  }
  return TRUE;
}

void CAppOhmsweep::LowerRecordingBlock() {
  if (!blockRaised_) return;
  blockRaised_ = false;
  if (qzSTATUSBUFF* status = qzGetStatusBuffer(unsigned(GetInstance()))) qzLowerRecordingBlock(status);
}

int CAppOhmsweep::ExitInstance() {
  CloseOnTerminationSignals({});
  WhenEndingWithoutWindows({});
  std::string notDone;  // what an unattended run did not do, once nothing more can happen to it
  if (m_pFrame) {
    if (m_pFrame->GetView()) {
      notDone = m_pFrame->GetView()->FinishRun();
      // Another test measured: this one changed nothing, as a start that was refused.
      if (m_pFrame->GetView()->Session().Refused()) MarkStartRefused();
    }
    if (m_pFrame->IsWindow()) m_pFrame->DestroyWindow();
    delete m_pFrame;
    m_pFrame = nullptr;
    m_pMainWnd = nullptr;
  }
  LowerRecordingBlock();
  if (attached_) qzClose(0, unsigned(GetInstance()));
  attached_ = false;
  g_checker.reset();
  g_previous.reset();
  return UnattendedRunStatus(COvoApp::ExitInstance(), notDone);
}
