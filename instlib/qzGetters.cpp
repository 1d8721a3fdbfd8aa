// Configuration getters over the configuration image (see qzGetters.h for the rule).

#include "instlib/qzGetters.h"

#include <cmath>
#include <cstring>

#include "instlib/geometry/qzVector3.h"
#include "instlib/qzChannels.h"
#include "instlib/qzLibAccess.h"
#include "instlib/qzInstance.h"

using namespace qzlib;

namespace {

// Returned by qzGetSysFreq as a constant. The frequency reported by the system itself comes out of
// qzGetSpikeLength.
constexpr uint32_t kSampleClock = 30000;
// What qzGetRmsMultiplier answers while no image is open; it has to stay equal to
// qzDEFAULT_RMS_MULTIPLIER.
constexpr float kRmsMultiplierAtStart = -6.25f;

// Makes an output optional: a caller passes nullptr for a value it does not want, and the getters
// need no test of their own.
template <typename T>
void Put(T* out, const T& value) {
  if (out) *out = value;
}

// Loads the channel and tests one capability word against a mask (7 when missing).
int LoadChanWithCap(uint32_t chan, qzPKT_CHANINFO* rec, uint32_t qzPKT_CHANINFO::*caps, uint32_t mask,
                    unsigned instance) {
  // A loading error takes precedence over a missing capability, so a caller can tell a bad channel
  // from a channel of another kind.
  if (int rc = LoadChan(chan, rec, instance)) return rc;
  // The member pointer picks which word is tested (chancaps, ainpcaps or spkcaps). One matching
  // bit is enough when the mask has several.
  return (rec->*caps & mask) ? qzRESULT_OK : qzRESULT_BAD_INDEX;
}

bool NTrodeInRange(uint32_t ntrode) { return ntrode >= 1 && ntrode <= qzMAX_NTRODES; }

// Whether a channel is an analog input within the reported channels (the noise-boundary rule).
int CheckNoiseBoundaryChan(uint32_t chan, unsigned instance) {
  // The image is tested first, so a closed instance is reported as such even when the channel
  // number is bad too.
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  if (chan < 1 || chan > qzMAX_CHANS || chan > TotalChanCount(instance)) return qzRESULT_BAD_CHANNEL;
  qzPKT_CHANINFO rec;
  // Both an absent record and a channel that is no analog input end as a bad channel here, whereas
  // LoadChanWithCap reports a missing capability as a bad index.
  if (LoadChan(chan, &rec, instance) != qzRESULT_OK || !(rec.chancaps & qzCHAN_AINP)) return qzRESULT_BAD_CHANNEL;
  return qzRESULT_OK;
}

// The system-wide form of a channel stored as (processor index, channel within it).
uint32_t SystemChanFromIndex(uint32_t procIndex, uint32_t localChan, unsigned instance) {
  // Stored processor indexes start at 0 while SystemChanOf counts from 1: index 1 with channel 5
  // asks for channel 5 of processor 2.
  return SystemChanOf(procIndex + 1, localChan, instance);
}

}  // namespace

// ---- Channel getters ----

int qzGetChanInfo(uint32_t chan, qzPKT_CHANINFO* info, unsigned instance) {
  // The channel getters follow this pattern: load the record into a local, return on an error
  // before any output is written, then fill the outputs from that one local.
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  Put(info, rec);
  return qzRESULT_OK;
}

int qzGetChanCaps(uint32_t chan, uint32_t* chancaps, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  Put(chancaps, rec.chancaps);
  return qzRESULT_OK;
}

// Tests no capability, so a channel without a digital output also succeeds and simply yields the
// word stored in its record.
int qzGetDoutCaps(uint32_t chan, uint32_t* doutcaps, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  Put(doutcaps, rec.doutcaps);
  return qzRESULT_OK;
}

int qzGetDinpCaps(uint32_t chan, uint32_t* dinpcaps, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  Put(dinpcaps, rec.dinpcaps);
  return qzRESULT_OK;
}

// The physical scaling and filter describe the input hardware side of the record; the scaling
// chosen for the channel is a separate field, read by qzGetAinpScaling.
int qzGetAinpCaps(uint32_t chan, uint32_t* ainpcaps, qzSCALING* physcalin, qzFILTDESC* phyfiltin,
                  unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  Put(ainpcaps, rec.ainpcaps);
  Put(physcalin, rec.physcalin);
  Put(phyfiltin, rec.phyfiltin);
  return qzRESULT_OK;
}

int qzGetAoutCaps(uint32_t chan, uint32_t* aoutcaps, qzSCALING* physcalout, qzFILTDESC* phyfiltout,
                  unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  Put(aoutcaps, rec.aoutcaps);
  Put(physcalout, rec.physcalout);
  Put(phyfiltout, rec.phyfiltout);
  return qzRESULT_OK;
}

