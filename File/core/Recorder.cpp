// The recorder's opening, its form and view, the operator's commands and the way
// handlers leave message boxes and starts for a dispatch of their own.

#include "File/core/Recorder.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "File/core/FileNames.h"
#include "NexoraSim/config/SortingFiles.h"
#include "NexoraSim/config/TCFUtils.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/DiskSpace.h"
#include "platform/kernel/Names.h"

namespace filecore {

RecorderServices DefaultRecorderServices() {
  RecorderServices s;
  s.writeConfiguration = [](const std::string& path, std::function<void(bool)> done) {
    // The writer reports progress as well as the end, so `done` is held back until 100 percent or
    // a failure: Success at 40 percent passes silently, Success at 100 gives true, and an error at
    // 40 gives false at once.
    WriteTCFAsync(path.c_str(), nullptr,
                  [done](unsigned, tcf::tcfResult result, const char*, qzStateTCF, unsigned percent) {
                    if (percent == 100 || result != tcf::Success) done(result == tcf::Success);
                  },
                  0);
  };
  s.saveSortingRules = [](const std::string& path, ConfigMessages& messages) {
    // The result is inverted: SaveSortingRules gives a nonzero value on failure, while this
    // service promises true when it worked.
    return !SaveSortingRules(path.c_str(), messages);
  };
  s.freeSpace = [](const std::string& folder) { return platform::FreeBytesForUser(folder); };
  s.createWriter = [](filewriters::FileLayout layout, int type, const filewriters::RecorderState& recorder,
                      const filewriters::InstrumentConfig& config, const std::string& base) {
    return filewriters::CreateWriter(layout, type, recorder, config, base);
  };
  s.wallClock = [] { return std::time(nullptr); };
  s.monotonicNs = [] { return platform::MonotonicNs(); };
  return s;
}

// config_ and log_ read setup_ rather than the parameter, which has been moved from by then. This
// holds because setup_ is declared before both in the class; keep that order.
Recorder::Recorder(IRecorderWindow& window, RecorderSetup setup, RecorderServices services)
    : window_(&window),
      setup_(std::move(setup)),
      services_(std::move(services)),
      config_(setup_.instance),
      log_(setup_.logFileName, setup_.layout),
      reader_(instlib::client::DrainRules{instlib::client::kPacketsPerDrain, false, true, false}) {}

Recorder::~Recorder() = default;

// ---- opening ----

void Recorder::Open(const FileSettings& settings, const FileCommandLine& commandLine) {
  settings_ = settings;
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  multiInstrument_ = status && qzIsMultiInstrument(status);

  // The first digital output carries the sync pulse.
  const uint32_t total = status ? std::min<uint32_t>(qzReadChanCounts(status).total, qzMAX_CHANS) : 0;
  // 0 means that no digital output was found. The loop ends at the lowest matching channel, and
  // channel numbers start at 1.
  syncChannel_ = 0;
  for (uint32_t chan = 1; chan <= total && syncChannel_ == 0; ++chan)
    if (qzIsChanDigitalOut(chan)) syncChannel_ = chan;

  view_.groups = {};
  referenceInstrument_ = 0;
  // The first running instrument becomes the reference, kept 0-based: if 1 is stopped and 2 runs,
  // the value is 1. With none running it stays 0.
  for (uint32_t i = 1; i <= 3; ++i)
    if (qzGetInstrumentState(i) == qzINSTRUMENT_RUNNING) {
      referenceInstrument_ = i - 1;
      break;
    }
  currentTime_ = 0;

  // Settings into the form.
  form_.recordForSeconds = settings.recordFor;
  form_.autoIncrement = settings.autoIncrement;
  form_.remoteEnabled = settings.remote.enabled;
  // With several instruments the saved types give way to the newest format, 3 for plain files and
  // 1 for sessions. The form's index is then 0, because FormatNames offers a single entry.
  fileType_ = multiInstrument_ ? 3 : settings.fileType;
  tocType_ = multiInstrument_ ? 1 : settings.tocType;
  form_.format = multiInstrument_ ? 0 : (setup_.layout == Layout::Files ? fileType_ : tocType_);
  form_.fileName = platform::MapFixedFolder(settings.filePath) + "/datafile";
  form_.storageFolder = AbsolutePath(settings.folderPath, "/");
  form_.patient.institution = settings.institutionName;
  // The order sets who wins: archive naming replaces the names from the settings, and a
  // command-line name further down replaces either of them.
  if (auto archive = ArchiveNaming(setup_.cartType, setup_.patientId, setup_.cableSN, services_.wallClock())) {
    form_.fileName = archive->fileName;
    form_.storageFolder = archive->storageFolder;
  }

  // The command line: a name or comment it may not use refuses its start as well.
  const bool acceptable = IsAcceptablePath(commandLine.fileName) && IsPlainText(commandLine.comment);
  // commandLineStart_ is set in the other branch alone, so a refused name or comment leaves the
  // start untaken. No handler is running here, so Tell shows its box at once.
  if (!acceptable) {
    Tell(RefusedNameText(IsAcceptablePath(commandLine.fileName) ? commandLine.comment : commandLine.fileName),
         kErrorCaption, box::kOk | box::kIconWarning);
  } else {
    if (!commandLine.fileName.empty()) {
      (setup_.layout == Layout::Files ? form_.fileName : form_.storageFolder) =
          Bounded(commandLine.fileName, kFileNameChars);
    }
    if (!commandLine.comment.empty()) form_.description = Bounded(commandLine.comment, kDescriptionChars);
    commandLineStart_ = commandLine.start;
    if (commandLineStart_ && setup_.layout == Layout::Sessions) FillEmptyPatientFields();
  }

  // Runs after the command line is taken, so a name given there is normalized like one that was
  // typed.
  NormalizeName();
  UpdateGroupAvailability();

  // The raw stream is left out of recordings while "DisableRaw" is set.
  if (auto* writable = qzGetStatusBuffer(0)) {
    // Both cases write the flag, so one left set in the status buffer by an earlier setting is
    // cleared when the raw stream is wanted.
    if (settings.disableRaw)
      qzSetSystemFlags(writable, qzSYSFLAG_RAWSTREAM_OFF);
    else
      qzClearSystemFlags(writable, qzSYSFLAG_RAWSTREAM_OFF);
  }
  writerState_.recordSpikes = true;
  writerState_.recordEvents = true;
  recording_ = latch_ = paused_ = false;
  SetRecordingLook(false);

  char source[16] = {};
  uint32_t rate = 0;
  tracker_.known = qzGetVideoSource(source, &rate, 1) == qzRESULT_OK;
  // strnlen bounds the copy to the buffer, in case the name fills it without a terminator.
  if (tracker_.known) tracker_.videoSource = std::string(source, strnlen(source, sizeof source));
  view_.trackerButton = tracker_.known;

  window_->SetTimer(kTimerSecond, kSecondMs);
  SendKinetraSync(settings.kinetraSync ? 1 : 0);
  ShowForm();
  ShowView();
}

// Starts from the settings kept since opening, so values without a form entry, such as the remote
// rules, survive; then the operator's entries go over them. TakeForm must come first, or edits not
// yet read from the window would be lost.
FileSettings Recorder::CurrentSettings() {
  TakeForm();
  FileSettings s = settings_;
  s.recordFor = form_.recordForSeconds;
  s.autoIncrement = form_.autoIncrement;
  s.remote.enabled = form_.remoteEnabled;
  s.fileType = fileType_;
  s.tocType = tocType_;
  const std::string folder = FolderPart(form_.fileName);
  // A file name without a folder part leaves nothing to store, so the storage folder stands in.
  s.filePath = folder.empty() ? form_.storageFolder : folder;
  s.folderPath = form_.storageFolder;
  s.institutionName = form_.patient.institution;
  return s;
}

// qzIsRecording decides whether to ask, recording_ whether this object has something to stop. Busy
// covers the question too, so data that arrives while the box is open waits until the answer has
// been acted on.
bool Recorder::ConfirmClose() {
  if (!qzIsRecording(0)) return true;
  Busy busy(*this);
  if (window_->MessageBox(kClosingQuestion, kClosingCaption, box::kYesNo) != box::kYes) return false;
  if (recording_) {
    StopRecording();
    Log(kLogHaltedClosed);
  }
  return true;
}

namespace {

// What the recorder shows and asks once its window has gone: nothing; the form stays as it
// was last taken, and a question gets the answer that changes nothing.
class GoneWindow : public IRecorderWindow {
 public:
  void ReadForm(RecorderForm&) override {}
  void ShowForm(const RecorderForm&) override {}
  void ShowView(const RecorderView&) override {}
  int MessageBox(const std::string&, const std::string&, unsigned type) override {
    // The low four bits hold the button set, the higher ones icon and default button. A yes/no
    // question with icon and second default is 0x124; masked it is 0x4, so the answer is No.
    const unsigned buttons = type & 0xF;
    return buttons == box::kYesNo ? box::kNo : buttons == box::kRetryCancel ? kCancel : kOkAnswer;
  }
  void PostDeferred() override {}
  void ShowNotice(Notice, const std::string&) override {}
  StorageAlertState GetStorageAlert() const override { return {}; }
  void SetStorageAlert(AlertCommand) override {}
  void SetTimer(unsigned, unsigned) override {}
  void KillTimer(unsigned) override {}
  void Flash() override {}
  void SetFocus(Focus) override {}
  void EndWindow() override {}

