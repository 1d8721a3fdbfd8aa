// The main window's spike-sorting entries: they hand the commands, messages and timers
// to its SortingCommands.

#include "NexoraSim/NexoraDlg.h"

#include "NexoraSim/SortingCommands.h"
#include "NexoraSim/config/ConfigFileCommands.h"
#include "NexoraSim/engine/InstanceEngine.h"

namespace nexora {

void CNexoraDlg::CreateSorting() {
  m_sorting = std::make_unique<SortingCommands>(*this, m_menu, m_nInstance, *m_engine->PcaWorker());
  ConnectSortingToDiagnostics();
  // The cancel choice "load rules" is the File command itself.
  m_sorting->hooks.loadSortingRules = [this] { return configcmd::LoadSortingRules(FileUi()); };
}

void CNexoraDlg::OnSortingCommand(UINT id) {
  if (m_sorting && IsInstanceOpen()) m_sorting->OnCommand(id);
}

LRESULT CNexoraDlg::OnSorterStatus(WPARAM, LPARAM) {
  if (m_sorting && IsInstanceOpen()) m_sorting->OnSorterStatus();
  return 0;
}

LRESULT CNexoraDlg::OnPcaProgressStep(WPARAM, LPARAM) {
  if (m_sorting) m_sorting->OnPcaProgressStep();
  return 0;
}

}  // namespace nexora
