// The default configuration of the emulated processor.

#include "tavrelserver/core/nspDefaults.h"

#include "tavrelserver/core/nspAinpProc.h"
#include "tavrelserver/core/nspDigitalOut.h"
#include "tavrelserver/core/nspDinpProc.h"
#include "tavrelserver/core/nspFilterDesign.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspSerialProcFunc.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/os/osUtilities.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

// These counts and first indices describe a full processor and agree with each other: 256
// front-end channels, then 16 analog inputs from index 256, 4 analog outputs from 272, 2 audio
// outputs from 276, and so on, 284 channels in all. ReadChanCount may change the counts, and
// WriteChannels then works out the first indices again.
int32_t g_nFEChanCountMax = NSP_FE_LANES;
int32_t g_nChanCountAinpMax = 16;
int32_t g_nChanCountAoutMax = 4;
int32_t g_nChanCountAudoutMax = 2;
int32_t g_nChanCountDinpMax = 1;
int32_t g_nChanCountSerialMax = 1;
int32_t g_nChanCountDoutMax = 4;
// Makes the first init_nspconfig read the counts. ReadChanCount clears it, so later
// initializations keep the counts they find.
uint8_t g_bSetFEChans = 1;
int32_t g_nFirstChanIndexAinp = 256;
int32_t g_nFirstChanIndexAout = 272;
int32_t g_nFirstChanIndexAudio = 276;
int32_t g_nFirstChanIndexDinp = 278;
int32_t g_nFirstChanIndexSerial = 279;
int32_t g_nFirstChanIndexDout = 280;

namespace {

// Samples per second, used both as the reported system frequency and as the rate the filters are
// designed for.
constexpr uint32_t kSampleRate = 30000;
constexpr uint32_t kProcessor = 1;

// Banks in channel order: eight front-end banks, then one bank per other kind.
constexpr int kBankAinp = 9, kBankAout = 10, kBankAudio = 11, kBankDinp = 12, kBankSerial = 13, kBankDout = 14;

// Frequencies are in thousandths of a hertz, so 750000 is 750 Hz. An order of 0 means the filter
// has no high-pass or no low-pass side.
struct FilterRow {
  const char* label;
  uint32_t hpfreq, hporder, hptype, lpfreq, lporder, lptype;
};
constexpr uint32_t kButterworth = qzFILTTYPE_BUTTERWORTH;
// Position is meaning: the row at index f becomes filter number f + 1, and channel records refer
// to filters by that number. Front-end channels default to spike filter 2, the 250 Hz high-pass,
// so inserting or moving a row changes what the stored numbers select.
const FilterRow kFilters[] = {
    {"HP 750Hz", 750000, 4, kButterworth, 0, 0, 0},
    {"HP 250Hz", 250000, 4, kButterworth, 0, 0, 0},
    {"HP 100Hz", 100000, 4, kButterworth, 0, 0, 0},
    {"LP 50Hz", 0, 0, 0, 50000, 4, kButterworth},
    {"LP 125Hz", 0, 0, 0, 125000, 4, kButterworth},
    {"LP 250Hz", 0, 0, 0, 250000, 4, kButterworth},
    {"LP 500Hz", 0, 0, 0, 500000, 4, kButterworth},
    {"LP 150Hz", 0, 0, 0, 150000, 4, kButterworth},
    {"BP 10Hz-250Hz", 10000, 2, kButterworth, 250000, 2, kButterworth},
    {"LP 2.5kHz", 0, 0, 0, 2500000, 4, kButterworth},
    {"LP 2kHz", 0, 0, 0, 2000000, 4, kButterworth},
    {"BP 250Hz-5kHz", 250000, 2, kButterworth, 5000000, 2, kButterworth},
};

// The period is the number of system samples per group sample: 30000 / 60 gives 500 S/s, and 30000
// / 3 gives 10 kS/s.
struct GroupRow {
  const char* label;
  uint32_t period;
};
// The row at index g becomes group number g + 1. The last two rows both have period 1, the value
// Sampling in nspChanSet.cpp tests for when a channel already streams raw data.
const GroupRow kGroups[] = {{"500 S/s", 60}, {"1 kS/s", 30}, {"2 kS/s", 15}, {"10 kS/s", 3}, {"30 kS/s", 1}, {"raw", 1}};

void SetHeader(qzPKT_HEADER* header, uint16_t type, uint32_t recordBytes) {
  header->chid = qzCHID_CONFIG;
  header->type = type;
  // dlen counts the 4-byte words after the header, so a record 40 bytes longer than its header
  // gets 10.
  header->dlen = uint16_t((recordBytes - qzPKT_HEADER_SIZE) / 4);
}

// Takes the field as an array reference, so the array type with its size reaches qzSetFieldText; a
// plain pointer would not compile.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
  qzSetFieldText(field, text);
}

