#pragma once
// The recording program's controller: one recording at a time, in plain files (a NEV and
// NSx set per start) or in table-of-contents sessions. It decides when a recording
// starts, pauses, resumes, splits and stops; names the files; feeds every recorded packet
// of the receive ring to the writer; tells the main program what it does by
// file-configuration packets; watches the storage; follows remote-control inputs; runs
// the sync-pulse train; and keeps the event log. Everything runs on the window's thread.
//
// The window (IRecorderWindow) calls in with the operator's commands, the data thread's
// wait results (OnWait), its timers (OnTimer) and RunDeferred; it shows RecorderView.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "File/core/CommandLine.h"
#include "File/core/EventLog.h"
#include "File/core/FileSettings.h"
#include "File/core/RecorderTexts.h"
#include "File/core/RecorderWindow.h"
#include "File/core/RemoteControl.h"
#include "File/core/RequestReaders.h"
#include "File/core/StorageOptions.h"
#include "File/core/SyncPulse.h"
#include "File/writers/InstanceConfig.h"
#include "File/writers/TocFile.h"
#include "NexoraSim/config/ConfigMessages.h"
#include "instlib/client/ReceiveRingReader.h"

namespace filecore {

// Message-box types and answers, with the window system's values.
namespace box {
constexpr unsigned kOk = 0x0, kYesNo = 0x4, kRetryCancel = 0x5;
constexpr unsigned kIconQuestion = 0x20, kIconWarning = 0x30, kIconInformation = 0x40;
constexpr unsigned kDefaultSecond = 0x100;
constexpr int kYes = 6, kNo = 7;
}  // namespace box

// What the recorder knows of its surroundings at opening.
struct RecorderSetup {
  Layout layout = Layout::Files;
  unsigned instance = 0;      // the program's --instance
  std::string baseTitle = "File Storage";
  std::string logFileName;    // the shared setting "Log File Name"
  std::string cartType = "meridane";
  std::string patientId, cableSN;
  std::string computerName;
};

// The recorder's ways out to the system, replaceable in tests.
struct RecorderServices {
  // Writes the configuration of the instance to a .tcf file; `done` (any thread) gets
  // whether it worked.
  std::function<void(const std::string& path, std::function<void(bool)> done)> writeConfiguration;
  // Saves the sorting rules to a .csr file, telling its problems; true when it worked.
  std::function<bool(const std::string& path, ConfigMessages& messages)> saveSortingRules;
  // Bytes free for the user on the disk of a folder, nothing when the query fails.
  std::function<std::optional<uint64_t>(const std::string& folder)> freeSpace;
  std::function<std::unique_ptr<filewriters::CNevFile>(filewriters::FileLayout, int type,
                                                       const filewriters::RecorderState&,
                                                       const filewriters::InstrumentConfig&, const std::string&)>
      createWriter;
  std::function<time_t()> wallClock;
  std::function<int64_t()> monotonicNs;
};
RecorderServices DefaultRecorderServices();

class Recorder : public instlib::client::IPacketSink {
 public:
  Recorder(IRecorderWindow& window, RecorderSetup setup, RecorderServices services = DefaultRecorderServices());
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // ---- opening and closing ----
  // Takes the settings and the command line (its start acts at the first data message).
  void Open(const FileSettings& settings, const FileCommandLine& commandLine);
  // The settings to keep, with the operator's current entries.
  FileSettings CurrentSettings();
  // The window closes: a running recording stops (log 17), the timers end.
  void Close();
  // The window has gone with its display: the form is taken as it stands, then the close
  // runs as Close does (the recording's files finished), and nothing more is shown in the
  // window or asked of it.
  void CloseWithoutWindow();
  // The closing question of a window that still records; false keeps the window open.
  bool ConfirmClose();

  // ---- the operator's commands ----
  void OnStartButton();
  void OnPauseButton();
  void OnStopButton();
  void OnNewSession();
  void OnFileNameChanged();   // the name edit lost the focus, or Browse chose a name
  void OnFileNumberChanged();
  void OnAutoIncrementClicked();
  void OnRecordForChanged();
  void OnRemoteEnabledClicked();
  void OnFormatSelected(int selection);
  // Row 0 spike events, row 1 external events, row 1 + g sample group g.
  void OnFileOptionChanged(int row, bool checked);
  // The storage options closed with OK.
  void OnStorageOptionsChanged(const FileSettings& settings);
  void SetRemoteSettings(const RemoteSettings& remote);

  // ---- the window's messages ----
  // A wait result of the data thread (0 data, 2 main program gone, 11 quiet). False when
  // it must come again later (a start or stop sequence runs): the window then leaves its
  // pending mark set, and the recorder asks for it again when the sequence has ended.
  bool OnWait(int code);
  void OnTimer(unsigned id);
  // Runs what handlers left (messages, starts, a close, a deferred data message). True
  // when a data message was handled: the window clears its pending mark then.
  bool RunDeferred();

