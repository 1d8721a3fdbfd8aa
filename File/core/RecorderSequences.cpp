// The recorder's sequences: start, create, pause, resume, split and stop, the
// critical-load restart and the disk-full path, and the reports to the main program.

#include <cstring>

#include "File/core/FileNames.h"
#include "File/core/Recorder.h"
#include "File/core/SerialOutput.h"
#include "File/writers/FileNaming.h"
#include "instlib/qzHoldings.h"
#include "instlib/qzLib.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Log.h"

namespace filecore {

namespace {

constexpr uint16_t kFileCfgLongDlen = (sizeof(qzPKT_FILECFG) - qzPKT_HEADER_SIZE) / 4;
constexpr uint16_t kKinetraDlen = (sizeof(qzPKT_KINETRA) - qzPKT_HEADER_SIZE) / 4;
constexpr uint16_t kCommentDlen = (sizeof(qzPKT_COMMENT) - qzPKT_HEADER_SIZE) / 4;
constexpr uint32_t kKinetraSyncMode = 1;
constexpr unsigned kMaxContinuations = 999;

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool InstrumentRunning(uint32_t instrument) { return qzGetInstrumentState(instrument) == qzINSTRUMENT_RUNNING; }

}  // namespace

// ---- start ----

void Recorder::StartRecording() {
  if (recording_) return;
  TakeForm();
  SendKinetraSync(settings_.kinetraSync ? 1 : 0);
  if (Blocked()) {
    view_.startChecked = false;
    ShowView();
    Tell(kBlockedText, "", box::kOk);
    return;
  }
  // Nothing may claim to record while no instrument sends anything to record.
  if (qzCountRunningInstruments() == 0) {
    view_.startChecked = false;
    ShowView();
    Tell(kNoInstrumentText, kErrorCaption, box::kOk | box::kIconWarning);
    return;
  }
  if (setup_.layout == Layout::Files) {
    std::string existing;
    for (uint32_t i = 1; i <= 3 && existing.empty(); ++i) {
      if (!InstrumentRunning(i)) continue;
      const std::string candidate = filewriters::PerInstrumentPath(BaseOfForm(), i, config_);
      if (SetExists(candidate)) existing = candidate;
    }
    if (!existing.empty() && Ask(existing + ".n*" + kOverwriteQuestion, kQueryCaption, box::kYesNo) != box::kYes) {
      latch_ = false;
      SetRecordingLook(false);
      ShowView();
      window_->SetFocus(Focus::FileName);
      return;
    }
    CreateFiles();
  } else {
    CreateSession();
  }
  if (recording_) {
    SendFileConfig(1, qzFILECFG_RECORDING);
    StartPulseTrain();
    WriteRecordingState(filewriters::kStateStarted);
  }
  ShowView();
}

int Recorder::Ask(const std::string& text, const std::string& caption, unsigned type) {
  if (InHandler()) {
    // Starts are never run inside a handler; a question there would nest the event loop.
    platform::LogError("File", "a question was asked inside a handler and taken as No: %s", text.c_str());
    return box::kNo;
  }
  Busy busy(*this);
  return window_->MessageBox(text, caption, type);
}

void Recorder::CreateFiles() {
  SetRecordingLook(true);
  ClearCounters();
  recordForLimit_ = form_.recordForSeconds;
  recordedBeats_ = elapsedBeats_ = 0;
  const std::string base = BaseOfForm();
  if (!filewriters::CreateDirectoryTree(base)) {
    SetRecordingLook(false);
    Tell(kNoFolderText, kErrorCaption, box::kOk | box::kIconWarning);
    return;
  }
  if (config_.RunningCount() == 1) {
    for (uint32_t i = 1; i <= 3; ++i)
      if (InstrumentRunning(i)) WriteConfiguration(filewriters::PerInstrumentPath(base, i, config_) + ".tcf");
  }
  if (!OpenWriter(filewriters::FileLayout::Plain, fileType_, base)) return;
  recordingBase_ = base;
  continuation_ = 1;
  recording_ = true;
  paused_ = false;
  Log(kLogSplit);
  writer_->Split();
  SendFileConfig(1, qzFILECFG_RECORDING);
}

void Recorder::CreateSession() {
  const timespec now{services_.wallClock(), 0};
  const std::string stamp = filewriters::MakeTimeStamp(now);
  const std::string base = Join(Join(form_.storageFolder, stamp), stamp);
  UpdatePathDisplay(base);
  SetRecordingLook(true);
  ClearCounters();
  recordForLimit_ = form_.recordForSeconds;
  recordedBeats_ = elapsedBeats_ = 0;
  nextSplitAt_ = settings_.fileSplitInterval;
  ShowView();
  if (DataFilesExist(base) &&
      Ask(base + ".n*" + kOverwriteQuestion, kQueryCaption, box::kYesNo | box::kIconQuestion | box::kDefaultSecond) !=
          box::kYes) {
    latch_ = false;
    SetRecordingLook(false);
    ShowView();
    window_->SetFocus(Focus::FileName);
    return;
  }
  if (!filewriters::CreateDirectoryTree(base)) {
    SetRecordingLook(false);
    Tell(kNoFolderText, kErrorCaption, box::kOk | box::kIconWarning);
    return;
  }
  WriteConfiguration(base + ".tcf");
  if (!services_.saveSortingRules(base + ".csr", messages_)) Log(kLogNoCsr);
  if (!OpenWriter(filewriters::FileLayout::TableOfContents, tocType_, base)) return;
  recordingBase_ = base;
  recording_ = true;
  paused_ = false;
  SendFileConfig(1, qzFILECFG_RECORDING);
  view_.startChecked = true;
  view_.startEnabled = false;
  view_.pauseChecked = false;
  view_.pauseEnabled = true;
}

bool Recorder::OpenWriter(filewriters::FileLayout layout, int type, const std::string& base) {
  writer_ = services_.createWriter(layout, type, writerState_, config_, base);
  const char* problem = nullptr;
  if (!writer_) {
    problem = kNoFileText;
  } else if (writer_->GetBytesWritten() == 0) {
    // No file at all (nothing chosen to record): nothing may claim to record.
    problem = kNothingSelectedText;
    writer_.reset();
  }
  if (problem) {
    SetRecordingLook(false);
    ShowView();
    Tell(problem, kErrorCaption, box::kOk | box::kIconWarning);
    return false;
  }
  needNewFiles_ = false;
  bytesAtLastSecond_ = bytesPerSecond_ = 0;
  return true;
}

// ---- pause, resume, split ----

void Recorder::PauseRecording() {
  if (!recording_ || paused_ || !writer_) return;
  ShowRecordedTime();  // what was recorded up to the pause
  view_.recordForEnabled = true;
  paused_ = true;
  // The state goes into the files before a session closes its piece.
  WriteRecordingState(filewriters::kStatePaused);
  if (setup_.layout == Layout::Files) {
    view_.title = Title(kPausedTitle);
    view_.pauseChecked = true;
    writer_->Pause();
    SendFileConfig(0, qzFILECFG_PAUSED);
  } else {
    view_.title = Title(kStoppedTitle);
    view_.pauseChecked = true;
    view_.pauseEnabled = false;
    view_.startChecked = false;
    view_.startEnabled = true;
    writer_->Pause();
    latch_ = false;
    SendFileConfig(0, qzFILECFG_STOPPED);
    WriteFileNameToSerial();
  }
  ShowView();
}

bool Recorder::ResumeRecording() {
  if (!recording_ || !paused_) return false;
  resumeWaiting_ = false;  // a resume the reader came to, or one of its own
  if (setup_.layout == Layout::Sessions) {
    TakeForm();
    recordForLimit_ = recordedBeats_ / 100 + form_.recordForSeconds;
  }
  if (Blocked()) {
    view_.startChecked = false;
    view_.pauseChecked = true;
    ShowView();
    Tell(kBlockedText, "", box::kOk);
    return false;
  }
  if (setup_.layout == Layout::Files) {
    if (needNewFiles_ || !writer_) {
      if (!ContinueInNewFiles()) return false;
    } else {
      writer_->Resume();
    }
    view_.title = Title(kRecordingTitle);
    view_.pauseChecked = false;
    paused_ = false;
    SendFileConfig(0, qzFILECFG_RECORDING);
  } else {
    view_.title = Title(kRecordingTitle);
    view_.pauseChecked = false;
    view_.pauseEnabled = true;
    view_.startChecked = true;
    view_.startEnabled = false;
    view_.recordForEnabled = false;
    recording_ = true;
    Log(kLogResumed);
    // The failure belonged to the closed piece; the next piece starts clean.
    if (needNewFiles_ && writer_) writer_->ClearError();
    needNewFiles_ = false;
    SplitSession();
  }
  WriteRecordingState(filewriters::kStateResumed);
  ShowView();
  return true;
}

void Recorder::ResumeWhenRead() {
  if (!recording_ || !paused_) return;
  unsigned level = 0, unread = 0;
  const int check = qzCheckRecBuffer(&level, &unread, 0);
  if (check == qzRESULT_OVERRUN) {
    // The reader has been moved past everything of the pause; the overrun shows as a
    // drain would have shown it.
    LogLevel(qzLOC_CRITICAL);
    highestLevel_ = qzLOC_CRITICAL;
  }
  // A refusal is told now, while the operator looks.
  if (check != qzRESULT_OK || unread == 0 || Blocked()) {
    ResumeRecording();
    return;
  }
  resumeWaiting_ = true;
  pauseBacklog_ = unread;
}

void Recorder::ResumeWaiting() {
  if (!resumeWaiting_) return;
  resumeWaiting_ = false;
  ResumeRecording();
}

bool Recorder::ContinueInNewFiles() {
  // What reached the disk stays whole in the files of the failed set; the recording goes
  // on in a set beside them, never in streams that may be dead.
  writer_.reset();
  std::string base;
  for (unsigned tries = 0; tries < kMaxContinuations; ++tries) {
    base = recordingBase_ + "-" + FileNumberText(++continuation_);
    bool taken = false;
    for (uint32_t i = 1; i <= 3; ++i)
      if (InstrumentRunning(i) && SetExists(filewriters::PerInstrumentPath(base, i, config_))) taken = true;
    if (!taken) break;
  }
  writer_ = services_.createWriter(filewriters::FileLayout::Plain, fileType_, writerState_, config_, base);
  if (!writer_ || writer_->GetBytesWritten() == 0) {
    writer_.reset();
    Tell(kNoFileText, kErrorCaption, box::kOk | box::kIconWarning);
    return false;
  }
  needNewFiles_ = false;
  currentBase_ = base;
  displayName_ = LastComponent(base);
  view_.pathDisplay = base + ".nev or .ns*";
  Log(kLogSplit);
  writer_->Split();
  return true;
}

void Recorder::SplitSession() {
  if (!writer_) return;
  recording_ = true;
  paused_ = false;
  filewriters::CreateDirectoryTree(currentBase_);
  filewriters::WriteSessionFiles(currentBase_, tocType_, writerState_.session);
  Log(kLogSplit);
  writer_->Split();
  SendFileConfig(1, qzFILECFG_RECORDING);
}

// ---- stop ----

void Recorder::StopRecording() {
  const bool wasRecording = recording_;
  recording_ = false;
  resumeWaiting_ = false;
  latch_ = false;
  paused_ = false;
  storageHalt_ = false;
  needNewFiles_ = false;
  StopPulseTrain();
  if (writer_) WriteRecordingState(filewriters::kStateStopped);
  if (setup_.layout == Layout::Files && writer_) WriteFileNameToSerial();
  SetRecordingLook(false);
  if (setup_.layout == Layout::Files) {
    if (form_.autoIncrement) {
      form_.fileNumber = FileNumberText(ParseFileNumber(form_.fileNumber) + 1);
      UpdatePathDisplay();
    }
    SendFileConfig(0, qzFILECFG_STOPPED);
  } else {
    filewriters::SessionInfo& p = form_.patient;
    for (std::string* field : {&p.id, &p.first, &p.middleInitial, &p.last, &p.month, &p.day, &p.year}) field->clear();
    window_->SetFocus(Focus::PatientId);
    // Every stop of a running recording is reported, so no program goes on seeing one.
    if (wasRecording) SendFileConfig(0, qzFILECFG_STOPPED);
  }
  writer_.reset();
  const uint32_t spikes = spikes_;
  ClearCounters();
  spikes_ = spikes;  // shown until the next start
  ShowForm();
  ShowView();
}

void Recorder::ClearCounters() {
  spikes_ = packets_ = videoSyncs_ = comments_ = tracking_ = triggers_ = logEvents_ = 0;
}

// ---- load and storage failures ----

void Recorder::RestartOnCriticalLoad() {
  if (!recording_ || paused_) return;
  Log(kLogCriticalRestart);
  if (setup_.layout == Layout::Files) {
    PauseRecording();
    window_->ShowNotice(Notice::CriticalLoad, CriticalLoadNotice(setup_.layout));
    qzResyncRecBuffer(0);
    // The reader skips what it fell behind on: the recording goes on where the data does,
    // which only its first packet tells. The resume and its comment wait for it and take
    // its time; the pause keeps that of the last packet before it.
    if (writer_) writer_->MarkAtNextData();
    if (!ResumeRecording() || !writer_) return;
    // Stamped with the instrument's own time should no data follow before the recording
    // stops; the writer keeps it behind what the pause wrote out.
    qzPKT_COMMENT comment{};
    comment.header.time = currentTime_ ? currentTime_ : NewestTime();
    comment.header.chid = qzCHID_CONFIG;
    comment.header.type = qzTYPE_COMMENT_REPORT;
    comment.header.dlen = kCommentDlen;
    comment.header.instrument = static_cast<uint8_t>(referenceInstrument_);
    comment.timeStarted = comment.header.time;
    qzSetFieldText(comment.comment, kCommentRestartText);
    writer_->WriteComment(comment.header, false);
  } else {
    window_->ShowNotice(Notice::CriticalLoad, CriticalLoadNotice(setup_.layout));
    qzResyncRecBuffer(0);
    SplitSession();
  }
}

void Recorder::OnDiskFull() {
  if (!recording_ || paused_) return;
  Log(kLogDiskFull);
  PauseRecording();
  Log(kLogPaused);
  Tell(kDiskFullText, view_.title, box::kOk);
}

void Recorder::CheckWriter() {
  if (!recording_ || paused_ || !writer_ || !writer_->InError()) return;
  platform::LogError("File", "%s", writer_->ErrorText().c_str());
  // A write that failed is a full disk at once: what was written stays whole, and a
  // resume goes on in new files.
  needNewFiles_ = true;
  OnDiskFull();
}

// ---- small pieces ----

void Recorder::SetRecordingLook(bool on) {
  view_.title = on ? Title(kRecordingTitle) : Title();
  view_.startChecked = on;
  view_.startEnabled = !on;
  view_.pauseChecked = false;
  view_.pauseEnabled = on;
  view_.stopEnabled = on && setup_.layout == Layout::Files;
  view_.entriesEnabled = !on;
  view_.recordForEnabled = !on;
  view_.optionsEnabled = !on;
  view_.listEnabled = !on;
  view_.numberEnabled = !on && form_.autoIncrement;
  const char* zero = on ? "0" : "";
  view_.elapsed = view_.recorded = on ? "00:00:00" : "";
  view_.spikeCount = on && writerState_.recordSpikes ? "0" : "";
  view_.packetCount = view_.fileSize = view_.section = zero;
}

void Recorder::WriteConfiguration(const std::string& path) {
  const EventLog log = log_;
  const uint64_t time = NewestTime();
  services_.writeConfiguration(path, [log, time](bool ok) {
    if (!ok) log.Write(kLogNoTcf, time);
  });
}

void Recorder::WriteRecordingState(int state) {
  if (!writer_ || !writerState_.recordEvents) return;
  writer_->WriteRecordingState(currentTime_ ? currentTime_ : NewestTime(), state);
}

bool Recorder::Blocked() {
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  if (!status || qzGetRecordingBlock(status) == 0) return false;
  // A program killed while it held recording back holds it no longer.
  qzReleaseHoldingsOfEndedPrograms(0);
  return qzGetRecordingBlock(status) != 0;
}

void Recorder::SendFileConfig(uint8_t recording, uint32_t options) {
  qzPKT_FILECFG packet{};
  packet.header.chid = qzCHID_CONFIG;
  packet.header.type = qzTYPE_FILECFG_SET;
  packet.header.dlen = options == qzFILECFG_KEEPALIVE ? qzFILECFG_SHORT_DLEN : kFileCfgLongDlen;
  packet.options = options;
  packet.recording = recording;
  if (options == qzFILECFG_RECORDING) {
    packet.extctrl = writer_ ? writer_->GetSplitNumber() : 0;
    qzSetFieldText(packet.computer, setup_.computerName);
    qzSetFieldText(packet.filename, displayName_);
  }
  for (uint32_t i = 1; i <= 3; ++i) {
    if (!InstrumentRunning(i)) continue;
    packet.header.instrument = static_cast<uint8_t>(i - 1);
    qzSendPacket(&packet.header, 0);
  }
}

void Recorder::SendKinetraSync(uint32_t value) {
  if (setup_.layout == Layout::Files && fileType_ < 2) return;
  qzPKT_KINETRA packet{};
  packet.header.chid = qzCHID_CONFIG;
  packet.header.type = qzTYPE_KINETRA_SET;
  packet.header.dlen = kKinetraDlen;
  packet.mode = kKinetraSyncMode;
  packet.value = value;
  for (uint32_t i = 1; i <= 3; ++i) {
    if (!InstrumentRunning(i)) continue;
    packet.header.instrument = static_cast<uint8_t>(i - 1);
    qzSendPacket(&packet.header, 0);
  }
}

void Recorder::WriteFileNameToSerial() {
  if (!writer_) return;
  if (auto problem = WriteToSerialPort(settings_.rs232FileName, writer_->GetFileName())) Tell(*problem, "", box::kOk);
}

}  // namespace filecore
