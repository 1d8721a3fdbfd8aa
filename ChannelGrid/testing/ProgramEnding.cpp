/*
 * Runs a program against the simulated instrument, ends or kills it at a chosen moment, and checks
 * that the configuration and the recording block are as they were before. A `ConfigImageCopy` made
 * before the run is the yardstick: `ReachMoment` sees the run's first changes through it, and the
 * final checks compare against it until nothing differs. Requests take effect some time after they
 * are sent, so `WaitUntilRequestsTaken` comes before a comparison that must count. The block count
 * also has to be read before the run starts. If differences remain, the checks report them and
 * then put the original back.
 */
#include "ChannelGrid/testing/ProgramEnding.h"

#include "ChannelGrid/core/ConfigSnapshot.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/ui/Messages.h"
#include "utilities/testing/MainProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace grid::testing {
namespace {

// The parts of the image a program of the suite may change with its requests: the
// sorting results, the statistics and whatever the instrument counts by itself stay out.
struct Records {
  const char* name;
  // Counted from the start of `qzCFGBUFF`, so the same offset serves the kept copy and the live
  // image.
  std::size_t offset;
  std::size_t size;  // of one record
  std::size_t count;
};

// The offsets are measured once on a scratch image, which is freed again as only distances are
// kept. Two-dimensional arrays are listed flat: in "bankinfo" record k belongs to instrument index
// k / qzMAX_BANKS and bank index k % qzMAX_BANKS. A part of the image that is not listed here is
// not compared, so a new setting that programs change has to be added.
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

// A named range of bytes within one channel record.
struct Field {
  const char* name;
  std::size_t offset;
  std::size_t size;
};

// Takes nested members such as `header.dlen` too, and the name reported is the member just as it
// is written in the list.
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

// `was` and `is` point to the start of two channel records, not into the image. The result is
// empty when the differing bytes lie in none of the listed fields, so an empty text does not mean
// equal records.
std::string ChannelFieldsThatDiffer(const char* was, const char* is) {
  std::string fields;
  for (const Field& field : kChannelFields)
    if (std::memcmp(was + field.offset, is + field.offset, field.size) != 0)
      fields += std::string(fields.empty() ? "" : " ") + field.name;
  return fields;
}

// The configuration's differences from `original` once they are gone or a minute has passed,
// each look made once the instrument has taken every request sent before it.
std::vector<std::string> DifferencesLeft(const ConfigImageCopy& original) {
  std::vector<std::string> differences;
  PollUntil(
      [&] {
        // An instrument that does not answer counts as a difference. Otherwise an image not yet up
        // to date could pass as restored.
        differences = WaitUntilRequestsTaken() ? original.Differences() : std::vector<std::string>{"no answer"};
        return differences.empty();
      },
      60000);
  return differences;
}

// The kept settings of an ended program are gone once the main program's sweep has sent
// them back, within a minute.
void ExpectNoKeptSettingsLeft(const platform::testing::TestEnvironment& env) {
  // The names are listed afresh for the message, so it shows what is there at the time of failing.
  EXPECT_TRUE(PollUntil([&] { return ObjectsNamed(env, "qzUserSettings").empty(); }, 60000))
      << ::testing::PrintToString(ObjectsNamed(env, "qzUserSettings"));
}

}  // namespace

// The condition is tried before the clock is looked at, so it runs at least once even with a
// timeout of 0. A condition that itself takes long can overrun the timeout, as the deadline is
// checked only between two tries.
bool PollUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The search moves on by one character, so overlapping finds count: "aa" is found twice in "aaa".
std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string LogFile() {
  return platform::MapFixedFolder(
      platform::RegistryTree::CurrentUser().QueryString(kGlobalSettings, "Log File Name").value_or(""));
}

std::size_t LogSize() { return ReadFile(LogFile()).size(); }