// The range is symmetric around 0. Front-end channels pass 32764 and 8191 uV, which makes one
// digital step exactly 0.25 uV.
void SetScaling(qzSCALING* scaling, int16_t digmax, int32_t anamax, const char* unit) {
  scaling->digmin = int16_t(-digmax);
  scaling->digmax = digmax;
  scaling->anamin = -anamax;
  scaling->anamax = anamax;
  scaling->anagain = 1;
  SetText(scaling->anaunit, unit);
}

// What every default channel record shares: header, numbering, bank and terminal.
void StartChannel(qzPKT_CHANINFO* record, int index, int term, int bank, uint32_t chancaps) {
  // Fields that a default builder does not mention rely on this clearing, for example the filters
  // and options that stay 0.
  memset(record, 0, sizeof *record);
  SetHeader(&record->header, qzTYPE_CHANINFO_REPORT, sizeof *record);
  // Records carry 1-based channel numbers while the code indexes from 0.
  record->chan = uint32_t(index + 1);
  record->proc = kProcessor;
  record->bank = uint32_t(bank);
  record->term = uint32_t(term);
  record->chancaps = chancaps;
}

// The format must take exactly one int. Longer text is cut to the 32-byte buffer.
void SetLabel(qzPKT_CHANINFO* record, const char* format, int number) {
  char label[32];
  snprintf(label, sizeof label, format, number);
  SetText(record->label, label);
}

void NumberUnitMappings(qzPKT_CHANINFO* record) {
  for (int unit = 0; unit < int(qzMAX_UNITS); ++unit) record->unitmapping[unit].nOverride = int16_t(unit);
}

// The header, number and label stay, so the record still exists to NspChannelSet and gets an
// answer, but it offers no functions.
void ClearCapabilities(qzPKT_CHANINFO* record) {
  record->chancaps = record->doutcaps = record->dinpcaps = record->aoutcaps = 0;
  record->ainpcaps = record->spkcaps = 0;
  record->spkopts = 0;
}

void WriteSystemRecord() {
  qzPKT_SYSINFO& sys = nspmem->sysinfo;
  SetHeader(&sys.header, qzTYPE_SYSINFO_REPORT, sizeof sys);
  sys.sysfreq = kSampleRate;
  // Hoop times must lie below this length, and a digital output pulse for a monitored spike lasts
  // this many samples.
  sys.spikelen = 48;
  sys.spikepre = 10;
  sys.resetque = 0;
  sys.runlevel = qzRUNLEVEL_STARTUP;
  sys.runflags = 0;
}

const char* DeviceWord() {
  switch (g_params.deviceType) {
    case NSP_DEVICE_HALVIX: return "Halvix";
    case NSP_DEVICE_EMULATOR: return "Emulator";
    case NSP_DEVICE_SKYVO: return "Skyvo";
    case NSP_DEVICE_LSL: return "LSL";
    default: return "player";
  }
}

