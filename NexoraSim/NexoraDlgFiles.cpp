// The main window's "File" commands: whole configurations, sorting rules, PCA bases and
// digital filters, through the file commands and the window layer's dialogs.

#include "NexoraSim/ConfigFileWindowUi.h"
#include "NexoraSim/NexoraDlg.h"

namespace nexora {

ConfigFileUi& CNexoraDlg::FileUi() {
  if (!m_fileUi) m_fileUi = std::make_unique<ConfigFileWindowUi>(this);
  return *m_fileUi;
}

void CNexoraDlg::OnLoadSystemSettings() { configcmd::LoadSystemSettings(FileUi()); }
void CNexoraDlg::OnSaveSystemSettings() { configcmd::SaveSystemSettings(FileUi()); }
void CNexoraDlg::OnLoadSortingRules() { configcmd::LoadSortingRules(FileUi()); }
void CNexoraDlg::OnSaveSortingRules() { configcmd::SaveSortingRules(FileUi()); }
void CNexoraDlg::OnLoadPcaBasis() { configcmd::LoadPcaBasis(FileUi()); }
void CNexoraDlg::OnSavePcaBasis() { configcmd::SavePcaBasis(FileUi()); }
void CNexoraDlg::OnLoadFilterFiles() { configcmd::LoadFilterFiles(FileUi()); }

void CNexoraDlg::LoadConfigurationFile(const char* path, bool convert) {
  configcmd::LoadConfigurationFile(FileUi(), path, convert);
}

}  // namespace nexora
