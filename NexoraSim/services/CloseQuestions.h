#pragma once
// The questions of the main window before it closes or starts a program.

#include <string>

namespace nexora {

class UserQuestions;

constexpr const char* kNoPacketsText =
    "Error: No packets have been received\n\nIs the instrument turned on?\nHave you pressed 'reset'?";

// The question before closing, empty when there is nothing to ask.
std::string CloseQuestion(bool recording, bool unsavedFilters);
// Asks it (Yes/No, caption "Nexora"): true to close, which is also the answer when
// nothing is asked.
bool ConfirmClose(bool recording, bool unsavedFilters, UserQuestions& questions);

}  // namespace nexora