void WriteProcessorRecord() {
  qzPKT_PROCINFO& proc = nspmem->procinfo;
  SetHeader(&proc.header, qzTYPE_PROCINFO_REPORT, sizeof proc);
  proc.proc = kProcessor;
  proc.idcode = 0x707;
  char ident[80];
  // With 128 front-end channels on a Halvix device this reads "128-Channel Halvix with Experiment
  // I/O". A count of 0 is shown as 256.
  snprintf(ident, sizeof ident, "%d-Channel %s with Experiment I/O", g_nFEChanCountMax ? g_nFEChanCountMax : 256,
           DeviceWord());
  SetText(proc.ident, ident);
  proc.chanbase = 1;
  // Sums the counts of all kinds, so the counts must be final before this record is written.
  proc.chancount = uint32_t(NspChanCount());
  proc.bankcount = NSP_BANKS;
  proc.groupcount = NSP_GROUPS;
  proc.filtcount = NSP_FILTERS;
  proc.ainpcount = 5;
  proc.unitcount = 4;
  proc.reserved116 = 0;
  proc.reserved120 = 0;
  proc.version = 0x40001;
}

void WriteFilters() {
  for (int f = 0; f < int(std::size(kFilters)); ++f) {
    const FilterRow& row = kFilters[f];
    qzPKT_FILTINFO& record = nspmem->filter[f];
    SetHeader(&record.header, qzTYPE_FILTINFO_REPORT, sizeof record);
    record.proc = kProcessor;
    record.filter = uint32_t(f + 1);
    SetText(record.desc.label, row.label);
    record.desc.hpfreq = row.hpfreq;
    record.desc.hporder = row.hporder;
    record.desc.hptype = row.hptype;
    record.desc.lpfreq = row.lpfreq;
    record.desc.lporder = row.lporder;
    record.desc.lptype = row.lptype;
    // One design fills two places: the named fields of the filter record, and the row in
    // filterCoefs below.
    const NspFilterCoefs c = NspDesignFilter(row.hpfreq, row.hporder, row.lpfreq, row.lporder, kSampleRate);
    record.gain = c.gain;
    record.sos1a1 = c.a1[0];
    record.sos1a2 = c.a2[0];
    record.sos1b1 = c.b1[0];
    record.sos1b2 = c.b2[0];
    record.sos2a1 = c.a1[1];
    record.sos2a2 = c.a2[1];
    record.sos2b1 = c.b1[1];
    record.sos2b2 = c.b2[1];
    float* table = nspmem->filterCoefs[f];
    // The order is fixed for whoever reads filterCoefs: a1, a2, b1, b2 of the first section, the
    // same four of the second, then the gain. Row f belongs to filter number f + 1.
    const double values[9] = {c.a1[0], c.a2[0], c.b1[0], c.b2[0], c.a1[1], c.a2[1], c.b1[1], c.b2[1], c.gain};
    for (int k = 0; k < 9; ++k) table[k] = float(values[k]);
  }
}

void WriteBank(int bank, const char* ident, const char* label, int firstIndex, int count) {
  // Bank numbers start at 1, and so does the first channel number stored below.
  qzPKT_BANKINFO& record = nspmem->bank[bank - 1];
  SetHeader(&record.header, qzTYPE_BANKINFO_REPORT, sizeof record);
  record.proc = kProcessor;
  record.bank = uint32_t(bank);
  SetText(record.ident, ident);
  SetText(record.label, label);
  record.firstchan = uint32_t(firstIndex + 1);
  record.chancount = uint32_t(count);
}

