// File playback: opens a recorded set (up to six continuous files and the event file),
// maps its channels onto the processor's 272 lanes and writes one sample record per
// sample-clock event, upsampling the lower-rate files; seeks, loops and steps.

#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspDinpProc.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLoop.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspSpikeProc.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/deviceLayer.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/playback/fileListing.h"
#include "tavrelserver/host/playback/nevFile.h"
#include "tavrelserver/host/playback/nsxFile.h"
#include "tavrelserver/host/playback/playbackState.h"
#include "tavrelserver/host/upsampling.h"

#include "platform/kernel/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

PlaybackState g_playback;
int32_t g_nMaxFileChans = NSP_FE_LANES;

namespace {

constexpr int kSlots = 6;               // .ns1 .. .ns6
constexpr int kUpsampledSlots = 4;      // .ns1 .. .ns4 are upsampled, .ns5 and .ns6 are not
constexpr uint64_t kPreRoll = 10000;    // samples played silently before a sought time
constexpr size_t kReadBuffer = 1 << 16;
const char* const kSettingsKey = "SOFTWARE\\Veltrane\\Tavrel\\General";

struct NsxSlot {
  FILE* file = nullptr;
  NsxFileInfo info;
  std::unique_ptr<char[]> buffer;  // the stream's read buffer
  size_t current = 0;              // the section being read
  uint64_t filePos = UINT64_MAX;   // where the stream stands; UINT64_MAX: unknown
};

NsxSlot m_slots[kSlots];
uint16_t m_anDigFactor[NSP_LANES];
int16_t m_anDataBuffer[NSX_MAX_CHANS];
int16_t m_anDataToUpsample[NSP_LANES];
uint32_t m_nMaxAinFileChans = 0;
int m_lengthSlot = -1;  // the first continuous file read: the set's length is its length
// Play once: the range is over and the records still in the processing stages are being
// carried out of them; the playback pauses when the stages have sent the record before
// this ring index.
bool m_draining = false;
uint32_t m_drainEnd = 0;

void CloseSlot(NsxSlot& slot) {
  if (slot.file) fclose(slot.file);
  slot = NsxSlot{};
}

// The set's base name (up to the last '.' after the last separator) and its folder.
void SplitPath(const std::string& path, std::string* base, std::string* folder, std::string* name) {
  const size_t separator = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  *base = dot != std::string::npos && (separator == std::string::npos || dot > separator) ? path.substr(0, dot) : path;
  *folder = separator == std::string::npos ? "./" : path.substr(0, separator + 1);
  *name = separator == std::string::npos ? path : path.substr(separator + 1);
}

// Digitisation factor of a lane: the processor's input scaling over the file's.
void SetFactor(uint32_t lane, int16_t maxDigital, int16_t maxAnalog) {
  if (lane >= NSP_LANES) return;
  const qzSCALING& scaling = nspmem->chan[lane].scalin;
  if (scaling.anamax == 0) return;
  if (maxDigital <= 0) {
    printf("Channel %u has no maximum digital value; its factor is 1\n", lane + 1);
    m_anDigFactor[lane] = 1;
    return;
  }
  const int64_t factor = int64_t((scaling.digmax + 3) / maxDigital) * maxAnalog / scaling.anamax;
  m_anDigFactor[lane] = factor > 0 && factor <= 0xFFFF ? uint16_t(factor) : 1;
}

bool Matches(const qzFILTDESC& r, const NsxChannel& c) {
  const bool highPassAsHardware = r.hpfreq == 0 && c.highPassOrder == 1 && r.hporder == 0;
  const bool lowPassAsHardware = c.lowPassOrder == 3 && r.lpfreq == 0 && r.lporder == 0;
  const bool wideLowPass = c.lowPass == 7500000;
  if (c.highPass == 300) {
    if (!wideLowPass) return (r.hpfreq == 300 && r.lpfreq == c.lowPass) || (highPassAsHardware && r.lpfreq == c.lowPass);
    return (r.hpfreq == 300 || highPassAsHardware) && (r.lpfreq == 7500000 || lowPassAsHardware);
  }
  if (!wideLowPass) return r.hpfreq == c.highPass && r.lpfreq == c.lowPass;
  return r.hpfreq == c.highPass && (r.lpfreq == 7500000 || lowPassAsHardware);
}

// The instrument's filter that the file's channel names: its continuous filter and the
// lane's upsampling filter; the lane's filter is locked either way.
void MatchFilter(const NsxChannel& channel) {
  for (int k = 0; k < NSP_FILTERS; ++k) {
    const qzPKT_FILTINFO& filter = nspmem->filter[k];
    if (filter.header.chid == 0 || !Matches(filter.desc, channel)) continue;
    nspmem->chan[channel.lane].smpfilter = filter.filter;
    SetUpsamplingFilter(channel.lane, filter.filter);
    break;
  }
  LockUpsamplingFilter(channel.lane);
}

void ApplyChannels(const NsxFileInfo& info) {
  for (const NsxChannel& channel : info.channels) {
    SetFactor(channel.lane, channel.maxDigital, channel.maxAnalog);
    SetUpsamplingPeriod(channel.lane, info.period);
    if (info.version == NSX_21) continue;
    memcpy(nspmem->chan[channel.lane].label, channel.label, sizeof channel.label);
    MatchFilter(channel);
  }
  m_nMaxAinFileChans += info.analogInputs;
  g_playback.maxFeChans = std::max(g_playback.maxFeChans, info.frontEndCount);
}

uint64_t LengthOf(const NsxFileInfo& info) {
  return info.sections.empty() ? 0 : info.sections.back().end + info.period;
}

// The files of a set may start at different times: the earliest time stamp of them becomes
// processor time 0 (the time offset of the events too), and every file's sections move to
// their place after it. 2.1 files carry no time and start at 0.
void AlignSlots() {
  uint64_t origin = UINT64_MAX;
  for (const NsxSlot& slot : m_slots)
    if (slot.file && slot.info.version != NSX_21) origin = std::min(origin, slot.info.firstTime);
  if (origin == UINT64_MAX) origin = 0;
  for (NsxSlot& slot : m_slots) {
    if (!slot.file || slot.info.version == NSX_21) continue;
    const uint64_t shift = slot.info.firstTime - origin;
    for (NsxSection& section : slot.info.sections) {
      section.start += shift;
      section.end += shift;
    }
  }
  g_playback.timestampSubtract = origin;
  if (m_lengthSlot >= 0) g_playback.numOfSamples = LengthOf(m_slots[m_lengthSlot].info);
}

// Opens and reads one continuous file of the set into its slot: false when unusable.
bool OpenSlot(int index, const std::string& path, NsxNumbering* numbering, const char* invalid) {
  FILE* file = PlaybackOpenFile(path.c_str());
  if (!file) return false;
  if (index < kSlots - 1) printf("Loading ns%d!.\n", index + 1);
  NsxSlot& slot = m_slots[index];
  if (!NsxReadFile(file, numbering, g_params.maxDigital, true, &slot.info)) {
    printf("%s\n", invalid);
    fclose(file);
    slot = NsxSlot{};
    return false;
  }
  slot.file = file;
  slot.buffer.reset(new char[kReadBuffer]);
  setvbuf(file, slot.buffer.get(), _IOFBF, kReadBuffer);
  ApplyChannels(slot.info);
  PlaybackState& p = g_playback;
  if (m_lengthSlot < 0) m_lengthSlot = index;
  p.timestampPerSample = p.timestampPerSample || slot.info.timestampPerSample;
  p.filever = (p.filever & ~0xFFu) | std::max<uint32_t>(p.filever & 0xFF, slot.info.version);
  p.noNsx = false;
  return true;
}

void ResetState() {
  for (NsxSlot& slot : m_slots) CloseSlot(slot);
  NevClose();
  const bool paused = g_playback.paused;
  g_playback = PlaybackState{};
  g_playback.paused = paused;
  g_playback.single = g_params.playOnce != 0;
  std::fill(std::begin(m_anDigFactor), std::end(m_anDigFactor), uint16_t(1));
  g_playback.maxFeChans = 0;
  m_nMaxAinFileChans = 0;
  m_lengthSlot = -1;
  m_draining = false;
  // The set's input word is 0 until its first event: that is no change to report.
  SetDinpPreviousWord(0);
  // Every channel record gets its scaling from a full front end first.
  g_nMaxFileChans = NSP_FE_LANES;
  g_bSetFEChans = 1;
  init_nspconfig();
  g_nMaxFileChans = 0;
}

void StoreLastFile(const char* path) {
  if (!platform::RegistryTree::CurrentUser().SetString(kSettingsKey, "FileName", path))
    printf("Unable to store the last file name\n");
}

// The point of a continuous file at sample `s` into m_anDataBuffer: false when the file has
// no section left. Points lie at start + j x period of their section; between them and in
// the gaps between sections the file gives zeros.
bool ReadSlotPoint(NsxSlot& slot, uint64_t s, bool* haveData) {
  const NsxFileInfo& info = slot.info;
  while (slot.current < info.sections.size() && info.sections[slot.current].end < s) ++slot.current;
  *haveData = false;
  if (slot.current >= info.sections.size()) return false;
  const NsxSection& section = info.sections[slot.current];
  if (s < section.start || (s - section.start) % info.period != 0) return true;
  const uint64_t point = (s - section.start) / info.period;
  const uint64_t stride = info.bytesPerPoint + (info.timestampPerSample ? 13 : 0);
  const uint64_t at = section.offset + point * stride + (info.timestampPerSample ? 13 : 0);
  if (slot.filePos != at && fseeko(slot.file, off_t(at), SEEK_SET) != 0) {
    slot.filePos = UINT64_MAX;
    return true;
  }
  const size_t read = fread(m_anDataBuffer, 1, info.bytesPerPoint, slot.file);
  slot.filePos = read == info.bytesPerPoint ? at + read : UINT64_MAX;
  if (read != info.bytesPerPoint) return true;  // a short read plays zeros
  *haveData = true;
  return true;
}

void Scatter(const NsxFileInfo& info) {
  for (size_t k = 0; k < info.channels.size(); ++k) m_anDataToUpsample[info.channels[k].lane] = m_anDataBuffer[k];
}

void SeekTo(uint64_t time, bool loop);
void DrainStages();
void StepEnds();

// A record behind the last one written: the last inputs and the last time, and nothing of
// its own is sent. The caller publishes it.
NspSampleRecord& TailRecord() {
  const uint32_t write = nspmem->ring.write;
  NspSampleRecord& record = nspmem->records[write];
  const NspSampleRecord& last = nspmem->records[(write - 1) & NSP_RING_MASK];
  memcpy(record.frontEnd, last.frontEnd, sizeof record.frontEnd);
  memcpy(record.ainp, last.ainp, sizeof record.ainp);
  NevHoldDigital(&record);
  NspStampRecord(record, NspRecordTime(last), NSP_RECORD_TAIL);
  return record;
}

// The range ends only when every event of its time has gone out: what its records could not
// take (a burst of comments at its last time stamp) goes with tail records first, one a sample.
bool PlayEventsLeft() {
  const PlaybackState& p = g_playback;
  if (p.sampleNumber <= p.audibleFrom) return false;  // nothing of the range played yet
  const uint64_t last = p.timestampSubtract + p.sampleNumber - 1;
  if (!NevEventsLeft(last)) return false;
  const uint32_t write = nspmem->ring.write;
  InjectEvent(&TailRecord(), write, last, false);
  NspStoreWriteIndex(write + 1);
  return true;
}

// The end of the played range: with single play the stages are emptied and the playback
// then pauses (false), else it goes back to the start (true). Events of the range still to
// go out hold it (false).
bool EndOfRange() {
  if (PlayEventsLeft()) return false;
  if (g_playback.single) {
    m_draining = true;
    m_drainEnd = nspmem->ring.write;
    DrainStages();
    return false;
  }
  SeekTo(g_playback.startTime, true);
  return true;
}

// Play once, after the range: the last records of the range go out of the stages as a loop
// would carry them on, behind tail records that hold the last inputs and of which nothing is
// sent. When the stages have sent the range's last record, the playback pauses with its
// report.
void DrainStages() {
  const uint32_t write = nspmem->ring.write;
  if (NspRingDistance(NspLoadOutputIndex(), write) <= NspRingDistance(m_drainEnd, write)) {
    m_draining = false;
    if (g_playback.stepping) {
      StepEnds();  // a step that reached the range's end ends there, as a step
    } else {
      g_playback.paused = true;
      TavrelSendPausePkt();
    }
    FlushTesPktQueue();
    return;
  }
  TailRecord();
  NspStoreWriteIndex(write + 1);
}

// Whether sample `s` lies beyond the recording or the played range (its end is played).
bool RangeOver(uint64_t s) {
  const PlaybackState& p = g_playback;
  return p.numOfSamples <= s || p.endTime < s;
}

// Reads every continuous file at the current sample into m_anDataToUpsample: false when
// the range ended (and single play paused).
bool ReadContinuous() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::fill(std::begin(m_anDataToUpsample), std::end(m_anDataToUpsample), int16_t(0));
    bool over = RangeOver(g_playback.sampleNumber);
    bool upsampled = false;
    for (int k = 0; k < kSlots && !over; ++k) {
      if (k == kUpsampledSlots && upsampled) {
        for (int16_t& x : m_anDataToUpsample) x = int16_t(-32768 - x);
        Upsample(m_anDataToUpsample);
      }
      NsxSlot& slot = m_slots[k];
      if (!slot.file) continue;
      bool haveData = false;
      if (!ReadSlotPoint(slot, g_playback.sampleNumber, &haveData)) {
        over = true;
        break;
      }
      if (haveData) Scatter(slot.info);
      upsampled = upsampled || k < kUpsampledSlots;
    }
    if (!over) return true;
    if (!EndOfRange()) return false;
  }
  return false;  // the range is empty even from its start
}

