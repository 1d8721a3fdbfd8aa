// The recorder's one-second tick: the counters shown, the storage watch, the splits of a
// session; and the sync-pulse train on its own timers.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "File/core/FileNames.h"
#include "File/core/Recorder.h"
#include "instlib/qzLib.h"

namespace filecore {

namespace {

// "%2.2i:%2.2i:%2.2i" of heartbeats, 100 to the second.
std::string Hms(uint64_t beats) {
  // 360000 beats make an hour. 366100 beats give 1 hour, then 3661 seconds % 3600 / 60 = 1 minute
  // and 3661 % 60 = 1 second: "01:01:01". Hours do not wrap at 24.
  char text[48];
  std::snprintf(text, sizeof text, "%2.2llu:%2.2llu:%2.2llu", static_cast<unsigned long long>(beats / 360000),
                static_cast<unsigned long long>(beats / 100 % 3600 / 60), static_cast<unsigned long long>(beats / 100 % 60));
  return text;
}

std::string ClockText(time_t now) {
  tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%2.2i:%2.2i:%2.2i", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// Any failure of stat counts as missing, a folder without access rights included.
bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// A full disk is below this, or below three seconds of what the recording writes.
constexpr uint64_t kDiskFullBytes = 1 << 20;
constexpr uint64_t kDiskFullSeconds = 3;
// Low storage: channels x sample rate x 1200 bytes.
constexpr uint64_t kLowSpaceFactor = 1200;

}  // namespace

// CheckStorage comes before the paused_ test, because it can pause or resume the recording. It
// therefore works with the write rate measured one tick earlier.
void Recorder::OnOneSecond() {
  const time_t now = services_.wallClock();
  view_.currentTime = ClockText(now);
  // Taking the peak and clearing it makes each tick show the highest level since the tick before.
  view_.loadLevel = highestLevel_;
  highestLevel_ = 0;
  CheckStorage();
  if (!recording_) {
    UpdateGroupAvailability();
  } else {
    char text[48];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(writer_ ? writer_->GetSectionCount() : 1));
    view_.section = text;
    view_.elapsed = Hms(elapsedBeats_);
    if (!paused_) {
      ShowRecordedTime();
      CheckSplit();
    }
    // A byte count that did not grow, for instance because the writer is gone, gives a rate of 0.
    // A plain unsigned subtraction would wrap and upset the disk-full limit in CheckStorage.
    const uint64_t bytes = writer_ ? writer_->GetBytesWritten() : 0;
    bytesPerSecond_ = bytes > bytesAtLastSecond_ ? bytes - bytesAtLastSecond_ : 0;
    bytesAtLastSecond_ = bytes;
    // Size in MiB with one digit cut off, not rounded: 2000000 bytes give 1 and 951424 / 104858 =
    // 9, so "1.9". The divisor is a tenth of a MiB rounded up; 104857 could yield a 10 as the
    // digit.
    std::snprintf(text, sizeof text, "%llu.%llu", static_cast<unsigned long long>(bytes >> 20),
                  static_cast<unsigned long long>((bytes & 0xFFFFF) / 104858));
    view_.fileSize = text;
    view_.packetCount = std::to_string(packets_);
    if (writerState_.recordSpikes) view_.spikeCount = std::to_string(spikes_);
    if (paused_) window_->Flash();
  }
  CheckWriter();
  if (writer_) writer_->FlushIfDue(services_.monotonicNs());
  // Comes last so that the changes made to view_ during the tick reach the window together.
  ShowView();
}

void Recorder::ShowRecordedTime() {
  view_.recorded = Hms(recordedBeats_);
  if (!form_.recordFor) return;
  const uint64_t seconds = recordedBeats_ / 100;
  // Counts the form's field down: a limit of 10 with 350 beats recorded shows 7. The limit lives
  // in recordForLimit_, since the field itself is overwritten here, and past the limit the field
  // stays at 0.
  form_.recordForSeconds = static_cast<uint32_t>(recordForLimit_ > seconds ? recordForLimit_ - seconds : 0);
  ShowForm();
}

// While recording, the folder comes from the files' own base path, so a changed form cannot move
// the storage watch elsewhere.
std::string Recorder::StorageFolder() const {
  if (recording_) return FolderPart(currentBase_);
  return setup_.layout == Layout::Files ? FolderPart(form_.fileName) : form_.storageFolder;
}

void Recorder::CheckStorage() {
  std::string folder = StorageFolder();
  // While idle the folder need not exist yet: its nearest existing parent is on the disk.
  // While recording the folder holds the files; if it is gone, so is the storage.
  if (!recording_)
    while (!folder.empty() && !Exists(folder)) folder = FolderPart(folder);
  if (folder.empty()) folder = "/";
  const std::optional<uint64_t> free = services_.freeSpace(folder);
  if (!free) {
    view_.available.clear();
    // Leaving here when idle or already paused keeps a lasting outage from raising the notice and
    // the log entry every second.
    if (!recording_ || paused_) return;
    PauseRecording();
    // Marks the pause as caused by storage; only a pause with this mark is ended automatically
    // below.
    storageHalt_ = true;
    needNewFiles_ = true;
    window_->ShowNotice(Notice::StorageFailure, StorageFailureNotice(services_.wallClock()));
    Log(kLogDiskLost);
    return;
  }
  view_.available = std::to_string(*free >> 20);
  uint32_t channels = 0, rate = 0;
  qzGetChanCount(&channels);
  qzGetSysFreq(&rate);
  // 128 channels at 30000 samples give 128 x 30000 x 1200 = 4608000000 bytes. That exceeds 32
  // bits, hence the widening before the first product.
  UpdateStorageAlert(uint64_t{channels} * rate * kLowSpaceFactor >= *free);
  // At 10 MiB a second the limit is 30 MiB; the 1 MiB floor holds for slow or idle recordings.
  // This test precedes the resume, so storage that comes back full does not restart the recording.
  if (*free < std::max(kDiskFullBytes, kDiskFullSeconds * bytesPerSecond_)) {
    OnDiskFull();
  } else if (recording_ && paused_ && storageHalt_) {
    storageHalt_ = false;
    Log(kLogResumed);
    ResumeWhenRead();
  }
}

// Expects one call per second, as each call takes one from the snooze count. While storage is low,
// a visible alert reloads the count and a hidden one waits for it to run out: 5 minutes load 300,
// and the alert returns on the 300th tick after the last visible one.
void Recorder::UpdateStorageAlert(bool low) {
  --snoozeSeconds_;
  const StorageAlertState alert = window_->GetStorageAlert();
  if (!low) {
    snoozeSeconds_ = 0;
    if (alert.visible) window_->SetStorageAlert(AlertCommand::Hide);
  } else if (!alert.exists) {
    window_->SetStorageAlert(AlertCommand::Create);
    // With no snooze left, an alert that is created but still hidden is shown on the next tick.
    snoozeSeconds_ = 0;
  } else if (alert.visible) {
    // The snooze counts from when the operator presses Snooze.
    snoozeSeconds_ = int64_t{alert.snoozeMinutes} * 60;
    window_->SetStorageAlert(AlertCommand::Flash);
  } else if (snoozeSeconds_ <= 0) {
    window_->SetStorageAlert(AlertCommand::Show);
    Log(kLogDiskLow);
  }
}

void Recorder::CheckSplit() {
  // Each multiple of the interval splits once; an interval of 0 never splits.
  const uint64_t interval = settings_.fileSplitInterval;
  // Splitting belongs to sessions only, and the first second of recorded time is left alone.
  if (setup_.layout != Layout::Sessions || form_.disableSplitting || interval == 0 || recordedBeats_ <= 100) return;
  const uint64_t seconds = recordedBeats_ / 100;
  // Zero means no mark is set yet. With an interval of 60, a jump from 59 to 185 seconds splits
  // once and moves the mark to 240, so missed multiples are not made up for.
  if (nextSplitAt_ == 0) nextSplitAt_ = interval;
  if (seconds < nextSplitAt_) return;
  while (nextSplitAt_ <= seconds) nextSplitAt_ += interval;
  SplitSession();
}

// Labels come from the first running instrument, but channels are added up over all running ones,
// so a group may count through channels of another instrument. OnOneSecond calls this only while
// not recording.
void Recorder::UpdateGroupAvailability() {
  uint32_t first = 0;
  for (uint32_t i = 1; i <= 3 && first == 0; ++i)
    if (qzGetInstrumentState(i) == qzINSTRUMENT_RUNNING) first = i;
  for (uint32_t g = 1; g <= 8; ++g) {
    GroupRow& row = view_.groups[g - 1];
    char label[16] = {};
    uint32_t period = 0, length = 0;
    // The test of first stops the query when no instrument runs.
    row.present = first != 0 && qzGetSampleGroupInfo(first, g, label, &period, &length) == qzRESULT_OK && label[0] != 0;
    // strnlen keeps the read within the 16 bytes even if the label fills them without a
    // terminator.
    row.label = row.present ? std::string(label, strnlen(label, sizeof label)) : std::string();
    uint64_t channels = 0;
    for (uint32_t i = 1; i <= 3; ++i) {
      if (qzGetInstrumentState(i) != qzINSTRUMENT_RUNNING) continue;
      uint32_t count = 0;
      if (qzGetSampleGroupList(i, g, &count, nullptr) == qzRESULT_OK) channels += count;
    }
    if (!row.present) {
      row.available = row.checked = false;
    } else if (setup_.layout == Layout::Files) {
      // The check mark changes only when availability does. Setting it on every tick would undo an
      // operator's choice within a second.
      if (channels > 0 && !row.available) row.available = row.checked = true;
      if (channels == 0 && row.available) row.available = row.checked = false;
    } else if (channels > 0) {
      row.checked = true;
    }
    // Hands the rows to the writer's state, so the recorded groups match the marks shown.
    writerState_.groupPresent[g - 1] = row.present;
    writerState_.groupRecorded[g - 1] = row.checked;
  }
}

// ---- the sync-pulse train ----

void Recorder::SetSyncOutput(uint8_t level) {
  // Channel 0 stands for no output chosen.
  if (!settings_.trainPulseEnabled || syncChannel_ == 0) return;
  // Inversion flips the lowest bit, so the resting level 0 is put out as 1.
  qzSetDout(syncChannel_, static_cast<uint16_t>(level ^ (settings_.trainPulseInverted ? 1 : 0)));
}

void Recorder::StartPulseTrain() {
  SetSyncOutput(0);
  pulse_.Start();
  // The first step waits 1000 ms; from then on OnPulseStep sets the timer again at 30 ms.
  window_->SetTimer(kTimerPulseStep, kPulseFirstStepMs);
  window_->SetTimer(kTimerPulseTrain, kPulseTrainMs);
}

void Recorder::StopPulseTrain() {
  // Puts the output back to its resting level, so stopping in mid-pulse does not leave the line
  // active.
  SetSyncOutput(0);
  pulse_.Stop();
  window_->KillTimer(kTimerPulseStep);
  window_->KillTimer(kTimerPulseTrain);
}

void Recorder::OnPulseStep() {
  if (settings_.trainPulseEnabled && recording_ && !paused_) {
    // A step without a value leaves the output as it is.
    if (const std::optional<uint8_t> level = pulse_.Step()) SetSyncOutput(*level);
  }
  // Set again even when paused or not recording, so the steps go on by themselves once recording
  // resumes.
  window_->SetTimer(kTimerPulseStep, kPulseStepMs);
}

}  // namespace filecore
