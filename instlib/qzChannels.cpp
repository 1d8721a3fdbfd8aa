// Channel numbering, channel kinds, instrument states and kinds, sampling presets.

#include "instlib/qzChannels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "instlib/qzChanKinds.h"
#include "instlib/qzGetters.h"
#include "instlib/qzLibAccess.h"
#include "instlib/qzInstance.h"
#include "instlib/qzSetters.h"
#include "platform/kernel/Atomics.h"

using namespace qzlib;

namespace {

struct SamplingPreset {
  uint32_t filter;
  uint32_t group;
  const char* label;
};

// The position in the table is the preset number. Neither value is enough alone: filter 8 occurs
// in presets 1 and 8, group 2 in three presets, so a match needs the whole pair. Preset 0, with
// group 0, is the fallback.
constexpr SamplingPreset kPresets[qzSAMPLING_PRESET_COUNT] = {
    {6, 0, ""},
    {8, 2, "0.3 Hz - 150 Hz   -   1 kS/s"},
    {6, 2, "0.3 Hz - 250 Hz   -   1 kS/s"},
    {9, 2, "10 Hz - 250 Hz    -   1 kS/s"},
    {7, 3, "0.3 Hz - 500 Hz   -   2 kS/s"},
    {10, 4, "0.3 Hz - 2.5 kHz  -  10 kS/s"},
    {0, 5, "0.3 Hz - 7.5 kHz  -  30 kS/s"},
    {2, 5, "250 Hz - 7.5 kHz  -  30 kS/s"},
    {8, 5, "0.3 Hz - 150 Hz   -  30 kS/s"},
};

// An index past the table reads as preset 0, so the label, filter and group getters need no error
// result. qzSetAinpSamplingPreset refuses such an index instead.
const SamplingPreset& Preset(uint32_t index) {
  return kPresets[index < qzSAMPLING_PRESET_COUNT ? index : 0];
}

// Words of the identification text that name an instrument kind, in the order they are
// tried: the first that occurs decides ("Zephon NSP " is never taken for "NSP ").
struct KindProbe {
  std::string_view word;
  uint32_t flag;
};
constexpr KindProbe kKindProbes[] = {
    {"player", qzINSTTYPE_PLAYER},         {"Halvix", qzINSTTYPE_HALVIX},
    {"Emulator", qzINSTTYPE_EMULATOR},     {"Skyvo", qzINSTTYPE_SKYVO},
    {"Zephon NSP ", qzINSTTYPE_ZEPHON_NSP}, {"Zephon Hub ", qzINSTTYPE_ZEPHON_HUB},
    {"NSP ", qzINSTTYPE_NSP},
};

uint32_t KindOfText(std::string_view text) {
  for (const KindProbe& probe : kKindProbes)
    if (text.find(probe.word) != std::string_view::npos) return probe.flag;
  return 0;
}

// The stored record of a channel; false when it cannot be read.
bool LoadCaps(uint32_t chan, unsigned instance, qzPKT_CHANINFO* rec) {
  return chan != 0 && LoadChan(chan, rec, instance) == qzRESULT_OK;
}

// A channel that cannot be read is of no kind. The predicates passed in look at kind bits only,
// unlike qzChanKindOf, which first asks for both exists bits.
bool IsKind(uint32_t chan, unsigned instance, bool (*kind)(const qzPKT_CHANINFO&)) {
  qzPKT_CHANINFO rec;
  return LoadCaps(chan, instance, &rec) && kind(rec);
}

// Walks the channels upward and counts n down at each match. With matches at channels 3 and 7 and
// n = 2, channel 3 leaves 1, and channel 7 reaches 0 and is returned. Fewer matches than n give 0,
// which is no channel number.
template <typename Predicate>
uint32_t NthChan(uint32_t n, unsigned instance, Predicate isKind) {
  // Without this test the unsigned count would wrap at the first match.
  if (n == 0) return 0;
  const uint32_t total = TotalChanCount(instance);
  for (uint32_t chan = 1; chan <= total && chan <= qzMAX_CHANS; ++chan)
    if (isKind(chan, instance) && --n == 0) return chan;
  return 0;
}

const qzSTATUSBUFF* Status0() { return DefaultStatusBuffer(); }

}  // namespace

