#include "NexoraSim/NexoraApp.h"

#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/ProgramLog.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/qzInstance.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/ui/EndingWithoutWindows.h"
#include "platform/ui/TerminationSignals.h"

#include <QThreadPool>

#include <sys/resource.h>

namespace nexora {

void CNexoraApp::StoreLogFileName() const {
  WriteGlobalProfileString("", "Log File Name", LogFileNameFor(unsigned(GetInstance())).c_str());
}

BOOL CNexoraApp::InitInstance() {
  if (!InitApp("Nexora")) return FALSE;
  CString mutexName;
  GetAppMutexName(mutexName);
  int mutexHandle = 0;
  if (qzCreateMutex(mutexName.c_str(), &mutexHandle) != 0) {
    if (qzCheckMutex(mutexName.c_str()) == 0) return FALSE;  // this instance runs already
    const std::string problem = platform::RuntimeFolderProblem();
    RefuseStart("Nexora cannot start: " + (problem.empty() ? "its lock cannot be taken" : problem) + ".");
    return FALSE;
  }

  StoreLogFileName();
  // What programs killed earlier left behind: their message sockets, single-copy guards
  // and window records. What they held of the instance goes when the instance is made.
  platform::RemoveEndpointsOfEndedProcesses();
  CInstanceChecker::RemoveGuardsOfEndedCopies();
  {
    CNexoraDlg window;
    m_pMainWnd = &window;
    // Above the other programs when the system allows it; nothing changes otherwise.
    setpriority(PRIO_PROCESS, 0, -5);
    CloseOnTerminationSignals([&window] { window.CloseWithoutQuestions(); });
    // Without its windows, a configuration file read or written in the background is
    // finished; the instance goes as when the program is killed, and the workspace stays as
    // it was last kept (the programs on the same display end with it meanwhile).
    WhenEndingWithoutWindows([] { QThreadPool::globalInstance()->waitForDone(); });
    window.DoModal();
    WhenEndingWithoutWindows({});
    CloseOnTerminationSignals({});
    m_pMainWnd = nullptr;
  }
  qzCloseMutex(mutexName.c_str(), &mutexHandle);
  return FALSE;
}

}  // namespace nexora