int qzGetAinpSpikeCaps(uint32_t chan, uint32_t* spkcaps, unsigned instance) {
  qzPKT_CHANINFO rec;
  // The spike capability word is handed out only when the analog input capabilities include spike
  // processing; otherwise the result is a bad index and the output stays untouched.
  if (int rc = LoadChanWithCap(chan, &rec, &qzPKT_CHANINFO::ainpcaps, qzAINP_SPIKES, instance)) return rc;
  Put(spkcaps, rec.spkcaps);
  return qzRESULT_OK;
}

int qzGetChanLabel(uint32_t chan, char label[16], uint32_t* userflags, int32_t position[4],
                   unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  // The size passed for the destination is that of the record's field, so the caller's buffer must
  // be at least that long.
  if (label) CopyTextOut(label, sizeof rec.label, rec.label, sizeof rec.label);
  Put(userflags, rec.userflags);
  // Copies all four coordinates or none; there is no way to ask for a single one.
  if (position) std::memcpy(position, rec.position, sizeof rec.position);
  return qzRESULT_OK;
}

int qzGetChanLocation(uint32_t chan, uint32_t* proc, uint32_t* bank, char bankLabel[16], uint32_t* term,
                      unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  Put(proc, rec.proc);
  Put(bank, rec.bank);
  Put(term, rec.term);
  if (bankLabel) {
    // The processor and bank come from the report itself; only a real table entry is read.
    bankLabel[0] = '\0';
    if (ProcInRange(rec.proc) && rec.bank >= 1 && rec.bank <= qzMAX_BANKS) {
      // Both numbers count from 1 and the table from 0: processor 2, bank 3 reads bankinfo[1][2].
      const qzPKT_BANKINFO& b = ConfigImage(instance)->bankinfo[rec.proc - 1][rec.bank - 1];
      CopyTextOut(bankLabel, sizeof b.label, b.label, sizeof b.label);
    }
  }
  return qzRESULT_OK;
}

int qzGetChanNTrodeGroup(uint32_t chan, uint32_t* group, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  Put(group, rec.spkgroup);
  return qzRESULT_OK;
}

int qzGetChanUnitMapping(uint32_t chan, qzMANUALUNITMAPPING mapping[5], unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  // The whole table of five mappings is copied, so the caller's array must have room for all of
  // them even if one unit is of interest.
  if (mapping) std::memcpy(mapping, rec.unitmapping, sizeof rec.unitmapping);
  return qzRESULT_OK;
}

int qzGetAinpDisplay(uint32_t chan, int32_t* smpdispmin, int32_t* smpdispmax, int32_t* spkdispmax,
                     int32_t* lncdispmax, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  if (!(rec.chancaps & qzCHAN_AINP)) return qzRESULT_BAD_CHANNEL;  // a kind mismatch counts as a bad channel
  Put(smpdispmin, rec.smpdispmin);
  Put(smpdispmax, rec.smpdispmax);
  Put(spkdispmax, rec.spkdispmax);
  Put(lncdispmax, rec.lncdispmax);
  return qzRESULT_OK;
}

int qzGetAinpOptions(uint32_t chan, uint32_t* ainpopts, uint32_t* lncrate, uint32_t* refelecchan,
                     unsigned instance) {
  qzPKT_CHANINFO rec;
  // Needs the options bit of the analog input capabilities. Being an analog input is not
  // sufficient by itself.
  if (int rc = LoadChanWithCap(chan, &rec, &qzPKT_CHANINFO::ainpcaps, qzAINP_OPTIONS, instance)) return rc;
  Put(ainpopts, rec.ainpopts);
  Put(lncrate, rec.lncrate);
  Put(refelecchan, rec.refelecchan);
  return qzRESULT_OK;
}

int qzGetAinpSampling(uint32_t chan, uint32_t* filter, uint32_t* group, unsigned instance) {
  qzPKT_CHANINFO rec;
  // Filter and group come from the same loaded record, so they form a matching pair for code that
  // compares them with a sampling preset.
  if (int rc = LoadChanWithCap(chan, &rec, &qzPKT_CHANINFO::ainpcaps, qzAINP_SAMPLING, instance)) return rc;
  Put(filter, rec.smpfilter);
  Put(group, rec.smpgroup);
  return qzRESULT_OK;
}

int qzGetAinpScaling(uint32_t chan, qzSCALING* scalin, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChanWithCap(chan, &rec, &qzPKT_CHANINFO::chancaps, qzCHAN_AINP, instance)) return rc;
  Put(scalin, rec.scalin);
  return qzRESULT_OK;
}

int qzGetAinpSpikeOptions(uint32_t chan, uint32_t* spkopts, uint32_t* spkfilter, unsigned instance) {
  qzPKT_CHANINFO rec;
  // The same capability gate as in qzGetAinpSpikeCaps, so both getters accept the same channels.
  if (int rc = LoadChanWithCap(chan, &rec, &qzPKT_CHANINFO::ainpcaps, qzAINP_SPIKES, instance)) return rc;
  Put(spkopts, rec.spkopts);
  Put(spkfilter, rec.spkfilter);
  return qzRESULT_OK;
}

