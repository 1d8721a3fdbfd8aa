#pragma once
// The file commands' interface served by the window layer: its file dialog and message
// boxes, and the application's event loop for results that come back from background
// tasks. The main window makes one and passes it to the commands of
// ConfigFileCommands.h.

#include "NexoraSim/config/ConfigFileCommands.h"

class CWnd;

class ConfigFileWindowUi : public ConfigFileUi {
 public:
  // Questions and plain messages belong to `owner` (may be null); file errors have none.
  explicit ConfigFileWindowUi(CWnd* owner = nullptr) : owner_(owner) {}

  // The window layer's dialog chooses one file; a multiple choice returns that one.
  std::vector<std::string> ChooseFiles(const FileDialogSpec& spec) override;
  bool Ask(const std::string& text) override;
  void Tell(const std::string& text) override;
  void FileError(const std::string& text) override;
  // Queued to the thread of the application object.
  void PostToGui(std::function<void()> work) override;

 private:
  CWnd* owner_;
};
