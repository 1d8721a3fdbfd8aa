/*
 * Decides from the autoload settings whether to do nothing, let the user choose a file, or load
 * the named one.
 */
#include "NexoraSim/services/Autoload.h"

#include "NexoraSim/services/NexoraSettings.h"
#include "NexoraSim/services/UserQuestions.h"

namespace nexora {

void RunAutoload(NexoraSettings& settings, UserQuestions& questions, const std::function<void()>& chooseFile,
                 const std::function<void(const std::string&)>& load) {
  if (settings.autoloadEnabled.GetValue() == 0) return;
  const std::string file = settings.autoloadFilename.GetValue();
  if (file.empty()) {
    chooseFile();
    return;
  }
  // The question is skipped when prompting is off; a No ends here without calling either callback.
  if (settings.autoloadPrompt.GetValue() != 0 && !questions.AskYesNo("AutoLoad " + file + "?", nullptr)) return;
  load(file);
}

}  // namespace nexora