uint16_t Word(int lane, int16_t value) {
  if (value == -32768) value = -32767;
  const int32_t scaled = std::clamp<int32_t>(int32_t(value) * m_anDigFactor[lane], -32767, 32767);
  return uint16_t(32768 - scaled);
}

void WriteInputs(NspSampleRecord& record) {
  const int frontEnd = std::min<int>(g_nMaxFileChans, NSP_FE_LANES);
  for (int lane = 0; lane < NSP_LANES; ++lane) {
    const uint16_t word = Word(lane, m_anDataToUpsample[lane]);
    if (lane < frontEnd) record.frontEnd[lane / 32].chan[lane % 32] = word;
    else if (lane >= g_nMaxFileChans && lane - g_nMaxFileChans < NSP_AINP_CHANS) record.ainp[lane - g_nMaxFileChans] = word;
  }
}

// Whether a record went out as a sample of the range: not one of a seek's silent pre-roll,
// nor one a seek dropped, nor a tail record.
bool SentAsSample(const NspSampleRecord& record) {
  constexpr uint32_t kKinds = NSP_RECORD_TIMED | NSP_RECORD_SILENT | NSP_RECORD_DROPPED | NSP_RECORD_TAIL;
  return (record.sourceFlags & kKinds) == NSP_RECORD_TIMED;
}

