// The data-source device layer: selects the source kind, opens and closes it, and once per
// pass of the processing loop advances the three rate timers from one counter reading.

#include "tavrelserver/host/deviceLayer.h"

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/host/audioOut.h"
#include "tavrelserver/host/links.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/os/osUtilities.h"
#include "tavrelserver/host/playback.h"
#include "tavrelserver/host/upsampling.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Opens the configured source in DeviceInit, starts its thread and the timers in DeviceStart, then
// does the periodic work in DeviceOnIdle until DeviceShutdown. File playback runs inside the pass
// itself, one FileSample for each sample tick, while Halvix and Skyvo acquire on a separate thread
// that the pass checks. The running flag gates the timers, and many calls branch on the configured
// kind, so the kind must not change between opening and shutdown. Output routing has its own
// table, filled by DeviceRoute and applied to the shared records by DeviceRouteOutputs.
RateTimer deviceTimer = {30000, 1.0};
RateTimer deviceTimerRt = {30000, 1.0};
RateTimer deviceTimerAudio = {8000, 1.0};

namespace {

constexpr uint32_t kMaxSleepMs = 3;
constexpr int kAnalogOutputs = 4;
// The upsampling filters lock once, about 10 s of real time after DeviceInit.
constexpr uint64_t kUpsamplingLockAt = 300000;
constexpr uint64_t kUpsamplingLockWindow = 30000;
constexpr uint32_t kRealTicksPerMs = 30;

UtilThread m_thrdPlayer;
// Indexed by output from 0 (four analog, then two audio); the value is the analog input counted
// from 1, and 0 means not routed.
uint16_t m_isAoutRout[DEVICE_ROUTES];
uint64_t m_nUpsamplingTimer = 0;
uint32_t m_nMilliSeconds = 0;
bool m_bRunning = false;

uint16_t Kind() { return g_params.deviceType; }

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// "<word><digits>" (blanks around it allowed) with the number in 1..max: the number, else 0.
int WordNumber(const char* text, const char* word, int max) {
  text = SkipBlanks(text);
  const size_t length = strlen(word);
  if (strncasecmp(text, word, length) != 0) return 0;
  const char* at = text + length;
  long value = 0;
  int digits = 0;
  // The limit is tested after each digit, so a long run of digits returns before the value can
  // overflow. Leading zeros pass: "ain016" gives 16.
  for (; *at >= '0' && *at <= '9'; ++at, ++digits)
    if ((value = value * 10 + (*at - '0')) > max) return 0;
  if (digits == 0 || *SkipBlanks(at) != '\0') return 0;
  return value >= 1 ? int(value) : 0;
}

// A check that fails counts as not running, just like a thread that has ended.
bool LinkThreadRunning() {
  int code = 0;
  return UtilThreadCheck(&m_thrdPlayer, &code) == 0;
}

// Kinds without a processing loop start nothing, and a thread still running is kept rather than
// started twice.
void StartLinkThread() {
  uint32_t (*routine)(void*) = nullptr;
  if (Kind() == NSP_DEVICE_HALVIX) routine = HalvixDirectProcessingLoop;
  else if (Kind() == NSP_DEVICE_SKYVO) routine = SkyvoProcessingLoop;
  if (!routine || LinkThreadRunning()) return;
  UtilThreadInit(&m_thrdPlayer);
  if (UtilThreadCreate(&m_thrdPlayer, routine, nullptr) != 0) printf("Error in beginning Tavrel thread: %d\n", errno);
}

// The source is gone: its text, then the run level that ends the processing loop.
void SourceEnded(int code) {
  switch (Kind()) {
    case NSP_DEVICE_HALVIX: PrintHalvixErrorString(code); break;
    case NSP_DEVICE_SKYVO: PrintSkyvoErrorString(code); break;
    case NSP_DEVICE_EMULATOR: printf("The Emulator device is not available here: the processor stops\n"); break;
    case NSP_DEVICE_LSL: printf("The LSL device is not available here: the processor stops\n"); break;
    default: break;
  }
  nspmem->sysinfo.runlevel = NSP_RUNLEVEL_EXIT;
}

// A sample-clock event of a source other than the playback: the link thread must still run.
void CheckSourceThread() {
  if (Kind() == NSP_DEVICE_HALVIX) HalvixAsynchOps();
  else if (Kind() == NSP_DEVICE_SKYVO) SkyvoAsynchOps();
  int code = 0;
  const int state = UtilThreadCheck(&m_thrdPlayer, &code);
  if (state == 0) {
    TimerFineTune(&deviceTimer);
    return;
  }
  if (state == -1) printf("Device: Thread access error: %d\n", code);  // then as ended
  // Maps an exit code of 0x80000000 + n to the error number -n: 0x80000003 becomes -3. The
  // subtraction is unsigned because it may wrap.
  SourceEnded(int(0x80000000u - uint32_t(code)));
}

void CountTowardsUpsamplingLock(bool slept) {
  m_nUpsamplingTimer += slept ? uint64_t(kRealTicksPerMs) * m_nMilliSeconds : 1;
  // A slept tick adds at most 30 * 3 = 90, far less than the window, so the count cannot jump over
  // it. Adding the window after the lock takes 300,000 to 330,000, just outside the range, so the
  // filters are not locked again until DeviceInit zeroes the count.
  if (m_nUpsamplingTimer >= kUpsamplingLockAt && m_nUpsamplingTimer < kUpsamplingLockAt + kUpsamplingLockWindow) {
    LockUpsamplingFilters();
    m_nUpsamplingTimer += kUpsamplingLockWindow;
  }
}

}  // namespace

