#include "instlib/qzKeptSettings.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRings.h"
#include "instlib/qzSlot.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/ThreadProgress.h"

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

std::string KeptKind(unsigned instance) { return platform::InstanceName("qzUserSettings", instance); }

std::string TurnName(unsigned instance) { return platform::InstanceName("qzElectrodeTestAppMutex", instance); }

// What the turn's file says while whoever looks sends back what ended tests kept.
constexpr std::string_view kGivingBack = "(settings of ended tests going back)";
// How long a test waits for such a look to end before it takes the turn.
constexpr auto kGivingBackWait = std::chrono::seconds(10);

// The turns this process has, by instance.
std::atomic<int> gTurnsTaken[qzMAX_INSTANCES];

// What ended tests kept that this process sent back as it took a turn, for the creation
// of the instance it came from: the instrument may not have taken it yet, so a copy of
// the configuration taken later under that turn still puts it over what it reads.
struct GivenBack {
  uint64_t generation = 0;
  std::vector<qzUserSettings> settings;
};
std::mutex gGivenBackLock;
GivenBack gGivenBack[qzMAX_INSTANCES];

void NoteGivenBack(unsigned slotInstance, uint64_t generation, const qzUserSettings& settings) {
  if (slotInstance >= qzMAX_INSTANCES) return;
  std::lock_guard lock(gGivenBackLock);
  GivenBack& given = gGivenBack[slotInstance];
  if (given.generation != generation) given = GivenBack{generation, {}};
  given.settings.push_back(settings);
}

void AddGivenBack(unsigned slotInstance, uint64_t generation, std::vector<qzUserSettings>& kept) {
  if (slotInstance >= qzMAX_INSTANCES) return;
  std::lock_guard lock(gGivenBackLock);
  const GivenBack& given = gGivenBack[slotInstance];
  if (given.generation == generation) kept.insert(kept.end(), given.settings.begin(), given.settings.end());
}

void ForgetGivenBack(unsigned slotInstance) {
  if (slotInstance >= qzMAX_INSTANCES) return;
  std::lock_guard lock(gGivenBackLock);
  gGivenBack[slotInstance] = GivenBack{};
}

// The turn for a look at what ended tests kept: held by this process already, or had for
// the look (not held when somebody else has it).
bool TurnForGivingBack(unsigned instance, platform::ProcessLock& momentary) {
  if (instance < qzMAX_INSTANCES && gTurnsTaken[instance] > 0) return true;
  const std::string name = TurnName(instance);
  if (platform::IsLockHeld(name)) return false;
  momentary = platform::ProcessLock::Acquire(name);
  if (!momentary.held()) return false;
  momentary.WriteContent(kGivingBack);
  return true;
}

// "qzUserSettings 1 <generation>\n" (the creation of the instance the copy came from),
// then the settings as they lie in memory.
constexpr std::size_t kHeaderLength = 34;

std::string HeaderText(uint64_t generation) {
  char header[kHeaderLength + 1];
  std::snprintf(header, sizeof header, "qzUserSettings 1 %016" PRIx64 "\n", generation);
  return header;
}

std::string RecordText(uint64_t generation, const qzUserSettings& settings) {
  std::string text = HeaderText(generation);
  text.append(reinterpret_cast<const char*>(&settings), sizeof settings);
  return text;
}

// The settings of a record of `generation`; null for another creation's or a text this
// program did not write.
std::unique_ptr<qzUserSettings> SettingsOf(const std::string& text, uint64_t generation) {
  if (text.size() != kHeaderLength + sizeof(qzUserSettings) || text.compare(0, kHeaderLength, HeaderText(generation)) != 0)
    return nullptr;
  auto settings = std::make_unique<qzUserSettings>();
  std::memcpy(settings.get(), text.data() + kHeaderLength, sizeof(qzUserSettings));
  return settings;
}

