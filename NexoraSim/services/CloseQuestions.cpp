/*
 * Builds the question for whatever closing would lose and asks it; the empty string is the signal
 * between the two functions that nothing needs asking.
 */
#include "NexoraSim/services/CloseQuestions.h"

#include "NexoraSim/services/UserQuestions.h"

namespace nexora {

std::string CloseQuestion(bool recording, bool unsavedFilters) {
  // The combined case must come first, or the recording test would catch it and hide the unsaved
  // filter.
  if (recording && unsavedFilters)
    return "Files are currently being recorded and a filter has been changed and not saved.  Do you want to stop "
           "recording and not save your filter changes and close the app?";
  if (recording) return "Files are currently being recorded.  Do you want to stop recording and close the app?";
  if (unsavedFilters)
    return "A filter has been changed and not saved.  Do you want to close the app without saving your filter "
           "changes?";
  return {};
}

bool ConfirmClose(bool recording, bool unsavedFilters, UserQuestions& questions) {
  const std::string question = CloseQuestion(recording, unsavedFilters);
  // An empty question short-circuits to true, so no dialog appears.
  return question.empty() || questions.AskYesNo(question, "Nexora");
}

}  // namespace nexora
