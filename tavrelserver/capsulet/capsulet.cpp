// capsulet: the emulator's plug-in container. It runs one plug-in library apart from the
// emulator, so a faulty plug-in cannot take the emulator down with it. It opens the two
// pipes that the emulator made, loads lib/nspext_<name>.so from its own folder (that
// folder only, and names of letters, digits and '_' only), creates the rings the plug-in
// needs, announces them, and then hands the plug-in what the emulator queues and queues
// what the plug-in answers. Texts it receives are logged, never run. It ends when the
// emulator goes away (its pipe closes, or the kernel's parent-death signal), on SIGTERM, or
// when asked to reload: the emulator then starts it anew with the plug-in.
//
//   capsulet --lockfile <lock name> --plugins <nspext_name | noplugins>

#include "tavrelserver/capsulet/capsuletPlugin.h"
#include "tavrelserver/host/os/osUtilities.h"
#include "tavrelserver/host/plugins/pluginMessages.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Elements per ring: about 70 ms of samples at 30 kHz, which the emulator's check of
// every record easily keeps up with.
constexpr uint32_t kSampleCount = 2048;
constexpr uint32_t kSpikeCount = 1024;
constexpr uint16_t kStringCount = 64;
constexpr uint16_t kTriggerCount = 64;
constexpr uint32_t kAnalogOutCount = 2048;
constexpr uint32_t kElementsPerPass = 4096;  // per ring and pass, so no ring starves the pipes
constexpr int kPollMs = 2;

volatile sig_atomic_t m_stop = 0;

struct Ring {
  uint8_t* block = nullptr;
  UtilSharedMemory memory{};
  uint32_t size = 0;
};

struct Container {
  char lock[UTIL_LOCK_NAME_MAX + 1] = {};
  char plugin[UTIL_NAME_CHARS] = {};  // empty: no plug-in
  UtilPipe uplink{};
  UtilPipe downlink{};
  void* library = nullptr;
  const CapsuletPlugin* description = nullptr;
  bool active = false;
  bool ringsReady = false;
  bool reload = false;  // asked to end, so the emulator starts it anew
  Ring rings[PLUGIN_RING_COUNT];
  CapsuletHost host{};
};

void OnTerminate(int) { m_stop = 1; }

// ---- Messages ------------------------------------------------------------------------

void Send(Container& c, const PluginMessage& message) { PluginWriteMessage(&c.uplink, message); }

void SendText(Container& c, uint8_t kind, const char* text) {
  PluginTextMsg record{};
  record.header.type = PLUGIN_MSG_TEXT;
  record.kind = kind;
  snprintf(record.text, PLUGIN_TEXT_BYTES, "%s", text);
  Send(c, PluginMessage::Of(record));
}

void SendStatus(Container& c, int16_t status, const char* text) {
  PluginStatusMsg record{};
  record.header.type = PLUGIN_MSG_STATUS;
  record.status = status;
  snprintf(record.text, PLUGIN_TEXT_BYTES, "%s", text);
  Send(c, PluginMessage::Of(record));
}

void SendInfo(Container& c) {
  PluginInfo info{};
  info.header.type = PLUGIN_MSG_INFO;
  info.active = c.active ? 1 : 0;
  info.interfaceVersion = CAPSULET_INTERFACE_VERSION;
  if (c.description) {
    const CapsuletPlugin& d = *c.description;
    info.intent = d.intent;
    info.libVersion = d.libVersion;
    info.number = d.number;
    memcpy(info.name, d.name, sizeof info.name);
    info.commentFlags = d.commentFlags;
    info.charsetMask = d.charsetMask;
  }
  Send(c, PluginMessage::Of(info));
}

void SendFeeds(Container& c) {
  const CapsuletPlugin& d = *c.description;
  PluginFeedSettings feeds{};
  feeds.header.type = PLUGIN_MSG_FEEDS;
  feeds.feedsEnabled = 1;
  feeds.frontEndDivisor = d.frontEndDivisor;
  feeds.analogInDivisor = d.analogInDivisor;
  feeds.digitalInDivisor = d.digitalInDivisor;
  feeds.spikes = d.spikes;
  Send(c, PluginMessage::Of(feeds));
}