// ---- Channel numbering ----

uint32_t qzGetSystemChan(uint32_t proc, uint32_t localChan) {
  return ConfigImage(0) ? SystemChanOf(proc, localChan, 0) : 0;
}

uint32_t qzGetSystemNTrode(uint32_t proc, uint32_t localNTrode) {
  const qzCFGBUFF* cfg = ConfigImage(0);
  if (!cfg || proc < 1 || proc > qzMAX_INSTRUMENTS) return 0;
  // Each present instrument takes half as many n-trode numbers as it has channels, an absent one
  // takes none. If instrument 1 has 128 channels, n-trode 5 of instrument 2 is 64 + 5 = 69. The
  // local number itself is not checked.
  uint32_t base = 0;
  for (uint32_t p = 1; p < proc; ++p)
    if (IsPresent(cfg->procinfo[p - 1].header)) base += cfg->procinfo[p - 1].chancount / 2;
  return localNTrode + base;
}

uint32_t qzGetTotalChanCount(unsigned instance) { return std::min(TotalChanCount(instance), qzMAX_CHANS); }

uint32_t qzGetChanProc(uint32_t chan, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg || chan < 1 || chan > qzMAX_CHANS) return 0;
  return ProcOfRecord(cfg->chaninfo[chan - 1].header);
}

uint32_t qzGetNTrodeProc(uint32_t ntrode, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg || ntrode < 1 || ntrode > qzMAX_NTRODES) return 0;
  return ProcOfRecord(cfg->ntrodeinfo[ntrode - 1].header);
}

uint32_t qzGetLocalChan(uint32_t chan, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg || chan < 1 || chan > qzMAX_CHANS) return 0;
  return cfg->chaninfo[chan - 1].chan;
}

uint32_t qzGetLocalChanChecked(uint32_t chan) {
  qzPKT_CHANINFO rec;
  if (LoadChan(chan, &rec, 0) != qzRESULT_OK) return qzRESULT_BAD_CHANNEL;
  return rec.chan;
}

// Calling one of these with n = 1, 2, 3 and so on until 0 comes back lists the channels of that
// kind in rising order.
uint32_t qzGetNthAnalogInChan(uint32_t n, unsigned instance) { return NthChan(n, instance, qzIsChanAnalogIn); }
uint32_t qzGetNthFrontEndChan(uint32_t n, unsigned instance) { return NthChan(n, instance, qzIsChanFrontEnd); }
uint32_t qzGetNthAoutChan(uint32_t n, unsigned instance) {
  // Analog and audio outputs share one count here, in channel order.
  return NthChan(n, instance, [](uint32_t c, unsigned i) { return qzIsChanAnalogOut(c, i) || qzIsChanAudioOut(c, i); });
}
uint32_t qzGetNthAnalogOutChan(uint32_t n, unsigned instance) { return NthChan(n, instance, qzIsChanAnalogOut); }
uint32_t qzGetNthAudioOutChan(uint32_t n, unsigned instance) { return NthChan(n, instance, qzIsChanAudioOut); }
uint32_t qzGetNthDigitalInChan(uint32_t n, unsigned instance) { return NthChan(n, instance, qzIsChanDigitalIn); }
uint32_t qzGetNthSerialChan(uint32_t n, unsigned instance) { return NthChan(n, instance, qzIsChanSerial); }
uint32_t qzGetNthDigitalOutChan(uint32_t n, unsigned instance) { return NthChan(n, instance, qzIsChanDigitalOut); }

// ---- Channel kinds ----

