// Comments typed into the main window, and the folders of a research session.

#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/services/NexoraSettings.h"
#include "NexoraSim/services/SessionFolders.h"
#include "platform/kernel/FolderPath.h"
#include "Optiform/CDlgComment.h"
#include "Optiform/CDlgMindaraSession.h"
#include "instlib/app/OvoApp.h"
#include "platform/kernel/Registry.h"

namespace nexora {

namespace {

// The recording program writes no comment into files of its types 0 and 1; its own
// default is 3.
bool RecordingTakesComments() {
  const auto fileType =
      platform::RegistryTree::CurrentUser().QueryDword("software\\veltrane\\file\\options", "filetype");
  return !fileType || *fileType >= 2;
}

}  // namespace

void CNexoraDlg::OpenCommentDialog(char first) {
  const COvoApp* app = GetOvoApp();
  const bool meridane = !app || IsCartType(*app, "meridane");
  if (!meridane && !RecordingTakesComments()) return;
  const char text[2] = {first, 0};
  // The dialog sends the comment itself and deletes itself when it ends.
  auto* dialog = new CDlgComment(this, text, 0, -1, -1);
  if (!dialog->CreateModeless(this)) delete dialog;
}

// The patient identifier and cable serial number stay in the user's own settings (an
// owner-only file) and in the folder names; they are never logged.
void CNexoraDlg::OnSessionOptions() {
  const COvoApp* app = GetOvoApp();
  if (!app) return;
  CDlgMindaraSession dialog(nullptr);
  app->GetGlobalProfileString(dialog.m_strPatientId, "", "PatientId", "");
  app->GetGlobalProfileString(dialog.m_strCableSN, "", "CableSN", "");
  if (m_runModal(dialog) != IDOK) return;
  // The dialog refuses such values itself; a folder is never named after one.
  if (!platform::IsSafeNameComponent(dialog.m_strPatientId) || !platform::IsSafeNameComponent(dialog.m_strCableSN)) return;
  app->WriteGlobalProfileString("", "PatientId", dialog.m_strPatientId.c_str());
  app->WriteGlobalProfileString("", "CableSN", dialog.m_strCableSN.c_str());
  CreateSessionFolders(dialog.m_strPatientId, LocalDate());
}

}  // namespace nexora