// `before` is a size from `LogSize`. The minimum keeps `substr` from throwing when the log has
// become shorter since; the result is then empty.
std::string LogSince(std::size_t before) {
  const std::string log = ReadFile(LogFile());
  return log.substr(std::min(before, log.size()));
}

// A message box shows up in the program's error output. With `namedMap` the log must also prove
// that the question about renaming came up and was answered No; without that the check would pass
// for a run that never opened the map.
void ExpectAskedNothing(const std::string& program, const std::string& errorFile, std::size_t logBefore,
                        bool namedMap) {
  const std::string errors = ReadFile(errorFile);
  EXPECT_EQ(errors.find("[message box]"), std::string::npos) << "it asked:\n" << errors;
  if (!namedMap) return;
  const std::string whole = ReadFile(LogFile());
  const std::string log = whole.substr(std::min(logBefore, whole.size()));
  EXPECT_NE(log.find(RenameAnsweredNo(program)), std::string::npos) << log;
}

// Searched for literally in the log, so the wording, including the two blanks after "names.", must
// stay the same as the program's.
std::string RenameAnsweredNo(const std::string& program) {
  return program +
         ": Rename Electrodes: \"This mapfile contains electrode names.  Would you like to rename the electrodes "
         "using data from this file?\" answered No";
}

// Pin 6, for example, gives the line "1 1 A 6 elec6": (6 - 1) % 4 = 1 and (6 - 1) / 4 = 1. The
// stream closes as the function returns, so the caller gets the path of a complete file.
std::string WriteNamedMap(const std::string& folder) {
  const std::string path = folder + "/named.cmp";
  std::ofstream map(path);
  map << "Named electrodes of a 4 x 4 array\n";
  for (int pin = 1; pin <= 16; ++pin)
    map << (pin - 1) % 4 << " " << (pin - 1) / 4 << " A " << pin << " elec" << pin << "\n";
  return path;
}

// The child takes over the environment as it is at its start. The variable is therefore changed
// only around that call and then put back, or removed if it was not set, so that programs started
// later are not affected.
std::unique_ptr<platform::ChildProcess> StartMainProgramOffscreen(const std::vector<std::string>& arguments) {
  const char* was = std::getenv("QT_QPA_PLATFORM");
  // A copy, because the `setenv` below may invalidate the pointer `getenv` returned.
  const std::string platformWas = was ? was : "";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto nexora = utilities::testing::StartMainProgram(arguments);
  if (was)
    setenv("QT_QPA_PLATFORM", platformWas.c_str(), 1);
  else
    unsetenv("QT_QPA_PLATFORM");
  return nexora;
}

// A count rather than a flag: several programs can hold a share of the block at once.
int32_t RecordingBlock() { return qzGetRecordingBlock(qzGetStatusBuffer(0)); }

// An entry that does not exist reads as empty, which `ReachMoment` takes as "no summary yet".
std::string Summary(const std::string& entry) {
  return platform::RegistryTree::CurrentUser()
      .QueryString(std::string(kGlobalSettings) + "\\Summary", entry)
      .value_or("");
}

// Only the first instrument's front-end channels count, and no more than one sample group holds:
// 512 channels give `qzMAX_GROUP_CHANS`. This is the group length `ReachMoment` waits for. The
// configuration image must be open.
uint32_t MeasuredChannels() {
  uint32_t count = 0;
  for (const qzPKT_CHANINFO& chan : qzGetCfgBuffer(0)->chaninfo)
    if (chan.chan != 0 && chan.header.instrument == 0 && (chan.chancaps & qzCHAN_FRONTEND)) ++count;
  return std::min<uint32_t>(count, qzMAX_GROUP_CHANS);
}

// Has to be made before the run under test starts, or the run's own changes become part of the
// original.
ConfigImageCopy::ConfigImageCopy() : copy_(std::make_unique<qzCFGBUFF>()) {
  if (const qzCFGBUFF* image = qzGetCfgBuffer(0)) std::memcpy(copy_.get(), image, sizeof(qzCFGBUFF));
}

