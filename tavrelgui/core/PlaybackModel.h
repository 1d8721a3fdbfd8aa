#pragma once
// The playback state of TavrelGUI and everything it decides: the requests it queues for
// the player (playback requests, type 0xDC, through the library into the instance's
// global transmit ring), the player's reports it digests (type 0x5C, from the receive
// ring, with the current file's state that the main program keeps in the configuration
// image), and what the dialog shows because of them. The dialog hands the operator's
// actions in and shows what the model tells its IPlaybackView; it never decides itself.
//
// The file table always holds entry 0, the current file; entries 1..n are the data
// folder's files in the order the player lists them.

#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzMessageRecords.h"
#include "tavrelgui/core/PlaybackDisplay.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavrelgui {

struct FileEntry {
  std::string name;  // without its folder
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t length = 0;
};

// A list report may name an entry up to here; a report beyond it is ignored, so a
// damaged index cannot grow the table without bound.
constexpr uint64_t kMaxListEntry = 65535;

// What the range fields, the length text and the position slider show of the current
// file.
struct RangeDisplay {
  ClockParts from;
  ClockParts to;
  std::string lengthText;
  int sliderMax = 0;  // position slider units (SliderScale of the length)
  int selectionStart = 0;
  int selectionEnd = 0;
};

// The dialog as the model sees it.
class IPlaybackView {
 public:
  virtual ~IPlaybackView() = default;
  // Start shows the play icon while paused; the folder and file choice need a pause,
  // the range fields and Step a pause and a usable file; the sliders and Start a file.
  virtual void ShowControls(bool paused, bool enabled) = 0;
  virtual void EnableFolderButton() = 0;
  virtual void EnableFileList() = 0;
  // The position text and the position slider (in slider units).
  virtual void ShowPosition(const std::string& text, int sliderPosition) = 0;
  virtual void ShowPositionText(const std::string& text) = 0;
  virtual void MovePositionSlider(int sliderPosition) = 0;
  virtual void ShowRange(const RangeDisplay& range) = 0;
  virtual void ShowFormat(const std::string& text) = 0;
  virtual void ShowSpeed(int sliderPosition) = 0;
  // Replaces the file list; `selected` -1 for none.
  virtual void ShowFileList(const std::vector<std::string>& names, int selected) = 0;
  // Operator state the model asks about.
  virtual bool RepeatIsDown() const = 0;
  virtual int PositionSliderPosition() const = 0;
};

// What the start found: whether the data folder changed (it is kept as "LastLocation").
struct StartResult {
  bool folderChanged = false;
};

class PlaybackModel : public instlib::client::IPacketSink {
 public:
  explicit PlaybackModel(IPlaybackView& view);

  // Whether instrument 1 of the attached instance is a playback player.
  static bool FirstInstrumentIsPlayer();
  // Samples per second of the instance (30000 when the library cannot tell).
  void ReadSampleRate();
  // The data folder the operator chose last ("LastLocation"); Windows forms and
  // separators are mapped to this machine's folders, with a trailing '/'.
  void SetDataFolder(const std::string& folder);
  const std::string& DataFolder() const { return dataFolder_; }

  // The dialog's start: takes the current file's state from the configuration image,
  // asks the player for the data folder's files and, when a file is current, resumes
  // its playback at once (as the operator would with Start).
  StartResult Start();

  // The operator's actions.
  void OnStart();
  void OnStep(uint32_t stepSamples);
  void OnRepeat();
  // A file of the list chosen (list index from 0).
  void OnFileSelected(int listIndex);
  void OnFolderChosen(const std::string& folder);
  void OnSpeedReleased(int sliderPosition);
  void OnPositionTracked(int sliderPosition);
  void OnPositionReleased(int sliderPosition);
  void OnFromFieldsLeft(const ClockFields& from, const ClockFields& to);
  void OnToFieldsLeft(const ClockFields& from, const ClockFields& to);

  // Every packet of the receive ring, in order.
  bool OnPacket(const qzPKT_HEADER& packet) override;

  // The player's speed and play range as the configuration image holds them, in the
  // controls: on its settings report, and after requests that did not go out.
  void ShowStoredSettings();

  // State, for the dialog and for tests.
  const std::vector<FileEntry>& Files() const { return files_; }
  const FileEntry& Current() const { return files_.front(); }
  bool Paused() const { return paused_; }
  bool Dragging() const { return dragging_; }
  float Speed() const { return speed_; }
  uint64_t CurrentTime() const { return currentTime_; }
  uint64_t LastSeek() const { return lastSeek_; }
  uint64_t FormatFlags() const { return formatFlags_; }
  uint32_t SampleRate() const { return sampleRate_; }
  SliderScale Scale() const { return SliderScale(Current().length); }

 private:
  void ProcessPlaybackReport(const qzPKT_HEADER& packet);
  void DigestEntryReport(const qzPKT_TAVREL& report);
  void OnHeartbeat();
  void ReadState(bool withFormat);
  void ApplyRange(Range range);
  void KeepPositionInRange();
  void ShowFileTable();

  void UpdatePosition();
  void UpdateRangeFields();
  void UpdateFormatText();
  void UpdateSpeedSlider();

  // Requests of the current file with the speed in force.
  void SendCurrent(uint16_t mode, uint64_t value);
  void SendFolder(const std::string& folder);
  void SendRepeat();
  bool RewindBeforePlaying() const;

  IPlaybackView& view_;
  std::vector<FileEntry> files_{1};
  std::string dataFolder_;
  uint32_t sampleRate_ = kDefaultSampleRate;
  float speed_ = 1.0f;
  bool paused_ = true;
  bool dragging_ = false;
  uint64_t currentTime_ = 0;
  uint64_t lastSeek_ = 0;
  uint64_t formatFlags_ = 0;
  // The position display follows the packets every `heartbeatPeriod_` heartbeats.
  int heartbeatPeriod_ = 0;
  int heartbeatCountdown_ = 0;
};

// The folder and the name of a path that may use either separator (the later one
// counts); the folder keeps its separator.
struct SplitPath {
  std::string folder;
  std::string name;
};
SplitPath SplitAtLastSeparator(std::string_view path);
// A folder as this machine names it, ending in '/': Windows fixed folders ("c:\data\")
// are mapped, '\' separators become '/'.
std::string NormalizeFolder(std::string_view folder);
// The list entry to select for the current file: the first whose text begins with
// `name` (without regard to case), looking from the second entry on and then at the
// first; -1 when none does or the name is empty.
int ListIndexFor(const std::vector<std::string>& names, std::string_view name);

}  // namespace tavrelgui