// Whether the step under way has played its length: it counts the samples the output stage
// has sent since it last looked, up to ring index `output`, at the range's end going on from
// its start as they do.
bool StepOver(uint32_t output = NspLoadOutputIndex()) {
  PlaybackState& p = g_playback;
  if (!p.stepping) return false;
  for (uint32_t k = p.stepOutput; k != output && p.stepLeft > 0; k = (k + 1) & NSP_RING_MASK)
    if (SentAsSample(nspmem->records[k])) --p.stepLeft;
  p.stepOutput = output;
  return p.stepLeft == 0;
}

// Whether the output stage has sent the whole step: its length, and the tail records behind
// its last sample (at the range's end: the events of that time its record could not take), up
// to the first sample past it, which it holds. A step that reaches the end of a single play
// ends with the stages emptied (DrainStages).
bool StepSent() {
  const uint32_t output = NspLoadOutputIndex();
  return StepOver(output) && output != nspmem->ring.write && !(nspmem->records[output].sourceFlags & NSP_RECORD_TAIL);
}

void StepEnds() {
  g_playback.stepping = false;
  g_playback.paused = true;
  TavrelSendSteppedPkt();
}

// Positions a continuous file for sample r: the first section not yet over.
void PositionSlot(NsxSlot& slot, uint64_t r) {
  slot.current = 0;
  slot.filePos = UINT64_MAX;
  while (slot.current < slot.info.sections.size() && slot.info.sections[slot.current].end < r) ++slot.current;
}