// A null or unknown name returns 1 and leaves the parameters as they were. The live kinds also
// drop the file name set so far.
int SetDevicePlay(const char* kind) {
  struct Kind {
    const char* text;
    uint16_t type;
    const char* line;
    bool clearsFile;
  };
  static const Kind kKinds[] = {
      {"Tavrel", NSP_DEVICE_PLAYER, nullptr, false},
      {"Halvix", NSP_DEVICE_HALVIX, "Running in Halvix Direct mode.\n", true},
      {"Emulator", NSP_DEVICE_EMULATOR, nullptr, false},
      {"Skyvo", NSP_DEVICE_SKYVO, "Running in Skyvo mode.\n", true},
      {"LSL", NSP_DEVICE_LSL, "Running in LSL mode.\n", true},
  };
  for (const Kind& k : kKinds) {
    if (!kind || strcasecmp(kind, k.text) != 0) continue;
    g_params.deviceType = k.type;
    if (k.line) printf("%s", k.line);
    if (k.clearsFile) g_params.fileName = nullptr;
    return 0;
  }
  printf("Device type %s not supported!\n", kind ? kind : "");
  return 1;
}

// Cuts the caller's text in place, so it must be writable. For "ain3=audout2" the input is 3 and
// the output 2 + 4 = 6, so entry 5 becomes 3. A later route for the same output replaces the
// earlier one.
int DeviceRoute(char* route) {
  if (!route) return 1;
  char* tokens[3] = {};
  int count = 0;
  char* save = nullptr;
  // Room for a third token lets "ain1=aout1=x" be counted as three and refused.
  for (char* token = strtok_r(route, "=", &save); token && count < 3; token = strtok_r(nullptr, "=", &save))
    tokens[count++] = token;
  int input = 0;
  int output = 0;
  if (count == 2) {
    input = WordNumber(tokens[0], "ain", 16);
    output = WordNumber(tokens[1], "aout", kAnalogOutputs);
    if (!output && (output = WordNumber(tokens[1], "audout", DEVICE_ROUTES - kAnalogOutputs))) output += kAnalogOutputs;
  }
  if (!input || !output) {
    printf("Invalid route option format\n");
    return 1;
  }
  m_isAoutRout[output - 1] = uint16_t(input);
  return 0;
}

