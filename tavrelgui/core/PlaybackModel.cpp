/*
 * Keeps the dialog's playback state in step with the player by queueing requests and digesting its
 * reports. Operator actions change the current file's entry, the speed or the pause state first
 * and then send a request built from them; OnPacket later brings reports that confirm or replace
 * those values. Both paths end in calls to the view. ReadSampleRate and SetDataFolder belong
 * before Start, which uses the rate for its displays and the folder for its first request.
 */
#include "tavrelgui/core/PlaybackModel.h"

#include "instlib/qzLib.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Names.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

namespace tavrelgui {

namespace {

constexpr const char kLogSource[] = "TavrelGUI";
constexpr const char kDefaultDataFolder[] = "c:\\data\\";

// Requests are sent blind: the player's reports say what happened. A request the library
// refuses for want of a playback record is only worth a diagnostic line; one the full
// request queue refused the window tells the operator as well.
void SendPlaybackRequest(uint16_t mode, const char* name, float speed, uint64_t value, uint64_t start, uint64_t end) {
  const int result = qzSetTavrelConfig(name, speed, mode, value, start, end, 0);
  if (result != qzRESULT_OK) platform::LogWarning(kLogSource, "playback request %u not queued (result %d)", mode, result);
}

// After opening a file the player's whole configuration is asked for again.
void SendWholeConfigurationRequest() {
  // It only asks for reports: a refused one changes nothing of the operator's.
  const qzRepeatedRequests asksForReports;
  qzPKT_HEADER request{};
  request.chid = qzCHID_CONFIG;
  request.type = qzTYPE_CONFIG_ALL_REQUEST;
  const int result = qzSendPacket(&request, 0);
  if (result != qzRESULT_OK) platform::LogWarning(kLogSource, "configuration request not queued (result %d)", result);
}

// Compares byte by byte through unsigned char, because tolower is undefined for negative values
// other than EOF.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

SplitPath SplitAtLastSeparator(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t backslash = path.rfind('\\');
  size_t at = std::string_view::npos;
  if (slash != std::string_view::npos) at = slash;
  // npos is the largest size_t, so each result is tested against it before the two are compared.
  // "c:\data\run" splits after the second backslash; a path ending in a separator has an empty
  // name.
  if (backslash != std::string_view::npos && (at == std::string_view::npos || backslash > at)) at = backslash;
  if (at == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, at + 1)), std::string(path.substr(at + 1))};
}