void WriteBanks() {
  for (int b = 0; b < NSP_FE_BLOCKS; ++b) {
    // Shares the front-end channels out in blocks of 32. A count of 100 gives 32, 32, 32 and 4;
    // for later banks the difference is negative and is raised to 0.
    const int inBank = std::max(0, std::min(32, g_nFEChanCountMax - 32 * b));
    WriteBank(b + 1, "32-Channel Wideband Extracellular Recording Module", "Front End", 32 * b, inBank);
  }
  char ainp[64];
  snprintf(ainp, sizeof ainp, "%d-channel 16-bit Analog Input Module", g_nChanCountAinpMax);
  // The first indices used from here on are set by WriteChannels, so the banks have to be written
  // after the channels.
  WriteBank(kBankAinp, ainp, "Analog In", g_nFirstChanIndexAinp, g_nChanCountAinpMax);
  WriteBank(kBankAout, "4-channel 16-bit Analog Output Module", "Analog Out", g_nFirstChanIndexAout,
            g_nChanCountAoutMax);
  WriteBank(kBankAudio, "2-channel 16-bit Audio Output Module", "Audio Out", g_nFirstChanIndexAudio,
            g_nChanCountAudoutMax);
  WriteBank(kBankDinp, "16-bit Parallel Digital Input Module", "Digital In", g_nFirstChanIndexDinp,
            g_nChanCountDinpMax);
  WriteBank(kBankSerial, "RS-232 Serial I/O Module", "Serial", g_nFirstChanIndexSerial, g_nChanCountSerialMax);
  WriteBank(kBankDout, "4-channel Single Bit Digital Output Module", "Digital Out", g_nFirstChanIndexDout,
            g_nChanCountDoutMax);
}

void WriteGroups() {
  for (int g = 0; g < int(std::size(kGroups)); ++g) {
    qzPKT_GROUPINFO& record = nspmem->group[g];
    // The length stops where the channel list begins, because the list is still empty at this
    // point.
    SetHeader(&record.header, qzTYPE_GROUPINFO_REPORT, offsetof(qzPKT_GROUPINFO, list));
    record.proc = kProcessor;
    record.group = uint32_t(g + 1);
    SetText(record.label, kGroups[g].label);
    record.period = kGroups[g].period;
  }
}

using DefaultFill = void (*)(qzPKT_CHANINFO*, int, int, int);

// Writes `written` records of a kind from `*next` on; those beyond the kind's `count` have
// no capabilities. The next kind starts after the kind's count.
int WriteKind(int* next, int written, int count, int bank, DefaultFill fill) {
  // Remembers where the kind starts, since the caller's position is moved on before this is
  // returned.
  const int first = *next;
  // More records may be written than the kind has channels, but the position advances by the count
  // alone, so the next kind overwrites the surplus. With 3 analog inputs starting at index 128, 16
  // records are written up to 143, and the next kind starts at 131. The bound on NSP_CHANS keeps
  // the surplus inside the table.
  for (int k = 0; k < written && first + k < NSP_CHANS; ++k) {
    qzPKT_CHANINFO* record = &nspmem->chan[first + k];
    fill(record, first + k, k + 1, bank);
    if (k >= count) ClearCapabilities(record);
  }
  *next = first + count;
  return first;
}

void WriteChannels() {
  // All 256 front-end records are written first. The kinds below then overwrite those from the
  // front-end count on.
  for (int index = 0; index < NSP_FE_LANES; ++index) {
    GetDefaultFrontEnd(&nspmem->chan[index], index);
    if (IsOutsideChanCount(index)) ClearCapabilities(&nspmem->chan[index]);
  }
  // The kinds follow the last front-end channel in use without a gap. The calls must stay in this
  // order, since each one starts where the one before it ended.
  int next = g_nFEChanCountMax;
  g_nFirstChanIndexAinp = WriteKind(&next, NSP_AINP_CHANS, g_nChanCountAinpMax, kBankAinp, GetDefaultAnalogIn);
  g_nFirstChanIndexAout = WriteKind(&next, 4, g_nChanCountAoutMax, kBankAout, GetDefaultAnalogOut);
  g_nFirstChanIndexAudio = WriteKind(&next, 2, g_nChanCountAudoutMax, kBankAudio, GetDefaultAudioOut);
  g_nFirstChanIndexDinp = WriteKind(&next, 1, g_nChanCountDinpMax, kBankDinp, GetDefaultDigin);
  g_nFirstChanIndexSerial = WriteKind(&next, 1, g_nChanCountSerialMax, kBankSerial, GetDefaultSerial);
  g_nFirstChanIndexDout = WriteKind(&next, 4, g_nChanCountDoutMax, kBankDout, GetDefaultDigout);
}

