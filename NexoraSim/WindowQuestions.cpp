/*
 * Puts a question in a Yes/No box; any answer but IDYES counts as no.
 */
#include "NexoraSim/WindowQuestions.h"

#include "platform/ui/MessageBox.h"

namespace nexora {

bool WindowQuestions::AskYesNo(const std::string& text, const char* caption) {
  return ShowMessageBox(owner_, text.c_str(), caption, MB_YESNO) == IDYES;
}

}  // namespace nexora
