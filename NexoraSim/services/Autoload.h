#pragma once
// Loading the chosen configuration file once an instrument has come up after a reset.

#include <functional>
#include <string>

namespace nexora {

struct NexoraSettings;
class UserQuestions;

// Nothing unless autoload is on. Without a file name the user chooses a file
// (chooseFile); otherwise, after "AutoLoad <file>?" when asking is on, load(file).
void RunAutoload(NexoraSettings& settings, UserQuestions& questions, const std::function<void()>& chooseFile,
                 const std::function<void(const std::string&)>& load);

}  // namespace nexora