int qzGetAinpSpikeThreshold(uint32_t chan, int32_t* level, unsigned instance) {
  qzPKT_CHANINFO rec;
  // Thresholds and hoops are gated by bits of the spike capability word, so a channel can offer
  // one of them without the other.
  if (int rc = LoadChanWithCap(chan, &rec, &qzPKT_CHANINFO::spkcaps, qzSPK_THRESHOLD, instance)) return rc;
  Put(level, rec.spkthrlevel);
  return qzRESULT_OK;
}

int qzGetAinpSpikeHoops(uint32_t chan, qzHOOP hoops[5][4], unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChanWithCap(chan, &rec, &qzPKT_CHANINFO::spkcaps, qzSPK_HOOPS, instance)) return rc;
  // Copies the full table of 5 rows of 4 hoops in one go; the parameter must have exactly the
  // record's layout.
  if (hoops) std::memcpy(hoops, rec.spkhoops, sizeof rec.spkhoops);
  return qzRESULT_OK;
}

int qzGetAinpAmplitudeReject(uint32_t chan, qzAMPLREJ* amplrej, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  if (amplrej) {
    // Reduces the option bit to 1 or 0. The two limits are delivered even while rejection is off,
    // so a caller must look at enabled before applying them.
    amplrej->enabled = (rec.spkopts & qzSPKOPT_AMPLREJ) ? 1 : 0;
    amplrej->positive = rec.amplrejpos;
    amplrej->negative = rec.amplrejneg;
  }
  return qzRESULT_OK;
}

int qzGetAinpAutoThreshold(uint32_t chan, uint32_t* on, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  // Yields exactly 1 or 0, not the raw bit, so the result can be compared with 1.
  Put(on, (rec.spkopts & qzSPKOPT_AUTOTHRESHOLD) ? 1u : 0u);
  return qzRESULT_OK;
}

int qzGetAoutOptions(uint32_t chan, uint32_t* aoutopts, uint32_t* monitorChan, uint32_t* triggerChan,
                     int32_t* value, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChanWithCap(chan, &rec, &qzPKT_CHANINFO::chancaps, qzCHAN_AOUT, instance)) return rc;
  Put(aoutopts, rec.aoutopts);
  // The monitored channel is stored in two parts: the low byte of monitorLow is the processor
  // index from 0 and monitorHigh the channel within it. With 1 and 5 the source is channel 5 of
  // processor 2.
  Put(monitorChan, SystemChanFromIndex(rec.monitorLow & 0xFF, rec.monitorHigh, instance));
  Put(triggerChan, SystemChanFromIndex(rec.douttrigProc, rec.douttrigChan, instance));
  // The output named value is the monitorOffset field, here and in qzGetDoutOptions.
  Put(value, rec.monitorOffset);
  return qzRESULT_OK;
}

int qzGetAoutScaling(uint32_t chan, qzSCALING* scalout, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChanWithCap(chan, &rec, &qzPKT_CHANINFO::chancaps, qzCHAN_AOUT, instance)) return rc;
  Put(scalout, rec.scalout);
  return qzRESULT_OK;
}

int qzGetDinpOptions(uint32_t chan, uint32_t* dinpopts, uint32_t* eopchar, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChanWithCap(chan, &rec, &qzPKT_CHANINFO::chancaps, qzCHAN_DINP, instance)) return rc;
  Put(dinpopts, rec.dinpopts);
  Put(eopchar, rec.eopchar);
  return qzRESULT_OK;
}

int qzGetDoutOptions(uint32_t chan, uint32_t* doutopts, uint32_t* monitor, int32_t* value, uint8_t* trigType,
                     uint16_t* trigChan, uint16_t* trigValue, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChanWithCap(chan, &rec, &qzPKT_CHANINFO::chancaps, qzCHAN_DOUT, instance)) return rc;
  Put(doutopts, rec.doutopts);
  // The monitor fields have two meanings, chosen by the option bits. In a sample-count mode they
  // are the halves of one number: high 1 and low 34464 give 65536 + 34464 = 100000. Otherwise they
  // name a channel as for an analog output. A caller must therefore read doutopts before it
  // interprets monitor.
  if (rec.doutopts & qzDOUTOPT_SAMPLECOUNT_MASK)
    Put(monitor, uint32_t(rec.monitorHigh) * 65536u + rec.monitorLow);
  else
    Put(monitor, SystemChanFromIndex(rec.monitorLow & 0xFF, rec.monitorHigh, instance));
  Put(value, rec.monitorOffset);
  Put(trigType, rec.douttrigType);
  // The output is 16 bits wide, which is enough for the system-wide channels 1 to 596.
  Put(trigChan, uint16_t(SystemChanFromIndex(rec.douttrigProc, rec.douttrigChan, instance)));
  Put(trigValue, rec.douttrigVal);
  return qzRESULT_OK;
}