// Hands every analog channel's filters and options to the signal chain, and the digital
// channels' to theirs.
void ApplyChannelsToChain() {
  initLnc(60.0f);
  // Runs over every lane whatever kind of channel its record holds. With fewer front-end channels,
  // output records can lie in this range too; their filters and options are 0.
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    const qzPKT_CHANINFO& record = nspmem->chan[lane];
    SetAinpSmpFilter(lane, record.smpfilter);
    SetAinpSpkFilter(lane, record.spkfilter);
    SetAinpLncProc(lane, record.ainpopts & qzAINPOPT_LNC_MASK, record.lncrate);
    SetAinpOffsetProc(lane, (record.ainpopts & qzAINPOPT_AC_COUPLING) != 0);
  }
  if (g_nChanCountDinpMax > 0) {
    qzPKT_CHANINFO& dinp = nspmem->chan[g_nFirstChanIndexDinp];
    // Stores the options that SetDinpProcOptions returns, so the record shows what is in force and
    // not what was asked for.
    dinp.dinpopts = SetDinpProcOptions(dinp.dinpopts);
  }
  // Leaves all four outputs without a source. The default options select every spike unit, but no
  // pulse appears until a request names a lane to monitor.
  for (int k = 0; k < 4; ++k) SetDigitalOutput(k, false, 0, 0, 0, 0, 0);
}

void WriteRemainingTables() {
  for (int n = 0; n < NSP_NTRODES; ++n) GetDefaultNTrode(&nspmem->ntrode[n], n);
  nspmem->adapt.mode = 0;
  nspmem->adapt.learningRate = 0.0f;
  nspmem->adapt.refLane[0] = 0;
  nspmem->adapt.refLane[1] = 1;
  SetHeader(&nspmem->refElec.header, qzTYPE_REFELECFILTINFO_REPORT, sizeof nspmem->refElec);
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    qzPKT_PREVIEW& preview = nspmem->preview[lane];
    // Each lane has its own channel id: the base plus the 1-based channel number, so lane 0 gets
    // the base plus 1.
    preview.header.chid = uint16_t(qzCHID_PREVIEW_BASE + lane + 1);
    preview.header.type = qzTYPE_PREVIEW_REPORT;
    preview.header.dlen = uint16_t((sizeof preview - qzPKT_HEADER_SIZE) / 4);
  }
  // Analog-output sources, preview countdowns and group lists stay cleared.
}

// A count outside 1 to 256, including 0 for an unknown one, becomes the full 256.
int BoundedFrontEndCount(int32_t count) { return (count >= 1 && count <= NSP_FE_LANES) ? count : NSP_FE_LANES; }

// The count in the file "fe" beside the program, or 0 when there is none to take.
int FrontEndCountFromFile() {
  char folder[UTIL_NAME_CHARS];
  if (UtilProcessGetAbsolutePathAndImage(folder, nullptr) != 0) {
    printf("Cannot find process path!\n");
    return 0;
  }
  const std::string path = std::string(folder) + "/fe";
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return 0;
  uint8_t bytes[2];
  // Both bytes must be read; a shorter file counts as no file.
  const bool read = fread(bytes, 1, 2, file) == 2;
  fclose(file);
  if (!read) return 0;
  // The count is a signed 16-bit number with the low byte first. Bytes 0x80 0x00 give 128, and
  // 0xFF 0xFF gives -1, which the range check turns into 0.
  const int value = int16_t(uint16_t(bytes[0] | (bytes[1] << 8)));
  return (value >= 1 && value <= NSP_FE_LANES) ? value : 0;
}

}  // namespace