bool qzIsChanAinp(uint32_t chan, unsigned instance) { return IsKind(chan, instance, qzRecordIsAinp); }
bool qzIsChanFrontEnd(uint32_t chan, unsigned instance) { return IsKind(chan, instance, qzRecordIsFrontEnd); }
bool qzIsChanAnalogIn(uint32_t chan, unsigned instance) { return IsKind(chan, instance, qzRecordIsAnalogIn); }
bool qzIsChanAnalogOut(uint32_t chan, unsigned instance) { return IsKind(chan, instance, qzRecordIsAnalogOut); }
bool qzIsChanAudioOut(uint32_t chan, unsigned instance) { return IsKind(chan, instance, qzRecordIsAudioOut); }
bool qzIsChanDigitalIn(uint32_t chan, unsigned instance) { return IsKind(chan, instance, qzRecordIsDigitalIn); }
bool qzIsChanSerial(uint32_t chan, unsigned instance) { return IsKind(chan, instance, qzRecordIsSerial); }
bool qzIsChanDigitalOut(uint32_t chan, unsigned instance) { return IsKind(chan, instance, qzRecordIsDigitalOut); }

// ---- Channel options ----

bool qzIsChanContinuous(uint32_t chan, unsigned instance) {
  uint32_t group = 0;
  return chan != 0 && qzGetAinpSampling(chan, nullptr, &group, instance) == qzRESULT_OK && group != 0;
}
bool qzIsContStreamEnabled(uint32_t chan, unsigned instance) { return qzIsChanContinuous(chan, instance); }
bool qzIsRawStreamEnabled(uint32_t chan, unsigned instance) {
  uint32_t opts = 0;
  return chan != 0 && qzGetAinpOptions(chan, &opts, nullptr, nullptr, instance) == qzRESULT_OK &&
         (opts & qzAINPOPT_RAWSTREAM);
}
bool qzIsSpikeExtractionEnabled(uint32_t chan, unsigned instance) {
  uint32_t opts = 0;
  return chan != 0 && qzGetAinpSpikeOptions(chan, &opts, nullptr, instance) == qzRESULT_OK && (opts & qzSPKOPT_EXTRACT);
}
bool qzIsSerialEnabled(uint32_t chan, unsigned instance) {
  uint32_t opts = 0;
  return chan != 0 && qzGetDinpOptions(chan, &opts, nullptr, instance) == qzRESULT_OK && (opts & 0xFF);
}
bool qzIsDigitalOutEnabled(uint32_t chan, unsigned instance) {
  uint32_t opts = 0;
  return chan != 0 && qzGetDoutOptions(chan, &opts, nullptr, nullptr, nullptr, nullptr, nullptr, instance) == qzRESULT_OK &&
         (opts & qzDOUTOPT_ENABLED);
}
bool qzIsChanSortingMethod(uint32_t chan, uint32_t method, unsigned instance) {
  uint32_t opts = 0;
  if (chan == 0 || qzGetAinpSpikeOptions(chan, &opts, nullptr, instance) != qzRESULT_OK) return false;
  // Method 0 asks for no sorting at all; opts & 0 could never be true. Otherwise one shared bit is
  // enough: opts 0x4001 matches qzSPKOPT_SORT_HISTPEAK, 0x4000.
  if (method == 0) return (opts & qzSPKOPT_SORT_MASK) == 0;
  return (opts & method) != 0;
}

bool qzIsUnitModelValid(uint32_t chan, uint32_t unit, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  // Row 0 is allowed here, and only a valid of exactly 1 counts; qzIsUnitDefined accepts any
  // non-zero value.
  if (!cfg || chan < 1 || chan > qzMAX_CHANS || unit > 5) return false;
  return cfg->models[chan - 1][unit].valid == 1;
}

