// A scripted stand-in for the container: it opens the emulator's pipes and then does what
// the scenario in FAKE_CAPSULET_SCENARIO says, so the tests can drive the emulator's side
// through every path. It writes one line per launch (its arguments) and one per control
// text it reads to the file FAKE_CAPSULET_LOG. It sets up rings but never reads or writes
// them: the test does that through the emulator's own mappings.
//
// Scenarios: "full" (all eight rings), "unknown-type", "short-message", "double-setup",
// "size-mismatch", "missing-ring", "short-object" (the front-end object is smaller than the
// size it claims), "wrapping-count" (a sample count whose front-end size wraps 32 bits, the
// object and its size field made to the wrapped size), "deaf" (never reads the downlink),
// "exit-with-plugin" (ends at once when started with a plug-in name, stays when started
// with noplugins), "no-front-end" (all eight rings announced, but a front-end divisor of 0).

#include "tavrelserver/host/os/osUtilities.h"
#include "tavrelserver/host/plugins/pluginMessages.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t m_stop = 0;
UtilPipe m_up{}, m_down{};
UtilSharedMemory m_memory[PLUGIN_RING_COUNT]{};
uint8_t* m_blocks[PLUGIN_RING_COUNT]{};
std::string m_lock;
FILE* m_log = nullptr;

void Note(const std::string& line) {
  if (!m_log) return;
  fprintf(m_log, "%s\n", line.c_str());
  fflush(m_log);
}

void Send(const PluginMessage& message) { PluginWriteMessage(&m_up, message); }

constexpr uint32_t kCount = 16;
constexpr uint32_t kWrappingCount = 4178023;  // x 1,028 + 20 is 40,368 in 32 bits

// An object of `bytes` whose size field says `sizeField`.
bool Create(int id, uint64_t bytes, uint32_t sizeField) {
  char name[UTIL_NAME_CHARS];
  if (PluginObjectName(name, m_lock.c_str(), PluginRingSuffix(id)) != 0 ||
      UtilSharedMemoryInit(&m_memory[id], name, reinterpret_cast<void**>(&m_blocks[id]), bytes, false) != 0 ||
      UtilSharedMemoryCreate(&m_memory[id]) != 0)
    return false;
  PluginRingFormat(m_blocks[id], sizeField);
  return true;
}

void SendSetUp(const std::string& scenario) {
  PluginInfo info{};
  info.header.type = PLUGIN_MSG_INFO;
  info.active = 1;
  info.intent = 2;
  info.libVersion = 7;
  info.interfaceVersion = 0x0100;
  info.number = 42;
  memcpy(info.name, "nspext_fake\x1b[2J", 16);  // a control character to be made harmless
  info.commentFlags = 0x2;  // character set 255 even with no mask bit
  info.charsetMask = 0x0C;
  Send(PluginMessage::Of(info));
  PluginFeedSettings feeds{};
  feeds.header.type = PLUGIN_MSG_FEEDS;
  feeds.feedsEnabled = 1;
  feeds.frontEndDivisor = scenario == "no-front-end" ? 0 : 3;
  feeds.analogInDivisor = 2;
  feeds.digitalInDivisor = 1;
  feeds.spikes = 1;
  Send(PluginMessage::Of(feeds));
  for (int id = 0; id < PLUGIN_RING_COUNT; ++id) {
    if (scenario == "missing-ring" && id == PLUGIN_RING_TRIGGER) continue;
    const uint32_t size = uint32_t(PluginRingBytes(kCount, PluginRingElementBytes(id)));
    uint64_t bytes = size;
    uint32_t sizeField = size;
    if (scenario == "size-mismatch" && id == PLUGIN_RING_ANALOG_OUT) sizeField = size - 4;
    if (scenario == "short-object" && id == PLUGIN_RING_FRONT_END)
      bytes = PluginRingBytes(1, PluginRingElementBytes(id));
    if (scenario == "wrapping-count" && id == PLUGIN_RING_FRONT_END)
      bytes = sizeField = uint32_t(PluginRingBytes(kWrappingCount, PluginRingElementBytes(id)));
    Create(id, bytes, sizeField);
  }
  PluginSetupMsg setup{};
  setup.header.type = PLUGIN_MSG_SETUP;
  setup.sampleCount = scenario == "wrapping-count" ? kWrappingCount : kCount;
  setup.spikeCount = kCount;
  setup.commentCount = kCount;
  setup.logCount = kCount;
  setup.triggerCount = kCount;
  setup.analogOutCount = kCount;
  Send(PluginMessage::Of(setup));
  if (scenario == "double-setup") Send(PluginMessage::Of(setup));
  PluginStatusMsg status{};
  status.header.type = PLUGIN_MSG_STATUS;
  status.status = 1;
  memset(status.text, 'x', sizeof status.text);  // no terminator anywhere
  Send(PluginMessage::Of(status));
  PluginTextMsg restarted{};
  restarted.header.type = PLUGIN_MSG_TEXT;
  restarted.kind = 7;
  Send(PluginMessage::Of(restarted));
}