// ---- Analog-output waveforms ----

int qzGetAoutIndex(uint32_t chan, uint32_t* index, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  // The channel must be an output and also support waveforms; failing either gives a bad index.
  if (!(rec.chancaps & qzCHAN_AOUT) || !(rec.aoutcaps & qzAOUT_WAVEFORMS)) return qzRESULT_BAD_INDEX;
  // Outputs are indexed by their order among the analog and audio outputs.
  const uint32_t total = TotalChanCount(instance);
  uint32_t below = 0;
  // Counts the outputs in front of this channel, looking no further than the reported channels. If
  // the outputs were channels 273, 274 and 277, channel 277 would find two below it and get index
  // 2. The index therefore shifts when an output with a lower number appears or disappears.
  for (uint32_t k = 1; k < chan && k < total; ++k)
    if (qzIsChanAnalogOut(k, instance) || qzIsChanAudioOut(k, instance)) ++below;
  // The result selects a row of the image's waveform table, so a position beyond its last row is
  // refused.
  if (below >= qzMAX_AOUTS) return qzRESULT_BAD_CHANNEL;
  Put(index, below);
  return qzRESULT_OK;
}

int qzGetAoutWaveform(uint32_t chan, uint32_t trigger, uint16_t* mode, uint32_t* repeats, uint8_t* trigType,
                      uint16_t* trigChan, uint16_t* trigValue, qzWaveformData* wave, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  if (!(rec.chancaps & qzCHAN_AOUT) || !(rec.aoutcaps & qzAOUT_WAVEFORMS)) return qzRESULT_BAD_INDEX;
  // Triggers count from 0, unlike channels, and this one selects the second dimension of the
  // waveform table below.
  if (trigger >= qzMAX_AOUT_TRIGGERS) return qzRESULT_BAD_INDEX;
  uint32_t index = 0;
  // Whatever error the index lookup gives is reported as a bad channel.
  if (qzGetAoutIndex(chan, &index, instance) != qzRESULT_OK) return qzRESULT_BAD_CHANNEL;
  qzPKT_AOUT_WAVEFORM w;
  std::memcpy(&w, &ConfigImage(instance)->waveform[index][trigger], sizeof w);
  // A waveform slot counts as filled when its packet type is not 0; the processor and bank records
  // are tested with IsPresent instead.
  if (w.header.type == 0) return qzRESULT_BAD_CHANNEL;
  Put(mode, w.mode);
  Put(repeats, w.repeats);
  Put(trigType, w.trigType);
  // Only a channel trigger has a processor and channel pair to convert. For the other trigger
  // types the stored number is passed on as it is.
  if (w.trigType == qzTRIGTYPE_CHANNEL)
    Put(trigChan, uint16_t(SystemChanFromIndex(w.trigProc, w.trigChan, instance)));
  else
    Put(trigChan, w.trigChan);
  Put(trigValue, w.trigValue);
  Put(wave, w.wave);
  return qzRESULT_OK;
}

// ---- Processor-level getters ----

int qzGetProcInfo(uint32_t proc, void* record, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (!ProcInRange(proc)) return qzRESULT_BAD_PROCESSOR;
  qzPKT_PROCINFO p;
  std::memcpy(&p, &cfg->procinfo[proc - 1], sizeof p);
  if (!IsPresent(p.header)) return qzRESULT_BAD_PROCESSOR;
  // The caller receives the record without its first 20 bytes, the 16-byte header and the first 4
  // payload bytes. The buffer is untyped, so it must hold sizeof(qzPKT_PROCINFO) - 20 bytes.
  if (record) std::memcpy(record, reinterpret_cast<const uint8_t*>(&p) + 20, sizeof p - 20);
  return qzRESULT_OK;
}

int qzGetBankInfo(uint32_t proc, uint32_t bank, void* record, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (!ProcInRange(proc)) return qzRESULT_BAD_PROCESSOR;
  // The processor record must be present before its bank count means anything, which is why a bank
  // of an unreported processor is refused even if its own slot is filled.
  const qzPKT_PROCINFO& p = cfg->procinfo[proc - 1];
  // A report may claim more banks than the image has room for.
  if (!IsPresent(p.header) || bank < 1 || bank > p.bankcount || bank > qzMAX_BANKS) return qzRESULT_BAD_PROCESSOR;
  qzPKT_BANKINFO b;
  std::memcpy(&b, &cfg->bankinfo[proc - 1][bank - 1], sizeof b);
  if (!IsPresent(b.header)) return qzRESULT_BAD_PROCESSOR;
  // Here 24 bytes are left out, the header and the first 8 payload bytes, so the buffer must hold
  // sizeof(qzPKT_BANKINFO) - 24 bytes.
  if (record) std::memcpy(record, reinterpret_cast<const uint8_t*>(&b) + 24, sizeof b - 24);
  return qzRESULT_OK;
}