bool qzIsUnitDefined(uint32_t chan, uint32_t unit, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg || unit < 1 || unit > qzMAX_UNITS) return false;
  qzMANUALUNITMAPPING mapping[qzMAX_UNITS];
  if (chan == 0 || qzGetChanUnitMapping(chan, mapping, instance) != qzRESULT_OK) return false;
  for (const qzMANUALUNITMAPPING& m : mapping) {
    // Entries are found by their content, not their place: nOverride 2 belongs to unit 3.
    if (m.nOverride + 1 != int(unit)) continue;
    // Either an ellipsoid in use or a valid model defines the unit, but the model is consulted
    // only once an entry names the unit.
    if (m.valid != 0 || cfg->models[chan - 1][unit].valid != 0) return true;
  }
  return false;
}

// unit is the row of the hoop table and starts at 0, so unit 1 of the record is asked for as 0.
// Only the first hoop of the row decides.
bool qzHasUnitHoops(uint32_t chan, uint32_t unit, unsigned instance) {
  qzHOOP hoops[qzMAX_UNITS][qzMAX_HOOPS];
  if (unit >= qzMAX_UNITS || chan == 0 || qzGetAinpSpikeHoops(chan, hoops, instance) != qzRESULT_OK) return false;
  return hoops[unit][0].valid != 0;
}

bool qzHasSpikeHoops(uint32_t chan, unsigned instance) {
  qzHOOP hoops[qzMAX_UNITS][qzMAX_HOOPS];
  if (chan == 0 || qzGetAinpSpikeHoops(chan, hoops, instance) != qzRESULT_OK) return false;
  for (const auto& unit : hoops)
    if (unit[0].valid) return true;
  return false;
}

bool qzIsRecording(unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  return cfg && IsPresent(cfg->fileinfo.header) && cfg->fileinfo.options == 2;
}

// A known title decides alone: one without "SIM" gives false even while the creator lives.
bool qzIsSimulator(unsigned instance) {
  if (!ConfigImage(instance)) return false;
  // The main program names the simulated instrument in its window title.
  if (std::optional<std::string> title = MainWindowTitle(instance)) return title->find("SIM") != std::string::npos;
  // Before its main window is known: the main program of this suite always hosts the
  // simulated instrument, so it is simulated exactly while its creator lives.
  return IsCreatorAlive(instance);
}

bool qzIsChanEnabled(uint32_t chan, unsigned instance) {
  qzPKT_CHANINFO r;
  if (!LoadCaps(chan, instance, &r)) return false;
  if (qzRecordIsDigitalOut(r)) return (r.doutopts & qzDOUTOPT_ENABLED) != 0;
  if (qzRecordIsSerial(r)) return (r.dinpopts & 0xFF) != 0;
  return true;  // analog inputs and outputs and digital inputs are always on
}

// ---- Instruments ----

uint32_t qzGetInstrumentState(uint32_t instrument) {
  if (instrument < 1 || instrument > qzMAX_INSTRUMENTS) return qzINSTRUMENT_OUT_OF_RANGE;
  const qzSTATUSBUFF* status = Status0();
  // The acquire read pairs with the release write in qzSetInstrumentState: a reader that sees the
  // new state also sees what the writer stored before it. Without a status buffer the instrument
  // counts as unanswered.
  return status ? platform::LoadAcquire(&status->instrumentState[instrument - 1]) : qzINSTRUMENT_UNANSWERED;
}

void qzSetInstrumentState(uint32_t instrument, uint32_t state) {
  if (instrument < 1 || instrument > qzMAX_INSTRUMENTS) return;
  if (qzSTATUSBUFF* status = DefaultStatusBuffer()) platform::StoreRelease(&status->instrumentState[instrument - 1], state);
}

uint32_t qzCountRunningInstruments() {
  uint32_t n = 0;
  for (uint32_t i = 1; i <= qzMAX_INSTRUMENTS; ++i)
    if (qzGetInstrumentState(i) == qzINSTRUMENT_RUNNING) ++n;
  return n;
}

