/*
 * Runs the load and save commands for configuration, sorting-rule, feature-space and filter files.
 * Each command lets the user choose a path through ConfigFileUi, and an empty choice ends it
 * silently. Configuration files go through TCFUtils, whose results become messages here; the other
 * kinds go to the functions in Loaders, which get the ui as well. Those functions can be exchanged
 * by passing another Loaders.
 */
#include "NexoraSim/config/ConfigFileCommands.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "NexoraSim/config/CustomFilterFile.h"
#include "NexoraSim/config/ReadOnlyFile.h"
#include "NexoraSim/config/SortingFiles.h"
#include "NexoraSim/config/TCFUtils.h"
#include "instlib/qzSetters.h"
#include "platform/kernel/Registry.h"

namespace configcmd {

const char kTcfFilter[] = "Configuration File (*.tcf)|*.tcf||";
const char kCsrFilter[] = "Sorting Rules (*.csr)|*.csr||";
const char kCfsdFilter[] = "Feature Space Domain (*.cfsd)|*.cfsd||";
const char kFilterFileFilter[] = "Digital Filter File (*.xml)|*.xml||";
const char kConverting[] =
    "The configuration file you are trying to load will be converted from a previous version of the "
    "software.\r\nPlease verify your settings and save a new configuration file\n\nContinue?";
const char kPreviousVersion[] =
    "The configuration file you are trying to load is from a previous version of the software.\r\nPlease "
    "verify your settings and save a new configuration file\n\nContinue?";
const char kNotConfigFile[] = "File is not a configuration file or it has the wrong version number";
const char kCannotOpen[] = "Error opening the configuration file!";
const char kTooLarge[] =
    "The file is larger than 64 MB and is not read: a full configuration file is about 8 MB.";
const char kUnknownError[] = "Unknown error accessing TCF file";
const char kCannotWrite[] = "Unable to open TCF file, please check Disk - may not be enough room";

// 64 << 20 is 67108864 bytes. The build stops here if the limit changes and the text of kTooLarge
// does not.
static_assert(kMaxConfigurationFileBytes == uint64_t(64) << 20, "kTooLarge names the limit");

namespace {

constexpr unsigned kMostFilters = 4;

// The message of a load that ended with `result` (0: none).
void ShowLoadResult(ConfigFileUi& ui, tcf::tcfResult result) {
  // Known causes are told as plain messages; any other result goes to FileError as an unknown
  // error. The conversion results are not expected here, since the loading loop deals with them
  // first.
  switch (result) {
    case tcf::Success: return;
    case tcf::NotConfigFile: ui.Tell(kNotConfigFile); return;
    case tcf::CannotOpen: ui.Tell(kCannotOpen); return;
    case tcf::TooLarge: ui.Tell(kTooLarge); return;
    default: ui.FileError(kUnknownError); return;
  }
}

void ShowSaveResult(ConfigFileUi& ui, tcf::tcfResult result) {
  if (result == tcf::CannotWrite) ui.FileError(kCannotWrite);
  else if (result != tcf::Success) ui.FileError(kUnknownError);
}

// Hands the closing result of a background task to the GUI thread.
TCFUtils::Callback ClosingResultTo(ConfigFileUi& ui, qzStateTCF task, void (*show)(ConfigFileUi&, tcf::tcfResult)) {
  // The callback holds ui by reference, so ui must outlive the task. Of the reports that arrive,
  // only one for this task at 100 percent with a failure is passed on; progress and success stay
  // silent.
  return [&ui, task, show](unsigned, tcf::tcfResult result, const char*, qzStateTCF state, unsigned percent) {
    if (state != task || percent != 100 || result == tcf::Success) return;
    ui.PostToGui([&ui, show, result] { show(ui, result); });
  };
}

std::string ChooseOne(ConfigFileUi& ui, FileDialogOptions options) {
  const std::vector<std::string> chosen = ui.ChooseFiles(options);
  // An empty string stands for a cancelled dialog, which the callers test for.
  return chosen.empty() ? std::string() : chosen.front();
}

FileDialogOptions OpenOptions(const char* filter) { return {FileDialogOptions::Kind::Open, {}, {}, filter}; }
FileDialogOptions SaveOptions(const char* extension, const char* filter) {
  return {FileDialogOptions::Kind::Save, {}, extension, filter};
}

}  // namespace

Loaders DefaultLoaders() {
  // The two requests go to instance 0, the instance that the TCFUtils objects here are also given.
  return {::LoadSortingRules, ::SaveSortingRules, ::LoadPcaBasis, ::SavePcaBasis, ::LoadCustomFilterXml,
          [] { return qzRequestSortingRules(0); }, [] { return qzRequestPcaBasis(0); }};
}

void LoadConfigurationFile(ConfigFileUi& ui, const char* path, bool convert) {
  TCFUtils utils(true, true, nullptr, ClosingResultTo(ui, qzSTATE_TCF_READ_TASK, ShowLoadResult), 0);
  tcf::tcfResult result = utils.ReadTCF(path, convert);
  // Each of the two results needs the user's consent, and then the file is read again with
  // conversion allowed. No ends the command without a further message. Any other result, success
  // included, leaves the loop.
  while (result == tcf::NeedsConversion || result == tcf::ProtocolDiffers) {
    if (!ui.Ask(result == tcf::NeedsConversion ? kConverting : kPreviousVersion)) return;
    result = utils.ReadTCF(path, true);
  }
  ShowLoadResult(ui, result);
}

void LoadSystemSettings(ConfigFileUi& ui) {
  const std::string path = ChooseOne(ui, OpenOptions(kTcfFilter));
  if (!path.empty()) LoadConfigurationFile(ui, path.c_str(), false);
}

void SaveSystemSettings(ConfigFileUi& ui) {
  const std::string path = ChooseOne(ui, SaveOptions("tcf", kTcfFilter));
  if (path.empty()) return;
  // Failures can come back in two ways, as the direct result of WriteTCF or later through the
  // callback; both end in ShowSaveResult.
  TCFUtils utils(false, true, nullptr, ClosingResultTo(ui, qzSTATE_TCF_WRITE_TASK, ShowSaveResult), 0);
  ShowSaveResult(ui, utils.WriteTCF(path.c_str()));
}

bool LoadSortingRules(ConfigFileUi& ui, const Loaders& loaders) {
  const std::string path = ChooseOne(ui, OpenOptions(kCsrFilter));
  // False covers both a cancelled choice and a failed load, so the caller can treat true as rules
  // loaded.
  return !path.empty() && loaders.loadSortingRules(path.c_str(), ui);
}

// The fresh rules are asked for first, so the reports arrive while the user chooses.
void SaveSortingRules(ConfigFileUi& ui, const Loaders& loaders) {
  loaders.requestSortingRules();
  const std::string path = ChooseOne(ui, SaveOptions("csr", kCsrFilter));
  if (!path.empty()) loaders.saveSortingRules(path.c_str(), ui);
}

void LoadPcaBasis(ConfigFileUi& ui, const Loaders& loaders) {
  const std::string path = ChooseOne(ui, OpenOptions(kCfsdFilter));
  if (!path.empty()) loaders.loadPcaBasis(path.c_str(), ui);
}

void SavePcaBasis(ConfigFileUi& ui, const Loaders& loaders) {
  // Asked for before the dialog opens, as with the sorting rules, to use the time the user spends
  // choosing.
  loaders.requestPcaBasis();
  const std::string path = ChooseOne(ui, SaveOptions("cfsd", kCfsdFilter));
  if (!path.empty()) loaders.savePcaBasis(path.c_str(), ui);
}

// The stored value can lower the limit but not raise it: 2 stays 2, 9 becomes 4, and a missing
// value gives 4. A stored 0 lets no filter be loaded.
unsigned FilterMax() {
  const auto value =
      platform::RegistryTree::CurrentUser().QueryDword("SOFTWARE\\Veltrane\\GlobalSettings", "FilterMax");
  return value ? std::min<unsigned>(*value, kMostFilters) : kMostFilters;
}

void LoadFilterFiles(ConfigFileUi& ui, const Loaders& loaders) {
  const unsigned most = FilterMax();
  char title[80];
  std::snprintf(title, sizeof title, "Load a Digital Filter - Please select up to %u files", most);
  const std::vector<std::string> paths =
      ui.ChooseFiles({FileDialogOptions::Kind::OpenMany, title, {}, kFilterFileFilter});
  unsigned slot = 0;
  for (const std::string& path : paths) {
    // The dialog may return more files than the title allows; the surplus is dropped without a
    // message.
    if (slot >= most) break;
    // The slot moves on only after a successful load, so a bad file leaves no gap. With a limit of
    // 4 and five files of which the second fails, files 1, 3, 4 and 5 fill slots 0 to 3.
    if (loaders.loadFilter(path.c_str(), slot, ui)) ++slot;
  }
}

}  // namespace configcmd