int qzGetFilterDesc(uint32_t proc, uint32_t filter, qzFILTDESC* desc, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  // Filters count from 1 to qzMAX_FILTERS. A bad filter number and an empty slot share the error
  // code of a bad processor.
  if (!ProcInRange(proc) || filter < 1 || filter > qzMAX_FILTERS) return qzRESULT_BAD_PROCESSOR;
  qzPKT_FILTINFO f;
  std::memcpy(&f, &cfg->filtinfo[proc - 1][filter - 1], sizeof f);
  if (!IsPresent(f.header)) return qzRESULT_BAD_PROCESSOR;
  Put(desc, f.desc);
  return qzRESULT_OK;
}

namespace {
// Shared by the two group getters. It requires a present record but does not look at the sampling
// period; that further test belongs to qzGetSampleGroupInfo alone.
int LoadGroup(uint32_t proc, uint32_t group, qzPKT_GROUPINFO* g, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (!ProcInRange(proc) || group < 1 || group > qzMAX_GROUPS) return qzRESULT_BAD_PROCESSOR;
  std::memcpy(g, &cfg->groupinfo[proc - 1][group - 1], sizeof *g);
  return IsPresent(g->header) ? qzRESULT_OK : qzRESULT_BAD_PROCESSOR;
}
}  // namespace

int qzGetSampleGroupInfo(uint32_t proc, uint32_t group, char label[16], uint32_t* period, uint32_t* length,
                         unsigned instance) {
  qzPKT_GROUPINFO g;
  if (int rc = LoadGroup(proc, group, &g, instance)) return rc;
  if (g.period == 0) return qzRESULT_BAD_PROCESSOR;  // a group without a period is not in use
  if (label) CopyTextOut(label, sizeof g.label, g.label, sizeof g.label);
  Put(period, g.period);
  // This is the count as reported, without a limit. To walk the channels, use the length from
  // qzGetSampleGroupList.
  Put(length, g.length);
  return qzRESULT_OK;
}

int qzGetSampleGroupList(uint32_t proc, uint32_t group, uint32_t* length, uint16_t* list, unsigned instance) {
  qzPKT_GROUPINFO g;
  if (int rc = LoadGroup(proc, group, &g, instance)) return rc;
  // The report's count is not trusted beyond the list the record can hold.
  const uint32_t n = g.length < qzMAX_GROUP_CHANS ? g.length : qzMAX_GROUP_CHANS;
  // The length handed out equals the number of entries copied. The caller's list should have room
  // for qzMAX_GROUP_CHANS entries, as the count is not known before the call.
  Put(length, n);
  if (list) std::memcpy(list, g.list, n * sizeof(uint16_t));
  return qzRESULT_OK;
}

int qzGetAdaptFilter(uint32_t proc, uint32_t* mode, uint32_t* learningRate, uint32_t* refChan1,
                     uint32_t* refChan2, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (!ProcInRange(proc)) return qzRESULT_BAD_PROCESSOR;
  qzPKT_ADAPTFILTINFO a;
  std::memcpy(&a, &cfg->adaptinfo[proc - 1], sizeof a);
  // Presence is not tested, so before the first report the call succeeds with whatever the slot
  // holds, which is zeros in a fresh image.
  Put(mode, a.mode);
  // Copied bit for bit, without a numeric conversion; the caller has to interpret the word the
  // same way.
  if (learningRate) std::memcpy(learningRate, &a.learningRate, sizeof *learningRate);
  Put(refChan1, a.refchan[0]);
  Put(refChan2, a.refchan[1]);
  return qzRESULT_OK;
}

int qzGetRefElecFilter(uint32_t proc, uint32_t* mode, uint32_t* refChan, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (!ProcInRange(proc)) return qzRESULT_BAD_PROCESSOR;
  qzPKT_REFELECFILTINFO r;
  std::memcpy(&r, &cfg->refelecinfo[proc - 1], sizeof r);
  // As with the adaptive filter, an unreported processor succeeds with the slot's contents instead
  // of giving an error.
  Put(mode, r.mode);
  Put(refChan, r.refchan);
  return qzRESULT_OK;
}

int qzGetLncParameters(uint32_t proc, uint32_t* frequency, uint32_t* refChan, uint32_t* globalMode,
                       unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (!ProcInRange(proc)) return qzRESULT_BAD_PROCESSOR;  // the processor indexes the table
  qzPKT_LNC l;
  std::memcpy(&l, &cfg->lnc[proc - 1], sizeof l);
  // A valid processor without a report gets its own error code here, so a caller can tell it from
  // a wrong processor number.
  if (!IsPresent(l.header)) return qzRESULT_NO_RECORD;
  Put(frequency, l.frequency);
  Put(refChan, l.refchan);
  Put(globalMode, l.globalMode);
  return qzRESULT_OK;
}