ConfigImageCopy::~ConfigImageCopy() = default;

std::vector<std::string> ConfigImageCopy::Differences() const {
  std::vector<std::string> differences;
  const qzCFGBUFF* now = qzGetCfgBuffer(0);
  // Reported as a difference, so that a missing image is never taken for an unchanged one.
  if (!now) return {"no configuration image"};
  const char* was = reinterpret_cast<const char*>(copy_.get());
  const char* is = reinterpret_cast<const char*>(now);
  // A record's header begins with its time stamp, channel id and report type.
  constexpr std::size_t kStamp = offsetof(qzPKT_HEADER, dlen);
  for (const Records& records : ComparedRecords()) {
    for (std::size_t k = 0; k < records.count; ++k) {
      const std::size_t at = records.offset + k * records.size;
      // Comparing from `dlen` on leaves out the start of the header, so a record sent back with
      // the same content but a newer time stamp counts as equal.
      if (std::memcmp(was + at + kStamp, is + at + kStamp, records.size - kStamp) == 0) continue;
      std::string text = std::string(records.name) + "[" + std::to_string(k) + "]";
      // Channel numbers start at 1: index 3 is reported as "chaninfo[3] (channel 4)" with the
      // names of its differing fields.
      if (std::strcmp(records.name, "chaninfo") == 0)
        text += " (channel " + std::to_string(k + 1) + "): " + ChannelFieldsThatDiffer(was + at, is + at);
      differences.push_back(text);
    }
  }
  return differences;
}

// The snapshot is taken from the kept copy, not from the live image, and then restored through
// requests to the instrument. The wait at the end makes the original visible in the image before
// the caller goes on, provided the instrument answers in time.
void ConfigImageCopy::PutBack() const {
  grid::ConfigSnapshot snapshot;
  snapshot.Take(*copy_);
  snapshot.Restore([](qzPKT_HEADER& packet) { return qzSendPacket(&packet, 0); },
                   [](uint32_t, uint32_t, char*) { return false; },
                   [](uint32_t instrument) { return qzGetInstrumentState(instrument) == qzINSTRUMENT_RUNNING; });
  WaitUntilRequestsTaken();
}

// Sends a marker behind everything sent so far and waits until it shows up in the image. As
// requests are taken in the order they were sent, the earlier ones have been dealt with by then.
// False means no image, a failed send or no answer in time.
bool WaitUntilRequestsTaken(int timeoutMs) {
  const qzCFGBUFF* image = qzGetCfgBuffer(0);
  if (!image) return false;
  // The statistics record, sent back as it is: stored whole with the send's time stamp.
  qzPKT_SS_STATISTICS marker = image->statistics;
  marker.header.chid = qzCHID_CONFIG;
  marker.header.type = qzTYPE_SS_STATISTICS_SET;
  // The length is counted in 32-bit words after the header, so 40 bytes of content would give 10.
  marker.header.dlen = uint16_t((sizeof marker - sizeof marker.header) / 4);
  marker.header.instrument = 0;
  if (qzSendPacket(&marker.header, 0) != 0) return false;
  // Read only after the send, which writes the time stamp into the packet's header.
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
    case Ending::kSigkill:
      return "SIGKILL";
  }
  return "";
}