// The records written since the output stage last took one belong to the position left:
// none of them is sent, nor any event travelling with them.
void DropInFlight() {
  for (uint32_t k = NspLoadOutputIndex(); k != nspmem->ring.write; k = (k + 1) & NSP_RING_MASK)
    nspmem->records[k].sourceFlags = NSP_RECORD_DROPPED;
  NevDropInFlight();
}

// Moves the playback to `time` after a silent pre-roll (with continuous data). The loop back
// to the start keeps the records in the stages: they are the end of the range, sent with
// their own times before the start follows. Any other seek drops them, and the clock names
// the first record of the new position until it is sent.
void SeekTo(uint64_t time, bool loop) {
  PlaybackState& p = g_playback;
  const uint64_t s = std::clamp(time, p.startTime, std::max(p.startTime, p.endTime));
  TavrelSendSeekPkt(s);
  uint64_t r = s;
  if (!p.noNsx) {
    r = s > kPreRoll ? s - kPreRoll : 0;
    for (NsxSlot& slot : m_slots)
      if (slot.file) PositionSlot(slot, r);
  }
  p.sampleNumber = r;
  p.audibleFrom = s;
  m_draining = false;
  if (!loop) {
    DropInFlight();
    InitSpikeProc();  // the spikes sent before were of the position left
    nspmem->clock = r;
    nspmem->sysinfo.header.time = r;
  }
  FileNevSeek(p.timestampSubtract + s);
}

}  // namespace

