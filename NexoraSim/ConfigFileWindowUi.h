#pragma once
// The file commands' interface served by the window layer: its file dialog and message
// boxes, and the application's event loop for results that come back from background
// tasks. The main window makes one and passes it to the commands of
// NexoraSim/config/ConfigFileCommands.h.

#include "NexoraSim/config/ConfigFileCommands.h"
#include "platform/ui/WindowThread.h"

class CWnd;

class ConfigFileWindowUi : public ConfigFileUi {
 public:
  // Questions and plain messages belong to `owner` (may be null); the loaders' notices
  // and file errors have none.
  // Made on the GUI thread.
  explicit ConfigFileWindowUi(CWnd* owner = nullptr);
  ~ConfigFileWindowUi() override;

  // The window layer's file dialogs; OpenMany lets several existing files be chosen.
  std::vector<std::string> ChooseFiles(const FileDialogOptions& options) override;
  bool Ask(const std::string& text) override;
  void Tell(const std::string& text) override;
  void Notice(const std::string& text) override;
  void FileError(const std::string& text) override;
  // Queued to the GUI thread; what has not run yet when this object goes is dropped.
  void PostToGui(std::function<void()> work) override;

 private:
  CWnd* owner_;
  WindowThreadQueue queue_;
};