// ---- System and single records ----

int qzGetSysFreq(uint32_t* freq, unsigned instance) {
  // The instance must be open although the answer does not depend on it.
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  Put(freq, kSampleClock);
  return qzRESULT_OK;
}

int qzGetSpikeLength(uint32_t* spikeLength, uint32_t* pretrigger, uint32_t* sysfreq, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  qzPKT_SYSINFO s;
  std::memcpy(&s, &cfg->sysinfo, sizeof s);
  // Until the system record has arrived the outputs stay untouched, so a caller has to check the
  // result before using its variables.
  if (!IsPresent(s.header)) return qzRESULT_NO_RECORD;
  Put(spikeLength, s.spikelen);
  Put(pretrigger, s.spikepre);
  Put(sysfreq, s.sysfreq);
  return qzRESULT_OK;
}

int qzGetSpikeByteCount(uint32_t* bytes, unsigned instance) {
  uint32_t length = 0;
  if (int rc = qzGetSpikeLength(&length, nullptr, nullptr, instance)) return rc;
  Put(bytes, 16 + 2 * length);
  return qzRESULT_OK;
}

int qzGetSystemRunLevel(uint32_t* runlevel, uint32_t* runflags, uint32_t* resetque, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  qzPKT_SYSINFO s;
  std::memcpy(&s, &cfg->sysinfo, sizeof s);
  // A run level of 0 is treated like a missing report. Here the outputs are set to 0 on this
  // failure, so a caller that ignores the result still reads defined values; when the instance is
  // not open they stay untouched.
  if (!IsPresent(s.header) || s.runlevel == 0) {
    Put(runlevel, 0u);
    Put(runflags, 0u);
    Put(resetque, 0u);
    return qzRESULT_NO_RECORD;
  }
  Put(runlevel, s.runlevel);
  Put(runflags, s.runflags);
  Put(resetque, s.resetque);
  return qzRESULT_OK;
}

int qzGetChanCount(uint32_t* count, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  uint32_t sum = 0;
  // Adds up what the present processors claim in their own reports, for example 284 and 284 give
  // 568. The sum is not limited to 596, and it is a separate figure from qzGetTotalChanCount,
  // which reads the status buffer.
  for (const qzPKT_PROCINFO& p : cfg->procinfo)
    if (IsPresent(p.header)) sum += p.chancount;
  Put(count, sum);
  return qzRESULT_OK;
}

int qzGetSSDetect(uint32_t* threshold, uint32_t* multiplier, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  qzPKT_SS_DETECT d;
  std::memcpy(&d, &cfg->detect, sizeof d);
  // Both words are copied as 4 raw bytes, so no rounding or conversion changes them on the way
  // out.
  if (threshold) std::memcpy(threshold, &d.threshold, 4);
  if (multiplier) std::memcpy(multiplier, &d.multiplier, 4);
  return qzRESULT_OK;
}

int qzGetSSArtifReject(uint32_t* maxSimulChans, uint32_t* refractoryCount, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  qzPKT_SS_ARTIF_REJECT a;
  std::memcpy(&a, &cfg->artifReject, sizeof a);
  // No presence test: a fresh image yields zeros together with a successful result.
  Put(maxSimulChans, a.maxSimulChans);
  Put(refractoryCount, a.refractoryCount);
  return qzRESULT_OK;
}

int qzGetSSStatistics(uint32_t* updateSpikes, uint32_t* autoalg, uint32_t* mode,
                      uint32_t* minClusterPairSpreadFactor, uint32_t* maxSubclusterSpreadFactor,
                      uint32_t* minClusterHistCorrMajMeasure, uint32_t* maxClusterPairHistCorrMajMeasure,
                      uint32_t* clusterHistValleyPercentage, uint32_t* clusterHistClosePeakPercentage,
                      uint32_t* clusterHistMinPeakPercentage, uint32_t* waveBasisSize,
                      uint32_t* waveSampleSize, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  // The twelve payload words in record order; the floats travel as their bits.
  uint32_t words[12];
  // The record is 64 bytes, a 16-byte header and exactly these 48 bytes, so the copy depends on
  // the payload staying twelve consecutive 4-byte words.
  std::memcpy(words, reinterpret_cast<const uint8_t*>(&cfg->statistics) + qzPKT_HEADER_SIZE, sizeof words);
  // The order must match the words of the record, since position alone links an output to its
  // value. Unwanted outputs may be null because Put skips them.
  uint32_t* outs[12] = {updateSpikes,
                        autoalg,
                        mode,
                        minClusterPairSpreadFactor,
                        maxSubclusterSpreadFactor,
                        minClusterHistCorrMajMeasure,
                        maxClusterPairHistCorrMajMeasure,
                        clusterHistValleyPercentage,
                        clusterHistClosePeakPercentage,
                        clusterHistMinPeakPercentage,
                        waveBasisSize,
                        waveSampleSize};
  for (int i = 0; i < 12; ++i) Put(outs[i], words[i]);
  return qzRESULT_OK;
}