void ReadChanCount() {
  // Cleared first, so the counts are read once unless a caller asks for them again.
  g_bSetFEChans = 0;
  switch (g_params.deviceType) {
    case NSP_DEVICE_HALVIX:
      g_nFEChanCountMax = BoundedFrontEndCount(g_nHalvixDirectChans);
      g_nChanCountAinpMax = 3;
      // The audio and digital input counts are left alone here, so this device keeps 2 audio
      // outputs and 1 digital input.
      g_nChanCountAoutMax = g_nChanCountSerialMax = g_nChanCountDoutMax = 0;
      break;
    case NSP_DEVICE_SKYVO:
      g_nFEChanCountMax = BoundedFrontEndCount(g_nSkyvoChans);
      g_nChanCountAinpMax = g_nChanCountAoutMax = g_nChanCountSerialMax = g_nChanCountDoutMax = 0;
      break;
    // Other devices take only the front-end count from the data source; the counts of the other
    // kinds stay as they are.
    default:
      g_nFEChanCountMax = BoundedFrontEndCount(g_nMaxFileChans);
      printf("Setting Tavrel chans %d\n", g_nFEChanCountMax);
      break;
  }
  // A valid count in the file wins over the one from the device. A result of 0 means there is
  // nothing to take.
  if (const int fromFile = FrontEndCountFromFile()) g_nFEChanCountMax = fromFile;
}

// A front-end count of 0 means no limit, so no index is outside.
bool IsOutsideChanCount(int index) { return g_nFEChanCountMax != 0 && index >= g_nFEChanCountMax; }

// With 128 front-end channels and 16 analog inputs this is 144; it is capped at the number of
// lanes.
int NspAnalogChanCount() { return std::min(NSP_LANES, g_nFEChanCountMax + g_nChanCountAinpMax); }

int NspChanCount() {
  return g_nFEChanCountMax + g_nChanCountAinpMax + g_nChanCountAoutMax + g_nChanCountAudoutMax + g_nChanCountDinpMax +
         g_nChanCountSerialMax + g_nChanCountDoutMax;
}

void GetDefaultFrontEnd(qzPKT_CHANINFO* record, int index) {
  // Terminal and bank both count from 1 in groups of 32: index 40 is terminal 9 of bank 2.
  StartChannel(record, index, index % 32 + 1, index / 32 + 1, 0x107);
  record->ainpcaps = 0x1F77;
  record->spkcaps = 0x1FF00F;
  SetScaling(&record->physcalin, 32764, 8191, "uV");
  SetText(record->phyfiltin.label, "Front End");
  record->phyfiltin.hpfreq = 300;
  record->phyfiltin.hporder = 1;
  record->phyfiltin.hptype = 1;
  record->phyfiltin.lpfreq = 7500000;
  record->phyfiltin.lporder = 3;
  record->phyfiltin.lptype = 257;
  // Copied after physcalin has been filled in. physcalout is still all 0 for an input, so the
  // output scaling starts at 0 as well.
  record->scalin = record->physcalin;
  record->scalout = record->physcalout;
  SetLabel(record, "chan%i", index + 1);
  record->ainpopts = qzAINPOPT_AC_COUPLING;
  record->lncrate = 10000;
  record->smpdispmin = -2047;
  record->smpdispmax = 2047;
  // The 250 Hz high-pass, second row of kFilters.
  record->spkfilter = 2;
  record->spkdispmax = 1023;
  record->lncdispmax = 2047;
  record->spkopts = 0x10101;
  record->spkthrlevel = -255;
  NumberUnitMappings(record);
}

// Unlike a front-end channel, an analog input starts without AC coupling and without a spike
// filter, since both fields stay 0.
void GetDefaultAnalogIn(qzPKT_CHANINFO* record, int index, int term, int bank) {
  StartChannel(record, index, term, bank, 0x103);
  record->ainpcaps = 0x1F77;
  record->spkcaps = 0x1FF00F;
  SetScaling(&record->physcalin, 32767, 5000, "mV");
  record->scalin = record->physcalin;
  record->scalout = record->physcalout;
  // With processor number 1 the label number equals the terminal: terminal 3 is "ainp3".
  SetLabel(record, "ainp%i", 16 * (int(kProcessor) - 1) + term);
  record->lncrate = 10000;
  record->smpdispmin = -32767;
  record->smpdispmax = 32767;
  record->spkdispmax = 32767;
  record->lncdispmax = 2047;
  record->spkopts = 0x100;
  NumberUnitMappings(record);
}