  // ---- what the window and the tests read ----
  const RecorderView& View() const { return view_; }
  const RecorderForm& Form() const { return form_; }
  Layout GetLayout() const { return setup_.layout; }
  bool Recording() const { return recording_; }
  bool Paused() const { return paused_; }
  bool TriggerLatch() const { return latch_; }
  bool StorageHalt() const { return storageHalt_; }
  const filewriters::CNevFile* Writer() const { return writer_.get(); }
  const std::string& CurrentBasePath() const { return currentBase_; }
  uint64_t RecordedHeartbeats() const { return recordedBeats_; }
  uint64_t CurrentInstrumentTime() const { return currentTime_; }
  uint32_t PacketsWritten() const { return packets_; }
  uint32_t SpikesWritten() const { return spikes_; }
  const SpikeLoad& MeasuredSpikeLoad() const { return load_; }
  const filewriters::RecorderState& WriterState() const { return writerState_; }
  int FileType() const { return fileType_; }
  int TocType() const { return tocType_; }
  // The formats the list offers (the last one only with the multi-instrument flag).
  std::vector<std::string> FormatNames() const;

  // The video-tracking program as its packets tell it (the window's info box shows it).
  struct Tracker {
    bool known = false;
    std::string fileName, userName, videoSource, status;
  };
  const Tracker& TrackerInfo() const { return tracker_; }

 private:
  // A start asked for by a handler, run from RunDeferred.
  enum class StartSource { CommandLine, Request, StartButton, Remote };
  struct PendingStart {
    StartSource source;
    bool thenStop = false;  // a remote Stop rule matched the same packet
  };
  struct PendingMessage {
    std::string text, caption;
    unsigned type;
  };

  // Sequences (RecorderSequences.cpp).
  void StartRecording();
  int Ask(const std::string& text, const std::string& caption, unsigned type);
  void CreateFiles();
  void CreateSession();
  bool OpenWriter(filewriters::FileLayout layout, int type, const std::string& base);
  void PauseRecording();
  bool ResumeRecording();
  void ResumeWhenRead();
  void ResumeWaiting();
  bool ContinueInNewFiles();
  void SplitSession();
  void StopRecording();
  void RestartOnCriticalLoad();
  void OnDiskFull();
  void SetRecordingLook(bool recording);
  void ClearCounters();
  void WriteConfiguration(const std::string& base);
  void WriteRecordingState(int state);
  bool Blocked();
  void SendFileConfig(uint8_t recording, uint32_t options);
  void SendKinetraSync(uint32_t value);
  void WriteFileNameToSerial();

  // The pump (RecorderPump.cpp).
  bool OnDrainBegins(const instlib::client::DrainResult& plan) override;
  bool OnPacket(const qzPKT_HEADER& packet) override;
  void Drain();
  bool OnIdlePacket(const qzPKT_HEADER& packet);
  bool OnRecordingPacket(const qzPKT_HEADER& packet);
  bool OnIdleFileConfig(const qzPKT_HEADER& packet);
  bool OnRecordingFileConfig(const qzPKT_HEADER& packet);
  // Options every state takes alike: a video-tracking program, a close, others' reports.
  bool OnOtherFileConfig(const FileConfigRequest& request);
  bool TakeRequestTexts(const FileConfigRequest& request);
  void OnPatientInfo(const qzPKT_HEADER& packet);
  void OnHeartbeat(const qzPKT_HEADER& packet);
  void OnKinetra(const qzPKT_HEADER& packet);
  void OnGroup(const qzPKT_HEADER& packet);
  void OnSpike(const qzPKT_HEADER& packet);
  void OnInput(const qzPKT_HEADER& packet, InputKind kind);
  void OnTrackerAnnounced(const FileConfigRequest& request);
  void WarnOfFormat(const char* warning);
  void OnEvent(const qzPKT_HEADER& packet);
  bool OnIdleInput(const qzPKT_HEADER& packet, InputKind kind);
  void CheckWriter();
  void LogLevel(unsigned level);

  // The one-second tick and the storage watch (RecorderTick.cpp).
  void OnOneSecond();
  void ShowRecordedTime();
  void CheckStorage();
  void UpdateStorageAlert(bool low);
  void CheckSplit();
  void UpdateGroupAvailability();
  void OnPulseStep();
  void SetSyncOutput(uint8_t level);
  void StartPulseTrain();
  void StopPulseTrain();
  std::string StorageFolder() const;

  // Names and the form (Recorder.cpp).
  void NormalizeName();
  void UpdatePathDisplay(const std::string& text = {});
  std::string BaseOfForm() const;
  void TakeForm();
  void ShowForm();
  void ShowView();
  void FillEmptyPatientFields();
  bool InHandler() const { return handlerDepth_ > 0; }
  void Tell(const std::string& text, const std::string& caption, unsigned type);
  void QueueStart(PendingStart start);
  void RunStart(PendingStart start);
  void RequestDeferred();
  void QueueClose();
  void Log(int code, uint64_t time = 0);
  uint64_t NewestTime() const;
  std::string Title(std::string_view suffix = {}) const;

