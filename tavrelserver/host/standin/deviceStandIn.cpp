// Stand-in of the data-source device layer: one synthetic source for every kind that
// needs no hardware, paced by the monotonic clock at 30 kHz times the speed, with the
// 30 kHz real-time tick count beside it. The live links (Halvix Direct, Skyvo) are not
// available, so opening them fails. Every kind starts producing at DeviceStart (after the
// soft reset that brings the processor to running).

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/os/osUtilities.h"
#include "tavrelserver/host/standin/standIn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>

namespace {

constexpr double kSampleRate = 30000.0;
constexpr uint32_t kRunLevelStandby = 30;

bool m_bRunning = false;
uint32_t m_nMilliSeconds = 0;
uint16_t m_isAoutRout[6] = {};
uint64_t m_startTicks = 0;
uint64_t m_samplesDone = 0;
uint64_t m_realTimeDone = 0;

// Events a clock of `rate` allows after `ticks` nanoseconds.
uint64_t EventsDue(uint64_t ticks, double rate) { return uint64_t(double(ticks) / UtilHiResGetFreq() * rate); }

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// "<word><number>" with the number in 1..max: the number, else 0.
int WordNumber(const char* text, const char* word, int max) {
  const size_t length = strlen(word);
  if (strncasecmp(text, word, length) != 0) return 0;
  const char* digits = text + length;
  if (*digits < '0' || *digits > '9') return 0;
  char* end = nullptr;
  const long value = strtol(digits, &end, 10);
  return (*end == '\0' && value >= 1 && value <= max) ? int(value) : 0;
}

}  // namespace

int SetDevicePlay(const char* kind) {
  struct Kind {
    const char* text;
    uint16_t type;
    const char* line;
  };
  static const Kind kKinds[] = {
      {"Halvix", NSP_DEVICE_HALVIX, "Running in Halvix Direct mode.\n"},
      {"Tavrel", NSP_DEVICE_PLAYER, nullptr},
      {"Emulator", NSP_DEVICE_EMULATOR, nullptr},
      {"Skyvo", NSP_DEVICE_SKYVO, "Running in Skyvo mode.\n"},
      {"LSL", NSP_DEVICE_LSL, "Running in LSL mode.\n"},
  };
  for (const Kind& k : kKinds) {
    if (!kind || strcasecmp(kind, k.text) != 0) continue;
    g_params.deviceType = k.type;
    if (k.line) printf("%s", k.line);
    if (k.type == NSP_DEVICE_HALVIX || k.type == NSP_DEVICE_SKYVO || k.type == NSP_DEVICE_LSL)
      g_params.fileName = nullptr;
    return 0;
  }
  printf("Device type %s not supported!\n", kind ? kind : "");
  return 1;
}

int DeviceRoute(char* route) {
  if (!route) return 1;
  const char* equals = strchr(route, '=');
  int input = 0, output = 0;
  if (equals && !strchr(equals + 1, '=')) {
    const std::string first(SkipBlanks(route), equals);
    const char* second = SkipBlanks(equals + 1);
    input = WordNumber(first.c_str(), "ain", 16);
    output = WordNumber(second, "aout", 4);
    if (!output && (output = WordNumber(second, "audout", 2))) output += 4;
  }
  if (!input || !output) {
    printf("Invalid route option format\n");
    return 1;
  }
  m_isAoutRout[output - 1] = uint16_t(input);
  return 0;
}

int SetSleepTime(uint32_t milliseconds) {
  if (milliseconds > 3) {
    printf("Sleep interval can only be a positive integer below 3ms\n");
    return -1;
  }
  m_nMilliSeconds = milliseconds;
  return 0;
}

int DeviceInit(const char* fileName) {
  if (NspIsLinkDevice(g_params.deviceType)) {
    printf("The live link of this device is not available in this build\n");
    return 0;
  }
  m_bRunning = false;
  return FileInit(fileName);
}

int DeviceStart() {
  m_startTicks = UtilHiResGetTicks();
  m_samplesDone = 0;
  m_realTimeDone = 0;
  m_bRunning = true;
  return 1;
}

int DeviceOnIdle() {
  const uint32_t level = nspmem->sysinfo.runlevel;
  if (level == qzRUNLEVEL_STARTUP || level == kRunLevelStandby) UtilSleep(1);
  if (!m_bRunning) return 0;
  const uint64_t elapsed = UtilHiResGetTicks() - m_startTicks;
  bool sampleTick = false;
  const uint64_t samplesDue = g_params.speed > 0 ? EventsDue(elapsed, kSampleRate * g_params.speed) : m_samplesDone + 1;
  if (m_samplesDone < samplesDue) {  // one record per pass: a late source catches up over the next passes
    ++m_samplesDone;
    if (m_nMilliSeconds > 0) UtilSleep(m_nMilliSeconds);
    FileSample();
    sampleTick = true;
  }
  if (m_realTimeDone < EventsDue(elapsed, kSampleRate)) {
    ++m_realTimeDone;
    ++g_params.realTimeTicks;
  }
  return sampleTick ? 1 : 0;
}

void DeviceRestart(bool) {
  if (g_params.deviceType == NSP_DEVICE_PLAYER) FileReset();
  else nspmem->clock = 0;
}

void DeviceShutdown() {
  m_bRunning = false;
  FileShutdown();
}

void SetUpsamplingFilter(int, uint32_t) {}
void TavrelStartSynchClock(uint32_t, uint32_t) {}
