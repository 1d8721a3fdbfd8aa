// The emulator's side of the plug-in container: the policy, starting, watching and
// relaunching the container, its control messages, the rings it announces, the feeds to
// the plug-in and the outputs, logs and requests back. Everything runs on the core's
// processing thread. Whatever the container writes (messages, ring indices, sizes, texts)
// is checked before use; the first violation ends all plug-in traffic, once.

#include "tavrelserver/host/plugins/pluginContainer.h"

#include "tavrelserver/core/nspAnalogOut.h"
#include "tavrelserver/core/nspDigitalOut.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLog.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/os/osUtilities.h"

#include "instlib/qzRecordText.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/wait.h>

namespace {

constexpr size_t kPluginNameMax = 100;
constexpr int kMessagesPerCheck = 10;
constexpr uint64_t kNsPerMs = 1000000;
constexpr uint32_t kMaxBackoffShift = 6;
constexpr uint32_t kTerminateWaitMs = 500;
constexpr char kDisableText[] = "rm lib/nspext_default.so";

struct Ring {
  uint8_t* block;
  UtilSharedMemory memory;
  uint32_t size;
};

// Label in the set-up messages and the "... buffer mishandling" message of each ring.
struct RingTexts {
  const char* label;
  const char* mishandled;
};

constexpr RingTexts kRingTexts[PLUGIN_RING_COUNT] = {
    {"comment", "Error: Plugin disabled: String buffer mishandling"},
    {"log", "Error: Plugin disabled: Log buffer mishandling"},
    {"trigger", "Error: Plugin disabled: Trigger buffer mishandling"},
    {"analog output", "Error: Plugin disabled: Analog Output buffer mishandling"},
    {"frontend", "Error: Plugin disabled: front-end buffer mishandling"},
    {"analog input", "Error: Plugin disabled: analog input buffer mishandling"},
    {"digital input", "Error: Plugin disabled: digital input buffer mishandling"},
    {"spikes", "Error: Plugin disabled: spikes buffer mishandling"},
};

}  // namespace

int g_nPluginPolicy = 1;  // 0 no container, 1 named plug-in, 2 no plug-ins, 3 relaunch with the plug-in
char g_szPluginPolicy[kPluginNameMax + 1] = "nspext_default";
UtilProcess g_process{};  // its pid is the mark that plug-in traffic runs
bool g_bPluginRestarted = false;
PluginInfo g_extInfo{};
PluginFeedSettings g_extSampleRate{};
UtilPipe g_pipe_ext2nsp{};  // uplink: the emulator reads
UtilPipe g_pipe_nsp2ext{};  // downlink: the emulator writes

