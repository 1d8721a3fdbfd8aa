#pragma once
// The main window's file commands for whole configurations (.tcf), sorting rules (.csr),
// PCA bases (.cfsd) and digital filters, without a window: the window hands in what it
// shows (file dialogs, questions, messages) and a way to run work on its GUI thread.
//
// Loads and saves of .tcf files run in the background; their closing result comes back
// through the GUI thread, so a failure inside the task is shown like one found at once.
// The interface object must outlive the background tasks it started.

#include <functional>
#include <string>
#include <vector>

#include "NexoraSim/config/ConfigMessages.h"

struct FileDialogOptions {
  enum class Kind { Open, Save, OpenMany };
  Kind kind = Kind::Open;
  std::string title;             // empty: the dialog's own
  std::string defaultExtension;  // save dialogs
  std::string filter;            // "Text (*.ext)|*.ext||"
};

// What the window shows for the commands. The loaders' reports (ConfigMessages) and the
// file errors belong to no window; questions and plain messages to the window's own.
class ConfigFileUi : public ConfigMessages {
 public:
  // The chosen path(s); empty when the dialog was cancelled. OpenMany returns the
  // selection in the dialog's order.
  virtual std::vector<std::string> ChooseFiles(const FileDialogOptions& options) = 0;
  // A Yes/No question; true for Yes.
  virtual bool Ask(const std::string& text) = 0;
  // A message with an OK button.
  virtual void Tell(const std::string& text) = 0;
  // Runs `work` on the GUI thread (called from worker threads).
  virtual void PostToGui(std::function<void()> work) = 0;
};

namespace configcmd {

extern const char kTcfFilter[];
extern const char kCsrFilter[];
extern const char kCfsdFilter[];
extern const char kFilterFileFilter[];
extern const char kConverting[];
extern const char kPreviousVersion[];
extern const char kNotConfigFile[];
extern const char kCannotOpen[];
extern const char kTooLarge[];
extern const char kUnknownError[];
extern const char kCannotWrite[];

// Loaders of the auxiliary files, replaceable in tests. They report to the commands' ui.
struct Loaders {
  std::function<bool(const char*, ConfigMessages&)> loadSortingRules;
  std::function<bool(const char*, ConfigMessages&)> saveSortingRules;
  std::function<bool(const char*, ConfigMessages&)> loadPcaBasis;
  std::function<bool(const char*, ConfigMessages&)> savePcaBasis;
  std::function<bool(const char*, unsigned, ConfigMessages&)> loadFilter;
  std::function<int()> requestSortingRules;
  std::function<int()> requestPcaBasis;
};
// The real ones, on instance 0.
Loaders DefaultLoaders();

// Loads a .tcf file into instance 0 and sends it, asking before a conversion.
void LoadConfigurationFile(ConfigFileUi& ui, const char* path, bool convert);

void LoadSystemSettings(ConfigFileUi& ui);
void SaveSystemSettings(ConfigFileUi& ui);
// True when a chosen file was loaded.
bool LoadSortingRules(ConfigFileUi& ui, const Loaders& loaders = DefaultLoaders());
void SaveSortingRules(ConfigFileUi& ui, const Loaders& loaders = DefaultLoaders());
void LoadPcaBasis(ConfigFileUi& ui, const Loaders& loaders = DefaultLoaders());
void SavePcaBasis(ConfigFileUi& ui, const Loaders& loaders = DefaultLoaders());
// Up to FilterMax files (4 at most), into custom-filter slots counted from 0; a rejected
// file does not use a slot.
void LoadFilterFiles(ConfigFileUi& ui, const Loaders& loaders = DefaultLoaders());

// FilterMax of the current user's global settings: 4 when missing, never above 4.
unsigned FilterMax();

}  // namespace configcmd