  // A sequence or a message box runs: data messages that arrive meanwhile (inside a
  // message box's event loop) wait, and are asked for again when it ends.
  class Busy {
   public:
    explicit Busy(Recorder& recorder) : recorder_(recorder) { ++recorder_.busyDepth_; }
    ~Busy() { recorder_.EndBusy(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    Recorder& recorder_;
  };
  void EndBusy();
  // A notice (a message box that only tells) is open: the recorder is whole meanwhile, so
  // data messages are taken as ever and a request to close ends the notice.
  class NoticeOpen {
   public:
    explicit NoticeOpen(Recorder& recorder) : recorder_(recorder) { ++recorder_.noticeDepth_; }
    ~NoticeOpen() { --recorder_.noticeDepth_; }
    NoticeOpen(const NoticeOpen&) = delete;
    NoticeOpen& operator=(const NoticeOpen&) = delete;

   private:
    Recorder& recorder_;
  };
  // A handler runs: no message box may be shown now.
  class InHandlerScope {
   public:
    explicit InHandlerScope(Recorder& recorder) : recorder_(recorder) { ++recorder_.handlerDepth_; }
    ~InHandlerScope() { --recorder_.handlerDepth_; }
    InHandlerScope(const InHandlerScope&) = delete;
    InHandlerScope& operator=(const InHandlerScope&) = delete;

   private:
    Recorder& recorder_;
  };

  // The configuration files' problems, told as the recorder tells its own.
  class Messages : public ConfigMessages {
   public:
    explicit Messages(Recorder& recorder) : recorder_(recorder) {}
    void Notice(const std::string& text) override;
    void FileError(const std::string& text) override;

   private:
    Recorder& recorder_;
  };

  IRecorderWindow* window_;  // the window, or one that shows nothing once it has gone
  const RecorderSetup setup_;
  RecorderServices services_;
  filewriters::InstanceConfig config_;
  EventLog log_;
  FileSettings settings_;
  RecorderForm form_;
  RecorderView view_;
  filewriters::RecorderState writerState_;
  std::unique_ptr<filewriters::CNevFile> writer_;
  instlib::client::ReceiveRingReader reader_;
  SyncPulseTrain pulse_;
  Messages messages_{*this};

  // States.
  bool recording_ = false;
  bool paused_ = false;
  bool latch_ = false;
  bool storageHalt_ = false;
  bool needNewFiles_ = false;   // a storage failure paused the recording: it goes on in new files
  bool commandLineStart_ = false;
  // A resume the operator asked for waits for the reader: what the main program had
  // published before it, and the reader had not read yet, belongs to the pause.
  bool resumeWaiting_ = false;
  uint32_t pauseBacklog_ = 0;  // packets of the pause still to read
  int fileType_ = 3;
  int tocType_ = 1;
  bool multiInstrument_ = false;
  uint32_t referenceInstrument_ = 0;  // 0-based
  uint32_t syncChannel_ = 0;
  uint32_t spikeChannels_ = 0;  // spike packets come on channels 1 to this

  // Counters and times.
  uint64_t recordedBeats_ = 0, elapsedBeats_ = 0;
  uint64_t recordForLimit_ = 0;  // seconds
  uint64_t currentTime_ = 0;
  uint64_t nextSplitAt_ = 0;     // recorded seconds of the next split of a session
  uint32_t spikes_ = 0, packets_ = 0, videoSyncs_ = 0, comments_ = 0, tracking_ = 0, triggers_ = 0, logEvents_ = 0;
  SpikeLoad load_;
  uint32_t packetsSinceBeat_ = 0;
  unsigned lastLoggedLevel_ = 0;
  unsigned highestLevel_ = 0;
  int64_t snoozeSeconds_ = 0;
  uint64_t bytesAtLastSecond_ = 0, bytesPerSecond_ = 0;
  unsigned continuation_ = 1;  // sets of a plain recording that went on after a failure

  // The current set.
  std::string currentBase_;
  std::string recordingBase_;  // the base path the recording was started with
  std::string displayName_;
  Tracker tracker_;

  // What handlers left for RunDeferred.
  std::deque<PendingStart> pendingStarts_;
  std::deque<PendingMessage> pendingMessages_;
  bool closeRequested_ = false;
  bool deferredPosted_ = false;
  int handlerDepth_ = 0;
  int busyDepth_ = 0;
  int noticeDepth_ = 0;
  bool drainOwed_ = false;
  bool drainStop_ = false;  // OnPacket asked the drain to end
};

}  // namespace filecore