namespace {

// An analog or audio output; `perProcessor` outputs of the kind per processor number it.
void DefaultOutput(qzPKT_CHANINFO* record, int index, int term, int bank, uint32_t aoutcaps, int32_t anamax,
                   const char* label, int perProcessor) {
  StartChannel(record, index, term, bank, 0x203);
  record->aoutcaps = aoutcaps;
  SetScaling(&record->physcalout, 32767, anamax, "mV");
  record->scalin = record->physcalin;
  record->scalout = record->physcalout;
  SetLabel(record, label, term + perProcessor * (int(kProcessor) - 1));
  record->monitorLow = 0;
  // Names channel 1 as the one to monitor, but aoutopts stays 0, so no source is selected until a
  // request sets one.
  record->monitorHigh = 1;
}

}  // namespace

void GetDefaultAnalogOut(qzPKT_CHANINFO* record, int index, int term, int bank) {
  DefaultOutput(record, index, term, bank, 0x6C4, 5000, "aout%i", 4);
}

void GetDefaultAudioOut(qzPKT_CHANINFO* record, int index, int term, int bank) {
  DefaultOutput(record, index, term, bank, 0x6C7, 1500, "audio%i", 2);
}

void GetDefaultDigin(qzPKT_CHANINFO* record, int index, int term, int bank) {
  StartChannel(record, index, term, bank, 0x403);
  record->dinpcaps = NspIsLinkDevice(g_params.deviceType) ? 0x1400 : 0x3400;
  SetLabel(record, "digin%i", term + int(kProcessor) - 1);
  record->dinpopts = 0x1400;
}

void GetDefaultSerial(qzPKT_CHANINFO* record, int index, int term, int bank) {
  StartChannel(record, index, term, bank, 0x403);
  record->dinpcaps = 0x20;
  SetLabel(record, "serial%i", term + int(kProcessor) - 1);
  // Filling this record also sets the serial input's options, which is why ApplyChannelsToChain
  // handles only the digital input.
  record->dinpopts = SetSerialInputOptions(0x20);
}

void GetDefaultDigout(qzPKT_CHANINFO* record, int index, int term, int bank) {
  StartChannel(record, index, term, bank, 0x803);
  record->doutcaps = 0x3F0F0100;
  SetLabel(record, "dout%i", term + 4 * (int(kProcessor) - 1));
  // These bits all lie within doutcaps, so the mask in DigitalOutputOptions would keep them. The
  // manual, timed and triggered bits are offered in doutcaps but start switched off.
  record->doutopts = 0x3F000100;
}

void GetDefaultNTrode(qzPKT_NTRODEINFO* record, int index) {
  memset(record, 0, sizeof *record);
  SetHeader(&record->header, qzTYPE_NTRODEINFO_REPORT, sizeof *record);
  record->ntrode = uint32_t(index + 1);
  char label[32];
  snprintf(label, sizeof label, "N-Trode%i", index + 1);
  SetText(record->label, label);
}

int init_nspconfig() {
  printf("initializing hardware data structures\n");
  // Has to come first: the writers below set only some fields and rely on the rest being 0.
  NspClearImage();
  if (g_bSetFEChans) ReadChanCount();
  WriteSystemRecord();
  WriteChannels();  // first: the processor and bank records count its kinds
  WriteProcessorRecord();
  WriteFilters();
  WriteBanks();
  WriteGroups();
  // Reads the channel records back, so it must follow WriteChannels.
  ApplyChannelsToChain();
  WriteRemainingTables();
  return 0;
}
