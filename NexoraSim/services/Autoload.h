#pragma once
// Loading the chosen configuration file once an instrument has come up after a reset.

#include <functional>
#include <string>

class CWnd;

namespace nexora {

struct NexoraSettings;

// Nothing unless autoload is on. Without a file name the user chooses a file
// (chooseFile); otherwise, after "AutoLoad <file>?" when asking is on, load(file).
void RunAutoload(NexoraSettings& settings, CWnd* owner, const std::function<void()>& chooseFile,
                 const std::function<void(const std::string&)>& load);

}  // namespace nexora
