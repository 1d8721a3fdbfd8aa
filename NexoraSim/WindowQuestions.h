#pragma once
// The services' questions (NexoraSim/services/UserQuestions.h) as the main window's
// Yes/No message boxes.

#include "NexoraSim/services/UserQuestions.h"

class CWnd;

namespace nexora {

class WindowQuestions : public UserQuestions {
 public:
  // The boxes belong to `owner` (may be null).
  explicit WindowQuestions(CWnd* owner) : owner_(owner) {}
  bool AskYesNo(const std::string& text, const char* caption) override;

 private:
  CWnd* owner_;
};

}  // namespace nexora
