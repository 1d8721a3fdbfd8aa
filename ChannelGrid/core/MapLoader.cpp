/*
 * Fills a GridModel with the places of a map file or of the default grid, and leaves questions,
 * errors, renames and announcements to the host. A file is read, parsed and placed entry by entry
 * into cleared positions; extent, path and description follow only on success. After a failure
 * LoadDefaultMap overwrites what the attempt left in the model. The rename mode travels by
 * reference through both loaders, so one answer holds for the whole load.
 */
#include "ChannelGrid/core/MapLoader.h"

#include "ChannelGrid/core/MapFile.h"

#include <cstdio>

namespace grid {
namespace {

constexpr const char* kRenameCaption = "Rename Electrodes";
constexpr const char* kErrorCaption = "Mapfile Error";
constexpr uint32_t kSmallHubChannels = 28;

// The label compared as the instrument keeps it: 16 bytes.
bool SameLabel(const std::string& a, const std::string& b) {
  // Labels that differ only from the 17th byte on count as equal and lead to no question.
  return a.substr(0, kMapLabelMax) == b.substr(0, kMapLabelMax);
}

// The answer replaces the mode, so later calls with the same variable return without asking; the
// other modes pass through unchanged.
void AskOnce(IMapHost& host, int& mode, const char* question) {
  if (mode == kRenameAsk) mode = host.AskYesNo(question, kRenameCaption) ? kRenameYes : kRenameNo;
}

std::string Quoted(const char* before, const std::string& path, const char* after) {
  return std::string(before) + path + after;
}

enum class Failure { None, Open, TooManyChannels, Duplicate, NoEntry };

// Places the file's entries; stops at the first error.
Failure PlaceEntries(GridModel& model, IMapHost& host, const MapFileText& text, int& mode, bool& placedAny) {
  const GridChannels& channels = model.channels();
  const uint32_t n = model.Count();
  const uint32_t firstHub = channels.instruments[0].chanCount;
  const bool multi = channels.multiInstrument;
  for (const MapEntry& entry : text.entries) {
    // An invalid entry is skipped and is no error: on 96 channels a column of 96 is passed over.
    if (!entry.IsValid(n) || (multi && n == kSmallHubChannels)) continue;
    uint32_t index = entry.Index();
    // A valid entry can still lie past the grid: D 1 gives 3 * 32 + 0 = 96, one too many for 96
    // channels.
    if (index >= n) return Failure::TooManyChannels;
    // With a first hub of 28 channels the file describes the channels after it, so A 1 lands on
    // index 28.
    if (multi && firstHub == kSmallHubChannels) {
      index += kSmallHubChannels;
      if (index >= n) continue;  // no place for it in this grid
    }
    // This test relies on the caller having cleared all positions; otherwise places of the
    // previous map would count as duplicates.
    if (model.positions[index].IsPlaced()) return Failure::Duplicate;
    model.positions[index] = {entry.column, entry.row};
    if (entry.column == 0 && entry.row == 0) model.home = index;
    placedAny = true;
    if (!entry.label || SameLabel(*entry.label, channels.labels[index])) continue;
    AskOnce(host, mode,
            "This mapfile contains electrode names.  Would you like to rename the electrodes using data from "
            "this file?");
    if (mode != kRenameYes) continue;
    host.RenameChannel(index + 1, *entry.label);
    // Keeps the model in step with the instrument. If a later entry fails, the default grid
    // compares against this new label and can rename the channel back.
    model.channels().labels[index] = *entry.label;
  }
  return placedAny ? Failure::None : Failure::NoEntry;
}

}  // namespace

std::string DefaultLabel(const GridChannels& channels, uint32_t index) {
  const uint32_t chan = index + 1;
  char label[64];
  const uint32_t firstHub = channels.instruments[0].chanCount;
  if (channels.RunningCount() == 1) {
    std::snprintf(label, sizeof label, "chan%u", chan);
  } else if (channels.multiInstrument) {
    uint32_t others = 0;
    for (const InstrumentInfo& info : channels.instruments)
      if (info.running && info.chanCount != kSmallHubChannels && firstHub == kSmallHubChannels) ++others;
    // Numbering restarts after the small hub: channel 29 becomes 29 - 28 = chan1. The signed
    // subtraction gives the hub's own channels numbers of zero or below.
    if (others == 1)
      std::snprintf(label, sizeof label, "chan%d", int(chan) - int(firstHub));
    else
      std::snprintf(label, sizeof label, "Hub%u-chan%u", channels.proc[index], channels.local[index]);
  } else {
    std::snprintf(label, sizeof label, "NSP%u-chan%u", channels.proc[index], channels.local[index]);
  }
  return label;
}

void LoadDefaultMap(GridModel& model, IMapHost& host, int& mode, bool announce) {
  const GridChannels& channels = model.channels();
  // The extent comes first because the default positions are laid out within it.
  model.extent = DefaultExtent(channels.FrontEndCount());
  model.positions = DefaultPositions(channels.frontEnd, model.extent);
  for (uint32_t index = 0; index < model.Count(); ++index) {
    if (!channels.frontEnd[index]) continue;
    const std::string label = DefaultLabel(channels, index);
    if (!SameLabel(label, channels.labels[index])) {
      AskOnce(host, mode,
              "The electrode names are not default.  Would you like to rename the electrodes to default values?");
      if (mode == kRenameYes) host.RenameChannel(index + 1, label);
    }
  }
  model.DeselectAll();
  model.mapPath = kStandardMapPath;
  model.mapDescription = kStandardMapDescription;
  model.home = 0;
  if (announce) host.AnnounceMap(model.mapPath, model.mapDescription);
}

bool LoadMapFile(GridModel& model, IMapHost& host, const std::string& path, int& mode, bool announce) {
  model.DeselectAll();
  const std::optional<std::string> content = ReadMapFile(path);
  // Stands when the file gives no content, since placing is then not reached.
  Failure failure = Failure::Open;
  MapFileText text;
  bool placedAny = false;
  if (content) {
    text = ParseMapText(*content);
    model.positions.assign(model.Count(), GridPos{});
    model.home = 0;
    failure = PlaceEntries(model, host, text, mode, placedAny);
  }
  switch (failure) {
    case Failure::None:
      break;
    case Failure::Open:
      host.ShowError(Quoted("Unable to open '", path, "'\n\nStandard electrode mapping loaded instead."), kErrorCaption);
      break;
    case Failure::TooManyChannels:
      // This case loads the default grid before its message and returns at once; the other errors
      // show the message first and load the grid after the switch.
      LoadDefaultMap(model, host, mode, announce);
      host.ShowError(Quoted("The mapfile '", path,
                            "' contains more channels than the system supports\n\nStandard electrode mapping loaded "
                            "instead."),
                     kErrorCaption);
      return false;
    case Failure::Duplicate:
      host.ShowError(Quoted("Error in map file '", path,
                            "'\nRedundant mappings were found, check map entries\n\nStandard electrode mapping "
                            "loaded instead."),
                     kErrorCaption);
      break;
    case Failure::NoEntry:
      host.ShowError(Quoted("Error in map file '", path,
                            "'\nNo valid electrode/connector/channel entries found.\n\nStandard electrode mapping "
                            "loaded instead."),
                     kErrorCaption);
      break;
  }
  if (failure != Failure::None) {
    // Passes on the mode reached so far: after a yes to the file's names, differing labels go back
    // to default without a second question.
    LoadDefaultMap(model, host, mode, announce);
    return false;
  }
  model.extent = ExtentOf(model.positions);
  model.mapPath = path;
  model.mapDescription = text.description;
  if (announce) host.AnnounceMap(model.mapPath, model.mapDescription);
  return true;
}

void LoadStoredMap(GridModel& model, IMapHost& host, const std::string& storedPath) {
  if (storedPath.empty() || storedPath == "N/A" || storedPath == kStandardMapPath) return;
  int mode = kRenameAsk;
  LoadMapFile(model, host, storedPath, mode, true);
}

bool LoadAnnouncedMap(GridModel& model, IMapHost& host, const std::string& path) {
  // Ends the echo: a program that receives its own announcement already uses that path and does
  // nothing.
  if (path == model.mapPath) return false;
  // This mode is neither kRenameAsk nor kRenameYes, so both loaders skip questions and renames.
  int mode = kRenameReceived;
  if (path == kStandardMapPath)
    LoadDefaultMap(model, host, mode, false);
  else
    LoadMapFile(model, host, path, mode, false);
  return true;
}

}  // namespace grid
