#pragma once
// Answers the services' questions with a set answer and keeps them as asked.

#include "NexoraSim/services/UserQuestions.h"

#include <optional>
#include <string>
#include <vector>

namespace nexora::testing {

struct ScriptedQuestions : UserQuestions {
  struct Question {
    std::string text;
    std::optional<std::string> caption;  // none: the application's name
  };
  explicit ScriptedQuestions(bool answer = false) : answer(answer) {}

  bool AskYesNo(const std::string& text, const char* caption) override {
    asked.push_back({text, caption ? std::optional<std::string>(caption) : std::nullopt});
    return answer;
  }

  bool answer;
  std::vector<Question> asked;
};

}  // namespace nexora::testing