// ---- Rings ---------------------------------------------------------------------------

bool CreateRing(Container& c, int id, uint32_t count) {
  Ring& ring = c.rings[id];
  char name[UTIL_NAME_CHARS];
  const uint64_t bytes = PluginRingBytes(count, PluginRingElementBytes(id));
  if (PluginObjectName(name, c.lock, PluginRingSuffix(id)) != 0 ||
      UtilSharedMemoryInit(&ring.memory, name, reinterpret_cast<void**>(&ring.block), bytes, false) != 0 ||
      UtilSharedMemoryCreate(&ring.memory) != 0)
    return false;
  ring.size = uint32_t(bytes);
  PluginRingFormat(ring.block, ring.size);
  return true;
}

// Creates the rings the plug-in uses and announces them; false when one cannot be made.
bool SetUpRings(Container& c) {
  const CapsuletPlugin& d = *c.description;
  PluginSetupMsg setup{};
  setup.header.type = PLUGIN_MSG_SETUP;
  setup.commentCount = d.comment ? kStringCount : 0;
  setup.logCount = kStringCount;
  setup.triggerCount = kTriggerCount;
  setup.analogOutCount = kAnalogOutCount;
  const bool samples = d.frontEndDivisor || d.analogInDivisor || d.digitalInDivisor;
  setup.sampleCount = samples ? kSampleCount : 0;
  setup.spikeCount = d.spikes && d.frontEndDivisor ? kSpikeCount : 0;
  const struct {
    int id;
    uint32_t count;
  } wanted[] = {{PLUGIN_RING_COMMENT, setup.commentCount}, {PLUGIN_RING_LOG, setup.logCount},
                {PLUGIN_RING_TRIGGER, setup.triggerCount}, {PLUGIN_RING_ANALOG_OUT, setup.analogOutCount},
                {PLUGIN_RING_FRONT_END, d.frontEndDivisor ? setup.sampleCount : 0},
                {PLUGIN_RING_ANALOG_IN, d.analogInDivisor ? setup.sampleCount : 0},
                {PLUGIN_RING_DIGITAL_IN, d.digitalInDivisor ? setup.sampleCount : 0},
                {PLUGIN_RING_SPIKES, setup.spikeCount}};
  for (const auto& ring : wanted)
    if (ring.count && !CreateRing(c, ring.id, ring.count)) return false;
  Send(c, PluginMessage::Of(setup));
  return true;
}

void ReleaseRings(Container& c) {
  for (Ring& ring : c.rings) {
    if (ring.block) UtilSharedMemoryRelease(&ring.memory);
    ring = Ring{};
  }
}

// ---- Outputs the plug-in queues --------------------------------------------------------

int QueueElement(Container& c, int id, const void* element, uint32_t bytes) {
  Ring& ring = c.rings[id];
  if (!ring.block || !c.ringsReady) return -1;
  return AddElementToBuffer(element, bytes, ring.block, ring.size) == 0 ? 0 : 1;
}

int HostAnalogOut(void* context, const PluginAnalogOutElement* element) {
  return element ? QueueElement(*static_cast<Container*>(context), PLUGIN_RING_ANALOG_OUT, element, sizeof *element) : -1;
}

int HostTrigger(void* context, const PluginTriggerElement* element) {
  return element ? QueueElement(*static_cast<Container*>(context), PLUGIN_RING_TRIGGER, element, sizeof *element) : -1;
}

int HostLog(void* context, const char* text) {
  Container& c = *static_cast<Container*>(context);
  Ring& ring = c.rings[PLUGIN_RING_LOG];
  if (!text || !ring.block || !c.ringsReady) return -1;
  char bounded[PLUGIN_TEXT_BYTES];
  snprintf(bounded, sizeof bounded, "%s", text);
  PluginStringElement header{};
  return AddStringElementToBuffer(&header, bounded, ring.block, ring.size) == 0 ? 0 : 1;
}

// ---- The plug-in ---------------------------------------------------------------------

// The library file: a regular file that only its owner may change.
bool LibraryFileIsSound(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
         (st.st_uid == getuid() || st.st_uid == 0);
}