 private:
  static constexpr int kOkAnswer = 1, kCancel = 2;
};

}  // namespace

void Recorder::CloseWithoutWindow() {
  // Static, because window_ goes on pointing to it after this method returns.
  static GoneWindow gone;
  // The form has to be read while window_ is still the real window; GoneWindow's ReadForm leaves
  // the form untouched.
  TakeForm();
  window_ = &gone;
  Close();
}

void Recorder::Close() {
  if (recording_) {
    StopRecording();
    Log(kLogHaltedClosed);
  }
  for (unsigned id : {kTimerSecond, kTimerPulseStep, kTimerPulseTrain}) window_->KillTimer(id);
  // Emptied after the stop, so starts and messages the stop itself may have queued are dropped as
  // well.
  pendingStarts_.clear();
  pendingMessages_.clear();
}

// ---- the form and the view ----

void Recorder::TakeForm() {
  window_->ReadForm(form_);
  form_.description = Bounded(form_.description, kDescriptionChars);
  // The writer's state takes its description and session details from here, so a sequence that
  // needs current entries has to take the form first.
  writerState_.description = form_.description;
  writerState_.session = form_.patient;
}

void Recorder::ShowForm() { window_->ShowForm(form_); }

void Recorder::ShowView() { window_->ShowView(view_); }

std::string Recorder::Title(std::string_view suffix) const { return setup_.baseTitle + std::string(suffix); }

std::string Recorder::BaseOfForm() const {
  return form_.fileName + (form_.autoIncrement ? form_.fileNumber : std::string());
}

void Recorder::NormalizeName() {
  if (setup_.layout == Layout::Files) {
    form_.fileName = NormalizeFileName(form_.fileName, form_.storageFolder);
  } else {
    form_.storageFolder = AbsolutePath(CutDataExtension(form_.storageFolder), "/");
  }
  UpdatePathDisplay();
}

// The text counts for sessions alone, where an empty one means the storage folder. Plain files
// ignore it and build the base from the form, so currentBase_ changes with each call that follows
// an edit.
void Recorder::UpdatePathDisplay(const std::string& text) {
  if (setup_.layout == Layout::Files) {
    currentBase_ = BaseOfForm();
    view_.pathDisplay = currentBase_ + ".nev or .ns*";
    displayName_ = LastComponent(currentBase_);
  } else {
    currentBase_ = text.empty() ? form_.storageFolder : text;
    view_.pathDisplay = currentBase_;
    displayName_ = LastComponent(currentBase_);
  }
}

void Recorder::FillEmptyPatientFields() {
  filewriters::SessionInfo& p = form_.patient;
  for (std::string* field : {&p.id, &p.first, &p.last, &p.institution})
    if (field->empty()) *field = "N/A";
  // Unlike the text fields, the date is overwritten even when filled. tm counts months from 0 and
  // years from 1900, so month 2 and year 124 give "03" and "2024".
  tm local{};
  const time_t now = services_.wallClock();
  localtime_r(&now, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%2.2i", local.tm_mon + 1);
  p.month = text;
  std::snprintf(text, sizeof text, "%2.2i", local.tm_mday);
  p.day = text;
  std::snprintf(text, sizeof text, "%4.4i", local.tm_year + 1900);
  p.year = text;
}

std::vector<std::string> Recorder::FormatNames() const {
  std::vector<std::string> names = setup_.layout == Layout::Files
                                       ? std::vector<std::string>{"File Specification 2.1", "File Specification 2.2",
                                                                  "File Specification 2.3", "File Specification 3.0"}
                                       : std::vector<std::string>{"TOC 2.0", "TOC 3.0"};
  // Erases all but the last name, so a plain-file list keeps "File Specification 3.0" alone and
  // selection 0 stands for type 3.
  if (multiInstrument_) names.erase(names.begin(), names.end() - 1);
  return names;
}

// ---- commands ----

void Recorder::OnStartButton() {
  Busy busy(*this);
  if (!recording_) {
    Log(kLogStarted);
    StartRecording();
  } else if (paused_ && setup_.layout == Layout::Sessions) {
    // The optional is tested for having a value, which tells whether the disk could be queried;
    // the number of free bytes is not compared here.
    if (services_.freeSpace(StorageFolder())) {
      Log(kLogResumed);
      ResumeWhenRead();
    } else {
      Tell(kDiskErrorText, kDiskErrorCaption, box::kOk);
      Log(kLogNoDisk);
    }
  }
  // A running recording keeps its button as it is.
  ShowView();
}

// Three states are told apart: running pauses, paused with a resume still waiting cancels that
// resume, and plainly paused asks for one. The waiting case must be tested before the plain one,
// which would otherwise catch it.
void Recorder::OnPauseButton() {
  Busy busy(*this);
  if (recording_ && !paused_) {
    PauseRecording();
    Log(kLogPaused);
  } else if (recording_ && paused_ && resumeWaiting_) {
    resumeWaiting_ = false;  // pressed again before the resume took effect: it stays paused
  } else if (recording_ && paused_) {
    ResumeWhenRead();
  }
  ShowView();
}

void Recorder::OnStopButton() {
  Busy busy(*this);
  if (recording_) {
    StopRecording();
    Log(kLogStopped);
  }
  ShowView();
}

void Recorder::OnNewSession() {
  Busy busy(*this);
  StopRecording();
  ShowForm();
  ShowView();
}

// The name and number edits are disabled from the moment a recording starts: a focus they
// lose then goes with their disabling, and the recording keeps its base path.
void Recorder::OnFileNameChanged() {
  if (!view_.entriesEnabled) return;
  TakeForm();
  NormalizeName();
  ShowForm();
  ShowView();
}

void Recorder::OnFileNumberChanged() {
  if (!view_.numberEnabled) return;
  TakeForm();
  // Parsing and formatting again replaces what was typed by the number's normal text before the
  // base path is built from it.
  form_.fileNumber = FileNumberText(ParseFileNumber(form_.fileNumber));
  UpdatePathDisplay();
  ShowForm();
  ShowView();
}

void Recorder::OnAutoIncrementClicked() {
  TakeForm();
  view_.numberEnabled = form_.autoIncrement && !recording_;
  NormalizeName();
  ShowForm();
  ShowView();
}

void Recorder::OnRecordForChanged() {
  TakeForm();
  // Recorded beats come 100 to the second, and the new duration counts from now, not from the
  // start: 12345 beats are 123 seconds, so an entry of 10 sets the limit to 133.
  recordForLimit_ = recordedBeats_ / 100 + form_.recordForSeconds;
}

void Recorder::OnRemoteEnabledClicked() { TakeForm(); }

void Recorder::OnFormatSelected(int selection) {
  const int count = static_cast<int>(FormatNames().size());
  if (selection < 0 || selection >= count) return;
  // With the multi-instrument flag only the last format is offered.
  const int type = multiInstrument_ ? (setup_.layout == Layout::Files ? 3 : 1) : selection;
  (setup_.layout == Layout::Files ? fileType_ : tocType_) = type;
  // The form keeps the position in the list, not the type; with several instruments these differ,
  // position 0 against type 3 or 1.
  form_.format = selection;
  view_.trackerButton = tracker_.known;
}

void Recorder::OnFileOptionChanged(int row, bool checked) {
  if (recording_) return;
  if (row == 0) {
    writerState_.recordSpikes = checked;
  } else if (row == 1) {
    writerState_.recordEvents = checked;
  } else if (row >= 2 && row <= 9) {
    // Rows 2 to 9 map to indexes 0 to 7, so sample group 1 is row 2 and index 0.
    GroupRow& group = view_.groups[row - 2];
    // An unavailable row keeps its state.
    if (group.available) group.checked = checked;
    // Takes the row's own state rather than `checked`, so a click on an unavailable row changes
    // nothing for the writer, and ShowView puts the display back.
    writerState_.groupRecorded[row - 2] = group.checked;
  }
  ShowView();
}

void Recorder::OnStorageOptionsChanged(const FileSettings& changed) {
  // Just the fields of the storage options are copied; the rest of `changed` is ignored, so it
  // cannot undo other settings.
  settings_.trainPulseEnabled = changed.trainPulseEnabled;
  settings_.trainPulseInverted = changed.trainPulseInverted;
  settings_.removeNoise = changed.removeNoise;
  settings_.kinetraSync = changed.kinetraSync;
  settings_.disableRaw = changed.disableRaw;
  if (changed.fileSplitInterval != settings_.fileSplitInterval) {
    settings_.fileSplitInterval = changed.fileSplitInterval;
    const uint64_t interval = settings_.fileSplitInterval, seconds = recordedBeats_ / 100;
    // The next split is the first whole multiple of the interval after the recorded time: 10000
    // seconds at 7200 give (1 + 1) * 7200 = 14400. An interval of 0 skips the division and sets 0.
    nextSplitAt_ = interval == 0 ? 0 : (seconds / interval + 1) * interval;
  }
  if (auto* status = qzGetStatusBuffer(0)) {
    if (settings_.disableRaw)
      qzSetSystemFlags(status, qzSYSFLAG_RAWSTREAM_OFF);
    else
      qzClearSystemFlags(status, qzSYSFLAG_RAWSTREAM_OFF);
  }
  if (settings_.trainPulseEnabled) SetSyncOutput(0);
}

void Recorder::SetRemoteSettings(const RemoteSettings& remote) {
  settings_.remote = remote;
  form_.remoteEnabled = remote.enabled;
  ShowForm();
}

// ---- what handlers leave for later ----

void Recorder::EndBusy() {
  // Sequences nest, for instance when Tell opens a box inside a command, so the outermost end
  // alone asks for the deferred run.
  if (--busyDepth_ != 0) return;
  // What arrived while the sequence ran is taken up in a dispatch of its own.
  if (drainOwed_ || closeRequested_ || !pendingStarts_.empty() || !pendingMessages_.empty()) RequestDeferred();
}

void Recorder::RequestDeferred() {
  // One posted request is enough, since RunDeferred takes up whatever has gathered by the time it
  // runs.
  if (deferredPosted_) return;
  deferredPosted_ = true;
  window_->PostDeferred();
}

void Recorder::Tell(const std::string& text, const std::string& caption, unsigned type) {
  // Inside a handler the message is queued, because a box would run an event loop in the middle of
  // the drain or timer. Elsewhere it is shown directly, and Busy makes data wait meanwhile.
  if (InHandler()) {
    pendingMessages_.push_back({text, caption, type});
    RequestDeferred();
    return;
  }
  Busy busy(*this);
  window_->MessageBox(text, caption, type);
}

void Recorder::QueueStart(PendingStart start) {
  pendingStarts_.push_back(start);
  RequestDeferred();
}

void Recorder::QueueClose() {
  // Set before the notice is ended, so that the loop in RunDeferred sees it on return and shows no
  // further message.
  closeRequested_ = true;
  // A notice open now goes first; the close follows when its loop has returned.
  if (noticeDepth_ > 0) window_->EndMessageBoxes();
  RequestDeferred();
}

bool Recorder::RunDeferred() {
  // Cleared first, so that requests made while this runs can post another dispatch.
  deferredPosted_ = false;
  if (busyDepth_ > 0 || noticeDepth_ > 0) {
    // Inside a message box: what is left is taken up when it ends.
    return false;
  }
  // Notices tell what has happened and ask nothing: data and requests go on meanwhile.
  while (!pendingMessages_.empty() && !closeRequested_) {
    // Copied and removed before the box opens, because handlers running in its event loop may add
    // to the queue.
    const PendingMessage message = pendingMessages_.front();
    pendingMessages_.pop_front();
    NoticeOpen notice(*this);
    window_->MessageBox(message.text, message.caption, message.type);
  }
  {
    // The inner block ends Busy before OnWait is called below; with the depth still above 0,
    // OnWait would merely note the data as owed again.
    Busy busy(*this);
    while (!pendingStarts_.empty() && !closeRequested_) {
      const PendingStart start = pendingStarts_.front();
      pendingStarts_.pop_front();
      RunStart(start);
    }
  }
  // A close goes before owed data: the flags are reset, the window is told to end, and true lets
  // it clear its pending mark although nothing was drained.
  if (closeRequested_) {
    closeRequested_ = false;
    drainOwed_ = false;
    window_->EndWindow();
    return true;
  }
  if (!drainOwed_) return false;
  drainOwed_ = false;
  return OnWait(qzRESULT_OK);
}

void Recorder::RunStart(PendingStart start) {
  // Several starts can be queued before the first one runs; once a recording is under way the
  // others are dropped without a log entry.
  if (recording_) return;
  switch (start.source) {
    case StartSource::CommandLine:
      StartRecording();
      Log(kLogStartedByCommandLine);
      break;
    case StartSource::Request:
      StartRecording();
      Log(kLogStartedByRequest);
      break;
    case StartSource::StartButton:
      Log(kLogStarted);
      StartRecording();
      break;
    case StartSource::Remote:
      StartRecording();
      Log(kLogStartedRemotely);
      // When one packet matched both a start and a stop rule, the recording is opened and closed
      // again at once. The second test skips the stop if the start did not succeed.
      if (start.thenStop && recording_) {
        StopRecording();
        Log(kLogStoppedRemotely);
      }
      break;
  }
  ShowForm();
  ShowView();
}

bool Recorder::OnWait(int code) {
  if (busyDepth_ > 0) {
    // A message box of a sequence is up: new packets and the main program's end wait
    // until the sequence ends. A quiet slice owes nothing: its pending mark is cleared, or
    // the data thread would never report new packets again.
    if (code == qzRESULT_OK) drainOwed_ = true;
    if (code == qzRESULT_NO_MAIN_PROGRAM) closeRequested_ = true;
    return code != qzRESULT_OK && code != qzRESULT_NO_MAIN_PROGRAM;
  }
  // While this scope lives, Tell queues its messages, so nothing in the drain can open a box;
  // RunDeferred shows them afterwards.
  InHandlerScope scope(*this);
  if (code == qzRESULT_OK) {
    Drain();
  } else if (code == qzRESULT_NO_MAIN_PROGRAM) {
    QueueClose();
  }
  return true;
}

void Recorder::OnTimer(unsigned id) {
  // busyDepth_ is not looked at here, so a tick arriving in the event loop of a sequence's message
  // box is still handled. Code reached from timers must cope with a half-finished sequence.
  InHandlerScope scope(*this);
  switch (id) {
    case kTimerSecond: OnOneSecond(); break;
    case kTimerPulseStep: OnPulseStep(); break;
    case kTimerPulseTrain: pulse_.Arm(); break;
    default: break;
  }
}

void Recorder::Messages::Notice(const std::string& text) { recorder_.Tell(text, "", box::kOk); }

void Recorder::Messages::FileError(const std::string& text) {
  recorder_.Tell(text, "File Error", box::kOk | box::kIconWarning);
}

// ---- log ----

uint64_t Recorder::NewestTime() const {
  uint64_t time = 0;
  qzGetRecBufferTime(&time, 0);
  return time;
}

// A time of 0 stands for "now" and is replaced by the newest time in the receive buffer; that may
// itself be 0 if the buffer gives none.
void Recorder::Log(int code, uint64_t time) { log_.Write(code, time ? time : NewestTime()); }

}  // namespace filecore