int qzGetSSStatus(qzAdaptControl* unitStats, qzAdaptControl* numUnits, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  qzPKT_SS_STATUS s;
  // Both control blocks come out of one local copy of the status record, and presence is not
  // tested.
  std::memcpy(&s, &cfg->status, sizeof s);
  Put(unitStats, s.cntlUnitStats);
  Put(numUnits, s.cntlNumUnits);
  return qzRESULT_OK;
}

int qzGetSSNoiseBoundary(uint32_t chan, float centre[3], float axis1[3], float axis2[3], float axis3[3],
                         unsigned instance) {
  if (int rc = CheckNoiseBoundaryChan(chan, instance)) return rc;
  qzPKT_SS_NOISE_BOUNDARY nb;
  // The channel check above guarantees that chan is at least 1, so chan - 1 stays within the
  // table. The boundary record itself may still be unreported.
  std::memcpy(&nb, &ConfigImage(instance)->noiseBoundary[chan - 1], sizeof nb);
  if (centre) std::memcpy(centre, nb.center, sizeof nb.center);
  if (axis1) std::memcpy(axis1, nb.axes[0], sizeof nb.axes[0]);
  if (axis2) std::memcpy(axis2, nb.axes[1], sizeof nb.axes[1]);
  if (axis3) std::memcpy(axis3, nb.axes[2], sizeof nb.axes[2]);
  return qzRESULT_OK;
}

int qzGetSSNoiseBoundaryByAngles(uint32_t chan, float centre[3], float lengths[3], float angles[3],
                                 unsigned instance) {
  if (int rc = CheckNoiseBoundaryChan(chan, instance)) return rc;
  qzPKT_SS_NOISE_BOUNDARY nb;
  std::memcpy(&nb, &ConfigImage(instance)->noiseBoundary[chan - 1], sizeof nb);
  if (centre) std::memcpy(centre, nb.center, sizeof nb.center);
  // Lengths and angles are not stored in the record. They are worked out from its three axis
  // vectors on each call, and only when asked for.
  if (lengths) qzCalcSSNoiseBoundaryLengths(&nb, lengths);
  if (angles) qzCalcSSNoiseBoundaryAngles(&nb, angles);
  return qzRESULT_OK;
}

int qzGetNTrodeInfo(uint32_t ntrode, char label[16], qzMANUALUNITMAPPING ellipses[6][5], uint16_t* site,
                    uint16_t chans[4], uint16_t* featureSpace, unsigned instance) {
  qzPKT_NTRODEINFO n;
  if (int rc = LoadNTrode(ntrode, &n, instance)) return rc;
  if (label) CopyTextOut(label, sizeof n.label, n.label, sizeof n.label);
  // Copies the ellipses of all feature spaces at once, 6 rows of 5. qzGetNTrodeEllipses is the way
  // to get a single row.
  if (ellipses) std::memcpy(ellipses, n.ellipses, sizeof n.ellipses);
  Put(site, n.site);
  if (chans) std::memcpy(chans, n.chan, sizeof n.chan);
  Put(featureSpace, n.featurespace);
  return qzRESULT_OK;
}

int qzGetNTrodeEllipses(uint32_t ntrode, uint32_t featureSpace, qzMANUALUNITMAPPING ellipses[5],
                        unsigned instance) {
  // These tests come before the record is loaded to fix which error wins: not open, then the
  // n-trode number, then the feature space, and an absent record last.
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  if (!NTrodeInRange(ntrode)) return qzRESULT_BAD_NTRODE;
  if (featureSpace >= qzMAX_FEATURE_SPACES) return qzRESULT_BAD_INDEX;
  qzPKT_NTRODEINFO n;
  if (int rc = LoadNTrode(ntrode, &n, instance)) return rc;
  // The feature space counts from 0 and selects one row of five ellipses.
  if (ellipses) std::memcpy(ellipses, n.ellipses[featureSpace], sizeof n.ellipses[featureSpace]);
  return qzRESULT_OK;
}

int qzGetFileCfg(qzPKT_FILECFG* filecfg, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  qzPKT_FILECFG f;
  std::memcpy(&f, &cfg->fileinfo, sizeof f);
  if (!IsPresent(f.header)) return qzRESULT_NO_RECORD;
  // Hands out the entire packet including its header, not just the payload.
  Put(filecfg, f);
  return qzRESULT_OK;
}