void ReadDownlink() {
  for (;;) {
    PluginMessage message;
    uint32_t length = 0;
    const int result = PluginReadMessage(&m_down, &message, &length);
    if (result < 0) m_stop = 1;
    if (result != 0) return;
    if (message.Type() == PLUGIN_MSG_TEXT) {
      PluginControlTextMsg text = message.As<PluginControlTextMsg>();
      text.text[sizeof text.text - 1] = '\0';
      Note("text " + std::to_string(text.code) + " " + text.text);
    } else if (message.Type() == PLUGIN_MSG_LATENCY) {
      Note("latency " + std::to_string(message.As<PluginLatencyMsg>().latency));
    }
  }
}

void OnTerminate(int) { m_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGTERM, OnTerminate);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const char* logPath = getenv("FAKE_CAPSULET_LOG");
  m_log = logPath ? fopen(logPath, "a") : nullptr;
  const std::string scenario = getenv("FAKE_CAPSULET_SCENARIO") ? getenv("FAKE_CAPSULET_SCENARIO") : "full";
  std::string arguments = "args";
  for (int k = 1; k < argc; ++k) arguments += std::string(" ") + argv[k];
  Note(arguments);
  if (argc != 5) return 2;
  m_lock = argv[2];
  const bool withPlugin = strcmp(argv[4], "noplugins") != 0;
  char name[UTIL_NAME_CHARS];
  PluginObjectName(name, m_lock.c_str(), PLUGIN_UPLINK_SUFFIX);
  UtilPipeInit(&m_up, false, false, name, false);
  PluginObjectName(name, m_lock.c_str(), PLUGIN_DOWNLINK_SUFFIX);
  UtilPipeInit(&m_down, false, false, name, true);
  if (UtilPipeOpen(&m_up) != 0 || UtilPipeOpen(&m_down) != 0) return 3;
  if (scenario == "exit-with-plugin" && withPlugin) return 5;
  if (scenario == "unknown-type") {
    PluginMsgHeader header{0, 9, 0};
    Send(PluginMessage::Of(header));
  } else if (scenario == "short-message") {
    uint8_t bytes[100] = {};
    uint32_t count = sizeof bytes;
    UtilPipeWrite(&m_up, bytes, &count);
  } else if (scenario == "exit-with-plugin") {
    PluginTextMsg restarted{};
    restarted.header.type = PLUGIN_MSG_TEXT;
    restarted.kind = 7;
    Send(PluginMessage::Of(restarted));
  } else {
    SendSetUp(scenario);
  }
  while (!m_stop) {
    if (scenario == "deaf") {
      usleep(50000);
      continue;
    }
    ReadDownlink();
    pollfd wait{m_down.readEnd, POLLIN, 0};
    poll(&wait, 1, 5);
  }
  for (int id = 0; id < PLUGIN_RING_COUNT; ++id)
    if (m_blocks[id]) UtilSharedMemoryRelease(&m_memory[id]);
  return 0;
}