int FileInit(const char* fileName) {
  ResetState();
  PlaybackState& p = g_playback;
  if (!fileName) {
    p.paused = true;
    return 1;
  }
  InitializeUpsampling();
  std::string base, folder, name;
  SplitPath(fileName, &base, &folder, &name);
  NsxNumbering numbering{0, 0};
  if (strpbrk(fileName, "/\\")) numbering.firstNevChan = FindFirstNevChan((base + ".nev").c_str());
  if (numbering.firstNevChan == 0) numbering.prefixType = NsxPrefixType(name.c_str());
  p.baseName = base;
  const bool full = OpenSlot(5, base + ".ns6", &numbering, "ns6 file is invalid") &&
                    m_slots[5].info.channels.size() == NSX_MAX_CHANS;
  for (int k = 0; k < kSlots - 1 && !full; ++k)
    OpenSlot(k, base + ".ns" + std::to_string(k + 1), &numbering, "NSx file is invalid");
  AlignSlots();
  int result = 1;
  if (FILE* nev = PlaybackOpenFile((base + ".nev").c_str())) {
    if (FileInitNev(nev)) {
      printf("Loading nev.\n");
    } else {
      printf("NEV file is invalid\n");
      result = 0;
    }
  } else if (p.noNsx) {
    printf("Unable to open input file(s)\n");
    result = 0;
  }
  if (result) StoreLastFile(fileName);
  // Every set opened plays whole; the configuration is made anew for its front end.
  p.newFile = false;
  p.startTime = 0;
  p.endTime = p.numOfSamples;
  if (g_nMaxFileChans != int32_t(g_playback.maxFeChans)) {
    g_nMaxFileChans = int32_t(g_playback.maxFeChans);
    g_bSetFEChans = 1;
    init_nspconfig();
  }
  return result;
}

