// The simulated instrument's object, its private configuration image and the default
// hardware description that open lays out.

#include "NexoraSim/engine/Instrument.h"

#include "NexoraSim/engine/FrontEndCount.h"
#include "NexoraSim/engine/RecordHeader.h"

#include <cstdio>
#include <cstring>

namespace {

// Scalings of the input and output kinds.
constexpr qzSCALING kFrontEndScaling{-32764, 32764, -8191, 8191, 1, "uV"};
// One millivolt is about 6.55 digital units here (32764 / 5000), against exactly 4 units per
// microvolt on the front end (32764 / 8191).
constexpr qzSCALING kAnalogScaling{-32764, 32764, -5000, 5000, 1, "mV"};
constexpr qzSCALING kAudioScaling{-32764, 32764, -1500, 1500, 1, "mV"};

// Hardware filters of the inputs.
constexpr qzFILTDESC kFrontEndFilter{"", 300, 1, qzFILTTYPE_PHYSICAL, 7500000, 3, qzFILTTYPE_PHYSICAL};
constexpr qzFILTDESC kAnalogFilter{"", 0, 0, qzFILTTYPE_OFF, 1500, 1, qzFILTTYPE_PHYSICAL};

// Frequencies are in millihertz, so 750 Hz is written 750000. A frequency of 0 means that side of
// the filter is off; BuildFilters derives the filter type from it.
struct FilterDefault {
  const char* label;
  uint32_t hpfreq, hporder, lpfreq, lporder;
};
// The position in this table is the filter's number, counted from 1. Inserting an entry renumbers
// those after it, and ApplyFrontEndDefaults refers to number 2, "HP 250Hz", by its number.
constexpr FilterDefault kFilters[] = {
    {"HP 750Hz", 750000, 4, 0, 0},          {"HP 250Hz", 250000, 4, 0, 0},
    {"HP 100Hz", 100000, 4, 0, 0},          {"LP 50Hz", 0, 0, 50000, 4},
    {"LP 125Hz", 0, 0, 125000, 4},          {"LP 250Hz", 0, 0, 250000, 4},
    {"LP 500Hz", 0, 0, 500000, 4},          {"LP 150Hz", 0, 0, 150000, 4},
    {"BP 10Hz-250Hz", 10000, 2, 250000, 2}, {"LP 2.5kHz", 0, 0, 2500000, 4},
    {"LP 2kHz", 0, 0, 2000000, 4},          {"BP 250Hz-5kHz", 250000, 2, 5000000, 2},
};

struct GroupDefault {
  const char* label;
  uint32_t period;  // 30 kHz clock ticks per sample
};
// Rate times period is 30000 in each row, for example 2000 x 15, which matches the sysfreq that
// BuildSystemAndProcessor sets. The position gives the group number, counted from 1.
constexpr GroupDefault kGroups[] = {
    {"500 S/s", 60}, {"1 kS/s", 30}, {"2 kS/s", 15}, {"10 kS/s", 3}, {"30 kS/s", 1}};

// The banks after the front-end banks, one per remaining channel kind.
struct BankDefault {
  const char* ident;
  const char* label;
  uint32_t channels;
};
// The order must follow the Kind enumeration after kFrontEnd, because BuildChannels finds a
// channel's bank by adding its kind to the number of front-end banks. Swapping two rows here alone
// would put channels into the wrong bank.
constexpr BankDefault kOtherBanks[] = {
    {"16-channel 16-bit Analog Input Module", "Analog In", Instrument::kAnalogInputs},
    {"4-channel 16-bit Analog Output Module", "Analog Out", Instrument::kAnalogOutputs},
    {"2-channel 16-bit Audio Output Module", "Audio Out", Instrument::kAudioOutputs},
    {"16-bit Parallel Digital Input Module", "Digital Input", Instrument::kDigitalInputs},
    {"RS-232 Serial I/O Module", "Serial I/O", Instrument::kSerialChannels},
    {"4-channel Single Bit Digital Output Module", "Digital Out", Instrument::kDigitalOutputs},
};
constexpr uint32_t kOtherBankCount = sizeof kOtherBanks / sizeof kOtherBanks[0];

// Default hoops of a front-end channel in microvolts: unit, hoop, time, min, max.
struct HoopDefault {
  int unit, hoop, time, min, max;
};
// Units and hoops count from 1 and are shifted to array indexes when they are applied. The first
// row, 48 to 110 microvolts, becomes 192 to 440 digital units.
constexpr HoopDefault kHoops[] = {
    {1, 1, 17, 48, 110}, {1, 2, 24, -53, -3}, {2, 1, 8, 16, 60},
    {2, 2, 15, -133, -65}, {3, 1, 13, -90, -30}, {3, 2, 21, 22, 72},
};

// The array size is deduced from the field, so a text that is too long is cut and still ends in a
// zero. Passing the text through "%s" keeps a percent sign in it from being read as a format.
template <std::size_t N>
void SetText(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

// Microvolts to digital units of a scaling, truncated toward zero.
int16_t ToDigital(int microvolts, const qzSCALING& scaling) {
  // Multiplying before dividing keeps the fraction of the scale factor until the end. The result
  // must fit 16 bits: with the front-end scaling 8191 microvolts give 32764, the end of the
  // digital range.
  return static_cast<int16_t>(microvolts * scaling.digmax / scaling.anamax);
}

// Maps each unit to itself, so no unit is renumbered at the start.
void SetDefaultUnitMapping(qzPKT_CHANINFO& chan) {
  for (uint32_t k = 0; k < qzMAX_UNITS; ++k) chan.unitmapping[k].nOverride = static_cast<int16_t>(k);
}

}  // namespace

// Only the generator's state is set up here; the hardware description is built by Open.
Instrument::Instrument() : m_image(new qzCFGBUFF()) { ResetGenerator(); }

Instrument::~Instrument() = default;

// ---- Records of processor 1 in the private image ----
qzPKT_SYSINFO& Instrument::Sys() { return m_image->sysinfo; }
qzPKT_PROCINFO& Instrument::Proc() { return m_image->procinfo[0]; }
// Banks, groups, filters, channels and N-trodes are numbered from 1 while the arrays start at 0.
// These accessors do not check the range, and number 0 would wrap around to a huge index.
qzPKT_BANKINFO& Instrument::Bank(uint32_t bank) { return m_image->bankinfo[0][bank - 1]; }
qzPKT_GROUPINFO& Instrument::Group(uint32_t group) { return m_image->groupinfo[0][group - 1]; }
qzPKT_FILTINFO& Instrument::Filter(uint32_t filter) { return m_image->filtinfo[0][filter - 1]; }
qzPKT_CHANINFO& Instrument::Chan(uint32_t channel) { return m_image->chaninfo[channel - 1]; }
qzPKT_SS_NOISE_BOUNDARY& Instrument::NoiseBoundary(uint32_t channel) {
  return m_image->noiseBoundary[channel - 1];
}
qzPKT_NTRODEINFO& Instrument::NTrode(uint32_t ntrode) { return m_image->ntrodeinfo[ntrode - 1]; }
qzPKT_ADAPTFILTINFO& Instrument::Adapt() { return m_image->adaptinfo[0]; }
qzPKT_REFELECFILTINFO& Instrument::RefElec() { return m_image->refelecinfo[0]; }
qzPKT_LNC& Instrument::Lnc() { return m_image->lnc[0]; }
qzPKT_SS_DETECT& Instrument::Detect() { return m_image->detect; }
qzPKT_SS_ARTIF_REJECT& Instrument::ArtifReject() { return m_image->artifReject; }
qzPKT_SS_STATISTICS& Instrument::Statistics() { return m_image->statistics; }
qzPKT_SS_STATUS& Instrument::Status() { return m_image->status; }

// ---- Open ----

int Instrument::Open(qzCFGBUFF* sharedImage, uint32_t /*networkMode*/) {
  // Read once per open, so that every builder below works with the same count even if the
  // process-wide value changes meanwhile. It must be set before the first builder runs.
  m_frontEnd = nexora::FrontEndChannelCount();
  // The builders write only the fields with a default of their own and rely on the rest being
  // zero. Clearing first also removes the records of an earlier open, which may have had more
  // channels.
  std::memset(m_image.get(), 0, sizeof(qzCFGBUFF));
  BuildSortingRecords();
  BuildSystemAndProcessor();
  BuildFilters();
  BuildGroups();
  const uint32_t banks = BuildBanks();
  const uint32_t channels = BuildChannels();
  // These totals are known only once the banks and channels are laid out, and they go into the
  // record that BuildSystemAndProcessor has prepared.
  Proc().chancount = channels;
  Proc().bankcount = banks;
  // The unit models are the one part written straight into the caller's image instead of the
  // private one; without a shared image they are skipped.
  if (sharedImage) WriteUnitModels(sharedImage);
  BuildNTrodes();
  BuildFilterSettings();
  ResetGenerator();
  m_output.Clear();
  // InstanceEngine::OpenInstruments counts an instrument as opened when it gets 0.
  return 0;
}

void Instrument::BuildSortingRecords() {
  qzPKT_SS_DETECT& detect = Detect();
  SetRecordHeader(detect.header, qzTYPE_SS_DETECT_REPORT, sizeof detect);
  detect.threshold = 2.2f;
  detect.multiplier = 1.55f;

  qzPKT_SS_ARTIF_REJECT& artif = ArtifReject();
  SetRecordHeader(artif.header, qzTYPE_SS_ARTIF_REJECT_REPORT, sizeof artif);
  artif.maxSimulChans = 40;
  artif.refractoryCount = 30;

  // Every analog input (front end and analog-input module) has a noise boundary.
  for (uint32_t channel = 1; channel <= m_frontEnd + kAnalogInputs; ++channel) {
    qzPKT_SS_NOISE_BOUNDARY& boundary = NoiseBoundary(channel);
    SetRecordHeader(boundary.header, qzTYPE_SS_NOISE_BOUNDARY_REPORT, sizeof boundary);
    boundary.chan = channel;
    // Only the diagonal is set, which gives three perpendicular axes of length 50; the other
    // entries are still 0 from the clearing in Open.
    for (int axis = 0; axis < 3; ++axis) boundary.axes[axis][axis] = 50.0f;
  }

  qzPKT_SS_STATISTICS& stats = Statistics();
  SetRecordHeader(stats.header, qzTYPE_SS_STATISTICS_REPORT, sizeof stats);
  stats.updateSpikes = 300;
  stats.autoalg = 5;
  stats.mode = 0;
  stats.minClusterPairSpreadFactor = 9.0f;
  stats.maxSubclusterSpreadFactor = 125.0f;
  stats.minClusterHistCorrMajMeasure = 0.8f;
  stats.maxClusterPairHistCorrMajMeasure = 0.94f;
  stats.clusterHistValleyPercentage = 0.5f;
  stats.clusterHistClosePeakPercentage = 0.5f;
  stats.clusterHistMinPeakPercentage = 0.016f;
  stats.waveBasisSize = 250;
  stats.waveSampleSize = 0;

  qzPKT_SS_STATUS& status = Status();
  SetRecordHeader(status.header, qzTYPE_SS_STATUS_REPORT, sizeof status);
  status.cntlUnitStats = {1, 0.0f, 0.0f};
  status.cntlNumUnits = {0, 4.0f, 0.0f};
}

void Instrument::BuildSystemAndProcessor() {
  qzPKT_SYSINFO& sys = Sys();
  SetRecordHeader(sys.header, qzTYPE_SYSINFO_REPORT, sizeof sys);
  sys.sysfreq = 30000;
  sys.spikelen = 48;
  sys.spikepre = 10;
  sys.resetque = 0;
  sys.runlevel = qzRUNLEVEL_STARTUP;
  sys.runflags = 0;

  qzPKT_PROCINFO& proc = Proc();
  SetRecordHeader(proc.header, qzTYPE_PROCINFO_REPORT, sizeof proc);
  proc.proc = 1;
  proc.idcode = 0x707;
  // The identification names the hardware of the object, whatever the record count.
  std::snprintf(proc.ident, sizeof proc.ident, "%u Channel NSP with Experiment I/O", kFrontEndChannels);
  proc.chanbase = 1;
  // Groups and filters are reported by the capacity of their tables, not by the number of presets.
  // Records past the presets keep the zeros from Open.
  proc.groupcount = qzMAX_GROUPS;
  proc.filtcount = qzMAX_FILTERS;
  proc.ainpcount = kAllAnalogInputs;
  proc.unitcount = qzMAX_UNITS;
  proc.version = 0x40001;
}

void Instrument::BuildFilters() {
  uint32_t number = 1;
  for (const FilterDefault& preset : kFilters) {
    qzPKT_FILTINFO& filter = Filter(number);
    SetRecordHeader(filter.header, qzTYPE_FILTINFO_REPORT, sizeof filter);
    filter.proc = 1;
    // The increment comes after the number was used to pick the record, so the record at index 0
    // carries filter number 1.
    filter.filter = number++;
    SetText(filter.desc.label, preset.label);
    filter.desc.hpfreq = preset.hpfreq;
    filter.desc.hporder = preset.hporder;
    // "LP 50Hz" has no high-pass frequency and gets that side switched off, while "BP 10Hz-250Hz"
    // gets a Butterworth on both sides.
    filter.desc.hptype = preset.hpfreq ? qzFILTTYPE_BUTTERWORTH : qzFILTTYPE_OFF;
    filter.desc.lpfreq = preset.lpfreq;
    filter.desc.lporder = preset.lporder;
    filter.desc.lptype = preset.lpfreq ? qzFILTTYPE_BUTTERWORTH : qzFILTTYPE_OFF;
  }
}

// Numbers the records like BuildFilters does: the first preset, "500 S/s", lands at index 0 as
// group 1.
void Instrument::BuildGroups() {
  uint32_t number = 1;
  for (const GroupDefault& preset : kGroups) {
    qzPKT_GROUPINFO& group = Group(number);
    SetRecordHeader(group.header, qzTYPE_GROUPINFO_REPORT, sizeof group);
    group.proc = 1;
    group.group = number++;
    SetText(group.label, preset.label);
    group.period = preset.period;
  }
}

uint32_t Instrument::BuildBanks() {
  // Divides without a remainder because the count setter accepts only multiples of 32: 512
  // channels give 16 banks, 128 give 4.
  const uint32_t frontEndBanks = m_frontEnd / 32;
  auto make = [&](uint32_t number, const char* ident, const char* label, uint32_t first,
                  uint32_t count) {
    qzPKT_BANKINFO& bank = Bank(number);
    SetRecordHeader(bank.header, qzTYPE_BANKINFO_REPORT, sizeof bank);
    bank.proc = 1;
    bank.bank = number;
    bank.idcode = 256;
    SetText(bank.ident, ident);
    SetText(bank.label, label);
    bank.firstchan = first;
    bank.chancount = count;
  };
  for (uint32_t number = 1; number <= frontEndBanks; ++number) {
    char label[16];
    // Bank 1 becomes "Front End A" and bank 16, the last one possible with 512 channels, "Front
    // End P", which fits the 16 characters.
    std::snprintf(label, sizeof label, "Front End %c", static_cast<char>('A' + number - 1));
    make(number, "32-Channel Wideband Extracellular Recording Module", label, 1 + 32 * (number - 1), 32);
  }
  // The other banks follow without a gap. With 128 front-end channels the analog inputs are bank 5
  // and start at channel 129, and each further bank starts where the one before it ends.
  // BuildChannels numbers the channels in the same way, so both must change together.
  uint32_t first = m_frontEnd + 1;
  for (uint32_t k = 0; k < kOtherBankCount; ++k) {
    make(frontEndBanks + 1 + k, kOtherBanks[k].ident, kOtherBanks[k].label, first, kOtherBanks[k].channels);
    first += kOtherBanks[k].channels;
  }
  return frontEndBanks + kOtherBankCount;
}

namespace {

// The capability words of the hardware's channel kinds, and the options its digital
// channels start with. Every channel exists and is connected; the bits the library
// names are spelled out, the others are the hardware's words as they are.
constexpr uint32_t kPresent = qzCHAN_EXISTS | qzCHAN_CONNECTED;
constexpr uint32_t kFrontEndChanCaps = kPresent | qzCHAN_FRONTEND | qzCHAN_AINP;
constexpr uint32_t kAnalogInChanCaps = kPresent | qzCHAN_AINP;
constexpr uint32_t kOutputChanCaps = kPresent | qzCHAN_AOUT;     // analog and audio outputs
constexpr uint32_t kDigitalInChanCaps = kPresent | qzCHAN_DINP;  // parallel and serial inputs
constexpr uint32_t kDigitalOutChanCaps = kPresent | qzCHAN_DOUT;
// Analog inputs (options, sampling, spikes, ...); the module's inputs can also switch
// their coupling.
constexpr uint32_t kFrontEndInputCaps = 0xF37;
// The coupling bit is the only difference from the front end's word: 0xF37 becomes 0x1F37.
constexpr uint32_t kAnalogModuleInputCaps = kFrontEndInputCaps | qzAINP_COUPLING;
// Spikes of every analog input: the four lowest bits (threshold among them) and every
// sorting method, hoops among them.
constexpr uint32_t kSpikeCaps = 0xF | qzSPKOPT_SORT_MASK;
constexpr uint32_t kAnalogOutputCaps = 0xC4;
constexpr uint32_t kAudioOutputCaps = kAnalogOutputCaps | qzAOUT_AUDIO | 0x2;
// A parallel input starts with every mode it offers on.
constexpr uint32_t kParallelInputCaps = 0x1400;
constexpr uint32_t kParallelInputOptions = kParallelInputCaps;
constexpr uint32_t kSerialInputCaps = 0x4000 | 0x3F;  // 0x3F: serial modes (qzDINP_SERIAL_MASK)
constexpr uint32_t kSerialOutputCaps = 0x3F;
constexpr uint32_t kSerialOptions = 32;  // its input and output options alike
constexpr uint32_t kDigitalOutputCaps = 0x3F070100;
constexpr uint32_t kDigitalOutputOptions = 0x3F000000 | qzDOUTOPT_ENABLED;
// These checks pin the composed words to their full values, so a changed library constant stops
// the build instead of silently altering what the channels report.
static_assert(kFrontEndChanCaps == 0x107 && kAnalogInChanCaps == 0x103 && kOutputChanCaps == 0x203 &&
              kDigitalInChanCaps == 0x403 && kDigitalOutChanCaps == 0x803);
static_assert(kAnalogModuleInputCaps == 0x1F37 && kSpikeCaps == 0x1FF00F && kAudioOutputCaps == 0xC7 &&
              kSerialInputCaps == 0x403F && kDigitalOutputOptions == 0x3F000100);
static_assert((kSpikeCaps & (qzSPK_THRESHOLD | qzSPK_HOOPS)) == (qzSPK_THRESHOLD | qzSPK_HOOPS));
// The serial modes offered for input must be the same as those offered for output, since
// kSerialOptions is used for both directions.
static_assert((kSerialInputCaps & qzDINP_SERIAL_MASK) == kSerialOutputCaps);

// What every channel of one kind starts with.
struct KindDefault {
  // KindDefaults fills this struct by position. A field added or moved here shifts the values in
  // every one of its return lines, and most of them would still compile because the types are
  // alike.
  uint32_t count;
  const char* label;  // format with the position within the kind ("%i"), or a fixed text
  uint64_t time;      // header time stamp
  uint32_t chancaps, doutcaps, dinpcaps, aoutcaps, ainpcaps, spkcaps;
  uint32_t doutopts, dinpopts;
  uint16_t monitorHigh;
};

// The order decides both the channel numbers and the banks: BuildChannels lays the kinds out in
// this order and uses the value as the bank's offset, so kAnalogIn (1) is the first bank after the
// front end. kKindCount ends that loop and must stay last.
enum Kind { kFrontEnd, kAnalogIn, kAnalogOut, kAudioOut, kDigitalIn, kSerial, kDigitalOut, kKindCount };

// Only the front end's size varies with the open; it comes in as a parameter because this function
// has no access to the instrument object.
KindDefault KindDefaults(Kind kind, uint32_t frontEnd) {
  switch (kind) {
    case kFrontEnd:
      return {frontEnd, "chan%i", 0, kFrontEndChanCaps, 0, 0, 0, kFrontEndInputCaps, kSpikeCaps, 0, 0, 0};
    case kAnalogIn:
      return {Instrument::kAnalogInputs, "ainp%i", 1, kAnalogInChanCaps, 0, 0, 0, kAnalogModuleInputCaps, kSpikeCaps,
              0, 0, 0};
    case kAnalogOut:
      return {Instrument::kAnalogOutputs, "aout%i", 1, kOutputChanCaps, 0, 0, kAnalogOutputCaps, 0, 0, 0, 0, 1};
    case kAudioOut:
      return {Instrument::kAudioOutputs, "audio%i", 1, kOutputChanCaps, 0, 0, kAudioOutputCaps, 0, 0, 0, 0, 1};
    case kDigitalIn:
      // A kind with a single channel gets a fixed text without a number. BuildChannels still
      // passes the number to snprintf, which ignores surplus arguments.
      return {Instrument::kDigitalInputs, Instrument::kDigitalInputs > 1 ? "digin%i" : "digin", 1,
              kDigitalInChanCaps, 0, kParallelInputCaps, 0, 0, 0, 0, kParallelInputOptions, 0};
    case kSerial:
      return {Instrument::kSerialChannels, Instrument::kSerialChannels > 1 ? "serial%i" : "serial", 1,
              kDigitalInChanCaps, kSerialOutputCaps, kSerialInputCaps, 0, 0, 0, kSerialOptions, kSerialOptions, 0};
    case kDigitalOut:
    default:
      return {Instrument::kDigitalOutputs, "dout%i", 0, kDigitalOutChanCaps, kDigitalOutputCaps, 0, 0, 0, 0,
              kDigitalOutputOptions, 0, 1};
  }
}

void ApplyFrontEndDefaults(qzPKT_CHANINFO& chan) {
  const qzSCALING& s = kFrontEndScaling;
  // Must come before the hoops below, which are converted with chan.scalin.
  chan.physcalin = chan.scalin = s;
  chan.phyfiltin = kFrontEndFilter;
  chan.ainpopts = qzAINPOPT_AC_COUPLING;
  chan.lncrate = 10000;
  // Integer division truncates toward zero: -32764 / 16 is -2047, about -512 microvolts at 4 units
  // each. The spike display's divisor of 32 gives 1023, about 256 microvolts.
  chan.smpdispmin = s.digmin / 16;
  chan.smpdispmax = s.digmax / 16;
  chan.lncdispmax = s.digmax / 16;
  chan.spkfilter = 2;
  chan.spkdispmax = s.digmax / 32;
  chan.spkopts = qzSPKOPT_EXTRACT | 0x100 | qzSPKOPT_SORT_HOOPS;
  // Comes to -127 digital units, a threshold of about -32 microvolts.
  chan.spkthrlevel = s.digmin / 256;
  SetDefaultUnitMapping(chan);
  for (const HoopDefault& h : kHoops) {
    // Hoops that kHoops does not name keep valid at 0 from the clearing in Open.
    qzHOOP& hoop = chan.spkhoops[h.unit - 1][h.hoop - 1];
    hoop.valid = 1;
    hoop.time = static_cast<int16_t>(h.time);
    hoop.min = ToDigital(h.min, chan.scalin);
    hoop.max = ToDigital(h.max, chan.scalin);
  }
}

// Unlike the front end, these inputs start without spike extraction, hoop sorting, a spike filter
// or a threshold, and their sample display spans the whole digital range.
void ApplyAnalogInputDefaults(qzPKT_CHANINFO& chan, bool acCoupled) {
  chan.physcalin = chan.scalin = kAnalogScaling;
  chan.phyfiltin = kAnalogFilter;
  chan.ainpopts = acCoupled ? qzAINPOPT_AC_COUPLING : 0;
  chan.lncrate = 10000;
  chan.smpdispmin = -32764;
  chan.smpdispmax = 32764;
  chan.spkdispmax = 255;
  chan.spkopts = 0x100;
  SetDefaultUnitMapping(chan);
}

}  // namespace

// Lays out all kinds back to back and returns the total, which Open stores as the processor's
// channel count. Two counters run together: the channel number goes on across the kinds, while the
// position starts again at 1 for each kind.
uint32_t Instrument::BuildChannels() {
  const uint32_t frontEndBanks = m_frontEnd / 32;
  // The first half of the analog-input module starts AC coupled.
  const uint32_t lastCoupled = m_frontEnd + kAnalogInputs - kAnalogInputs / 2;
  uint32_t number = 1;
  for (int kind = kFrontEnd; kind < kKindCount; ++kind) {
    const KindDefault preset = KindDefaults(static_cast<Kind>(kind), m_frontEnd);
    for (uint32_t position = 1; position <= preset.count; ++position, ++number) {
      qzPKT_CHANINFO& chan = Chan(number);
      SetRecordHeader(chan.header, qzTYPE_CHANINFO_REPORT, sizeof chan);
      chan.header.time = preset.time;
      chan.chan = number;
      chan.proc = 1;
      if (kind == kFrontEnd) {
        // Channel 32 is bank 1, terminal 32, and channel 33 is bank 2, terminal 1.
        chan.bank = (number - 1) / 32 + 1;
        chan.term = (number - 1) % 32 + 1;
      } else {
        // With 128 front-end channels an analog output (kind 2) belongs to bank 4 + 2 = 6, the
        // number BuildBanks gave to "Analog Out".
        chan.bank = frontEndBanks + static_cast<uint32_t>(kind);
        chan.term = position;
      }
      chan.chancaps = preset.chancaps;
      chan.doutcaps = preset.doutcaps;
      chan.dinpcaps = preset.dinpcaps;
      chan.aoutcaps = preset.aoutcaps;
      chan.ainpcaps = preset.ainpcaps;
      chan.spkcaps = preset.spkcaps;
      chan.doutopts = preset.doutopts;
      chan.dinpopts = preset.dinpopts;
      chan.monitorHigh = preset.monitorHigh;
      // With 128 front-end channels, channel 128 is labelled "chan128" and channel 129 "ainp1".
      std::snprintf(chan.label, sizeof chan.label, preset.label, kind == kFrontEnd ? number : position);
      if (kind == kFrontEnd) ApplyFrontEndDefaults(chan);
      // With 512 front-end channels and 16 module inputs the last AC-coupled channel is 512 + 16 -
      // 8 = 520. With an odd number of inputs the middle one would be coupled too.
      if (kind == kAnalogIn) ApplyAnalogInputDefaults(chan, number <= lastCoupled);
      if (kind == kAnalogOut) chan.physcalout = chan.scalout = kAnalogScaling;
      if (kind == kAudioOut) chan.physcalout = chan.scalout = kAudioScaling;
    }
  }
  // The counter has already moved one past the last channel.
  return number - 1;
}

void Instrument::WriteUnitModels(qzCFGBUFF* shared) const {
  for (uint32_t index = 0; index < m_frontEnd; ++index) {
    for (uint32_t unit = 0; unit < qzMAX_UNIT_ROWS; ++unit) {
      qzPKT_SS_MODEL& model = shared->models[index][unit];
      SetRecordHeader(model.header, qzTYPE_SS_MODEL_REPORT, sizeof model);
      // The models keep the channel as an index from 0, unlike the noise boundaries, whose chan
      // counts from 1.
      model.chan = index;
      model.unit = unit;
      // Units 1 to 3, the ones that have default hoops, start with a valid model; row 0 and the
      // rows above 3 are marked invalid.
      model.valid = unit >= 1 && unit <= 3 ? 1 : 0;
    }
  }
}

void Instrument::BuildNTrodes() {
  // The number of N-trodes is fixed and does not shrink with a smaller front end.
  for (uint32_t number = 1; number <= 64; ++number) {
    qzPKT_NTRODEINFO& ntrode = NTrode(number);
    SetRecordHeader(ntrode.header, qzTYPE_NTRODEINFO_REPORT, sizeof ntrode);
    ntrode.ntrode = number;
    std::snprintf(ntrode.label, sizeof ntrode.label, "N-Trode%u", number);
  }
}

void Instrument::BuildFilterSettings() {
  qzPKT_ADAPTFILTINFO& adapt = Adapt();
  SetRecordHeader(adapt.header, qzTYPE_ADAPTFILTINFO_REPORT, sizeof adapt);
  adapt.learningRate = 5.0e-10f;
  // The references are the first two analog inputs after the front end, so they move with the
  // count: 129 and 130 for 128 channels. A fixed number would point at a front-end channel in a
  // larger layout.
  adapt.refchan[0] = m_frontEnd + 1;
  adapt.refchan[1] = m_frontEnd + 2;

  qzPKT_LNC& lnc = Lnc();
  SetRecordHeader(lnc.header, qzTYPE_LNC_REPORT, sizeof lnc);
  lnc.frequency = 60;
  // Channel 1 belongs to the front end in every layout, as the smallest accepted count is 32.
  lnc.refchan = 1;

  qzPKT_REFELECFILTINFO& refelec = RefElec();
  SetRecordHeader(refelec.header, qzTYPE_REFELECFILTINFO_REPORT, sizeof refelec);
  refelec.refchan = m_frontEnd + 1;
}

// Runs from the constructor and again at the end of Open, so a reopened instrument starts at time
// 0 with no values left from the previous run.
void Instrument::ResetGenerator() {
  m_time = m_dataTime = 0;
  m_ticks = 0;
  m_lastCont = 0;
  for (int32_t& limit : m_rateLimit) limit = 0;
  // Covers kChannels entries rather than just the channels laid out by this open, so nothing of a
  // larger earlier layout survives.
  for (uint32_t i = 0; i < kChannels; ++i) {
    m_previewCountdown[i] = m_spikeMin[i] = m_spikeMax[i] = 0;
    m_unitMask[i] = 0;
    m_contValue[i] = m_contMin[i] = m_contMax[i] = 0;
  }
}