void LoadPlugin(Container& c) {
  char folder[UTIL_NAME_CHARS], path[UTIL_NAME_CHARS * 2], text[PLUGIN_TEXT_BYTES];
  if (UtilProcessGetAbsolutePathAndImage(folder, nullptr) != 0) return;
  snprintf(path, sizeof path, "%s/lib/%.100s.so", folder, c.plugin);
  struct stat st {};
  if (stat(path, &st) != 0 && errno == ENOENT) {
    // Nothing installed under that name (the usual case for the default plug-in): said once,
    // as a plain log line rather than a load failure.
    snprintf(text, sizeof text, "No plug-in %.60s installed (lib/%.60s.so): running without one", c.plugin, c.plugin);
    SendText(c, PLUGIN_TEXT_LOG, text);
    return;
  }
  if (!LibraryFileIsSound(path)) {
    snprintf(text, sizeof text, "Cannot load %.100s", c.plugin);
    SendStatus(c, -1, text);
    return;
  }
  c.library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  const auto entry = c.library ? reinterpret_cast<CapsuletEntry>(dlsym(c.library, "nspext_plugin")) : nullptr;
  const CapsuletPlugin* description = entry ? entry() : nullptr;
  if (!description || description->interfaceVersion != CAPSULET_INTERFACE_VERSION) {
    snprintf(text, sizeof text, "Cannot load %.100s", c.plugin);
    SendStatus(c, -1, text);
    return;
  }
  c.description = description;
  c.active = true;
}

// What the emulator queued, handed to the plug-in ring by ring.
template <typename Element, typename Call>
bool ServeRing(Container& c, int id, Call call) {
  Ring& ring = c.rings[id];
  if (!ring.block) return true;
  Element element;
  for (uint32_t k = 0; k < kElementsPerPass; ++k) {
    const int result = GetElementFromBuffer(&element, sizeof element, ring.block, ring.size);
    if (result == 1) return true;
    if (result < 0) return false;
    call(element);
  }
  return true;
}

bool ServeComments(Container& c) {
  Ring& ring = c.rings[PLUGIN_RING_COMMENT];
  if (!ring.block) return true;
  PluginStringElement header;
  char text[PLUGIN_TEXT_BYTES];
  for (uint32_t k = 0; k < kElementsPerPass; ++k) {
    const int result = GetStringElementFromBuffer(&header, text, ring.block, ring.size);
    if (result == 1) return true;
    if (result < 0) return false;
    if (c.description->comment) c.description->comment(&c.host, &header, text);
  }
  return true;
}

bool ServeFeeds(Container& c) {
  const CapsuletPlugin& d = *c.description;
  const CapsuletHost* host = &c.host;
  return ServeRing<PluginFrontEndElement>(c, PLUGIN_RING_FRONT_END, [&](const auto& e) { if (d.frontEnd) d.frontEnd(host, &e); }) &&
         ServeRing<PluginAnalogInElement>(c, PLUGIN_RING_ANALOG_IN, [&](const auto& e) { if (d.analogIn) d.analogIn(host, &e); }) &&
         ServeRing<PluginDigitalInElement>(c, PLUGIN_RING_DIGITAL_IN, [&](const auto& e) { if (d.digitalIn) d.digitalIn(host, &e); }) &&
         ServeRing<PluginSpikeElement>(c, PLUGIN_RING_SPIKES, [&](const auto& e) { if (d.spike) d.spike(host, &e); }) &&
         ServeComments(c);
}

// ---- Control texts from the emulator ---------------------------------------------------

void OnControlText(Container& c, const PluginMessage& message) {
  PluginControlTextMsg control = message.As<PluginControlTextMsg>();
  control.text[sizeof control.text - 1] = '\0';
  if (control.code == PLUGIN_CODE_RINGS_READY) {
    c.ringsReady = true;
    if (c.description && c.description->analogOutTimed && c.rings[PLUGIN_RING_ANALOG_OUT].block)
      PluginRingSetControl(c.rings[PLUGIN_RING_ANALOG_OUT].block, 1);
    return;
  }
  if (control.code == PLUGIN_CODE_DISABLE && c.active) {
    // The emulator's disable message and its operators' requests: the plug-in stops being
    // fed. The text is only reported.
    c.active = false;
    SendStatus(c, 0, "Plugin stopped");
  }
  char text[PLUGIN_TEXT_BYTES];
  snprintf(text, sizeof text, "Request %u: %.110s", unsigned(control.code), control.text);
  for (char* ch = text; *ch; ++ch)
    if (static_cast<unsigned char>(*ch) < 0x20) *ch = '?';
  SendText(c, PLUGIN_TEXT_LOG, text);
  if (control.code == PLUGIN_CODE_RELOAD) c.reload = true;
}