std::string NormalizeFolder(std::string_view folder) {
  std::string path = platform::MapFixedFolder(folder);
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

int ListIndexFor(const std::vector<std::string>& names, std::string_view name) {
  // An empty name would match every entry: no file is current, so none is shown chosen.
  if (name.empty() || names.empty()) return -1;
  const size_t count = names.size();
  // Counting from 1 and taking the remainder visits three names in the order 1, 2, 0; a single
  // name is still looked at, since 1 % 1 is 0.
  for (size_t n = 1; n <= count; ++n) {
    const size_t i = n % count;
    if (StartsWithNoCase(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

PlaybackModel::PlaybackModel(IPlaybackView& view) : view_(view) { SetDataFolder(""); }

bool PlaybackModel::FirstInstrumentIsPlayer() {
  uint32_t flags = 0;
  qzGetInstrumentType(1, &flags, 0);
  return (flags & qzINSTTYPE_PLAYER) != 0;
}

void PlaybackModel::ReadSampleRate() {
  uint32_t rate = 0;
  // A failed call and a reported rate of 0 both end at the default, so sampleRate_ is never 0 and
  // can be divided by.
  sampleRate_ = qzGetSysFreq(&rate, 0) == qzRESULT_OK && rate != 0 ? rate : kDefaultSampleRate;
}

void PlaybackModel::SetDataFolder(const std::string& folder) {
  dataFolder_ = NormalizeFolder(folder.empty() ? kDefaultDataFolder : folder);
}

StartResult PlaybackModel::Start() {
  StartResult result;
  char path[sizeof(qzPKT_TAVREL::filename)] = {};
  uint32_t speedBits = 0;
  FileEntry& current = files_.front();
  // The range and length go straight into entry 0. The speed arrives as the bit pattern of a float
  // in an integer, hence the memcpy; when the call fails speed_ keeps its earlier value.
  if (qzGetTavrelConfig(path, &speedBits, nullptr, &current.length, &current.start, &current.end, &formatFlags_, 0) ==
      qzRESULT_OK)
    std::memcpy(&speed_, &speedBits, sizeof speed_);
  // strnlen bounds the read, because a name filling the whole array would have no terminator.
  SplitPath split = SplitAtLastSeparator(std::string_view(path, strnlen(path, sizeof path)));
  if (!split.folder.empty()) {
    dataFolder_ = NormalizeFolder(split.folder);
    result.folderChanged = true;
  }
  UpdateSpeedSlider();
  current.name = std::move(split.name);
  // Sent before the check for an empty name, so the folder's files are asked for whether or not
  // one is open.
  SendFolder(dataFolder_);
  // Needed before OnStart below, which compares this time with the end of the range to decide on a
  // rewind.
  qzGetRecBufferTime(&currentTime_, 0);

  if (current.name.empty()) {
    // Nothing is open: only a data folder can be chosen.
    paused_ = true;
    view_.ShowControls(false, false);
    view_.EnableFolderButton();
    return result;
  }
  view_.ShowFileList({current.name}, 0);
  UpdateRangeFields();
  UpdateFormatText();
  // OnStart is a toggle: it resumes here because paused_ is still true from construction.
  OnStart();
  return result;
}

// ---- the operator ----

bool PlaybackModel::RewindBeforePlaying() const {
  // With Rep up and a range ending at sample 300000, a time of 300000 or later asks for a restart;
  // 299999 plays on from where it is.
  return !view_.RepeatIsDown() && currentTime_ >= Current().end;
}

void PlaybackModel::OnStart() {
  if (paused_) {
    view_.ShowControls(false, true);
    // The order counts: speed and range go out first, then the restart if one is needed, and the
    // release of the pause last, so playback does not begin with old settings or at the end of the
    // range.
    SendCurrent(qzTAVREL_MODE_SETTINGS, 0);
    if (RewindBeforePlaying()) SendCurrent(qzTAVREL_MODE_RESTART, 0);
    SendCurrent(qzTAVREL_MODE_PAUSE, 0);
    // Set without waiting for the player; a later pause report overwrites it with the player's own
    // state.
    paused_ = false;
  } else {
    view_.ShowControls(true, true);
    SendCurrent(qzTAVREL_MODE_PAUSE, 1);
    paused_ = true;
  }
}

void PlaybackModel::OnStep(uint32_t stepSamples) {
  if (RewindBeforePlaying()) SendCurrent(qzTAVREL_MODE_RESTART, 0);
  // A step of 0 samples, as from an empty field, is raised to 1.
  SendCurrent(qzTAVREL_MODE_STEP, std::max<uint32_t>(stepSamples, 1));
}

void PlaybackModel::OnRepeat() {
  if (!Current().name.empty()) SendRepeat();
}

void PlaybackModel::OnFileSelected(int listIndex) {
  // List index 0 stands for files_[1]. With three table entries, indexes 0 and 1 pass and 2 is
  // refused; a negative index means no choice.
  if (listIndex < 0 || files_.size() <= static_cast<size_t>(listIndex) + 1) return;
  const size_t entry = static_cast<size_t>(listIndex) + 1;
  const FileEntry& file = files_[entry];
  // Entry 0 is left as it is here. It takes on the chosen file when the player's report for index
  // 0 reaches DigestEntryReport.
  SendPlaybackRequest(qzTAVREL_MODE_OPEN, file.name.c_str(), speed_, entry, file.start, file.end);
  SendWholeConfigurationRequest();
}

void PlaybackModel::OnFolderChosen(const std::string& folder) {
  dataFolder_ = NormalizeFolder(folder);
  // Shrinks to entry 0 and never to nothing, since Current() reads the front without a check. The
  // cleared name keeps OnRepeat quiet and no list entry selected until reports fill the table
  // again.
  files_.resize(1);
  files_.front().name.clear();
  view_.ShowFileList({}, -1);
  SendFolder(dataFolder_);
}

void PlaybackModel::OnSpeedReleased(int sliderPosition) {
  speed_ = SpeedOfPosition(sliderPosition);
  SendCurrent(qzTAVREL_MODE_SETTINGS, 0);
}

void PlaybackModel::OnPositionTracked(int sliderPosition) {
  // While this is set UpdatePosition returns early, so incoming packets do not pull the slider
  // away from the operator. Nothing is sent until the release.
  dragging_ = true;
  view_.ShowPositionText(FormatTime(Scale().ToSamples(sliderPosition), sampleRate_));
}

void PlaybackModel::OnPositionReleased(int sliderPosition) {
  dragging_ = false;
  const uint64_t position = Scale().ToSamples(sliderPosition);
  view_.ShowPositionText(FormatTime(position, sampleRate_));
  FileEntry& current = files_.front();
  // Letting go outside the play range widens the range to reach it.
  if (position > current.end) {
    // For a range of 0 to 300000 in a file of 900000 samples, a release at 450000 moves the end to
    // 450000. The settings go out ahead of the seek below, so the target already lies within the
    // range the player was given.
    current.end = std::min(position, current.length);
    SendCurrent(qzTAVREL_MODE_SETTINGS, 0);
  } else if (position < current.start) {
    current.start = position;
    SendCurrent(qzTAVREL_MODE_SETTINGS, 0);
  }
  if (sliderPosition == 0 && !view_.RepeatIsDown()) {
    // Slider position 0 is sample 0, and the branch above has already lowered a later start to it,
    // so the start is 0 here and a restart reaches the same place as a seek.
    lastSeek_ = current.start;
    SendCurrent(qzTAVREL_MODE_RESTART, 0);
  } else {
    // Holds back OnHeartbeat's display until packet times reach this place.
    lastSeek_ = position;
    SendCurrent(qzTAVREL_MODE_SEEK, position);
  }
}

void PlaybackModel::OnFromFieldsLeft(const ClockFields& from, const ClockFields& to) {
  const Range typed{SamplesOfFields(from, sampleRate_), SamplesOfFields(to, sampleRate_)};
  ApplyRange(RangeAfterFromEdit(typed, Current().length, sampleRate_));
}

void PlaybackModel::OnToFieldsLeft(const ClockFields& from, const ClockFields& to) {
  const Range typed{SamplesOfFields(from, sampleRate_), SamplesOfFields(to, sampleRate_)};
  ApplyRange(RangeAfterToEdit(typed, Current().length, sampleRate_));
}

void PlaybackModel::ApplyRange(Range range) {
  FileEntry& current = files_.front();
  // Leaving a field without changing the range sends nothing, and neither does an edit that the
  // range rules turn back into the old range.
  if (range == Range{current.start, current.end}) return;
  current.start = range.start;
  current.end = range.end;
  // The new range is sent before any seek that KeepPositionInRange adds.
  SendCurrent(qzTAVREL_MODE_SETTINGS, 0);
  KeepPositionInRange();
}

void PlaybackModel::KeepPositionInRange() {
  const SliderScale scale = Scale();
  // Compared in slider units, so on a long file a position less than one unit outside the range
  // counts as inside. At most one seek results, to the nearer end.
  const int position = view_.PositionSliderPosition();
  const FileEntry& current = Current();
  if (position < scale.ToSlider(current.start)) {
    view_.MovePositionSlider(scale.ToSlider(current.start));
    SendCurrent(qzTAVREL_MODE_SEEK, current.start);
  } else if (position > scale.ToSlider(current.end)) {
    view_.MovePositionSlider(scale.ToSlider(current.end));
    SendCurrent(qzTAVREL_MODE_SEEK, current.end);
  }
}

// ---- requests ----

void PlaybackModel::SendCurrent(uint16_t mode, uint64_t value) {
  // Reads the entry and speed_ at the moment of the call, so callers must store new values before
  // sending.
  const FileEntry& current = Current();
  SendPlaybackRequest(mode, current.name.c_str(), speed_, value, current.start, current.end);
}

void PlaybackModel::SendFolder(const std::string& folder) {
  SendPlaybackRequest(qzTAVREL_MODE_FOLDER, folder.c_str(), 0.0f, 0, 0, 0);
}

// Value 1 plays the range once (Rep up), 0 repeats it.
void PlaybackModel::SendRepeat() {
  SendPlaybackRequest(qzTAVREL_MODE_SINGLE, nullptr, 0.0f, view_.RepeatIsDown() ? 0 : 1, 0, 0);
}

// ---- packets ----

bool PlaybackModel::OnPacket(const qzPKT_HEADER& packet) {
  // Taken from every packet before the channel is looked at, so the heartbeat and report handlers
  // below start from the packet's own time. Packets of other channels do nothing else.
  currentTime_ = packet.time;
  if (packet.chid != qzCHID_CONFIG) return true;
  if (packet.type == qzTYPE_HEARTBEAT)
    OnHeartbeat();
  else if (packet.type == qzTYPE_TAVREL_REPORT)
    ProcessPlaybackReport(packet);
  return true;
}

void PlaybackModel::OnHeartbeat() {
  if (heartbeatPeriod_ == 0) {
    // At 30000 samples per second the display follows every 10th heartbeat; rates under 3000 would
    // give 0 and are raised to 1. It is worked out at the first heartbeat and kept, so the rate
    // must have been read by then.
    heartbeatPeriod_ = static_cast<int>(std::max<uint32_t>(sampleRate_ / 3000, 1));
    heartbeatCountdown_ = heartbeatPeriod_;
  }
  if (--heartbeatCountdown_ > 0) return;
  heartbeatCountdown_ = heartbeatPeriod_;
  // After a seek the display waits until the packets have reached the sought place.
  if (currentTime_ >= lastSeek_) {
    // Cleared once reached. If 600000 stayed here, a repeat jumping back to 90000 would freeze the
    // display until the packets passed 600000 again.
    lastSeek_ = 0;
    UpdatePosition();
  }
}

void PlaybackModel::ProcessPlaybackReport(const qzPKT_HEADER& packet) {
  const uint32_t bytes = qzPacketBytes(packet);
  // A report must carry its fields; the file name may be cut short (it reads as cut).
  if (bytes < offsetof(qzPKT_TAVREL, filename)) return;
  qzPKT_TAVREL report{};
  // Copies no more than the packet holds and no more than the record has room for. The rest of the
  // zeroed record stays 0, so a shortened file name still ends.
  std::memcpy(&report, &packet, std::min<size_t>(bytes, sizeof report));
  switch (report.mode) {
    case qzTAVREL_MODE_SETTINGS:
      ShowStoredSettings();
      break;
    case qzTAVREL_MODE_PAUSE:
      paused_ = report.value != 0;
      view_.ShowControls(paused_, true);
      break;
    case qzTAVREL_MODE_SEEK:
      // Setting both to the same value lets the next heartbeat at or after the sought place update
      // the display again.
      currentTime_ = lastSeek_ = report.value;
      UpdatePosition();
      break;
    case qzTAVREL_MODE_CONFIG:
      if (report.flags & qzTAVREL_KIND_LIST_ENTRY) DigestEntryReport(report);
      break;
    default:
      break;
  }
}

void PlaybackModel::ShowStoredSettings() {
  ReadState(false);
  UpdateRangeFields();
  UpdateSpeedSlider();
}

void PlaybackModel::DigestEntryReport(const qzPKT_TAVREL& report) {
  // Only flags exactly equal to the main configuration kind mean entry 0; any other combination
  // takes its index from the value.
  const uint64_t index = report.flags == qzTAVREL_KIND_MAIN_CONFIG ? 0 : report.value;
  if (index > kMaxListEntry) {
    platform::LogWarning(kLogSource, "list entry %llu ignored: beyond %llu", static_cast<unsigned long long>(index),
                         static_cast<unsigned long long>(kMaxListEntry));
    return;
  }
  // Reports may come in any order: one for entry 3 creates blank entries before it as needed.
  // Growing the table can move its entries, so the reference below is taken afterwards.
  if (files_.size() < index + 1) files_.resize(index + 1);
  if (index == 0) view_.ShowControls(paused_, true);
  FileEntry& entry = files_[index];
  entry.name = SplitAtLastSeparator(std::string_view(report.filename, strnlen(report.filename, sizeof report.filename))).name;
  entry.start = report.startTime;
  entry.end = report.endTime;
  entry.length = report.fileLength;
  ShowFileTable();
  // On success this replaces entry 0's start, end and length with those of the configuration
  // image, even when the report just stored its own. It must come before the displays below.
  ReadState(true);
  if (!Current().name.empty()) {
    // Asserted anew at each entry report, whatever became of the last: no change of the
    // operator's, who set the button by a command of its own.
    const qzRepeatedRequests again;
    SendRepeat();
  }
  UpdateRangeFields();
  UpdateFormatText();
  // With no current file the controls are switched off, and the first listed file then makes the
  // list usable. EnableFileList has to follow ShowControls, which would otherwise undo it.
  if (Current().name.empty() && index <= 1) {
    view_.ShowControls(paused_, false);
    if (index == 1) view_.EnableFileList();
  }
}

void PlaybackModel::ShowFileTable() {
  std::vector<std::string> names;
  // The subtraction relies on entry 0 being there; on an empty table it would wrap to a huge size.
  names.reserve(files_.size() - 1);
  for (size_t i = 1; i < files_.size(); ++i) names.push_back(files_[i].name);
  const int selected = ListIndexFor(names, Current().name);
  view_.ShowFileList(names, selected);
}

// The current file's state as the main program keeps it from the player's state reports.
void PlaybackModel::ReadState(bool withFormat) {
  FileEntry& current = files_.front();
  uint32_t speedBits = 0;
  // Null pointers mark values not wanted: the name stays as it is, and without withFormat so do
  // the format flags.
  if (qzGetTavrelConfig(nullptr, &speedBits, nullptr, &current.length, &current.start, &current.end,
                        withFormat ? &formatFlags_ : nullptr, 0) == qzRESULT_OK)
    std::memcpy(&speed_, &speedBits, sizeof speed_);
}

// ---- displays ----

void PlaybackModel::UpdatePosition() {
  if (dragging_) return;
  view_.ShowPosition(FormatTime(currentTime_, sampleRate_), Scale().ToSlider(currentTime_));
}

void PlaybackModel::UpdateRangeFields() {
  const FileEntry& current = Current();
  // One scale serves the maximum and both selection ends; mixing scales would put the selection in
  // the wrong place on long files.
  const SliderScale scale = Scale();
  RangeDisplay range;
  range.from = ClockPartsOf(current.start, sampleRate_);
  range.to = ClockPartsOf(current.end, sampleRate_);
  range.lengthText = FormatTime(current.length, sampleRate_);
  range.sliderMax = scale.ToSlider(current.length);
  range.selectionStart = scale.ToSlider(current.start);
  range.selectionEnd = scale.ToSlider(current.end);
  view_.ShowRange(range);
}

void PlaybackModel::UpdateFormatText() { view_.ShowFormat(FormatText(formatFlags_)); }

// PositionOfSpeed returns 12 for a speed of 0, one past the slider's last position, so it is cut
// to 11.
void PlaybackModel::UpdateSpeedSlider() { view_.ShowSpeed(std::min(PositionOfSpeed(speed_), kSpeedSliderMax)); }

}  // namespace tavrelgui