uint16_t DeviceRouteOf(int output) { return output >= 0 && output < DEVICE_ROUTES ? m_isAoutRout[output] : 0; }

int SetSleepTime(uint32_t milliseconds) {
  if (milliseconds > kMaxSleepMs) {
    printf("Sleep interval can only be a positive integer below 3ms\n");
    return -1;
  }
  m_nMilliSeconds = milliseconds;
  return 0;
}

int DeviceClockTune() {
  deviceTimer.speed = g_params.speed;
  TimerTune(&deviceTimer);
  TimerTune(&deviceTimerRt);
  TimerTune(&deviceTimerAudio);
  return 0;
}

// Returns 1 when the source is open, 0 when a live link fails to connect, or the result of
// FileInit when that is not 1. The result of opening the audio is ignored, so a missing sound
// device does not stop the source.
int DeviceInit(const char* fileName) {
  m_nUpsamplingTimer = 0;
  OpenAudioOut();  // a second opening keeps what start-up opened
  switch (Kind()) {
    case NSP_DEVICE_HALVIX:
      if (const int code = ConnectHalvixDirect()) {
        PrintHalvixErrorString(code);
        ShutdownHalvix();
        return 0;
      }
      break;
    case NSP_DEVICE_SKYVO:
      if (const int code = ConnectSkyvo()) {
        PrintSkyvoErrorString(code);
        ShutdownSkyvo();
        return 0;
      }
      break;
    case NSP_DEVICE_PLAYER: {
      m_bRunning = false;
      const int result = FileInit(fileName);
      if (result != 1) return result;
      break;
    }
    default: break;  // the Emulator and LSL kinds open nothing
  }
  DeviceClockTune();
  return 1;
}

int DeviceStart() {
  if (Kind() != NSP_DEVICE_PLAYER) StartLinkThread();
  // One reading starts all three timers, so they count from the same instant.
  const uint64_t now = TimerReadCounter();
  TimerStart(&deviceTimer, now);
  TimerStart(&deviceTimerRt, now);
  TimerStart(&deviceTimerAudio, now);
  // The playback may still be paused here, so its flag is reported unchanged; the other kinds
  // count as running from now on.
  if (Kind() == NSP_DEVICE_PLAYER) return m_bRunning;
  m_bRunning = true;
  return 1;
}

void DeviceSetRunning(bool running) { m_bRunning = running; }
bool DeviceIsRunning() { return m_bRunning; }

int DeviceOnIdle() {
  // In standby and start-up the loop waits between passes: such a pass counts as one that
  // slept, so the upsampling lock advances only with --sleep there.
  const uint32_t level = nspmem->sysinfo.runlevel;
  bool slept = Kind() == NSP_DEVICE_PLAYER && (level == NSP_RUNLEVEL_STANDBY || level == qzRUNLEVEL_STARTUP);
  if (Kind() == NSP_DEVICE_PLAYER) PlaybackServeListing();  // what the listing thread found meanwhile
  // While the source is stopped no timer advances, so the audio clock stands still as well.
  if (!m_bRunning) return 0;
  const uint64_t now = TimerReadCounter();
  const bool sampleTick = TimerTick(&deviceTimer, now) != 0;
  if (sampleTick) {
    if (Kind() == NSP_DEVICE_PLAYER) {
      if (m_nMilliSeconds > 0) {
        // The sleep comes after the counter was read, so the two timers below are still judged by
        // the time before it.
        TimerSleep(m_nMilliSeconds);
        slept = true;
      }
      FileSample();
    } else {
      CheckSourceThread();
    }
  }
  if (TimerTick(&deviceTimerRt, now)) {
    ++g_params.realTimeTicks;
    if (Kind() == NSP_DEVICE_PLAYER || Kind() == NSP_DEVICE_EMULATOR) CountTowardsUpsamplingLock(slept);
  }
  if (TimerTick(&deviceTimerAudio, now)) {
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    TimerElapsedParts(&deviceTimerAudio, &seconds, &microseconds);
    AudioOutClock(seconds, microseconds);
  }
  return sampleTick ? 1 : 0;
}

