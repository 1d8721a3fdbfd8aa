#include "File/FileApp.h"
#include "Optiform/Optiform.h"

#include "File/FileDlg.h"
#include "instlib/app/AttachBox.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/qzInstance.h"
#include "platform/kernel/Names.h"
#include "platform/ui/EndingWithoutWindows.h"
#include "platform/ui/TerminationSignals.h"

#include <QThreadPool>

#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string GlobalText(const COvoApp& app, const char* entry, const char* fallback) {
  CString value;
  app.GetGlobalProfileString(value, "", entry, fallback);
  return value.c_str();
}

std::string ComputerName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

BOOL CFileApp::InitInstance() {
  InitApp("File");
  CString mutexName;
  GetAppMutexName(mutexName);
  // The checker holds the lock while this process runs its window.
  CInstanceChecker checker(mutexName.c_str());
  if (checker.IsAnotherInstanceRunning()) return FALSE;  // the earlier window came to the front
  const unsigned instance = unsigned(GetInstance());
  if (!AttachWithBox(instance, "Error", MB_RETRYCANCEL)) return FALSE;

  filecore::RecorderSetup setup;
  setup.cartType = GlobalText(*this, "CartType", "meridane");
  setup.layout = filecore::ChooseLayout(setup.cartType, GlobalText(*this, "FileUI", "2x"));
  setup.instance = instance;
  if (instance != 0) setup.baseTitle += "\\Instance" + std::to_string(instance);
  setup.logFileName = GlobalText(*this, "Log File Name", platform::MapFixedFolder("C:\\Veltrane\\Log\\").c_str());
  setup.patientId = GlobalText(*this, "PatientId", "");
  setup.cableSN = GlobalText(*this, "CableSN", "");
  setup.computerName = ComputerName();
  const filecore::ProfileSettingsStore store("File", instance);
  Optiform::Initialize(instance);  // before the window's shared tool bar exists
  {
    CFileDlg dialog(setup, filecore::LoadFileSettings(store), filecore::FileCommandLine::Parse(Arguments()));
    m_pMainWnd = &dialog;
    // Above the other programs when the system allows it; nothing changes otherwise.
    setpriority(PRIO_PROCESS, 0, -5);
    CloseOnTerminationSignals([&dialog] { dialog.EndRecorderWindow(); });
    WhenEndingWithoutWindows([&dialog] {
      dialog.CloseWithoutWindow();
      QThreadPool::globalInstance()->waitForDone();  // the configuration file written beside a recording
    });
    dialog.DoModal();
    WhenEndingWithoutWindows({});
    CloseOnTerminationSignals({});
    m_pMainWnd = nullptr;
  }
  // A configuration file still being written reads the instance: it ends first.
  QThreadPool::globalInstance()->waitForDone();
  qzClose(0, instance);
  return FALSE;
}