int qzGetTavrelConfig(char* fileName, uint32_t* speed, uint16_t* flags, uint64_t* length, uint64_t* start,
                      uint64_t* end, uint64_t* value, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  qzPKT_TAVREL t;
  std::memcpy(&t, &cfg->tavrel, sizeof t);
  if (!IsPresent(t.header)) return qzRESULT_NO_RECORD;
  // The buffer has no size parameter and must be at least as long as the record's filename field.
  if (fileName) CopyTextOut(fileName, sizeof t.filename, t.filename, sizeof t.filename);
  // The speed is passed as 4 raw bytes, without a numeric conversion.
  if (speed) std::memcpy(speed, &t.speed, 4);
  Put(flags, t.flags);
  Put(length, t.fileLength);
  Put(start, t.startTime);
  Put(end, t.endTime);
  Put(value, t.value);
  return qzRESULT_OK;
}

int qzGetVideoSource(char name[16], uint32_t* frameRate, uint32_t id, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  // The image has room for one video source, so 1 is the only id accepted, the same id under which
  // qzStoreKinetra keeps it.
  if (id != 1) return qzRESULT_BAD_PROCESSOR;
  qzVIDEOSOURCE v;
  std::memcpy(&v, &cfg->videoSource, sizeof v);
  // A rate of 0 marks the source as absent. This is also the state after qzStoreKinetra has
  // cleared it.
  if (v.fps == 0.0f) return qzRESULT_BAD_PROCESSOR;
  if (name) CopyTextOut(name, sizeof v.name, v.name, sizeof v.name);
  // The caller gets the bits of the float, not a whole number: a rate of 30 arrives as 0x41F00000
  // and has to be copied back into a float.
  if (frameRate) std::memcpy(frameRate, &v.fps, 4);
  return qzRESULT_OK;
}

int qzGetTrackObj(char name[16], uint16_t* type, uint16_t* pointCount, uint32_t id, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (id < 1 || id > qzMAX_TRACKOBJS) return qzRESULT_BAD_PROCESSOR;
  qzTRACKOBJ t;
  std::memcpy(&t, &cfg->trackObj[id - 1], sizeof t);
  // Type 0 marks an unused entry, so an id within the range can still be refused.
  if (t.type == 0) return qzRESULT_BAD_PROCESSOR;
  if (name) CopyTextOut(name, sizeof t.name, t.name, sizeof t.name);
  Put(type, t.type);
  Put(pointCount, t.pointCount);
  return qzRESULT_OK;
}

float qzGetRmsMultiplier(unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  // There is no error code, so a caller cannot tell the fallback from a stored multiplier of the
  // same value.
  return cfg ? cfg->rmsMultiplier : kRmsMultiplierAtStart;
}

uint64_t qzGetMainWindow(unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  // 0 covers both a closed instance and an image in which no window has been entered.
  return cfg ? cfg->mainWindow : 0;
}

// ---- Noise-boundary helpers ----

void qzCalcSSNoiseBoundaryLengths(const qzPKT_SS_NOISE_BOUNDARY* boundary, float lengths[3]) {
  for (int i = 0; i < 3; ++i) {
    const float* a = boundary->axes[i];
    // The length of an axis is its Euclidean norm: an axis of (3, 4, 0) gives 5. An all-zero axis
    // gives 0.
    lengths[i] = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  }
}

// The axes are copied into locals first, so the boundary passed in is not touched. The three
// angles come back in the order in which qzAxesToAngles delivers them.
void qzCalcSSNoiseBoundaryAngles(const qzPKT_SS_NOISE_BOUNDARY* boundary, float angles[3]) {
  float x[3], y[3], z[3];
  std::memcpy(x, boundary->axes[0], sizeof x);
  std::memcpy(y, boundary->axes[1], sizeof y);
  std::memcpy(z, boundary->axes[2], sizeof z);
  qzAxesToAngles(x, y, z, &angles[0], &angles[1], &angles[2]);
}

// Prepares a packet that sets a boundary. In contrast to the optional outputs of the getters, all
// the pointers are used without a test and must be valid. Header fields not assigned here keep
// what the caller had in them.
void qzInitSSNoiseBoundaryPacket(qzPKT_SS_NOISE_BOUNDARY* packet, uint32_t chan, const float centre[3],
                                 const float axis1[3], const float axis2[3], const float axis3[3]) {
  packet->header.chid = qzCHID_CONFIG;
  packet->header.type = qzTYPE_SS_NOISE_BOUNDARY_SET;
  // The payload in 4-byte words: 1 for the channel, 3 for the centre and 9 for the axes, 52 bytes
  // in all. It has to change together with the record's layout.
  packet->header.dlen = 13;
  packet->chan = chan;
  std::memcpy(packet->center, centre, sizeof packet->center);
  std::memcpy(packet->axes[0], axis1, sizeof packet->axes[0]);
  std::memcpy(packet->axes[1], axis2, sizeof packet->axes[1]);
  std::memcpy(packet->axes[2], axis3, sizeof packet->axes[2]);
}
