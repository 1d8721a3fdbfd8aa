/*
 * Translates the file commands' requests into file dialogs and message boxes that answer before
 * the call returns, while posted work goes through a queue that this object owns.
 */
#include "NexoraSim/ConfigFileWindowUi.h"

#include "platform/ui/MessageBox.h"

ConfigFileWindowUi::ConfigFileWindowUi(CWnd* owner) : owner_(owner) {}

ConfigFileWindowUi::~ConfigFileWindowUi() = default;

std::vector<std::string> ConfigFileWindowUi::ChooseFiles(const FileDialogOptions& options) {
  FileDialogRequest request;
  // Both open kinds count as opening; Save alone asks before overwriting.
  request.open = options.kind != FileDialogOptions::Kind::Save;
  request.title = options.title;
  request.defaultExtension = options.defaultExtension;
  request.filter = options.filter;
  request.flags = request.open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  if (options.kind == FileDialogOptions::Kind::OpenMany) {
    request.flags |= OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_ENABLESIZING;
    return ShowFilesDialog(nullptr, request);
  }
  const std::optional<std::string> path = ShowFileDialog(nullptr, request);
  // A cancelled dialog and an empty path both give an empty list, so callers test for one outcome.
  if (!path || path->empty()) return {};
  return {*path};
}

bool ConfigFileWindowUi::Ask(const std::string& text) {
  // Any answer other than Yes counts as no.
  return ShowMessageBox(owner_, text.c_str(), nullptr, MB_YESNO) == IDYES;
}

void ConfigFileWindowUi::Tell(const std::string& text) { ShowMessageBox(owner_, text.c_str(), nullptr, MB_OK); }

void ConfigFileWindowUi::Notice(const std::string& text) { ShowMessageBox(nullptr, text.c_str(), nullptr, MB_OK); }

void ConfigFileWindowUi::FileError(const std::string& text) {
  ShowMessageBox(nullptr, text.c_str(), "File Error", MB_OK | MB_ICONEXCLAMATION);
}

void ConfigFileWindowUi::PostToGui(std::function<void()> work) {
  queue_.Post(std::move(work));
}