// Gathers flags from three sources: the identification text of one instrument, a running playback
// server, and the system record. A proc of 0 is allowed and leaves the text out.
int qzGetInstrumentType(uint32_t proc, uint32_t* flags, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (proc > qzMAX_INSTRUMENTS) return qzRESULT_BAD_PROCESSOR;
  uint32_t kind = 0;
  qzPKT_PROCINFO p;
  if (proc >= 1) {
    // The record is copied first, so that its presence and text are judged on the same bytes even
    // if the image changes meanwhile. strnlen stops at the end of ident when no zero byte ends it.
    std::memcpy(&p, &cfg->procinfo[proc - 1], sizeof p);
    if (IsPresent(p.header)) kind |= KindOfText(std::string_view(p.ident, strnlen(p.ident, sizeof p.ident)));
  }
  if (IsPlaybackServerRunning()) kind |= qzINSTTYPE_PLAYBACK_SERVER;
  const bool hasSystem = IsPresent(cfg->sysinfo.header);
  if (hasSystem) kind |= qzINSTTYPE_SYSINFO;
  // Stored before the result is chosen, so the flags reach the caller with qzRESULT_NO_RECORD too.
  if (flags) *flags = kind;
  return hasSystem ? qzRESULT_OK : qzRESULT_NO_RECORD;
}

uint32_t qzGetLibraryVersion() { return qzLIBRARY_VERSION; }

// ---- Sampling presets ----

const char* qzGetSamplingPresetLabel(uint32_t preset) { return Preset(preset).label; }
uint32_t qzGetSamplingPresetFilter(uint32_t preset) { return Preset(preset).filter; }
uint32_t qzGetSamplingPresetGroup(uint32_t preset) { return Preset(preset).group; }

namespace {

// The first preset matching the channel's sampling; nothing when none does (or the
// channel cannot be read).
std::optional<uint32_t> MatchingPreset(uint32_t chan, unsigned instance, bool* readable) {
  // An empty result has two causes, and readable tells them apart: true when the channel was read
  // but fits no preset, false when the read failed. Only the first leads qzGetAinpSamplingPreset
  // to write.
  uint32_t filter = 0, group = 0;
  *readable = qzGetAinpSampling(chan, &filter, &group, instance) == qzRESULT_OK;
  if (!*readable) return std::nullopt;
  for (uint32_t i = 0; i < qzSAMPLING_PRESET_COUNT; ++i)
    if (kPresets[i].filter == filter && kPresets[i].group == group) return i;
  return std::nullopt;
}

}  // namespace

// Reading has a side effect: a channel whose pair fits no preset is set to preset 0. Filter 1 with
// group 2, for example, is replaced by filter 6 with group 0, which means no continuous sampling.
// An unreadable channel also returns 0 but is not written.
uint32_t qzGetAinpSamplingPreset(uint32_t chan, unsigned instance) {
  bool readable = false;
  const std::optional<uint32_t> preset = MatchingPreset(chan, instance, &readable);
  if (preset) return *preset;
  if (readable) qzSetAinpSamplingPreset(chan, 0, instance);
  return 0;
}

// The same search without the write. A result of 0 stands for preset 0, no match and a failed read
// alike.
uint32_t qzFindAinpSamplingPreset(uint32_t chan, unsigned instance) {
  bool readable = false;
  return MatchingPreset(chan, instance, &readable).value_or(0);
}

int qzSetAinpSamplingPreset(uint32_t chan, uint32_t preset, unsigned instance) {
  // Checked here because Preset() would turn a bad index into preset 0 and so switch continuous
  // sampling off.
  if (preset >= qzSAMPLING_PRESET_COUNT) return qzRESULT_BAD_INDEX;
  return qzSetAinpSampling(chan, kPresets[preset].filter, kPresets[preset].group, instance);
}