bool DeviceIsPaced() { return m_bRunning || (Kind() == NSP_DEVICE_PLAYER && ListingBusy()); }

// The largest value means that no sample is due at all, because the timers do not advance while
// the source is stopped.
uint64_t DeviceNsUntilDue(uint32_t samples) {
  if (!m_bRunning) return UINT64_MAX;
  if (m_nMilliSeconds > 0) return 0;  // --sleep sleeps before each sample itself
  return TimerNsUntilDue(&deviceTimer, samples);
}

void DeviceSampleOverride() {
  const uint32_t next = nspmem->ring.filter;
  // With nothing waiting, the record at the processing index is the one the source fills next.
  if (NspRingDistance(next, NspLoadWriteIndex()) == 0) return;
  DeviceRouteOutputs(next);
}

void DeviceRouteOutputs(uint32_t next) {
  // With a spike length of 48 the reach is 112. For next = 1000 and an output index of 990, the
  // distance 10 is below 112 and record 888 is the source. With an output index of 888 the
  // distance is exactly 112, and record 888 has no outputs yet, so 887 is taken. The mask wraps
  // indexes that fall below zero.
  const uint32_t reach = 2 * nspmem->sysinfo.spikelen + 16;
  const uint32_t released = NspLoadOutputIndex();
  // The records from the output index on have no outputs yet.
  const uint32_t earlier =
      NspRingDistance(released, next) < reach ? (next - reach) & NSP_RING_MASK : (released - 1) & NSP_RING_MASK;
  NspSampleRecord& target = nspmem->records[next & NSP_RING_MASK];
  const NspSampleRecord& source = nspmem->records[earlier];
  for (int output = 0; output < DEVICE_ROUTES; ++output) {
    const uint16_t input = m_isAoutRout[output];
    // Outputs are copied in rising order, so if two are routed to the same input the higher one
    // wins.
    if (input == 0 || input > NSP_AINP_CHANS) continue;
    target.ainp[input - 1] = output < kAnalogOutputs ? source.aout[output] : source.audout[output - kAnalogOutputs];
  }
}

// For the playback everything is left to FileReset and restartLink has no effect. For the other
// kinds the clock returns to zero even when the link is not reset.
void DeviceRestart(bool restartLink) {
  if (Kind() == NSP_DEVICE_PLAYER) {
    FileReset();
    return;
  }
  // The reset is asked for only while the link thread runs.
  if (restartLink && LinkThreadRunning()) {
    if (Kind() == NSP_DEVICE_HALVIX) HalvixReset();
    else if (Kind() == NSP_DEVICE_SKYVO) SkyvoReset();
  }
  nspmem->clock = 0;
}

// Clears the running flag first, so a later idle pass returns before touching the source. The
// audio output is not closed here; CloseAudioOut does that.
void DeviceShutdown() {
  m_bRunning = false;
  switch (Kind()) {
    case NSP_DEVICE_PLAYER: FileShutdown(); break;
    case NSP_DEVICE_HALVIX:
      // The acquisition is closed before the join, since a join waits for the thread's routine to
      // return. The link is shut down last, when that thread no longer uses it; without a running
      // thread only this last step is done.
      if (LinkThreadRunning()) {
        CloseHalvixAcquisition();
        UtilThreadJoin(&m_thrdPlayer);
      }
      ShutdownHalvix();
      break;
    case NSP_DEVICE_SKYVO:
      if (LinkThreadRunning()) {
        CloseSkyvoAcquisition();
        UtilThreadJoin(&m_thrdPlayer);
      }
      ShutdownSkyvo();
      break;
    default: break;
  }
}

void TavrelStartSynchClock(uint32_t, uint32_t) {}

void TavrelSendMainConfigPkt() { TavrelFileSendMainConfigPkt(); }
