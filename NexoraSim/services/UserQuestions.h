#pragma once
// The questions the main window's services put to the operator. The services need no
// window: the window code answers with its message boxes, tests with scripted answers.

#include <string>

namespace nexora {

class UserQuestions {
 public:
  virtual ~UserQuestions() = default;
  // A Yes/No question of the main window; true for Yes. A null caption means the
  // application's name.
  virtual bool AskYesNo(const std::string& text, const char* caption) = 0;
};

}  // namespace nexora