// 0 sent, or the last refusal: a full ring is tried again for a while.
int SendChecked(const qzSendRequest& send, qzPKT_HEADER& packet) {
  int result = qzRESULT_RING_FULL;
  for (int attempt = 0; attempt < qzSEND_BACK_ATTEMPTS; ++attempt) {
    result = send(packet);
    // A close that sends the settings back to a main program taking them slowly keeps its
    // thread long, but goes forward with every request the ring takes.
    if (result == 0) platform::NoteProgress();
    if (result != qzRESULT_RING_FULL) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return result;
}

void SwitchOff(qzUserSettings& settings, const qzSwitchedOff& off) {
  if (off.chan < 1 || off.chan > qzMAX_CHANS) return;
  qzPKT_CHANINFO& record = settings.chaninfo[off.chan - 1];
  if (record.chan == 0) return;
  record.spkopts &= ~qzSPKOPT_EXTRACT;
  if (off.sampling) {
    record.smpgroup = 0;
    record.smpfilter = 0;
  }
}

}  // namespace

bool qzSendSettingsBack(const qzPKT_CHANINFO (&chaninfo)[qzMAX_CHANS],
                        const qzPKT_ADAPTFILTINFO (&adaptinfo)[qzMAX_INSTRUMENTS], const qzSendRequest& send,
                        const qzCurrentLabel& label, const qzInstrumentRunning& running) {
  // A ring that stays full through all the attempts of one request is not taken from
  // (the main program stalled or gone): the rest would wait as long each, so nothing more
  // is tried and the caller leaves the settings for whoever looks next.
  bool allSent = true;
  bool stalled = false;
  const auto sendChecked = [&](qzPKT_HEADER& packet) {
    if (stalled) return;
    const int result = SendChecked(send, packet);
    stalled = result == qzRESULT_RING_FULL;
    allSent = allSent && result == 0;
  };
  for (const qzPKT_CHANINFO& stored : chaninfo) {
    if (stored.chan == 0) continue;
    qzPKT_CHANINFO record = stored;
    record.header.chid = qzCHID_CONFIG;
    record.header.type = qzTYPE_CHANINFO_SET;
    record.header.dlen = qzCHANSET_DLEN;
    char current[sizeof record.label] = {};
    if (label && label(uint32_t(record.header.instrument) + 1, record.chan, current))
      std::memcpy(record.label, current, sizeof record.label);
    sendChecked(record.header);
  }
  for (uint32_t instrument = 1; instrument <= qzMAX_INSTRUMENTS; ++instrument) {
    if (!running(instrument)) continue;
    qzPKT_ADAPTFILTINFO record = adaptinfo[instrument - 1];
    record.header.type = uint16_t(record.header.type | 0x80);
    sendChecked(record.header);
  }
  return allSent;
}

namespace {

bool SendBack(const qzPKT_CHANINFO (&chaninfo)[qzMAX_CHANS], const qzPKT_ADAPTFILTINFO (&adaptinfo)[qzMAX_INSTRUMENTS],
              unsigned instance, const qzSendRequest& send) {
  const qzCurrentLabel label = [instance](uint32_t instrument, uint32_t localChan, char field[16]) {
    qzPKT_CHANINFO current;
    if (qzGetChanInfo(qzGetSystemChan(instrument, localChan), &current, instance) != 0) return false;
    std::memcpy(field, current.label, sizeof current.label);
    return true;
  };
  const qzInstrumentRunning running = [instance](uint32_t instrument) {
    const qzSTATUSBUFF* status = qzGetStatusBuffer(instance);
    return status && platform::LoadAcquire(&status->instrumentState[instrument - 1]) == qzINSTRUMENT_RUNNING;
  };
  return qzSendSettingsBack(chaninfo, adaptinfo, send, label, running);
}

// What an ended test kept goes back whole or is left for the next look: once the ring
// refuses a request, nothing more is tried (a sweep must not wait on a stalled instrument).
bool SendBackOrLeave(const qzUserSettings& settings, unsigned instance) {
  bool refused = false;
  const qzSendRequest send = [instance, &refused](qzPKT_HEADER& packet) {
    if (refused) return int(qzRESULT_NO_MAIN_PROGRAM);
    const int result = qzSendPacket(&packet, instance);
    refused = result != 0;
    return result;
  };
  return SendBack(settings.chaninfo, settings.adaptinfo, instance, send);
}

}  // namespace

