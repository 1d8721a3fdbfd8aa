#include "NexoraSim/services/CloseQuestions.h"

#include "platform/ui/MessageBox.h"

namespace nexora {

std::string CloseQuestion(bool recording, bool unsavedFilters) {
  if (recording && unsavedFilters)
    return "Files are currently being recorded and a filter has been changed and not saved.  Do you want to stop "
           "recording and not save your filter changes and close the app?";
  if (recording) return "Files are currently being recorded.  Do you want to stop recording and close the app?";
  if (unsavedFilters)
    return "A filter has been changed and not saved.  Do you want to close the app without saving your filter "
           "changes?";
  return {};
}

bool ConfirmClose(bool recording, bool unsavedFilters, CWnd* owner) {
  const std::string question = CloseQuestion(recording, unsavedFilters);
  return question.empty() || ShowMessageBox(owner, question.c_str(), "Nexora", MB_YESNO) == IDYES;
}

}  // namespace nexora