// Replaces the sorting bits and keeps the other options: opts 0x4001 with method 0x10000 becomes
// 0x10001, so extraction stays on. Method 0 clears sorting. The filter is read just because the
// setter takes both values.
int qzSetChanSortingMethod(uint32_t chan, uint32_t method, unsigned instance) {
  uint32_t opts = 0, filter = 0;
  if (int rc = qzGetAinpSpikeOptions(chan, &opts, &filter, instance)) return rc;
  return qzSetAinpSpikeOptions(chan, (opts & ~qzSPKOPT_SORT_MASK) | method, filter, instance);
}

// ---- Small helpers ----

uint32_t qzMakeUnitMask(uint32_t unit) { return 1u << (unit & 31); }

uint32_t qzCountValidUnitModels(uint32_t chan, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg || chan < 1 || chan > qzMAX_CHANS || TotalChanCount(instance) < 2) return 0;
  // Rows 1 to 5 are the sorted units; row 0 is unclassified and row 6 the noise model.
  uint32_t n = 0;
  // Any non-zero valid counts here, where qzIsUnitModelValid asks for 1.
  for (uint32_t row = 1; row <= qzMAX_UNITS; ++row)
    if (cfg->models[chan - 1][row].valid != 0) ++n;
  return n;
}

void qzSetVector3(float* v, float x, float y, float z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

// The two vectors must not overlap, as memcpy requires.
void qzCopyVector3(float* dst, const float* src) { std::memcpy(dst, src, 3 * sizeof(float)); }

// Fills tables of steps that grow with the index up to the full range, the largest analog value
// divided by the gain. Each table may be null, and none is written unless the checks pass. stepsA
// and stepsB get the same values.
int qzGetAinpDisplaySteps(uint32_t chan, int32_t steps23[23], int32_t stepsA[17], int32_t stepsB[17],
                          unsigned instance) {
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  if (!qzIsChanAinp(chan, instance)) return qzRESULT_BAD_CHANNEL;
  qzSCALING scaling;
  if (int rc = qzGetAinpScaling(chan, &scaling, instance)) return rc;
  // A gain of 0 (an old file, a forged report) counts as 1 rather than dividing by zero.
  const int64_t gain = scaling.anagain != 0 ? scaling.anagain : 1;
  // Divided in 64 bits because INT32_MIN / -1 does not fit in 32; 5000000 over a gain of 1000
  // gives 5000. The limit on the next line keeps the int32_t casts in range, as the factors are at
  // most 1.
  int64_t ratio = int64_t(scaling.anamax) / gain;
  if (ratio > INT32_MAX) ratio = INT32_MAX;  // only INT32_MIN / -1 gets here
  const double r = double(ratio);
  for (int k = 0; k <= 16; ++k) {
    // Each step down multiplies by about 0.707, so two steps roughly halve: 5000 is followed by
    // 3535 and 2499.
    const int32_t step = int32_t(std::trunc(r * std::exp(-0.3467 * k)));
    if (stepsA) stepsA[16 - k] = step;
    if (stepsB) stepsB[16 - k] = step;
  }
  if (steps23) {
    const bool frontEnd = qzIsChanFrontEnd(chan, instance);
    // A front-end curve starts at a quarter of the range, since its top three entries are replaced
    // after the loop.
    const double top = frontEnd ? 0.25 * r : r;
    // Finer steps than above, a factor of about 0.84, so that four of them roughly halve.
    for (int k = 0; k <= 22; ++k) steps23[22 - k] = int32_t(std::trunc(top * std::exp(-0.17335 * k)));
    // Must follow the loop, whose values it overwrites. With r = 8000 the top reads 8000, 4000,
    // 2000, and the curve goes on with 1188 at index 19.
    if (frontEnd) {
      const int64_t ri = int64_t(r);
      steps23[22] = int32_t(ri);
      steps23[21] = int32_t(ri / 2);
      steps23[20] = int32_t(ri / 4);
    }
  }
  return qzRESULT_OK;
}