bool qzSendSettingsBack(const qzPKT_CHANINFO (&chaninfo)[qzMAX_CHANS],
                        const qzPKT_ADAPTFILTINFO (&adaptinfo)[qzMAX_INSTRUMENTS], unsigned instance) {
  return SendBack(chaninfo, adaptinfo, instance,
                  [instance](qzPKT_HEADER& packet) { return qzSendPacket(&packet, instance); });
}

qzSettingsKeeper::~qzSettingsKeeper() { record_.LetGo(); }

bool qzSettingsKeeper::Keep(const qzCFGBUFF& user, const std::vector<qzSwitchedOff>& switchedOff, unsigned instance) {
  const qzSlot* slot = qzSlotOf(instance);
  if (!slot) return false;
  auto settings = std::make_unique<qzUserSettings>();
  std::memcpy(settings->chaninfo, user.chaninfo, sizeof settings->chaninfo);
  std::memcpy(settings->adaptinfo, user.adaptinfo, sizeof settings->adaptinfo);
  for (const qzSwitchedOff& off : switchedOff) SwitchOff(*settings, off);
  const std::string text = RecordText(slot->generation, *settings);
  if (record_ && record_.Replace(text)) return true;
  record_ = platform::HeldRecord::Create(KeptKind(slot->instance), text);
  return static_cast<bool>(record_);
}

qzTestTurn::~qzTestTurn() {
  if (lock_.held() && slotInstance_ < qzMAX_INSTANCES && --gTurnsTaken[slotInstance_] == 0)
    ForgetGivenBack(slotInstance_);
}

