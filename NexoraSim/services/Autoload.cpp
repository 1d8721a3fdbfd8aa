#include "NexoraSim/services/Autoload.h"

#include "NexoraSim/services/NexoraSettings.h"
#include "platform/ui/MessageBox.h"

namespace nexora {

void RunAutoload(NexoraSettings& settings, CWnd* owner, const std::function<void()>& chooseFile,
                 const std::function<void(const std::string&)>& load) {
  if (settings.autoloadEnabled.GetValue() == 0) return;
  const std::string file = settings.autoloadFilename.GetValue();
  if (file.empty()) {
    chooseFile();
    return;
  }
  if (settings.autoloadPrompt.GetValue() != 0 &&
      ShowMessageBox(owner, ("AutoLoad " + file + "?").c_str(), nullptr, MB_YESNO) != IDYES)
    return;
  load(file);
}

}  // namespace nexora