void FileSample() {
  PlaybackState& p = g_playback;
  if (StepSent()) StepEnds();
  if (p.paused) return;
  if (!NspRingCanWrite()) {
    ++g_nRingOverruns;  // never overwrite a record the stages have not released
    return;
  }
  if (m_draining) return DrainStages();
  // After a seek beyond what the event reader has read, the input's word there comes from a
  // scan of the file, a slice a sample: the pre-roll plays meanwhile, the first sample after
  // it waits for it.
  NevMarkAhead();
  if (p.sampleNumber >= p.audibleFrom && !NevInputKnown()) return;
  NspSampleRecord& record = nspmem->records[nspmem->ring.write];
  if (!p.noNsx) {
    if (!ReadContinuous()) return;
    WriteInputs(record);
  } else if (!NevOpen() || (RangeOver(p.sampleNumber) && (!EndOfRange() || RangeOver(p.sampleNumber)))) {
    return;  // nothing to play, or an empty range
  }
  // The record carries its sample's time through the stages: the clock takes it when the
  // record is sent, and the events of that time travel with it.
  const bool silent = p.sampleNumber < p.audibleFrom;
  NspStampRecord(record, p.sampleNumber, NSP_RECORD_TIMED | (silent ? NSP_RECORD_SILENT : 0));
  if (!silent) NevKnowInputNow();  // a loop back to a start it plays without a pre-roll
  NevHoldDigital(&record);
  if (!silent)
    InjectEvent(&record, nspmem->ring.write, p.timestampSubtract + p.sampleNumber, !RangeOver(p.sampleNumber + 1));
  ++p.sampleNumber;
  NspStoreWriteIndex(nspmem->ring.write + 1);
}

void TavrelSeek(uint64_t time) {
  if (NspIsLinkDevice(g_params.deviceType)) return;
  g_playback.stepping = false;
  SeekTo(time, false);
}

bool TavrelHoldsRecord(uint32_t index) {
  if (g_params.deviceType != NSP_DEVICE_PLAYER || !SentAsSample(nspmem->records[index])) return false;
  return g_playback.paused || StepOver(index);
}

void TavrelStep(uint64_t samples) {
  PlaybackState& p = g_playback;
  p.stepLeft = samples;
  p.stepOutput = NspLoadOutputIndex();
  p.stepping = true;
  p.paused = false;
}

void FileReset() {
  if (!NspIsLinkDevice(g_params.deviceType)) TavrelSeek(g_playback.startTime);
}

void FileCloseAll() {
  for (NsxSlot& slot : m_slots) CloseSlot(slot);
  NevClose();
}

void FileShutdown() {
  ListingStop();
  FileCloseAll();
}

int TavrelHasNsx() { return NspIsLinkDevice(g_params.deviceType) || !g_playback.noNsx ? 1 : 0; }

int TavrelSortEnabled() { return TavrelHasNsx() || g_playback.nevSortEnabled ? 1 : 0; }

FILE* PlaybackOpenFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

uint64_t FileSampleCount(const char* path, const std::atomic<bool>* stop) {
  FILE* file = PlaybackOpenFile(path);
  if (!file) return 0;
  char magic[8] = {};
  uint64_t length = 0;
  if (fread(magic, 1, sizeof magic, file) == sizeof magic) {
    rewind(file);
    if (memcmp(magic, "NEURALEV", 8) == 0 || memcmp(magic, "QVEVENTS", 8) == 0) length = NevSampleCount(file);
    else
      length = NsxSampleCount(file, stop);
  }
  fclose(file);
  return length;
}