bool qzTestTurn::Take(const std::string& program, unsigned instance, std::string* holder) {
  if (taken_) return true;
  const qzSlot* slot = qzSlotOf(instance);
  if (!slot) return false;
  const std::string name = TurnName(slot->instance);
  const auto deadline = std::chrono::steady_clock::now() + kGivingBackWait;
  std::string content;
  for (;;) {
    platform::LockResult result = platform::LockResult::Failed;
    lock_ = platform::ProcessLock::Acquire(name, &result);
    if (lock_.held()) {
      lock_.WriteContent(program);
      slotInstance_ = slot->instance;
      if (slotInstance_ < qzMAX_INSTANCES) ++gTurnsTaken[slotInstance_];
      taken_ = true;
      // Whatever the test does with its turn, it starts from the user's settings: what
      // ended tests kept goes back first (nobody else could send it while the turn is held).
      qzGiveBackSettingsOfEndedTests(instance);
      return true;
    }
    if (result != platform::LockResult::HeldElsewhere) {
      platform::LogWarning(program.c_str(), "the test turn %s is unavailable: the test runs unguarded", name.c_str());
      taken_ = true;
      return true;
    }
    // Just taken (its holder has not named itself yet), or a look sending back what ended
    // tests kept: it ends soon.
    content = platform::ReadLockContent(name);
    if ((!content.empty() && content != kGivingBack) || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (holder) *holder = content.empty() || content == kGivingBack ? "another electrode test" : content;
  return false;
}

std::string qzTestTurnHolder(unsigned instance) {
  const qzSlot* slot = qzSlotOf(instance);
  if (!slot) return {};
  const std::string name = TurnName(slot->instance);
  if (!platform::IsLockHeld(name)) return {};
  // A holder that has not named itself yet has only just taken it: its change comes later.
  const std::string content = platform::ReadLockContent(name);
  return content == kGivingBack ? std::string() : content;
}

std::string qzTestRunningText(const std::string& holder) {
  return holder + " is testing the electrodes of this instance";
}

int qzGiveBackSettingsOfEndedTests(unsigned instance, std::vector<qzUserSettings>* kept) {
  const qzSlot* slot = qzSlotOf(instance);
  if (!slot) return 0;
  const uint64_t generation = slot->generation;
  // Never under a test that measures: what ended tests kept waits for the turn, which is
  // taken only when there is something to send back.
  platform::ProcessLock momentary;
  std::optional<bool> turn;
  const auto mayGiveBack = [&] {
    if (!turn) turn = TurnForGivingBack(slot->instance, momentary);
    return *turn;
  };
  const bool withOwnTurn = slot->instance < qzMAX_INSTANCES && gTurnsTaken[slot->instance] > 0;
  if (kept && withOwnTurn) AddGivenBack(slot->instance, generation, *kept);
  int sentBack = 0;
  const auto giveBack = [&](platform::HeldRecord& record, const std::string& text) {
    const std::unique_ptr<qzUserSettings> settings = SettingsOf(text, generation);
    if (!settings) return;  // an earlier creation's: removed unsent
    if (kept) kept->push_back(*settings);
    if (mayGiveBack() && SendBackOrLeave(*settings, instance)) {
      ++sentBack;
      if (withOwnTurn) NoteGivenBack(slot->instance, generation, *settings);
    } else {
      record.LetGo();  // for the next look
    }
  };
  const auto keepHeld = [&](const std::string& text) {
    if (const std::unique_ptr<qzUserSettings> settings = SettingsOf(text, generation)) kept->push_back(*settings);
  };
  // Only a copy about to be taken reads what running tests keep.
  if (kept)
    platform::AdoptRecordsOfEndedHolders(KeptKind(slot->instance), giveBack, keepHeld);
  else
    platform::AdoptRecordsOfEndedHolders(KeptKind(slot->instance), giveBack);
  return sentBack;
}

void qzPutKeptSettingsInto(const std::vector<qzUserSettings>& kept, qzCFGBUFF& image) {
  for (const qzUserSettings& settings : kept) {
    for (std::size_t k = 0; k < qzMAX_CHANS; ++k)
      if (settings.chaninfo[k].chan != 0) image.chaninfo[k] = settings.chaninfo[k];
    for (std::size_t i = 0; i < qzMAX_INSTRUMENTS; ++i)
      if (settings.adaptinfo[i].header.type != 0) image.adaptinfo[i] = settings.adaptinfo[i];
  }
}

namespace {

bool SameInWhatTestsChange(const qzPKT_CHANINFO& user, const qzPKT_CHANINFO& now) {
  return user.smpgroup == now.smpgroup && user.smpfilter == now.smpfilter && user.spkopts == now.spkopts &&
         user.spkfilter == now.spkfilter && user.ainpopts == now.ainpopts && user.lncrate == now.lncrate &&
         user.refelecchan == now.refelecchan;
}

}  // namespace

std::vector<uint32_t> qzChannelsNotBack(const std::vector<qzUserSettings>& kept, const qzCFGBUFF& image) {
  std::vector<const qzPKT_CHANINFO*> user(qzMAX_CHANS, nullptr);
  for (const qzUserSettings& settings : kept)
    for (std::size_t k = 0; k < qzMAX_CHANS; ++k)
      if (settings.chaninfo[k].chan != 0) user[k] = &settings.chaninfo[k];
  std::vector<uint32_t> notBack;
  for (std::size_t k = 0; k < qzMAX_CHANS; ++k)
    if (user[k] && image.chaninfo[k].chan != 0 && !SameInWhatTestsChange(*user[k], image.chaninfo[k]))
      notBack.push_back(uint32_t(k + 1));
  return notBack;
}