// Reads what the emulator sent: false when it has gone.
bool ReadDownlink(Container& c) {
  for (;;) {
    PluginMessage message;
    uint32_t length = 0;
    const int result = PluginReadMessage(&c.downlink, &message, &length);
    if (result == 1 || c.reload) return true;
    if (result < 0) return false;
    if (result == 2) continue;  // not a message of this protocol: dropped
    if (message.Type() == PLUGIN_MSG_TEXT) OnControlText(c, message);
  }
}

int Usage() {
  fprintf(stderr, "usage: capsulet --lockfile <lock name> --plugins <nspext_name | noplugins>\n");
  return 2;
}

int ParseArguments(Container& c, int argc, char** argv) {
  if (argc != 5 || strcmp(argv[1], "--lockfile") != 0 || strcmp(argv[3], "--plugins") != 0) return Usage();
  if (!UtilIsSafeName(argv[2], UTIL_LOCK_NAME_MAX)) {
    fprintf(stderr, "capsulet: lock name refused\n");
    return 2;
  }
  snprintf(c.lock, sizeof c.lock, "%s", argv[2]);
  if (strcasecmp(argv[4], "noplugins") == 0) return 0;
  if (!PluginNameIsSafe(argv[4]) || strlen(argv[4]) > 100) {
    fprintf(stderr, "capsulet: plug-in name refused (nspext_ and letters, digits or _ only)\n");
    return 2;
  }
  snprintf(c.plugin, sizeof c.plugin, "%s", argv[4]);
  return 0;
}

bool OpenPipes(Container& c) {
  char name[UTIL_NAME_CHARS];
  return PluginObjectName(name, c.lock, PLUGIN_UPLINK_SUFFIX) == 0 && UtilPipeInit(&c.uplink, false, false, name, false) == 0 &&
         UtilPipeOpen(&c.uplink) == 0 && PluginObjectName(name, c.lock, PLUGIN_DOWNLINK_SUFFIX) == 0 &&
         UtilPipeInit(&c.downlink, false, false, name, true) == 0 && UtilPipeOpen(&c.downlink) == 0;
}

int Serve(Container& c) {
  while (!m_stop) {
    pollfd wait{c.downlink.readEnd, POLLIN, 0};
    poll(&wait, 1, kPollMs);
    if (!ReadDownlink(c) || c.reload) return 0;
    if (c.active && c.ringsReady && !ServeFeeds(c)) {
      fprintf(stderr, "capsulet: a ring from the emulator is corrupt\n");
      return 4;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGTERM, OnTerminate);
  signal(SIGINT, OnTerminate);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  static Container c;
  if (const int refused = ParseArguments(c, argc, argv)) return refused;
  if (getppid() == 1) return 0;  // the emulator ended before the parent-death signal was set
  if (!OpenPipes(c)) {
    fprintf(stderr, "capsulet: cannot open the pipes of %s\n", c.lock);
    return 3;
  }
  c.host = CapsuletHost{&c, HostAnalogOut, HostTrigger, HostLog};
  if (c.plugin[0]) LoadPlugin(c);
  SendInfo(c);
  if (c.active) {
    SendFeeds(c);
    if (!SetUpRings(c)) {
      c.active = false;
      SendStatus(c, -1, "Cannot create the plug-in's rings");
    }
  }
  SendText(c, PLUGIN_TEXT_RESTARTED, "");
  const int status = Serve(c);
  ReleaseRings(c);
  UtilPipeClose(&c.uplink);
  UtilPipeClose(&c.downlink);
  return status;
}
