// The recorder's packet pump: each data message drains the receive ring into the writer
// while recording, and follows the requests that concern recording while idle.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "File/core/FileNames.h"
#include "File/core/Recorder.h"
#include "File/core/RequestReaders.h"
#include "instlib/qzLib.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Log.h"

namespace filecore {

namespace {

constexpr const char* kTrackerStates[] = {"idle", "exit", "recording", "playback", "camera", "stopping", "paused"};
constexpr uint32_t kTrackerGone = 1;
constexpr uint32_t kTrackerRecording = 2;
constexpr int kTrackerTocEntry = 2;
constexpr uint16_t kNoiseUnit = 255;

}  // namespace

void Recorder::Drain() {
  const instlib::client::DrainResult result = reader_.Drain(*this);
  // A packet missing before the count was reached: the reader skipped to the writer.
  if (recording_ && result.check == qzRESULT_OK && result.resynced && !result.declined) {
    highestLevel_ = qzLOC_CRITICAL;
    Log(kLogNoPacket);
  }
  // The reader skipped what it had not read, the rest of the pause with it.
  if (result.resynced) ResumeWaiting();
  CheckWriter();
  if (writer_) writer_->FlushIfDue(services_.monotonicNs());
}

void Recorder::LogLevel(unsigned level) {
  if (level == lastLoggedLevel_) return;
  lastLoggedLevel_ = level;
  Log(static_cast<int>(std::min(level, 3u)));
}

bool Recorder::OnDrainBegins(const instlib::client::DrainResult& plan) {
  const unsigned level = plan.check == qzRESULT_OVERRUN ? unsigned(qzLOC_CRITICAL) : plan.level;
  LogLevel(level);
  highestLevel_ = std::max(highestLevel_, level);
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  spikeChannels_ = status ? std::min<uint32_t>(qzReadChanCounts(status).allAnalogIn, qzMAX_CHANS) : 0;
  if (!recording_) {
    if (!commandLineStart_) return true;
    // The command line's start comes at the first data message, before anything is read.
    commandLineStart_ = false;
    QueueStart({StartSource::CommandLine});
    return false;
  }
  if (level >= qzLOC_CRITICAL) {
    if (resumeWaiting_) {
      // Everything the reader is behind on belongs to the pause: skipped, the resume goes on.
      qzResyncRecBuffer(0);
      ResumeWaiting();
    } else {
      RestartOnCriticalLoad();
    }
    return false;
  }
  return true;
}

bool Recorder::OnPacket(const qzPKT_HEADER& packet) {
  if (!recording_) return OnIdlePacket(packet);
  const bool goOn = OnRecordingPacket(packet);
  // The last packet published before the operator's resume: the recording goes on after it.
  if (resumeWaiting_ && --pauseBacklog_ == 0) ResumeWaiting();
  return goOn && recording_;
}

// ---- idle ----

bool Recorder::OnIdlePacket(const qzPKT_HEADER& packet) {
  if (packet.chid == qzCHID_CONFIG) {
    switch (packet.type) {
      case qzTYPE_HEARTBEAT:
        if (load_.heartbeats != UINT32_MAX) {
          load_.packets += packetsSinceBeat_;
          ++load_.heartbeats;
          packetsSinceBeat_ = 0;
        }
        OnHeartbeat(packet);
        return true;
      case qzTYPE_KINETRA_REPORT:
        OnKinetra(packet);
        return true;
      case qzTYPE_FILECFG_REPORT:
        return OnIdleFileConfig(packet);
      case qzTYPE_PATIENT_INFO_REPORT:
        if (setup_.layout == Layout::Sessions) OnPatientInfo(packet);
        return true;
      default:
        // A channel's configuration changed (other than its threshold): the spike load
        // is measured anew.
        if (qzIsChanReport(packet.type) && packet.type != qzTYPE_CHANINFO_THRESHOLD_REPORT) {
          load_ = {};
          packetsSinceBeat_ = 0;
        }
        return true;
    }
  }
  if (packet.chid & qzCHID_CONFIG) return true;
  if (form_.remoteEnabled) {
    if (qzIsChanDigitalIn(packet.chid)) return OnIdleInput(packet, InputKind::Digital);
    if (qzIsChanSerial(packet.chid)) return OnIdleInput(packet, InputKind::Serial);
  }
  // Continuous data does not count toward the spike load.
  if (packet.chid != 0) ++packetsSinceBeat_;
  return true;
}

bool Recorder::OnIdleInput(const qzPKT_HEADER& packet, InputKind kind) {
  const uint16_t value = ReadInputValue(packet);
  const RemoteSettings& remote = settings_.remote;
  if (!latch_ && RuleMatches(remote.start, kind, value)) {
    latch_ = true;
    QueueStart({StartSource::Remote, RuleMatches(remote.stop, kind, value)});
    return false;
  }
  return true;
}

bool Recorder::OnIdleFileConfig(const qzPKT_HEADER& packet) {
  const std::optional<FileConfigRequest> request = ReadFileConfig(packet);
  if (!request) return true;
  if (request->options != qzFILECFG_COMMAND) return OnOtherFileConfig(*request);
  if (!request->hasTexts || !TakeRequestTexts(*request)) return true;
  if (setup_.layout == Layout::Sessions) FillEmptyPatientFields();
  NormalizeName();
  ShowForm();
  ShowView();
  if (request->recording == 0) return true;
  // In sessions the request acts as the Start button.
  QueueStart({setup_.layout == Layout::Files ? StartSource::Request : StartSource::StartButton});
  return false;
}

bool Recorder::OnOtherFileConfig(const FileConfigRequest& request) {
  switch (request.options) {
    case qzFILECFG_TRACKER:
      OnTrackerAnnounced(request);
      return true;
    case qzFILECFG_CLOSE:
      Log(kLogClosedByRequest);
      QueueClose();
      return false;
    default:
      return true;  // the other programs' reports
  }
}

void Recorder::OnTrackerAnnounced(const FileConfigRequest& request) {
  if (!request.hasTexts || !request.TextsAcceptable()) return;
  tracker_.known = true;
  tracker_.fileName = request.fileName;
  tracker_.userName = request.userName;
  view_.trackerButton = true;
  ShowView();
}

bool Recorder::TakeRequestTexts(const FileConfigRequest& request) {
  if (!request.TextsAcceptable()) {
    // Recording where the main program says is the job, but never through ".." or with
    // control characters in a name.
    const std::string text =
        RefusedNameText(IsAcceptablePath(request.fileName) ? request.comment : request.fileName);
    platform::LogWarning("File", "%s", text.c_str());
    view_.statusLine = text;
    ShowView();
    return false;
  }
  TakeForm();
  form_.description = Bounded(request.comment, kDescriptionChars);
  writerState_.description = form_.description;
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  const bool keepFolder = status && (qzGetSystemFlags(status) & qzSYSFLAG_LUMIVO_SYSTEM) != 0;
  if (setup_.layout == Layout::Files)
    form_.fileName = Bounded(request.fileName, kFileNameChars);
  else if (!keepFolder)
    form_.storageFolder = Bounded(request.fileName, kFileNameChars);
  return true;
}

void Recorder::OnPatientInfo(const qzPKT_HEADER& packet) {
  const PatientUpdate update = ReadPatientInfo(packet);
  filewriters::SessionInfo& p = form_.patient;
  const std::pair<const std::optional<std::string>*, std::string*> fields[] = {
      {&update.id, &p.id},       {&update.first, &p.first}, {&update.last, &p.last},
      {&update.month, &p.month}, {&update.day, &p.day},     {&update.year, &p.year}};
  for (const auto& [value, field] : fields)
    if (*value) *field = **value;
  ShowForm();
}

// ---- heartbeats and the video-tracking program (idle and recording) ----

void Recorder::OnHeartbeat(const qzPKT_HEADER& packet) {
  const bool reference = packet.instrument == referenceInstrument_;
  if (reference) ++elapsedBeats_;
  // Every instrument's heartbeat carries its own time, also a playback instrument's.
  if (qzCountRunningInstruments() > 0) currentTime_ = packet.time;
  // The instrument's clock moves on: the events it has passed go to their file.
  if (writer_) writer_->AdvanceClock(packet.instrument, packet.time);
  if (!recording_ || paused_ || !reference) return;
  ++recordedBeats_;
  if (recordedBeats_ % 80 == 0) SendFileConfig(1, qzFILECFG_KEEPALIVE);
  if (form_.recordFor && recordedBeats_ > 100 * recordForLimit_) {
    ShowRecordedTime();  // the whole time recorded, before the look changes
    if (setup_.layout == Layout::Files)
      StopRecording();
    else
      PauseRecording();
    ShowForm();
    ShowView();
  }
}

void Recorder::OnKinetra(const qzPKT_HEADER& packet) {
  WarnOfFormat(kNoKinetraWarning);
  qzPKT_KINETRA message{};
  std::memcpy(&message, &packet, std::min<size_t>(qzPacketBytes(packet), sizeof message));
  if (message.mode == qzKINETRA_STATE) {
    if (message.value == kTrackerGone) {
      tracker_.known = false;
      view_.trackerButton = false;
      ShowView();
    } else if (message.value < std::size(kTrackerStates)) {
      tracker_.status = kTrackerStates[message.value];
      if (message.value == 0) tracker_.fileName.clear();
      if (message.value == kTrackerRecording && settings_.kinetraSync && writer_)
        writer_->AddTocEntry(tracker_.fileName, kTrackerTocEntry);
      ShowView();  // an open video-tracking box follows
    }
  } else if (message.mode == qzKINETRA_VIDEO_SOURCE) {
    tracker_.videoSource = std::string(qzFieldText(message.name));
    ShowView();
  }
}

// ---- recording ----

bool Recorder::OnRecordingPacket(const qzPKT_HEADER& packet) {
  const uint16_t chid = packet.chid;
  if (chid == 0) {
    OnGroup(packet);
  } else if (chid == qzCHID_CONFIG) {
    switch (packet.type) {
      case qzTYPE_HEARTBEAT: OnHeartbeat(packet); break;
      case qzTYPE_VIDEO_SYNCH_REPORT:
      case qzTYPE_COMMENT_REPORT:
      case qzTYPE_TRACKING_REPORT:
      case qzTYPE_TRIGGER_REPORT:
      case qzTYPE_LOG_REPORT: OnEvent(packet); break;
      case qzTYPE_KINETRA_REPORT: OnKinetra(packet); break;
      case qzTYPE_FILECFG_REPORT: return OnRecordingFileConfig(packet);
      default: break;
    }
  } else if ((chid & qzCHID_CONFIG) == 0) {
    if (chid <= spikeChannels_) {
      OnSpike(packet);
    } else if (qzIsChanDigitalIn(chid)) {
      OnInput(packet, InputKind::Digital);
    } else if (qzIsChanSerial(chid)) {
      OnInput(packet, InputKind::Serial);
    }
  }
  return recording_;
}

bool Recorder::OnRecordingFileConfig(const qzPKT_HEADER& packet) {
  const std::optional<FileConfigRequest> request = ReadFileConfig(packet);
  if (!request) return true;
  if (request->options != qzFILECFG_COMMAND) return OnOtherFileConfig(*request);
  if (request->recording != 0) {
    if (setup_.layout == Layout::Sessions && paused_) {
      Log(kLogResumedByRequest);
      ResumeRecording();
    }
    return false;  // the rest of this message's packets stays unread
  }
  if (paused_) return true;
  if (setup_.layout == Layout::Files) {
    Log(kLogStoppedByRequest);
    StopRecording();
  } else {
    Log(kLogPausedByRequest);
    PauseRecording();
  }
  return false;
}

void Recorder::OnGroup(const qzPKT_HEADER& packet) {
  // A paused set is the writer's business.
  if (writer_ && packet.type >= 1 && packet.type <= 8 && writer_->WriteContinuous(packet)) ++packets_;
}

void Recorder::OnSpike(const qzPKT_HEADER& packet) {
  if (!writer_ || paused_ || !writerState_.recordSpikes) return;
  if (settings_.removeNoise && packet.type == kNoiseUnit) return;
  writer_->WriteSpike(packet);
  ++packets_;
  ++spikes_;
}

void Recorder::OnInput(const qzPKT_HEADER& packet, InputKind kind) {
  // Without external events neither the files nor remote control see the inputs.
  if (!writerState_.recordEvents) return;
  auto write = [&] {
    if (!writer_) return;
    if (kind == InputKind::Digital)
      writer_->WriteDigital(packet.time, packet);
    else
      writer_->WriteSerial(packet.time, packet);
    ++packets_;
  };
  if (!paused_) write();
  if (!form_.remoteEnabled) return;
  const uint16_t value = ReadInputValue(packet);
  const RemoteSettings& remote = settings_.remote;
  if (RuleMatches(remote.stop, kind, value)) {
    StopRecording();
  } else if (!paused_ && RuleMatches(remote.pauseOn, kind, value)) {
    PauseRecording();
  } else if (paused_ && !latch_ && RuleMatches(remote.pauseOff, kind, value)) {
    latch_ = true;
    // The input that resumed a plain-file recording is its first event again.
    if (ResumeRecording() && setup_.layout == Layout::Files) write();
  }
}

void Recorder::WarnOfFormat(const char* warning) {
  if (setup_.layout != Layout::Files || fileType_ >= 2 || view_.statusLine == warning) return;
  view_.statusLine = warning;
  ShowView();
}

void Recorder::OnEvent(const qzPKT_HEADER& packet) {
  switch (packet.type) {
    case qzTYPE_COMMENT_REPORT: WarnOfFormat(kNoCommentsWarning); break;
    case qzTYPE_LOG_REPORT: WarnOfFormat(kNoLogWarning); break;
    case qzTYPE_TRIGGER_REPORT: WarnOfFormat(kNoTriggerWarning); break;
    case qzTYPE_VIDEO_SYNCH_REPORT: WarnOfFormat(kNoSynchWarning); break;
    case qzTYPE_TRACKING_REPORT: WarnOfFormat(kNoTrackingWarning); break;
    default: return;
  }
  if (!writer_ || paused_) return;
  switch (packet.type) {
    case qzTYPE_COMMENT_REPORT:
      // Comments follow the external events.
      if (!writerState_.recordEvents) return;
      writer_->WriteComment(packet);
      ++comments_;
      break;
    case qzTYPE_LOG_REPORT:
      writer_->WriteLog(packet);
      ++logEvents_;
      break;
    case qzTYPE_TRIGGER_REPORT:
      writer_->WriteButtonTrigger(packet);
      ++triggers_;
      break;
    case qzTYPE_VIDEO_SYNCH_REPORT:
      writer_->WriteVideoSync(packet);
      ++videoSyncs_;
      break;
    case qzTYPE_TRACKING_REPORT:
      writer_->WriteTracking(packet);
      ++tracking_;
      break;
    default:
      return;
  }
  ++packets_;
}

}  // namespace filecore
