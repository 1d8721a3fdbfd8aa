// The main window's settings: its registry values, the "Window Options" dialog, autoload
// after an instrument reset, and the workspace saved at close and reopened at start.

#include "NexoraSim/NexoraDlgLaunch.h"
#include "NexoraSim/WindowOptions.h"
#include "NexoraSim/WindowQuestions.h"
#include "NexoraSim/engine/SortChangeLog.h"
#include "NexoraSim/services/Autoload.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzHoldings.h"
#include "instlib/qzLauncher.h"
#include "platform/ui/WindowThread.h"


namespace nexora {

void CNexoraDlg::CreateSettings() {
  CString section = "Settings";
  if (const COvoApp* app = GetOvoApp()) app->GetInstanceSection(section, "Settings");
  m_pSettings = std::make_unique<NexoraSettings>(std::string(section));
  m_nWorkspaceRule = m_pSettings->workspaceRule.GetValue();
  m_nSortLogRule = m_pSettings->sortLogRule.GetValue();
}

void CNexoraDlg::OnOptions() {
  const COvoApp* app = GetOvoApp();
  if (!app || !m_pSettings) return;
  CWindowOptions dialog(this);
  static_cast<WindowOptionsValues&>(dialog) = LoadWindowOptions(*m_pSettings, *app);
  if (m_runModal(dialog) != IDOK) return;
  const SwitchCheckTimer timer = StoreWindowOptions(dialog, *m_pSettings, *app);
  m_nSortLogRule = uint32_t(dialog.m_nSortLogRule);
  m_bSortLogRuleChanged = true;
  if (SortChangeLog* log = SortLog()) log->SetRule(m_nSortLogRule);  // the next line says the rule changed
  m_nWorkspaceRule = uint32_t(dialog.m_nWorkspaceRule);
  if (timer == SwitchCheckTimer::kStart) SetTimer(kTimerSwitchCheck, kSwitchCheckPeriodMs);
  if (timer == SwitchCheckTimer::kStop) KillTimer(kTimerSwitchCheck);
}

LRESULT CNexoraDlg::OnAutoload(WPARAM, LPARAM) {
  if (!m_pSettings) return 0;
  WindowQuestions questions(this);
  RunAutoload(
      *m_pSettings, questions, [this] { if (m_loadSystemSettings) m_loadSystemSettings(); },
      [this](const std::string& file) { if (m_loadConfigurationFile) m_loadConfigurationFile(file); });
  return 0;
}

void CNexoraDlg::SaveWorkspace() {
  const COvoApp* app = GetOvoApp();
  const qzSTATUSBUFF* status = IsInstanceOpen() ? qzGetStatusBuffer(m_nInstance) : nullptr;
  if (!app || !status) return;
  // A program killed since the engine's last sweep must not come back with the workspace.
  qzReleaseHoldingsOfEndedPrograms(m_nInstance);
  nexora::SaveWorkspace(status, *app);
}

// The programs start one by one from the window's timer; the window never sleeps. With
// nothing saved there is nothing to ask about.
void CNexoraDlg::RestoreWorkspace() {
  const COvoApp* app = GetOvoApp();
  if (!app) return;
  std::vector<WorkspaceLaunch> launches = ReadWorkspace(*app);
  WindowQuestions questions(this);
  if (launches.empty() || !WorkspaceRestoreWanted(m_nWorkspaceRule, questions)) return;
  m_workspaceRestorer = std::make_unique<WorkspaceRestorer>(
      [this](const WorkspaceLaunch& entry) { Launch(entry.program, {entry.argument}, entry.channel); },
      [this](unsigned delayMs, std::function<void()> next) { RunOnWindowThread(*this, std::move(next), delayMs); });
  m_workspaceRestorer->Start(std::move(launches));
}

}  // namespace nexora
