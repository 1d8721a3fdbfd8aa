#pragma once
// The main window's launch buttons and commands, the diagnostics chain, the filter
// editor, settings, workspaces and comments: what CNexoraDlg holds for them and
// the entries of its message map.

#include "NexoraSim/ConfigFileWindowUi.h"
#include "NexoraSim/DlgSystemSummary.h"
#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/NexoraResource.h"
#include "NexoraSim/SievecraftSplashDlg.h"
#include "NexoraSim/services/DiagnosticsChain.h"
#include "NexoraSim/services/FilterEditor.h"
#include "NexoraSim/services/NexoraSettings.h"
#include "NexoraSim/services/Workspace.h"

namespace nexora {

// The chain's view of the main window.
class LaunchHost : public IDiagnosticsHost {
 public:
  explicit LaunchHost(CNexoraDlg& window) : window_(window) {}
  std::unique_ptr<platform::ChildProcess> LaunchTest(int program, int mode, int standardError,
                                                     std::string& whyNot) override;
  std::string TestTurnHolder() override;
  void SetTimer(unsigned id, unsigned periodMs) override { window_.SetTimer(id, periodMs); }
  void KillTimer(unsigned id) override { window_.KillTimer(id); }
  void UpdateSystemSummary() override { window_.UpdateSystemSummary(); }
  void ImpedanceTestRunning(bool running) override;

 private:
  CNexoraDlg& window_;
};

// The launcher program of a launch button or menu command; -1 for none.
int ProgramOfLaunchControl(UINT id);

}  // namespace nexora

// Inside CNexoraDlg's message map, after the entries of the window's other parts.
#define NEXORA_LAUNCH_MESSAGE_ENTRIES                                                     \
  ON_MESSAGE(WM_DISABLE_CROSSTALK, &CNexoraDlg::OnDisableCrosstalkMessage)                \
  ON_MESSAGE(WM_SUMMARY_DISMISSED, &CNexoraDlg::OnSummaryDismissed)                       \
  ON_MESSAGE(WM_LAUNCH_IMPEDANCE, &CNexoraDlg::OnLaunchImpedanceMessage)                  \
  ON_MESSAGE(kMsgStartupAfterPowerUp, &CNexoraDlg::OnAutoload)                           \
  ON_COMMAND(ID_SYSTEM_SUMMARY, &CNexoraDlg::OnSystemSummary)                             \
  ON_COMMAND(ID_LOAD_SYSTEM_SETTINGS, &CNexoraDlg::OnLoadSystemSettings)                  \
  ON_COMMAND(ID_SAVE_SYSTEM_SETTINGS, &CNexoraDlg::OnSaveSystemSettings)                  \
  ON_COMMAND(ID_LOAD_SORTING_RULES, &CNexoraDlg::OnLoadSortingRules)                      \
  ON_COMMAND(ID_SAVE_SORTING_RULES, &CNexoraDlg::OnSaveSortingRules)                      \
  ON_COMMAND(ID_LOAD_PCA_BASIS, &CNexoraDlg::OnLoadPcaBasis)                              \
  ON_COMMAND(ID_SAVE_PCA_BASIS, &CNexoraDlg::OnSavePcaBasis)                              \
  ON_COMMAND(ID_LOAD_FILTER_FILES, &CNexoraDlg::OnLoadFilterFiles)                        \
  ON_COMMAND(ID_OPTIONS, &CNexoraDlg::OnOptions)                                          \
  ON_COMMAND(ID_MINDARA_OPTIONS, &CNexoraDlg::OnSessionOptions)                           \
  ON_BN_CLICKED(IDC_FILTER_EDITOR, &CNexoraDlg::OnFilterEditor)                           \
  ON_COMMAND_RANGE(IDC_HEATGRID, IDC_OSCILLOSCOPE, &CNexoraDlg::OnLaunchControl)          \
  ON_COMMAND_RANGE(ID_THRESHOLDING, ID_THRESHOLDING, &CNexoraDlg::OnLaunchControl)        \
  ON_COMMAND_RANGE(ID_IMPEDANCE_TESTER, ID_IMPEDANCE_TESTER, &CNexoraDlg::OnLaunchControl)
