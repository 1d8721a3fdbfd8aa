#include "ChannelGrid/testing/ProgramEnding.h"

#include "ChannelGrid/core/ConfigSnapshot.h"
#include "instlib/qzLib.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/ui/Messages.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

namespace grid::testing {
namespace {

using Clock = std::chrono::steady_clock;

bool PollUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The parts of the image a program of the suite may change with its requests: the
// sorting results, the statistics and whatever the instrument counts by itself stay out.
struct Records {
  const char* name;
  std::size_t offset;
  std::size_t size;  // of one record
  std::size_t count;
};

const std::vector<Records>& ComparedRecords() {
  static const std::vector<Records> all = [] {
    auto image = std::make_unique<qzCFGBUFF>();
    const auto records = [&](const char* name, const void* first, std::size_t size, std::size_t count) {
      return Records{name, std::size_t(static_cast<const char*>(first) - reinterpret_cast<const char*>(image.get())),
                     size, count};
    };
    return std::vector<Records>{
        records("sysinfo", &image->sysinfo, sizeof image->sysinfo, 1),
        records("procinfo", &image->procinfo, sizeof image->procinfo[0], qzMAX_INSTRUMENTS),
        records("bankinfo", &image->bankinfo, sizeof image->bankinfo[0][0], qzMAX_INSTRUMENTS * qzMAX_BANKS),
        records("groupinfo", &image->groupinfo, sizeof image->groupinfo[0][0], qzMAX_INSTRUMENTS * qzMAX_GROUPS),
        records("filtinfo", &image->filtinfo, sizeof image->filtinfo[0][0], qzMAX_INSTRUMENTS * qzMAX_FILTERS),
        records("adaptinfo", &image->adaptinfo, sizeof image->adaptinfo[0], qzMAX_INSTRUMENTS),
        records("refelecinfo", &image->refelecinfo, sizeof image->refelecinfo[0], qzMAX_INSTRUMENTS),
        records("chaninfo", &image->chaninfo, sizeof image->chaninfo[0], qzMAX_CHANS),
        records("detect", &image->detect, sizeof image->detect, 1),
        records("artifReject", &image->artifReject, sizeof image->artifReject, 1),
        records("ntrodeinfo", &image->ntrodeinfo, sizeof image->ntrodeinfo[0], qzMAX_NTRODES),
        records("waveform", &image->waveform, sizeof image->waveform[0][0], qzMAX_AOUTS * qzMAX_AOUT_TRIGGERS),
        records("lnc", &image->lnc, sizeof image->lnc[0], qzMAX_INSTRUMENTS),
    };
  }();
  return all;
}

struct Field {
  const char* name;
  std::size_t offset;
  std::size_t size;
};

#define VELTRANE_FIELD(member) \
  Field { #member, offsetof(qzPKT_CHANINFO, member), sizeof(qzPKT_CHANINFO::member) }

// The fields of a channel record, to say which of them differ.
const Field kChannelFields[] = {
    VELTRANE_FIELD(header.dlen),
    VELTRANE_FIELD(header.instrument),
    VELTRANE_FIELD(header.reserved),
    VELTRANE_FIELD(chan),
    VELTRANE_FIELD(proc),
    VELTRANE_FIELD(bank),
    VELTRANE_FIELD(term),
    VELTRANE_FIELD(chancaps),
    VELTRANE_FIELD(doutcaps),
    VELTRANE_FIELD(dinpcaps),
    VELTRANE_FIELD(aoutcaps),
    VELTRANE_FIELD(ainpcaps),
    VELTRANE_FIELD(spkcaps),
    VELTRANE_FIELD(physcalin),
    VELTRANE_FIELD(phyfiltin),
    VELTRANE_FIELD(physcalout),
    VELTRANE_FIELD(phyfiltout),
    VELTRANE_FIELD(label),
    VELTRANE_FIELD(userflags),
    VELTRANE_FIELD(position),
    VELTRANE_FIELD(scalin),
    VELTRANE_FIELD(scalout),
    VELTRANE_FIELD(doutopts),
    VELTRANE_FIELD(dinpopts),
    VELTRANE_FIELD(aoutopts),
    VELTRANE_FIELD(eopchar),
    VELTRANE_FIELD(monitorLow),
    VELTRANE_FIELD(monitorHigh),
    VELTRANE_FIELD(monitorOffset),
    VELTRANE_FIELD(douttrigType),
    VELTRANE_FIELD(reserved293),
    VELTRANE_FIELD(douttrigProc),
    VELTRANE_FIELD(douttrigChan),
    VELTRANE_FIELD(douttrigVal),
    VELTRANE_FIELD(ainpopts),
    VELTRANE_FIELD(lncrate),
    VELTRANE_FIELD(smpfilter),
    VELTRANE_FIELD(smpgroup),
    VELTRANE_FIELD(smpdispmin),
    VELTRANE_FIELD(smpdispmax),
    VELTRANE_FIELD(spkfilter),
    VELTRANE_FIELD(spkdispmax),
    VELTRANE_FIELD(lncdispmax),
    VELTRANE_FIELD(spkopts),
    VELTRANE_FIELD(spkthrlevel),
    VELTRANE_FIELD(spkthrlimit),
    VELTRANE_FIELD(spkgroup),
    VELTRANE_FIELD(amplrejpos),
    VELTRANE_FIELD(amplrejneg),
    VELTRANE_FIELD(refelecchan),
    VELTRANE_FIELD(unitmapping),
    VELTRANE_FIELD(spkhoops),
};

std::string ChannelFieldsThatDiffer(const char* was, const char* is) {
  std::string fields;
  for (const Field& field : kChannelFields)
    if (std::memcmp(was + field.offset, is + field.offset, field.size) != 0)
      fields += std::string(fields.empty() ? "" : " ") + field.name;
  return fields;
}

}  // namespace

ConfigImageCopy::ConfigImageCopy() : copy_(std::make_unique<qzCFGBUFF>()) {
  if (const qzCFGBUFF* image = qzGetCfgBuffer(0)) std::memcpy(copy_.get(), image, sizeof(qzCFGBUFF));
}

ConfigImageCopy::~ConfigImageCopy() = default;

std::vector<std::string> ConfigImageCopy::Differences() const {
  std::vector<std::string> differences;
  const qzCFGBUFF* now = qzGetCfgBuffer(0);
  if (!now) return {"no configuration image"};
  const char* was = reinterpret_cast<const char*>(copy_.get());
  const char* is = reinterpret_cast<const char*>(now);
  // A record's header begins with its time stamp, channel id and report type.
  constexpr std::size_t kStamp = offsetof(qzPKT_HEADER, dlen);
  for (const Records& records : ComparedRecords()) {
    for (std::size_t k = 0; k < records.count; ++k) {
      const std::size_t at = records.offset + k * records.size;
      if (std::memcmp(was + at + kStamp, is + at + kStamp, records.size - kStamp) == 0) continue;
      std::string text = std::string(records.name) + "[" + std::to_string(k) + "]";
      if (std::strcmp(records.name, "chaninfo") == 0)
        text += " (channel " + std::to_string(k + 1) + "): " + ChannelFieldsThatDiffer(was + at, is + at);
      differences.push_back(text);
    }
  }
  return differences;
}

void ConfigImageCopy::PutBack() const {
  grid::ConfigSnapshot snapshot;
  snapshot.Take(*copy_);
  snapshot.Restore([](qzPKT_HEADER& packet) { return qzSendPacket(&packet, 0); },
                   [](uint32_t, uint32_t, char*) { return false; },
                   [](uint32_t instrument) { return qzGetInstrumentState(instrument) == qzINSTRUMENT_RUNNING; });
  WaitUntilRequestsTaken();
}

bool WaitUntilRequestsTaken(int timeoutMs) {
  const qzCFGBUFF* image = qzGetCfgBuffer(0);
  if (!image) return false;
  // The statistics record, sent back as it is: stored whole with the send's time stamp.
  qzPKT_SS_STATISTICS marker = image->statistics;
  marker.header.chid = qzCHID_CONFIG;
  marker.header.type = qzTYPE_SS_STATISTICS_SET;
  marker.header.dlen = uint16_t((sizeof marker - sizeof marker.header) / 4);
  marker.header.instrument = 0;
  if (qzSendPacket(&marker.header, 0) != 0) return false;
  const uint64_t stamp = marker.header.time;
  return PollUntil([&] { return image->statistics.header.time == stamp; }, timeoutMs);
}

const char* NameOf(Ending ending) {
  switch (ending) {
    case Ending::kSigterm:
      return "SIGTERM";
    case Ending::kSigint:
      return "SIGINT";
    case Ending::kCloseBox:
      return "close box";
  }
  return "";
}

bool EndProgram(platform::ChildProcess& program, Ending ending, const std::string& mainTitle) {
  if (ending == Ending::kSigterm) return ::kill(program.Pid(), SIGTERM) == 0;
  if (ending == Ending::kSigint) return ::kill(program.Pid(), SIGINT) == 0;
  std::optional<platform::WindowHandle> main;
  PollUntil(
      [&] {
        for (const platform::TopLevelWindow& window : platform::ListTopLevelWindows())
          if (platform::ProcessOfWindow(window.handle) == program.Pid() && window.title == mainTitle &&
              (!main || platform::NumberOfWindow(window.handle) < platform::NumberOfWindow(*main)))
            main = window.handle;
        return main.has_value();
      },
      30000);
  return main && platform::PostWindowMessage(*main, WM_CLOSE, 0, 0);
}

std::optional<int> WaitForEnd(platform::ChildProcess& program, int timeoutMs) {
  if (!PollUntil([&] { return !program.IsRunning(); }, timeoutMs)) return std::nullopt;
  return program.ExitCode();
}

std::vector<std::string> ObjectsNamed(const platform::testing::TestEnvironment& env, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& object : env.SharedObjects())
    if (object.find(name) != std::string::npos) found.push_back("/dev/shm object " + object);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(env.runtimeFolder(), ignored))
    if (entry.path().filename().string().find(name) != std::string::npos)
      found.push_back("file " + entry.path().string());
  return found;
}

uint32_t GroupLength(uint32_t group) {
  const qzCFGBUFF* image = qzGetCfgBuffer(0);
  return image && group >= 1 && group <= qzMAX_GROUPS ? image->groupinfo[0][group - 1].length : 0;
}

}  // namespace grid::testing