namespace {

Ring m_rings[PLUGIN_RING_COUNT]{};
// Output values the plug-in gave for a later record, by record index.
struct HeldOutput {
  uint16_t values[PLUGIN_OUTPUT_VALUES];
  bool held;
};
HeldOutput m_heldOutputs[NSP_RING_RECORDS]{};
UtilProcess m_parked{};  // a disabled container: no longer fed, but ended at exit
const char* m_imageOverride = nullptr;
uint32_t m_relaunchDelayMs = 1000;
uint64_t m_steadyRunNs = 60000 * kNsPerMs;  // a container that ran this long was healthy
uint32_t m_failuresInRow = 0;               // containers in a row that ended early or could not start
bool m_relaunchDue = false;
uint64_t m_relaunchAtNs = 0;
uint64_t m_launchedAtNs = 0;
uint32_t m_launchCount = 0;
bool m_disabling = false;

uint32_t Now32() { return nspmem ? uint32_t(nspmem->clock) : 0; }

bool PluginActive() { return g_process.pid != 0 && g_extInfo.active != 0; }

const char* LockName() { return g_params.lockName ? g_params.lockName : "qzTavrelMutex"; }

// Texts from the container go to consoles and logs without control characters.
void Printable(char* text) {
  for (char* c = text; *c; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) *c = '?';
}

// The plug-in's own name as a log source: at most 16 characters, printable only.
void PluginSource(char source[17]) {
  size_t n = 0;
  for (; n < sizeof g_extInfo.name && g_extInfo.name[n]; ++n) source[n] = g_extInfo.name[n];
  source[n] = '\0';
  if (n == 0) strcpy(source, "Plugin");
  Printable(source);
}

void LogFormat(const char* source, uint16_t mode, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LogFormat(const char* source, uint16_t mode, const char* format, ...) {
  char text[PLUGIN_TEXT_BYTES];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  SendLog(source, mode, text);
}

// A text the container sent, bounded, terminated and without control characters.
void LogContainerText(uint16_t mode, const char* text, size_t room, int16_t* status = nullptr) {
  char bounded[PLUGIN_TEXT_BYTES];
  const size_t n = std::min(strnlen(text, room), sizeof bounded - 1);
  memcpy(bounded, text, n);
  bounded[n] = '\0';
  Printable(bounded);
  char source[17];
  PluginSource(source);
  if (status) LogFormat(source, mode, "%s(%d)", bounded, int(*status));
  else SendLog(source, mode, bounded);
}

int WriteControlText(uint8_t code, const char* text) {
  PluginControlTextMsg record{};
  record.header.time = Now32();
  record.header.type = PLUGIN_MSG_TEXT;
  record.length = sizeof record;
  record.code = code;
  qzSetFieldText(record.text, text ? text : "");
  return PluginWriteMessage(&g_pipe_nsp2ext, PluginMessage::Of(record));
}

void ReleaseRings() {
  for (Ring& ring : m_rings) {
    if (ring.block) UtilSharedMemoryRelease(&ring.memory);
    ring = Ring{};
  }
}

void RemoveStaleNames() {
  char name[UTIL_NAME_CHARS];
  const char* lock = LockName();
  for (int ring = 0; ring < PLUGIN_RING_COUNT; ++ring)
    if (PluginObjectName(name, lock, PluginRingSuffix(ring)) == 0) UtilRemoveStaleNamedObject(name);
  for (const char* suffix : {PLUGIN_UPLINK_SUFFIX, PLUGIN_DOWNLINK_SUFFIX})
    if (PluginObjectName(name, lock, suffix) == 0) UtilRemoveStaleNamedObject(name);
}

// SIGTERM, a short wait, then SIGKILL; always reaped.
void EndProcess(UtilProcess* process) {
  if (process->pid == 0) return;
  int code = 0;
  if (UtilProcessCheck(process, &code) != 0) return;
  kill(process->pid, SIGTERM);
  for (uint32_t waited = 0; waited < kTerminateWaitMs; waited += 10) {
    if (UtilProcessCheck(process, &code) != 0) return;
    UtilSleep(10);
  }
  UtilProcessKill(process);
  int status = 0;
  while (waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
  }
  process->pid = 0;
}

// Ends plug-in traffic: the container is told to drop its plug-in, its handle is cleared
// (the process is kept only to be ended at exit) and the reason is logged. A failing
// downlink cannot bring this back round: it runs once per container.
void DisablePlugins(const char* text) {
  if (g_process.pid == 0 || m_disabling) return;
  m_disabling = true;
  WriteControlText(PLUGIN_CODE_DISABLE, kDisableText);
  EndProcess(&m_parked);
  m_parked = g_process;
  g_process.pid = 0;
  m_relaunchDue = false;
  SendLog("NSP", 5, text);
  m_disabling = false;
}

void DisableFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DisableFormat(const char* format, ...) {
  char text[PLUGIN_TEXT_BYTES];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  DisablePlugins(text);
}

// Maps one announced ring: false (plug-ins disabled) when it is mapped already, cannot be
// mapped, is larger than any ring may be, or its size field is not the computed size.
bool MapRing(int id, uint64_t count) {
  Ring& ring = m_rings[id];
  const char* label = kRingTexts[id].label;
  if (ring.block) {
    DisableFormat("Error: Plugin disabled: %s IPC already set up", label);
    return false;
  }
  const uint64_t bytes = PluginRingBytes(count, PluginRingElementBytes(id));
  char name[UTIL_NAME_CHARS];
  if (bytes > PLUGIN_RING_MAX_BYTES || PluginObjectName(name, LockName(), PluginRingSuffix(id)) != 0 ||
      UtilSharedMemoryInit(&ring.memory, name, reinterpret_cast<void**>(&ring.block), bytes, false) != 0 ||
      UtilSharedMemoryMap(&ring.memory) != 0) {
    ring = Ring{};
    DisableFormat("Error: Plugin disabled: Cannot set up %s IPC", label);
    return false;
  }
  if (std::atomic_ref<uint32_t>(reinterpret_cast<PluginRingControl*>(ring.block)->size).load() != bytes) {
    UtilSharedMemoryRelease(&ring.memory);
    ring = Ring{};
    DisableFormat("Error: Plugin disabled: %s IPC memory size mismatch", label);
    return false;
  }
  ring.size = uint32_t(bytes);
  return true;
}

bool MapRingWithControl(int id, uint64_t count, uint32_t control) {
  if (!MapRing(id, count)) return false;
  PluginRingSetControl(m_rings[id].block, control);
  return true;
}

void SetUpIPC(const PluginMessage& message) {
  const PluginSetupMsg setup = message.As<PluginSetupMsg>();
  const PluginFeedSettings& feeds = g_extSampleRate;
  if (setup.commentCount && !MapRing(PLUGIN_RING_COMMENT, setup.commentCount)) return;
  if (setup.logCount && !MapRingWithControl(PLUGIN_RING_LOG, setup.logCount, 1)) return;
  if (setup.triggerCount && !MapRingWithControl(PLUGIN_RING_TRIGGER, setup.triggerCount, 1)) return;
  if (setup.analogOutCount && !MapRingWithControl(PLUGIN_RING_ANALOG_OUT, setup.analogOutCount, 0)) return;
  if (setup.sampleCount) {
    if (feeds.frontEndDivisor && !MapRingWithControl(PLUGIN_RING_FRONT_END, setup.sampleCount, feeds.frontEndDivisor)) return;
    if (feeds.analogInDivisor && !MapRingWithControl(PLUGIN_RING_ANALOG_IN, setup.sampleCount, feeds.analogInDivisor)) return;
    if (feeds.digitalInDivisor && !MapRingWithControl(PLUGIN_RING_DIGITAL_IN, setup.sampleCount, feeds.digitalInDivisor)) return;
  }
  if (setup.spikeCount && feeds.frontEndDivisor && !MapRingWithControl(PLUGIN_RING_SPIKES, setup.spikeCount, feeds.spikes)) return;
  WriteControlText(PLUGIN_CODE_RINGS_READY, "");
}

void ProcExtContPackets() {
  for (int k = 0; k < kMessagesPerCheck && g_process.pid != 0; ++k) {
    PluginMessage message;
    uint32_t length = 0;
    const int result = PluginReadMessage(&g_pipe_ext2nsp, &message, &length);
    if (result != 0 && result != 2) return;
    if (PluginHandleUplinkMessage(message, length) != 0) return;
  }
}

// The next start: at once for the first failure in a row, then after the delay, doubled
// with each further failure up to 64 times.
void ScheduleRelaunch() {
  const uint64_t delay = m_failuresInRow == 0 ? 0
                                              : uint64_t(m_relaunchDelayMs) * kNsPerMs
                                                    << std::min(m_failuresInRow - 1, kMaxBackoffShift);
  ++m_failuresInRow;
  m_relaunchDue = true;
  m_relaunchAtNs = UtilHiResGetTicks() + delay;
}

// A container that could not be started ran for no time at all: its next try always
// waits for the back-off, however long the container before it had run.
void RetryStartLater() {
  m_failuresInRow = std::max(m_failuresInRow, 1u);
  ScheduleRelaunch();
}

void Relaunch() {
  m_relaunchDue = false;
  if (InitPluginContainer() == 0 && g_process.pid != 0) ProcExtContPackets();
}

// A container that was disabled and has since ended is reaped, so it leaves no zombie.
void ReapParked() {
  int code = 0;
  if (m_parked.pid != 0) UtilProcessCheck(&m_parked, &code);
}

// How many records after the one being processed the element's values belong: none while
// the ring asks for no timed insertion, else |now - time|; -1 drops an element more than
// one round of the record ring away, which would land in the wrong round.
int64_t AnalogOutOffset(const PluginAnalogOutElement& element, uint32_t control) {
  if (control == 0) return 0;
  const int64_t difference = int32_t(Now32() - element.time);
  const int64_t offset = difference < 0 ? -difference : difference;
  return offset < int64_t(NSP_RING_RECORDS) ? offset : -1;
}

void PutOutputValues(NspSampleRecord& record, const uint16_t values[PLUGIN_OUTPUT_VALUES]) {
  memcpy(record.aout, values, sizeof record.aout);
  memcpy(record.audout, values + 4, sizeof record.audout);
}

// One element of a ring from the plug-in: 0 read, 1 none, -1 plug-ins disabled.
int TakeElement(int id, void* element, uint32_t bytes) {
  Ring& ring = m_rings[id];
  if (!ring.block) return 1;
  PluginRingStamp(ring.block, Now32());
  const int result = GetElementFromBuffer(element, bytes, ring.block, ring.size);
  if (result < 0) DisablePlugins(kRingTexts[id].mishandled);
  return result;
}

bool TakeLog() {
  Ring& ring = m_rings[PLUGIN_RING_LOG];
  if (!ring.block) return true;
  PluginRingStamp(ring.block, Now32());
  PluginStringElement header;
  char text[PLUGIN_TEXT_BYTES];
  const int result = GetStringElementFromBuffer(&header, text, ring.block, ring.size);
  if (result < 0) {
    DisablePlugins(kRingTexts[PLUGIN_RING_LOG].mishandled);
    return false;
  }
  if (result == 0) LogContainerText(0, text, sizeof text);
  return true;
}

bool TakeTrigger() {
  PluginTriggerElement trigger;
  const int result = TakeElement(PLUGIN_RING_TRIGGER, &trigger, sizeof trigger);
  if (result < 0) return false;
  if (result == 0 && trigger.kind == PLUGIN_TRIGGER_ANALOG) ProcessAnalogOutExt(trigger.output, trigger.slot);
  if (result == 0 && trigger.kind == PLUGIN_TRIGGER_DIGITAL) ProcessDigitalOutExt(trigger.output);
  return true;
}

void TakeAnalogOut() {
  PluginAnalogOutElement element;
  if (TakeElement(PLUGIN_RING_ANALOG_OUT, &element, sizeof element) != 0) return;
  const int64_t offset = AnalogOutOffset(element, PluginRingControlWord(m_rings[PLUGIN_RING_ANALOG_OUT].block));
  if (offset < 0) return;
  const uint32_t processing = nspmem->ring.filter & NSP_RING_MASK;
  if (offset == 0) {
    PutOutputValues(nspmem->records[processing], element.values);
    return;
  }
  // A later record may not be filled yet, and is cleared when its turn comes: the values
  // wait here until then.
  HeldOutput& held = m_heldOutputs[(processing + uint32_t(offset)) & NSP_RING_MASK];
  memcpy(held.values, element.values, sizeof held.values);
  held.held = true;
}

// One element to a ring of the plug-in; a full ring drops it, a broken one disables.
void Feed(int id, const void* element, uint32_t bytes) {
  Ring& ring = m_rings[id];
  if (!ring.block) return;
  PluginRingStamp(ring.block, Now32());
  if (AddElementToBuffer(element, bytes, ring.block, ring.size) < 0) DisablePlugins(kRingTexts[id].mishandled);
}

bool SampleFeedsOn() { return PluginActive() && g_extSampleRate.feedsEnabled != 0; }

bool ClockDue(uint8_t divisor) { return divisor != 0 && nspmem->clock % divisor == 0; }

}  // namespace

// ---- Policy and lifecycle ------------------------------------------------------------

int SetPluginPolicy(const char* policy) {
  static constexpr char kPrefix[] = "nspext_";
  if (!policy) policy = "";
  if (strcasecmp(policy, "noplugins") == 0) {
    g_nPluginPolicy = 2;
    return 0;
  }
  if (strcasecmp(policy, "nocontainer") == 0) {
    g_nPluginPolicy = 0;
    return 0;
  }
  if (strlen(policy) > sizeof kPrefix - 1 && strncmp(policy, kPrefix, sizeof kPrefix - 1) == 0) {
    if (strlen(policy) > kPluginNameMax) {
      printf("Invalid plugin name (maximum 100 characters)\n");
      return -1;
    }
    if (!PluginNameIsSafe(policy)) {
      printf("Invalid plugin name (only letters, digits and _ may follow nspext_)\n");
      return -1;
    }
    g_nPluginPolicy = 1;
    strcpy(g_szPluginPolicy, policy);
    return 0;
  }
  printf("Invalid plugin name (name should be in the form of nspext_<name>\n");
  return -1;
}

int SetUpChannels() {
  char name[UTIL_NAME_CHARS];
  int result = PluginObjectName(name, LockName(), PLUGIN_UPLINK_SUFFIX);
  if (result == 0) result = UtilPipeInit(&g_pipe_ext2nsp, false, true, name, false);
  if (result == 0) result = UtilPipeCreate(&g_pipe_ext2nsp);
  if (result != 0) {
    SendLog("NSP", 5, "Error: Cannot setup plugin uplink channel");
    return result;
  }
  result = PluginObjectName(name, LockName(), PLUGIN_DOWNLINK_SUFFIX);
  if (result == 0) result = UtilPipeInit(&g_pipe_nsp2ext, false, false, name, true);
  if (result == 0) result = UtilPipeCreate(&g_pipe_nsp2ext);
  if (result != 0) SendLog("NSP", 5, "Error: Cannot setup plugin downlink channel");
  return result;
}

namespace {

// A fresh start: everything of the container before released, the pipes made anew.
int StartContainer() {
  PluginReleaseAll();
  const int channels = SetUpChannels();
  if (channels != 0) return channels;
  UtilProcessInit(&g_process);
  char image[UTIL_NAME_CHARS * 2];
  if (m_imageOverride) {
    snprintf(image, sizeof image, "%s", m_imageOverride);
  } else {
    char folder[UTIL_NAME_CHARS];
    if (UtilProcessGetAbsolutePathAndImage(folder, nullptr) != 0) {
      fprintf(stderr, "Cannot find process path!\n: %s\n", strerror(errno));
      return -1;
    }
    snprintf(image, sizeof image, "%s/capsulet", folder);
  }
  const char* plugins = g_nPluginPolicy == 1 ? g_szPluginPolicy : "noplugins";
  const int result = UtilProcessCreate(&g_process, image, "capsulet", "--lockfile", LockName(), "--plugins", plugins,
                                       nullptr, nullptr);
  if (result == 0) {
    m_launchedAtNs = UtilHiResGetTicks();
    ++m_launchCount;
  }
  return result;
}

}  // namespace

int InitPluginContainer() {
  if (g_nPluginPolicy == 0) return 0;
  if (g_nPluginPolicy == 3 || g_process.pid != 0) return -1;
  const int result = StartContainer();
  if (result != 0) RetryStartLater();
  return result;
}

void CheckPluginContainer() {
  ReapParked();
  if (g_process.pid == 0) {
    if (m_relaunchDue && UtilHiResGetTicks() >= m_relaunchAtNs) Relaunch();
    return;
  }
  // Polled even while a relaunched container has not yet said it is ready: one that ends
  // before that is relaunched too, instead of leaving the plug-ins stopped for good.
  int code = 0;
  const int state = UtilProcessCheck(&g_process, &code);
  if (state == -1) {
    DisableFormat("Error: Container process access error (%d)", code);
    return;
  }
  if (state == -2) {
    LogFormat("NSP", 5, "Error: Relaunch terminated (%d) container process ...", code);
    g_process.pid = 0;
    g_bPluginRestarted = true;
    g_nPluginPolicy = g_nPluginPolicy == 3 ? 1 : 2;
    if (UtilHiResGetTicks() - m_launchedAtNs >= m_steadyRunNs) m_failuresInRow = 0;
    ScheduleRelaunch();
    if (UtilHiResGetTicks() >= m_relaunchAtNs) Relaunch();
    return;
  }
  ProcExtContPackets();
}

int PluginHandleUplinkMessage(const PluginMessage& message, uint32_t length) {
  if (length != PLUGIN_MESSAGE_BYTES) {
    if (g_bPluginRestarted) return 0;  // a relaunched container may still be settling
    DisableFormat("%s (%u)", "Error: Plugin disabled: unsupported packet size", length);
    return -1;
  }
  switch (message.Type()) {
    case PLUGIN_MSG_INFO:
      g_extInfo = message.As<PluginInfo>();
      SendPluginSystemLatency(nspmem ? nspmem->sysinfo.spikelen : 0);
      return 0;
    case PLUGIN_MSG_STATUS: {
      const PluginStatusMsg status = message.As<PluginStatusMsg>();
      int16_t code = status.status;
      LogContainerText(5, status.text, sizeof status.text, &code);
      if (status.status <= 0) g_extInfo.active = 0;
      return 0;
    }
    case PLUGIN_MSG_SETUP:
      SetUpIPC(message);
      return g_process.pid != 0 ? 0 : -1;
    case PLUGIN_MSG_TEXT: {
      const PluginTextMsg text = message.As<PluginTextMsg>();
      if (text.kind == PLUGIN_TEXT_RESTARTED) g_bPluginRestarted = false;
      else LogContainerText(text.kind == PLUGIN_TEXT_LOG ? 4 : 6, text.text, sizeof text.text);
      return 0;
    }
    case PLUGIN_MSG_FEEDS:
      g_extSampleRate = message.As<PluginFeedSettings>();
      return 0;
    default:
      DisableFormat("Error: Plugin disabled: unknown control packet (%u)", unsigned(message.Type()));
      return -1;
  }
}

void PluginReleaseAll() {
  UtilPipeClose(&g_pipe_ext2nsp);
  UtilPipeClose(&g_pipe_nsp2ext);
  ReleaseRings();
  RemoveStaleNames();
  g_extInfo = PluginInfo{};
  g_extSampleRate = PluginFeedSettings{};
  for (HeldOutput& held : m_heldOutputs) held.held = false;
}

void PluginShutdown() {
  uint8_t* log = m_rings[PLUGIN_RING_LOG].block;
  if (log) PluginRingSetControl(log, 0);
  EndProcess(&g_process);
  EndProcess(&m_parked);
  m_relaunchDue = false;
  m_failuresInRow = 0;
  g_bPluginRestarted = false;
  PluginReleaseAll();
}

// ---- Events from the plug-in ---------------------------------------------------------

void ProcessPluginEvents() {
  if (!nspmem) return;
  const uint32_t processing = nspmem->ring.filter & NSP_RING_MASK;
  HeldOutput& held = m_heldOutputs[processing];
  const uint16_t none[PLUGIN_OUTPUT_VALUES] = {};
  PutOutputValues(nspmem->records[processing], held.held && PluginActive() ? held.values : none);
  held.held = false;
  if (!PluginActive()) return;
  if (!TakeLog() || !TakeTrigger()) return;
  TakeAnalogOut();
}

// ---- Feeds to the plug-in ------------------------------------------------------------

void PluginProcessAinp(const int16_t* raw) {
  if (!SampleFeedsOn()) return;
  if (ClockDue(g_extSampleRate.frontEndDivisor)) {
    PluginFrontEndElement element;
    element.time = Now32();
    memcpy(element.values, raw, sizeof element.values);
    Feed(PLUGIN_RING_FRONT_END, &element, sizeof element);
  }
  if (SampleFeedsOn() && ClockDue(g_extSampleRate.analogInDivisor)) {
    PluginAnalogInElement element;
    element.time = Now32();
    memcpy(element.values, raw + PLUGIN_FE_VALUES, sizeof element.values);
    Feed(PLUGIN_RING_ANALOG_IN, &element, sizeof element);
  }
}

void PluginProcessDinp(uint16_t word) {
  if (!SampleFeedsOn() || !ClockDue(g_extSampleRate.digitalInDivisor)) return;
  PluginDigitalInElement element{Now32(), word};
  Feed(PLUGIN_RING_DIGITAL_IN, &element, sizeof element);
}

void PluginProcessSpike(const qzPKT_HEADER* spike) {
  if (!spike || !SampleFeedsOn() || !g_extSampleRate.spikes) return;
  PluginSpikeElement element{};
  element.time = Now32();
  element.channel = spike->chid;
  element.unit = spike->type;
  // Bytes 32.. of the packet: a packet with shorter waveforms gives fewer, the rest stay 0.
  const uint32_t bytes = qzPacketBytes(*spike);
  if (bytes > 32) memcpy(element.wave, reinterpret_cast<const uint8_t*>(spike) + 32, std::min<uint32_t>(bytes - 32, PLUGIN_SPIKE_WAVE_BYTES));
  Feed(PLUGIN_RING_SPIKES, &element, sizeof element);
}

void PluginProcessComment(const qzPKT_HEADER* packet) {
  if (!packet || !PluginActive() || !m_rings[PLUGIN_RING_COMMENT].block) return;
  qzPKT_COMMENT comment{};
  memcpy(&comment, packet, std::min<size_t>(qzPacketBytes(*packet), sizeof comment));
  const uint8_t charset = comment.charset;
  const bool passed = charset == 0 ? (g_extInfo.commentFlags & PLUGIN_COMMENTS_CHARSET0) != 0
                                   : (g_extInfo.charsetMask & charset) == charset ||
                                         (charset == 255 && (g_extInfo.commentFlags & PLUGIN_COMMENTS_CHARSET255) != 0);
  if (!passed) return;
  char text[PLUGIN_TEXT_BYTES];
  const size_t n = strnlen(comment.comment, std::min<size_t>(sizeof comment.comment, PLUGIN_TEXT_BYTES - 1));
  memcpy(text, comment.comment, n);
  text[n] = '\0';
  PluginStringElement header{};
  header.time = Now32();
  header.value = uint32_t(comment.timeStarted);
  header.charset = charset;
  Ring& ring = m_rings[PLUGIN_RING_COMMENT];
  PluginRingStamp(ring.block, Now32());
  if (AddStringElementToBuffer(&header, text, ring.block, ring.size) < 0) DisablePlugins(kRingTexts[PLUGIN_RING_COMMENT].mishandled);
}

// ---- Remote requests and reports -----------------------------------------------------

void PluginProcessRpcLog(const qzPKT_HEADER* packet) {
  if (!packet) return;
  qzPKT_LOG log{};
  memcpy(&log, packet, std::min<size_t>(qzPacketBytes(*packet), sizeof log));
  if (log.mode == 11) {
    // A packet from the network never runs a command on this machine.
    SendLog("NSP", 5, "Warning: Reboot request ignored");
    return;
  }
  if (log.mode == 3) SendPluginInfo();
  uint8_t code;
  switch (log.mode) {
    case 2:
    case 3: code = PLUGIN_CODE_DISABLE; break;
    case 7: code = PLUGIN_CODE_REQUEST; break;
    case 10:
      code = PLUGIN_CODE_RELOAD;
      if (g_process.pid != 0) g_nPluginPolicy = 3;
      break;
    default: return;
  }
  if (g_process.pid == 0) return;  // no container to tell
  char text[PLUGIN_TEXT_BYTES];
  const size_t n = strnlen(log.desc, sizeof log.desc);
  memcpy(text, log.desc, std::min(n, sizeof text - 1));
  text[std::min(n, sizeof text - 1)] = '\0';
  const int result = WriteControlText(code, text);
  if (result == 2) SendLog("NSP", 5, "Warning: RPC pipe busy, retry later");
  else if (result != 0) DisablePlugins("Error: Plugin disabled: Invalid RPC pipe");
}

void SendPluginInfo() {
  if (g_process.pid == 0) {
    SendLog("NSP", 3, "Plugin: No container running");
    return;
  }
  if (!g_extInfo.active) {
    SendLog("NSP", 3, "Plugin: Not loaded");
    return;
  }
  char name[17];
  PluginSource(name);
  LogFormat("NSP", 3, "Plugin: %s(%u) Intent:%u Lib:%u API:%x", name, unsigned(g_extInfo.number),
            unsigned(g_extInfo.intent), unsigned(g_extInfo.libVersion), unsigned(g_extInfo.interfaceVersion));
}

void SendPluginSystemLatency(uint32_t spikeLength) {
  if (!PluginActive()) return;
  PluginLatencyMsg record{};
  record.header.time = Now32();
  record.header.type = PLUGIN_MSG_LATENCY;
  record.length = sizeof record;
  record.latency = 2 * spikeLength + 16;
  const int result = PluginWriteMessage(&g_pipe_nsp2ext, PluginMessage::Of(record));
  if (result == 2) SendLog("NSP", 5, "Warning: RPC pipe busy, retry later");
  else if (result != 0) SendLog("NSP", 5, "Error: Invalid pipe");
}

void SendLog(const char* source, uint16_t mode, const char* text) {
  qzPKT_LOG log;
  NspFillLogPacket(&log, mode, text ? text : "");
  qzSetFieldText(log.name, source ? source : "");
  QueueTesPkt(&log.header);
  // One message, one console line: a mode-4 text that brings its own line end gets no
  // second one, and one without gets it here.
  const size_t length = strnlen(log.desc, sizeof log.desc);
  const bool ownLineEnd = mode == 4 && length > 0 && log.desc[length - 1] == '\n';
  lprintf(true, ownLineEnd ? "%.*s" : "%.*s\n", int(length), log.desc);
}

// ---- For the tests -------------------------------------------------------------------

void PluginUseContainerImage(const char* path) { m_imageOverride = path; }
void PluginSetRelaunchDelay(uint32_t milliseconds) { m_relaunchDelayMs = milliseconds; }
void PluginSetSteadyRun(uint32_t milliseconds) { m_steadyRunNs = milliseconds * kNsPerMs; }
bool PluginHostEnabled() { return g_process.pid != 0; }
pid_t PluginContainerPid() { return g_process.pid; }
uint8_t* PluginRing(int ring, uint32_t* size) {
  if (ring < 0 || ring >= PLUGIN_RING_COUNT) return nullptr;
  if (size) *size = m_rings[ring].size;
  return m_rings[ring].block;
}
const PluginInfo& PluginCurrentInfo() { return g_extInfo; }
const PluginFeedSettings& PluginCurrentFeeds() { return g_extSampleRate; }
uint32_t PluginLaunchCount() { return m_launchCount; }