// Only sets the end going: true means the signal or message was sent, not that the program is
// gone, so the caller still has to wait for it. `mainTitle` matters for the close box alone.
bool EndProgram(platform::ChildProcess& program, Ending ending, const std::string& mainTitle) {
  if (ending == Ending::kSigterm) return ::kill(program.Pid(), SIGTERM) == 0;
  if (ending == Ending::kSigint) return ::kill(program.Pid(), SIGINT) == 0;
  if (ending == Ending::kSigkill) return ::kill(program.Pid(), SIGKILL) == 0;
  // Several windows of the program may bear the title; the one with the lowest number is taken.
  // The search is repeated for up to 30 seconds, since the window may not be open yet.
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

const char* NameOf(Moment moment) {
  switch (moment) {
    case Moment::kStartUp:
      return "while starting";
    case Moment::kPreparing:
      return "while preparing";
    case Moment::kMeasuring:
      return "while measuring";
    case Moment::kRestoring:
      return "while restoring";
    case Moment::kItsEnd:
      return "left to its end";
  }
  return "";
}

// False means that the moment did not come within its time limit.
bool ReachMoment(Moment moment, const ConfigImageCopy& original, uint32_t measured, const std::string& summaryEntry) {
  switch (moment) {
    case Moment::kStartUp:
      // Any share of the block counts, so nobody else may hold one before the run, or this returns
      // at once.
      return PollUntil([] { return RecordingBlock() > 0; }, 60000);
    case Moment::kPreparing:
      return PollUntil([&] { return !original.Differences().empty(); }, 60000);
    case Moment::kMeasuring:
      return PollUntil([&] { return GroupLength(5) == measured; }, 60000);
    case Moment::kRestoring:
      return PollUntil(
          [&] {
            // An entry left by an earlier, finished run would end the wait immediately, so it must
            // not be there when the run starts.
            const std::string summary = Summary(summaryEntry);
            return !summary.empty() && summary.find("the test did not finish") == std::string::npos;
          },
          120000);
    case Moment::kItsEnd:
      return true;
  }
  return false;
}

// Expects the main program to be stopped already and lets it go on in every case. `blockBefore`
// has to include the share a killed run left behind. The result is the exit code, or nothing if
// the program did not start.
std::optional<int> RunAgainWhileHeld(platform::ChildProcess& nexora, const std::string& program,
                                     const std::string& errorFile, int32_t blockBefore) {
  auto next = utilities::testing::StartProgram(program, {"--background"}, errorFile);
  // Until the run has started and a while beyond (it copies the configuration at once, or
  // as its first page opens, unless it waits for the instrument), the instrument takes nothing.
  if (next) PollUntil([&] { return RecordingBlock() > blockBefore; }, 30000);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(nexora.Pid(), SIGCONT);
  // Checked only after SIGCONT, so that a failed start does not leave the main program stopped.
  if (!next) return std::nullopt;
  return WaitForEndOrKill(*next, 120000);
}

// For a run that ended in an orderly way. The configuration is compared first, as this may wait up
// to a minute for settings to come back.
void ExpectLeftAsFound(const platform::testing::TestEnvironment& env, const ConfigImageCopy& original,
                       int32_t blockBefore, const std::string& guard) {
  // A program whose requests met a ring that stayed full through all their tries (the main
  // program held up by a busy machine) leaves what it kept to the main program's sweep,
  // which sends it back within a second or so of the program's end.
  const std::vector<std::string> differences = DifferencesLeft(original);
  EXPECT_THAT(differences, ::testing::IsEmpty());
  // Looked at once, without polling: a program that ends by itself has to give back its share of
  // the block by its end.
  EXPECT_EQ(RecordingBlock(), blockBefore);
  EXPECT_THAT(ObjectsNamed(env, guard), ::testing::IsEmpty());
  ExpectNoKeptSettingsLeft(env);
  // Comes after the checks, so the failure is already recorded, and the next test still starts
  // from the original settings.
  if (!differences.empty()) original.PutBack();
  while (RecordingBlock() > blockBefore) qzLowerRecordingBlock(qzGetStatusBuffer(0));
}

void ExpectPutBackAfterItWasKilled(const platform::testing::TestEnvironment& env, const ConfigImageCopy& original,
                                   int32_t blockBefore) {
  const std::vector<std::string> differences = DifferencesLeft(original);
  EXPECT_THAT(differences, ::testing::IsEmpty()) << "the settings it had changed did not come back";
  // A killed program cannot lower the block itself, so this waits until its share has been taken
  // away for it.
  EXPECT_TRUE(PollUntil([&] { return RecordingBlock() == blockBefore; }, 60000));
  ExpectNoKeptSettingsLeft(env);
  if (!differences.empty()) original.PutBack();
  while (RecordingBlock() > blockBefore) qzLowerRecordingBlock(qzGetStatusBuffer(0));
}

void KillAndExpectPutBack(platform::ChildProcess& nexora, const platform::testing::TestEnvironment& env,
                          const KilledRun& run, const ConfigImageCopy& original, uint32_t measured) {
  // Read before the start, because the run raises the block itself.
  const int32_t blockBefore = RecordingBlock();
  const std::string errors = env.folder() + "/errors";
  auto program = utilities::testing::StartProgram(run.program, run.arguments, errors);
  ASSERT_TRUE(program);
  // Not fatal, so that a run which missed its moment is still killed below and does not go on
  // changing settings.
  EXPECT_TRUE(ReachMoment(run.moment, original, measured, run.summaryEntry)) << "the run never got there";
  // The main program is stopped before the kill. Its sweep would otherwise be able to put the
  // settings back before the next run finds them changed.
  if (run.anotherRunAtOnce) {
    ASSERT_TRUE(utilities::testing::HoldStill(nexora));
  }
  EXPECT_TRUE(EndProgram(*program, Ending::kSigkill, ""));
  program->Wait();
  if (run.anotherRunAtOnce) {
    // The killed run's share of the block stays until somebody looks.
    EXPECT_EQ(RunAgainWhileHeld(nexora, run.program, errors, blockBefore + 1), std::optional<int>(0))
        << "the next run did not end by itself";
  }
  ASSERT_NO_FATAL_FAILURE(ExpectPutBackAfterItWasKilled(env, original, blockBefore));
}

// Gives the instrument settings of its own that a run has to bring back. It returns true only once
// they have been taken, so a `ConfigImageCopy` made right afterwards contains them.
bool ChooseUserSettings() {
  const uint32_t sampled[] = {2, 7};
  for (uint32_t chan : sampled)
    if (qzSetAinpSamplingPreset(chan, 2, 0) != 0) return false;
  uint32_t options = 0, filter = 0;
  // The options are read first so that only the extraction bit is cleared and the others of
  // channel 4 stay. If the reading fails, nothing is sent.
  if (qzGetAinpSpikeOptions(4, &options, &filter, 0) != 0 ||
      qzSetAinpSpikeOptions(4, options & ~qzSPKOPT_EXTRACT, filter, 0) != 0)
    return false;
  const uint32_t beforeTheContinuousFilter = 1;
  if (qzSetAdaptFilter(1, &beforeTheContinuousFilter, nullptr, nullptr, nullptr, 0) != 0) return false;
  return WaitUntilRequestsTaken();
}

// Looks for `name` anywhere in the name, in shared memory as well as among the files of the
// runtime folder, and says for each find where it was.
std::vector<std::string> ObjectsNamed(const platform::testing::TestEnvironment& env, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& object : env.SharedObjects())
    if (object.find(name) != std::string::npos) found.push_back("/dev/shm object " + object);
  // If the folder cannot be opened, the error lands here instead of being thrown, and the loop
  // sees no entries.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(env.runtimeFolder(), ignored))
    if (entry.path().filename().string().find(name) != std::string::npos)
      found.push_back("file " + entry.path().string());
  return found;
}

// Groups are numbered from 1 and only the first instrument is looked at. Without an image or with
// a number out of range the length is 0, the same as for an empty group.
uint32_t GroupLength(uint32_t group) {
  const qzCFGBUFF* image = qzGetCfgBuffer(0);
  return image && group >= 1 && group <= qzMAX_GROUPS ? image->groupinfo[0][group - 1].length : 0;
}

}  // namespace grid::testing
