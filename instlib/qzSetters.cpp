// Configuration setters and request builders (see qzSetters.h).
//
// Every request starts as a copy of the stored record it changes (or as zeros when the
// request carries all of its fields), so no byte of a packet is left undefined.

#include "instlib/qzSetters.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "instlib/geometry/qzVector3.h"
#include "instlib/qzChanKinds.h"
#include "instlib/qzChannels.h"
#include "instlib/qzInstance.h"
#include "instlib/qzLibAccess.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzRings.h"
#include "instlib/qzStatusBuffer.h"

using namespace qzlib;

namespace {

// The calling thread sleeps this long in qzRequestSortingRules and qzRequestPcaBasis once the
// instance is open, whatever the send returned, so neither belongs on a thread that must stay
// responsive.
constexpr auto kAnswerPause = std::chrono::milliseconds(250);
// A digital output with this option follows the channel selected by the user.
constexpr uint32_t kDoutFollowsSelection = 0x20000;

// `dlen` counts the 32-bit words behind the header, and `instrument` counts from 0, so callers
// holding a processor number pass proc - 1. The channel id becomes qzCHID_CONFIG, so a request
// that needs another one must set it after this call.
void SetHeader(qzPKT_HEADER* header, uint16_t type, uint16_t dlen, uint8_t instrument) {
  header->time = 0;
  header->chid = qzCHID_CONFIG;
  header->type = type;
  header->dlen = dlen;
  header->instrument = instrument;
  header->reserved = 0;
}

// A channel request built from the stored record: "chan" and the instrument byte stay
// those of the record.
int StartChanSet(uint32_t chan, uint16_t type, qzPKT_CHANINFO* pkt, unsigned instance) {
  // Fields the caller does not change go out as the configuration image holds them. The image
  // shows an earlier request only once the instrument's report on it has arrived
  // (qzWaitForQueuedRequests waits for that).
  if (int rc = LoadChan(chan, pkt, instance)) return rc;
  // The instrument byte is passed by value, so it is read from the loaded record before SetHeader
  // overwrites the header. The record must therefore be loaded first.
  SetHeader(&pkt->header, type, qzChanSetDlen(type), pkt->header.instrument);
  return qzRESULT_OK;
}

// `caps` selects which capability word of the record is tested: chancaps for the kind of channel,
// ainpcaps or spkcaps for what an analog input can do. One matching bit of `mask` is enough. On
// refusal `pkt` is already filled, but nothing has been sent.
int StartChanSetWithCap(uint32_t chan, uint16_t type, qzPKT_CHANINFO* pkt, uint32_t qzPKT_CHANINFO::*caps,
                        uint32_t mask, unsigned instance) {
  if (int rc = StartChanSet(chan, type, pkt, instance)) return rc;
  return (pkt->*caps & mask) ? qzRESULT_OK : qzRESULT_BAD_INDEX;
}

// Sends to every running instrument while the status buffer asks for multi-instrument
// channel sets, else to the channel's own instrument.
int SendChanSet(qzPKT_CHANINFO* pkt, unsigned instance) {
  // Without a status buffer the request goes to the channel's own instrument only.
  const qzSTATUSBUFF* status = StatusBuffer(instance);
  if (status && qzIsMultiInstrument(status)) return SendToAll(pkt, instance);
  return Send(pkt, instance);
}

// A system-wide channel as (processor index, channel within it); 6 outside 1..596.
struct ProcChan {
  uint8_t procIndex;
  uint16_t local;
};
// 0 is refused here, so callers for whom 0 means "no channel" must test for it before the call. On
// failure `out` is left untouched.
int SplitChan(uint32_t chan, ProcChan* out, unsigned instance) {
  if (chan < 1 || chan > qzMAX_CHANS) return qzRESULT_BAD_CHANNEL;
  out->procIndex = uint8_t(qzGetChanProc(chan, instance) - 1);
  out->local = uint16_t(qzGetLocalChan(chan, instance));
  return qzRESULT_OK;
}

// An output scaling of +-range digital units showing the monitored channel's signal:
// the analog range follows the channel's input scaling, the output keeps its gain.
bool MonitorScaling(const qzSCALING& scalin, int32_t range, qzSCALING* scalout) {
  // The output gets the input's ratio of analog to digital units. With anamax 5000 at digmax 1000
  // and a range of 2000, analog is 2000 * 5000 / 1000 = 10000, so the output spans -2000..2000
  // digital and -10000..10000 analog.
  if (scalin.digmax == 0) return false;  // no ratio to scale by
  // The limits are stored as 16-bit values, hence the cap at 32767; a negative range counts as 0.
  // The 64-bit type keeps the product in the next line from overflowing.
  const int64_t digital = range < 0 ? 0 : (range > 32767 ? 32767 : range);
  int64_t analog = digital * scalin.anamax / scalin.digmax;
  // The ratio can be negative when anamax and digmax differ in sign, so both ends are limited. The
  // lower limit is -max rather than the type's minimum, because the value is negated for anamin
  // and the negated minimum would not fit 32 bits.
  if (analog > std::numeric_limits<int32_t>::max()) analog = std::numeric_limits<int32_t>::max();
  if (analog < -std::numeric_limits<int32_t>::max()) analog = -std::numeric_limits<int32_t>::max();
  scalout->digmin = int16_t(-digital);
  scalout->digmax = int16_t(digital);
  scalout->anamin = int32_t(-analog);
  scalout->anamax = int32_t(analog);
  // The analog limits were computed from the input's, so they are in the input's unit and its text
  // must go with them.
  std::memcpy(scalout->anaunit, scalin.anaunit, sizeof scalout->anaunit);
  return true;
}

// Sets an output's scaling to show `range` of the monitored channel; 0 when it cannot.
int SendMonitorScaling(uint32_t output, const qzPKT_CHANINFO& monitored, int32_t range, unsigned instance) {
  qzSCALING scalout;
  // The output's present scaling is loaded first because MonitorScaling fills only the limits and
  // the unit. An output without a readable scaling counts as done, so that the loops calling this
  // go on to the next output.
  if (qzGetAoutScaling(output, &scalout, instance) != qzRESULT_OK) return qzRESULT_OK;
  if (!MonitorScaling(monitored.scalin, range, &scalout)) return qzRESULT_OK;
  return qzSetAoutScaling(output, &scalout, instance);
}

// 7 is accepted as the active feature space besides the indices of the table, but it is no index
// into the ellipses: qzSetNTrodeEllipses checks that argument against qzMAX_FEATURE_SPACES alone.
bool IsFeatureSpace(uint32_t fs) { return fs < qzMAX_FEATURE_SPACES || fs == 7; }

// On success `rec` holds the channel's record, from which the caller takes the channel number and
// the instrument byte. A record that cannot be loaded and a channel that is no analog input both
// give qzRESULT_BAD_CHANNEL.
int CheckNoiseBoundaryChan(uint32_t chan, qzPKT_CHANINFO* rec, unsigned instance) {
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  if (chan < 1 || chan > qzMAX_CHANS || chan > TotalChanCount(instance)) return qzRESULT_BAD_CHANNEL;
  if (LoadChan(chan, rec, instance) != qzRESULT_OK || !qzRecordIsAinp(*rec)) return qzRESULT_BAD_CHANNEL;
  return qzRESULT_OK;
}

// For requests that carry their whole record: the length comes from the type, so a record with 24
// bytes behind its header gets dlen 6. Record must begin with its header and be a whole number of
// words long.
template <typename Record>
int SendWholeToAll(Record* pkt, uint16_t type, unsigned instance) {
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  SetHeader(&pkt->header, type, uint16_t((sizeof(Record) - qzPKT_HEADER_SIZE) / 4), 0);
  return SendToAll(pkt, instance);
}

}  // namespace

// ---- Channel setters ----

int qzSetChanLabel(uint32_t chan, const char label[16], uint32_t userflags, const int32_t position[4],
                   unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSet(chan, qzTYPE_CHANINFO_LABEL_SET, &pkt, instance)) return rc;
  // The label may fill its field to the end: every reader of labels is bounded by it.
  std::memset(pkt.label, 0, sizeof pkt.label);
  // The field was cleared first because the packet starts with the stored label, whose tail would
  // otherwise show behind a shorter one. A null label therefore sends an empty one.
  if (label) std::memcpy(pkt.label, label, strnlen(label, sizeof pkt.label));
  // The flags are replaced in any case, while a null `position` keeps the stored position.
  pkt.userflags = userflags;
  if (position) std::memcpy(pkt.position, position, sizeof pkt.position);
  return Send(&pkt, instance);
}

int qzSetAinpScaling(uint32_t chan, const qzSCALING* scalin, unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSetWithCap(chan, qzTYPE_CHANINFO_SCALING_SET, &pkt, &qzPKT_CHANINFO::chancaps, qzCHAN_AINP,
                                   instance))
    return rc;
  // With a null `scalin` the stored scaling is sent again. The record's output scaling travels as
  // stored either way.
  if (scalin) pkt.scalin = *scalin;
  // The instrument byte is derived from the record's processor here, not kept as StartChanSet left
  // it: processor 2 gives 1.
  pkt.header.instrument = uint8_t(ProcOfRecord(pkt.header) - 1);
  return Send(&pkt, instance);
}

int qzSetAoutScaling(uint32_t chan, const qzSCALING* scalout, unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSetWithCap(chan, qzTYPE_CHANINFO_SCALING_SET, &pkt, &qzPKT_CHANINFO::chancaps, qzCHAN_AOUT,
                                   instance))
    return rc;
  // A null `scalout` sends the stored scaling again. Unlike the input scaling, this request goes
  // through SendChanSet, so it may reach every running instrument.
  if (scalout) pkt.scalout = *scalout;
  return SendChanSet(&pkt, instance);
}

int qzSetDoutOptions(uint32_t chan, uint32_t doutopts, uint32_t monitor, int32_t value, uint8_t trigType,
                     uint32_t trigChan, uint16_t trigValue, unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSetWithCap(chan, qzTYPE_CHANINFO_DOUT_SET, &pkt, &qzPKT_CHANINFO::chancaps, qzCHAN_DOUT,
                                   instance))
    return rc;
  pkt.doutopts = doutopts;
  // The options decide how `monitor` is read. With a sample-count bit it is one 32-bit number
  // split over two 16-bit fields: 70000 (0x11170) gives low 4464 and high 1. Otherwise it is a
  // system-wide channel, sent as processor index and local channel, or 0 for none.
  if (doutopts & qzDOUTOPT_SAMPLECOUNT_MASK) {
    pkt.monitorLow = uint16_t(monitor & 0xFFFF);
    pkt.monitorHigh = uint16_t(monitor >> 16);
  } else if (monitor != 0) {
    ProcChan pc;
    if (int rc = SplitChan(monitor, &pc, instance)) return rc;
    pkt.monitorLow = pc.procIndex;
    pkt.monitorHigh = pc.local;
  } else {
    pkt.monitorLow = pkt.monitorHigh = 0;
  }
  pkt.monitorOffset = value;
  pkt.douttrigType = trigType;
  // Only a channel trigger names a system-wide channel that has to be split. For the other types
  // `trigChan` goes out as given, cut to 16 bits, with processor 0.
  if (trigType == qzTRIGTYPE_CHANNEL && trigChan != 0) {
    ProcChan pc;
    if (int rc = SplitChan(trigChan, &pc, instance)) return rc;
    pkt.douttrigProc = pc.procIndex;
    pkt.douttrigChan = pc.local;
  } else {
    pkt.douttrigProc = 0;
    pkt.douttrigChan = uint16_t(trigChan);
  }
  pkt.douttrigVal = trigValue;
  return SendChanSet(&pkt, instance);
}

int qzSetDinpOptions(uint32_t chan, uint32_t dinpopts, uint32_t eopchar, unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSetWithCap(chan, qzTYPE_CHANINFO_DINP_SET, &pkt, &qzPKT_CHANINFO::chancaps, qzCHAN_DINP,
                                   instance))
    return rc;
  // Both fields are replaced, so a caller that wants to change one must pass the stored value of
  // the other.
  pkt.dinpopts = dinpopts;
  pkt.eopchar = eopchar;
  return Send(&pkt, instance);
}

int qzSetAoutOptions(uint32_t chan, uint32_t aoutopts, uint32_t monitorChan, uint32_t triggerChan, int32_t value,
                     unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSetWithCap(chan, qzTYPE_CHANINFO_AOUT_SET, &pkt, &qzPKT_CHANINFO::chancaps, qzCHAN_AOUT,
                                   instance))
    return rc;
  // Both channels are split before the packet is changed; one that is out of range ends the call
  // with nothing sent. A channel given as 0 goes out as processor 0, channel 0.
  ProcChan monitor{0, 0}, trigger{0, 0};
  if (monitorChan != 0)
    if (int rc = SplitChan(monitorChan, &monitor, instance)) return rc;
  if (triggerChan != 0)
    if (int rc = SplitChan(triggerChan, &trigger, instance)) return rc;
  pkt.aoutopts = aoutopts;
  pkt.monitorLow = monitor.procIndex;
  pkt.monitorHigh = monitor.local;
  pkt.douttrigProc = trigger.procIndex;
  pkt.douttrigChan = trigger.local;
  pkt.monitorOffset = value;
  return SendChanSet(&pkt, instance);
}

int qzSetAinpDisplay(uint32_t chan, int32_t smpdispmin, int32_t smpdispmax, int32_t spkdispmax, int32_t lncdispmax,
                     unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSet(chan, qzTYPE_CHANINFO_DISPLAY_SET, &pkt, instance)) return rc;
  // 0 means "keep the stored limit" for each of the four values, so no limit can be set to 0
  // through this function.
  if (smpdispmin) pkt.smpdispmin = smpdispmin;
  if (smpdispmax) pkt.smpdispmax = smpdispmax;
  if (spkdispmax) pkt.spkdispmax = spkdispmax;
  if (lncdispmax) pkt.lncdispmax = lncdispmax;
  return Send(&pkt, instance);
}

int qzSetAinpOptions(uint32_t chan, uint32_t ainpopts, uint32_t lncrate, uint32_t refelecchan, unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSetWithCap(chan, qzTYPE_CHANINFO_AINP_SET, &pkt, &qzPKT_CHANINFO::ainpcaps, qzAINP_OPTIONS,
                                   instance))
    return rc;
  // None of the three has a "keep" value: a caller changing only the options must pass the stored
  // rate and reference channel too.
  pkt.ainpopts = ainpopts;
  pkt.lncrate = lncrate;
  pkt.refelecchan = refelecchan;
  return Send(&pkt, instance);
}

int qzSetAinpSampling(uint32_t chan, uint32_t filter, uint32_t group, unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSetWithCap(chan, qzTYPE_CHANINFO_SAMPLING_SET, &pkt, &qzPKT_CHANINFO::ainpcaps,
                                   qzAINP_SAMPLING, instance))
    return rc;
  pkt.smpfilter = filter;
  pkt.smpgroup = group;
  return Send(&pkt, instance);
}

int qzSetAinpSpikeOptions(uint32_t chan, uint32_t spkopts, uint32_t spkfilter, unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSetWithCap(chan, qzTYPE_CHANINFO_SPIKE_SET, &pkt, &qzPKT_CHANINFO::ainpcaps, qzAINP_SPIKES,
                                   instance))
    return rc;
  // The whole option word is replaced, including the qzSPKOPT_AMPLREJ and qzSPKOPT_AUTOTHRESHOLD
  // bits that other setters switch one at a time. Callers should start from the stored word to
  // keep them.
  pkt.spkopts = spkopts;
  pkt.spkfilter = spkfilter;
  return Send(&pkt, instance);
}

int qzSetAinpSpikeThreshold(uint32_t chan, int32_t level, unsigned instance) {
  qzPKT_CHANINFO pkt;
  // This capability is in spkcaps, not in ainpcaps as for the spike options above.
  if (int rc = StartChanSetWithCap(chan, qzTYPE_CHANINFO_THRESHOLD_SET, &pkt, &qzPKT_CHANINFO::spkcaps,
                                   qzSPK_THRESHOLD, instance))
    return rc;
  pkt.spkthrlevel = level;
  return Send(&pkt, instance);
}

int qzSetAinpSpikeHoops(uint32_t chan, const qzHOOP hoops[5][4], unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSetWithCap(chan, qzTYPE_CHANINFO_HOOPS_SET, &pkt, &qzPKT_CHANINFO::spkcaps, qzSPK_HOOPS,
                                   instance))
    return rc;
  // The test comes after the channel and capability checks, so a null pointer still reports a bad
  // channel or a channel without hoops.
  if (!hoops) return qzRESULT_OK;  // nothing to change
  // The size is taken from the packet's field because the parameter is only a pointer; the caller
  // must supply the full table of 5 by 4 hoops.
  std::memcpy(pkt.spkhoops, hoops, sizeof pkt.spkhoops);
  return Send(&pkt, instance);
}

int qzSetChanUnitMapping(uint32_t chan, const qzMANUALUNITMAPPING mapping[5], unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSet(chan, qzTYPE_CHANINFO_UNITMAPPING_SET, &pkt, instance)) return rc;
  // A null mapping sends nothing, whereas a null scaling makes the scaling setters send the stored
  // one again.
  if (!mapping) return qzRESULT_OK;
  std::memcpy(pkt.unitmapping, mapping, sizeof pkt.unitmapping);
  return Send(&pkt, instance);
}

int qzSetChanNTrodeGroup(uint32_t chan, uint32_t ntrode, unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSet(chan, qzTYPE_CHANINFO_NTRODE_GROUP_SET, &pkt, instance)) return rc;
  // With `ntrode` 0 this value is sent, which takes the channel out of its n-trode.
  pkt.spkgroup = 0;
  if (ntrode != 0) {
    // Sending 0 for an unknown n-trode would take the channel out of its n-trode.
    qzPKT_NTRODEINFO n;
    if (int rc = LoadNTrode(ntrode, &n, instance)) return rc;
    pkt.spkgroup = n.ntrode;
  }
  return Send(&pkt, instance);
}

int qzSetAinpAmplitudeReject(uint32_t chan, qzAMPLREJ amplrej, unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSet(chan, qzTYPE_CHANINFO_AMPLREJ_SET, &pkt, instance)) return rc;
  // Only the one bit changes; the other spike options stay as the image holds them. The two limits
  // below are sent even when rejection is switched off.
  pkt.spkopts = amplrej.enabled ? (pkt.spkopts | qzSPKOPT_AMPLREJ) : (pkt.spkopts & ~qzSPKOPT_AMPLREJ);
  pkt.amplrejpos = amplrej.positive;
  pkt.amplrejneg = amplrej.negative;
  return Send(&pkt, instance);
}

int qzSetAinpAutoThreshold(uint32_t chan, int on, unsigned instance) {
  qzPKT_CHANINFO pkt;
  if (int rc = StartChanSet(chan, qzTYPE_CHANINFO_AUTOTHRESHOLD_SET, &pkt, instance)) return rc;
  // Switches one bit and keeps the rest of the word. There is no capability test here, so a
  // channel of another kind is not refused.
  pkt.spkopts = on ? (pkt.spkopts | qzSPKOPT_AUTOTHRESHOLD) : (pkt.spkopts & ~qzSPKOPT_AUTOTHRESHOLD);
  return Send(&pkt, instance);
}

// ---- Processor-level setters ----

int qzSetAdaptFilter(uint32_t proc, const uint32_t* mode, const float* learningRate, const uint32_t* refChan1,
                     const uint32_t* refChan2, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (!ProcInRange(proc)) return qzRESULT_BAD_PROCESSOR;
  qzPKT_ADAPTFILTINFO pkt;
  // Starting from the stored record is what lets each null pointer mean "leave this value alone".
  // Processors count from 1 and the table from 0, so the range check must come before the index.
  std::memcpy(&pkt, &cfg->adaptinfo[proc - 1], sizeof pkt);
  SetHeader(&pkt.header, qzTYPE_ADAPTFILTINFO_SET, 5, uint8_t(proc - 1));
  if (mode) pkt.mode = *mode;
  if (learningRate) pkt.learningRate = *learningRate;
  if (refChan1) pkt.refchan[0] = *refChan1;
  if (refChan2) pkt.refchan[1] = *refChan2;
  return Send(&pkt, instance);
}

int qzSetRefElecFilter(uint32_t proc, const uint32_t* mode, const uint32_t* refChan, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  if (!ProcInRange(proc)) return qzRESULT_BAD_PROCESSOR;
  qzPKT_REFELECFILTINFO pkt;
  std::memcpy(&pkt, &cfg->refelecinfo[proc - 1], sizeof pkt);
  SetHeader(&pkt.header, qzTYPE_REFELECFILTINFO_SET, 3, uint8_t(proc - 1));
  // The stored channel is not passed on: the request carries 0 there.
  pkt.chan = 0;
  if (mode) pkt.mode = *mode;
  if (refChan) pkt.refchan = *refChan;
  return Send(&pkt, instance);
}

int qzSetLncParameters(uint32_t proc, uint32_t frequency, uint32_t refChan, uint32_t globalMode, unsigned instance) {
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  if (!ProcInRange(proc)) return qzRESULT_BAD_PROCESSOR;  // the processor names the instrument byte
  // Each field comes from an argument, so the packet starts from zeros and, unlike the two filters
  // above, no stored value is kept.
  qzPKT_LNC pkt{};
  SetHeader(&pkt.header, qzTYPE_LNC_SET, 3, uint8_t(proc - 1));
  pkt.frequency = frequency;
  pkt.refchan = refChan;
  pkt.globalMode = globalMode;
  return Send(&pkt, instance);
}

// ---- N-trodes ----

int qzSetNTrodeInfo(uint32_t ntrode, const char label[16], const qzMANUALUNITMAPPING ellipses[6][5],
                    uint16_t featureSpace, unsigned instance) {
  qzPKT_NTRODEINFO pkt;
  if (int rc = LoadNTrode(ntrode, &pkt, instance)) return rc;
  if (!IsFeatureSpace(featureSpace)) return qzRESULT_BAD_INDEX;
  SetHeader(&pkt.header, qzTYPE_NTRODEINFO_SET, 248, uint8_t(qzGetNTrodeProc(ntrode, instance) - 1));
  // A null label keeps the stored one. qzSetFieldText leaves room for a NUL, so a label that fills
  // the whole field is shortened here, while qzSetChanLabel sends it complete.
  if (label) qzSetFieldText(pkt.label, std::string_view(label, strnlen(label, sizeof pkt.label)));
  // Null ellipses clear the ellipses of every feature space, in contrast to a null label. Callers
  // that only want to change something else must pass the stored table.
  if (ellipses)
    std::memcpy(pkt.ellipses, ellipses, sizeof pkt.ellipses);
  else
    std::memset(pkt.ellipses, 0, sizeof pkt.ellipses);
  pkt.featurespace = featureSpace;
  return Send(&pkt, instance);
}

int qzSetNTrodeLabel(uint32_t ntrode, const char label[16], unsigned instance) {
  qzPKT_NTRODEINFO stored;
  if (int rc = LoadNTrode(ntrode, &stored, instance)) return rc;
  // The stored ellipses are passed along because a null pointer would erase them.
  return qzSetNTrodeInfo(ntrode, label, stored.ellipses, stored.featurespace, instance);
}

int qzSetNTrodeEllipses(uint32_t ntrode, uint32_t featureSpace, const qzMANUALUNITMAPPING ellipses[5],
                        int newFeatureSpace, unsigned instance) {
  qzPKT_NTRODEINFO stored;
  if (int rc = LoadNTrode(ntrode, &stored, instance)) return rc;
  // This argument is an index into the ellipse table, so the special value 7 that IsFeatureSpace
  // accepts must be refused here.
  if (featureSpace >= qzMAX_FEATURE_SPACES) return qzRESULT_BAD_INDEX;
  if (ellipses) std::memcpy(stored.ellipses[featureSpace], ellipses, sizeof stored.ellipses[featureSpace]);
  // A negative `newFeatureSpace` keeps the active one; it is separate from `featureSpace`, which
  // only says whose ellipses are replaced.
  const uint32_t fs = newFeatureSpace >= 0 ? uint32_t(newFeatureSpace) : stored.featurespace;
  // Tested while still 32 bits wide: after the cast below, 65536 would have become 0 and passed as
  // a valid feature space.
  if (!IsFeatureSpace(fs)) return qzRESULT_BAD_INDEX;
  return qzSetNTrodeInfo(ntrode, stored.label, stored.ellipses, uint16_t(fs), instance);
}

int qzSetNTrodeFeatureSpace(uint32_t ntrode, uint32_t featureSpace, unsigned instance) {
  qzPKT_NTRODEINFO stored;
  if (int rc = LoadNTrode(ntrode, &stored, instance)) return rc;
  if (!IsFeatureSpace(featureSpace)) return qzRESULT_BAD_INDEX;
  // Selecting the feature space that is already active sends nothing.
  if (featureSpace == stored.featurespace) return qzRESULT_OK;
  // The null pointer leaves the ellipses alone, so the index 0 has no effect; the whole table is
  // sent again as stored.
  return qzSetNTrodeEllipses(ntrode, 0, nullptr, int(featureSpace), instance);
}

// ---- Spike sorting ----

int qzSetSSDetect(float threshold, float multiplier, unsigned instance) {
  qzPKT_SS_DETECT pkt{};
  pkt.threshold = threshold;
  pkt.multiplier = multiplier;
  return SendWholeToAll(&pkt, qzTYPE_SS_DETECT_SET, instance);
}

int qzSetSSArtifReject(uint32_t maxSimulChans, uint32_t refractoryCount, unsigned instance) {
  qzPKT_SS_ARTIF_REJECT pkt{};
  pkt.maxSimulChans = maxSimulChans;
  pkt.refractoryCount = refractoryCount;
  return SendWholeToAll(&pkt, qzTYPE_SS_ARTIF_REJECT_SET, instance);
}

int qzSetSSNoiseBoundary(uint32_t chan, const float centre[3], const float axis1[3], const float axis2[3],
                         const float axis3[3], unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = CheckNoiseBoundaryChan(chan, &rec, instance)) return rc;
  qzPKT_SS_NOISE_BOUNDARY pkt{};
  // The channel number comes from the loaded record, not from the argument. The instrument byte is
  // set after the packet has been initialised, so that the initialisation cannot overwrite it.
  qzInitSSNoiseBoundaryPacket(&pkt, rec.chan, centre, axis1, axis2, axis3);
  pkt.header.instrument = rec.header.instrument;
  return Send(&pkt, instance);
}

int qzSetSSNoiseBoundaryByAngles(uint32_t chan, const float centre[3], const float lengths[3], const float angles[3],
                                 unsigned instance) {
  // The axes start along the coordinate axes and are then turned by the same three angles: lengths
  // 2, 3, 4 start as (2,0,0), (0,3,0), (0,0,4). `lengths` and `angles` are read before the channel
  // is checked, so they must not be null even for a bad channel.
  float axes[3][3] = {{lengths[0], 0, 0}, {0, lengths[1], 0}, {0, 0, lengths[2]}};
  for (auto& axis : axes) qzRotateVector3(axis, angles[0], angles[1], angles[2]);
  return qzSetSSNoiseBoundary(chan, centre, axes[0], axes[1], axes[2], instance);
}

int qzSetSSNoiseBoundaryInt(uint32_t chan, const int16_t centre[3], const int16_t axis1[3], const int16_t axis2[3],
                            const int16_t axis3[3], unsigned instance) {
  // Only converts to float and passes on. All four pointers are read before any check, so none may
  // be null.
  const int16_t* in[4] = {centre, axis1, axis2, axis3};
  float f[4][3];
  for (int v = 0; v < 4; ++v)
    for (int i = 0; i < 3; ++i) f[v][i] = float(in[v][i]);
  return qzSetSSNoiseBoundary(chan, f[0], f[1], f[2], f[3], instance);
}

int qzSetSSStatistics(uint32_t updateSpikes, uint32_t autoalg, uint32_t mode, float minClusterPairSpreadFactor,
                      float maxSubclusterSpreadFactor, float minClusterHistCorrMajMeasure,
                      float maxClusterPairHistCorrMajMeasure, float clusterHistValleyPercentage,
                      float clusterHistClosePeakPercentage, float clusterHistMinPeakPercentage,
                      uint32_t waveBasisSize, uint32_t waveSampleSize, unsigned instance) {
  // Every value comes from an argument and nothing is taken from the stored record. The seven
  // spread, correlation and percentage values are all floats in a row, so the compiler does not
  // notice two that change places in a call.
  qzPKT_SS_STATISTICS pkt{};
  pkt.updateSpikes = updateSpikes;
  pkt.autoalg = autoalg;
  pkt.mode = mode;
  pkt.minClusterPairSpreadFactor = minClusterPairSpreadFactor;
  pkt.maxSubclusterSpreadFactor = maxSubclusterSpreadFactor;
  pkt.minClusterHistCorrMajMeasure = minClusterHistCorrMajMeasure;
  pkt.maxClusterPairHistCorrMajMeasure = maxClusterPairHistCorrMajMeasure;
  pkt.clusterHistValleyPercentage = clusterHistValleyPercentage;
  pkt.clusterHistClosePeakPercentage = clusterHistClosePeakPercentage;
  pkt.clusterHistMinPeakPercentage = clusterHistMinPeakPercentage;
  pkt.waveBasisSize = waveBasisSize;
  pkt.waveSampleSize = waveSampleSize;
  return SendWholeToAll(&pkt, qzTYPE_SS_STATISTICS_SET, instance);
}

int qzSetSSStatus(const qzAdaptControl* unitStats, const qzAdaptControl* numUnits, unsigned instance) {
  // SendWholeToAll tests the image too, but here its status record is copied before that.
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  qzPKT_SS_STATUS pkt;
  std::memcpy(&pkt, &cfg->status, sizeof pkt);  // a null control keeps the stored one
  if (unitStats) pkt.cntlUnitStats = *unitStats;
  if (numUnits) pkt.cntlNumUnits = *numUnits;
  return SendWholeToAll(&pkt, qzTYPE_SS_STATUS_SET, instance);
}

int qzRestartSpikeSorting(unsigned instance) {
  qzPKT_HEADER pkt{};
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  // The request is a bare header, hence dlen 0.
  SetHeader(&pkt, qzTYPE_SS_RESET_SET, 0, 0);
  return SendToAll(&pkt, instance);
}

int qzRequestSortingRules(unsigned instance) {
  qzPKT_HEADER pkt{};
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  SetHeader(&pkt, qzTYPE_SS_MODEL_ALL_REQUEST, 0, 0);
  const int rc = SendToAll(&pkt, instance);
  std::this_thread::sleep_for(kAnswerPause);  // give the instruments time to start answering
  return rc;
}

int qzRequestPcaBasis(unsigned instance) {
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  // dlen 3 below stands for the three words behind the header; a field added here must be counted
  // there too.
  struct {
    qzPKT_HEADER header;
    uint32_t chan, mode, fs;
  } pkt{};
  SetHeader(&pkt.header, qzTYPE_FS_BASIS_SET, 3, 0);
  pkt.chan = 0;  // every channel
  pkt.mode = 3;
  pkt.fs = 5;
  const int rc = SendToAll(&pkt, instance);
  std::this_thread::sleep_for(kAnswerPause);
  return rc;
}

int qzRecalcPca(uint32_t proc, uint32_t localChan, uint32_t value, unsigned instance) {
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  if (!ProcInRange(proc)) return qzRESULT_BAD_PROCESSOR;
  qzPKT_SS_RECALC pkt{};
  SetHeader(&pkt.header, qzTYPE_SS_RECALC_SET, 2, uint8_t(proc - 1));
  // The number within the processor, sent as given: only `proc` is checked, and it selects the
  // instrument.
  pkt.chan = localChan;
  pkt.mode = value;
  return Send(&pkt, instance);
}

// ---- System ----

int qzSetSpikeLength(uint32_t spikeLength, uint32_t pretrigger, unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  qzPKT_SYSINFO pkt;
  // The whole record is sent to the instruments, so its other fields must hold what the image has
  // now rather than zeros.
  std::memcpy(&pkt, &cfg->sysinfo, sizeof pkt);
  pkt.spikelen = spikeLength;
  pkt.spikepre = pretrigger;
  return SendWholeToAll(&pkt, qzTYPE_SYSINFO_SPKLEN_SET, instance);
}

int qzSetSystemRunLevel(uint32_t runlevel, uint32_t runflags, uint32_t resetque, uint32_t instrument,
                        unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  // This code concerns the `instrument` argument (1 to 4), not `instance`, for which a missing
  // image gives qzRESULT_NOT_OPEN.
  if (instrument < 1 || instrument > 4) return qzRESULT_BAD_INSTANCE;
  qzPKT_SYSINFO pkt;
  std::memcpy(&pkt, &cfg->sysinfo, sizeof pkt);
  // dlen 6 lets only the first six words behind the header travel, unlike qzSetSpikeLength, which
  // sends the whole record. A field further on would not reach the instrument unless the length
  // grew.
  SetHeader(&pkt.header, qzTYPE_SYSINFO_RUNLEVEL_SET, 6, uint8_t(instrument - 1));
  pkt.runlevel = runlevel;
  pkt.runflags = runflags;
  pkt.resetque = resetque;
  return Send(&pkt, instance);
}

// ---- Messages, video, outputs, playback, previews ----

int qzSetComment(uint8_t charset, uint32_t rgba, uint64_t time, const char* text, unsigned instance) {
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  qzPKT_COMMENT pkt{};
  pkt.charset = charset;
  // The caller's time goes into the record; the header's time is set to 0 by SetHeader.
  pkt.timeStarted = time;
  pkt.rgba = rgba;
  // The length that decides dlen is that of the text as it goes out, cut to the field.
  const size_t kept = qzSetFieldText(pkt.comment, text ? std::string_view(text) : std::string_view());
  SetHeader(&pkt.header, qzTYPE_COMMENT_SET, qzCommentDlen(kept), 0);
  return SendToAll(&pkt, instance);
}

namespace {
int SendKinetra(uint32_t mode, uint32_t id, uint32_t value, const char name[16], unsigned instance) {
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  qzPKT_KINETRA pkt{};
  SetHeader(&pkt.header, qzTYPE_KINETRA_SET, 7, 0);
  pkt.mode = mode;
  // Ids count from 1 in the packet and from 0 for callers: id 0 is sent as 1.
  pkt.id = id + 1;
  pkt.value = value;
  // The name may lack a NUL, so its length is bounded by the field before it is cut to fit. A null
  // name leaves the zeros.
  if (name) qzSetFieldText(pkt.name, std::string_view(name, strnlen(name, sizeof pkt.name)));
  return SendToAll(&pkt, instance);
}
}  // namespace

int qzSetVideoSource(const char name[16], float frameRate, uint32_t id, unsigned instance) {
  // Frames per second travel as thousandths, truncated; a rate that cannot be sent is 0.
  const double milli = double(frameRate) * 1000.0;
  // The range is tested before the conversion, because converting a double that does not fit is
  // undefined; NaN fails the test and gives 0. A rate of 30 is sent as 30000, but 29.97 as 29969,
  // since the nearest float lies just below it.
  const uint32_t value = (milli >= 0.0 && milli < 4294967296.0) ? uint32_t(milli) : 0;
  return SendKinetra(2, id, value, name, instance);
}

int qzSetTrackObj(const char name[16], uint16_t type, uint16_t pointCount, uint32_t id, unsigned instance) {
  // The point count goes into the upper 16 bits and the type into the lower: 5 points of type 2
  // give 5 * 65536 + 2 = 327682.
  return SendKinetra(3, id, uint32_t(pointCount) * 65536u + type, name, instance);
}

int qzSetDout(uint32_t chan, uint16_t value, unsigned instance) {
  qzPKT_CHANINFO rec;
  if (int rc = LoadChan(chan, &rec, instance)) return rc;
  if (!(rec.chancaps & qzCHAN_DOUT)) return qzRESULT_BAD_INDEX;
  qzPKT_SET_DOUT pkt{};
  // The request goes to the instrument that owns the output, even when channel sets go to all of
  // them: it is sent with Send, not SendChanSet.
  SetHeader(&pkt.header, qzTYPE_SET_DOUT, 1, uint8_t(ProcOfRecord(rec.header) - 1));
  pkt.chan = uint16_t(rec.chan);
  pkt.value = value;
  return Send(&pkt, instance);
}

int qzSetTavrelConfig(const char* fileName, float speed, uint16_t mode, uint64_t value, uint64_t start, uint64_t end,
                      unsigned instance) {
  const qzCFGBUFF* cfg = ConfigImage(instance);
  if (!cfg) return qzRESULT_NOT_OPEN;
  qzPKT_TAVREL pkt;
  std::memcpy(&pkt, &cfg->tavrel, sizeof pkt);
  // The request is built on the stored record, so without one it is refused rather than sent with
  // undefined remains.
  if (!IsPresent(pkt.header)) return qzRESULT_NO_RECORD;
  SetHeader(&pkt.header, qzTYPE_TAVREL_SET, 252, 0);
  pkt.startTime = start;
  pkt.endTime = end;
  pkt.value = value;
  pkt.mode = mode;
  pkt.flags = 0;
  pkt.speed = speed;
  // A null file name clears the stored one; a long name is cut at a character boundary to fit the
  // field.
  qzSetFieldText(pkt.filename, fileName ? std::string_view(fileName) : std::string_view());
  return Send(&pkt, instance);
}

int qzRequestPreview(uint32_t chan, uint16_t type, unsigned instance) {
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  // Previews only report: a refused request changes nothing, and programs ask again.
  const qzRepeatedRequests asksForReports;
  qzPKT_HEADER pkt{};
  // Channel 0 asks every instrument, with no channel in the request. The permitted types form one
  // range from qzTYPE_LNC_PREVIEW_REQUEST to qzTYPE_PREVIEW_ALL_REQUEST and are the same for both
  // branches.
  if (chan == 0) {
    if (type < qzTYPE_LNC_PREVIEW_REQUEST || type > qzTYPE_PREVIEW_ALL_REQUEST) return qzRESULT_BAD_INDEX;
    SetHeader(&pkt, type, 0, 0);
    return SendToAll(&pkt, instance);
  }
  qzPKT_CHANINFO rec;
  if (chan > TotalChanCount(instance) || LoadChan(chan, &rec, instance) != qzRESULT_OK) return qzRESULT_BAD_CHANNEL;
  if (!qzRecordIsAinp(rec)) return qzRESULT_BAD_INDEX;
  if (type < qzTYPE_LNC_PREVIEW_REQUEST || type > qzTYPE_PREVIEW_ALL_REQUEST) return qzRESULT_BAD_INDEX;
  SetHeader(&pkt, type, 0, uint8_t(ProcOfRecord(rec.header) - 1));
  // The packet has no body, so the channel travels in the header's channel id. This must follow
  // SetHeader, which writes qzCHID_CONFIG there.
  pkt.chid = uint16_t(qzCHID_PREVIEW_BASE + (rec.chan & 0x7FFF));
  return Send(&pkt, instance);
}

int qzSetRmsMultiplier(float multiplier, unsigned instance) {
  if (!ConfigImage(instance)) return qzRESULT_NOT_OPEN;
  // The image is read-only in every other program; they ask the main window instead.
  if (!IsCreator(instance)) return qzRESULT_MUTEX;
  // The value is written straight into the image; no request is sent to an instrument.
  WriteRmsMultiplier(multiplier, instance);
  return qzRESULT_OK;
}

// ---- Composite setters ----

int qzSetMonitorChan(uint32_t chan, unsigned instance) {
  qzPKT_CHANINFO monitored;
  // A selection that cannot be monitored is no error: the outputs simply keep what they show.
  if (chan == 0 || LoadChan(chan, &monitored, instance) != qzRESULT_OK || !qzRecordIsAinp(monitored))
    return qzRESULT_OK;
  const qzSTATUSBUFF* status = StatusBuffer(instance);
  const qzCFGBUFF* cfg = ConfigImage(instance);
  // The outputs of the channel's own instrument, or of every instrument when channel
  // sets go to all of them.
  uint32_t first = 1, last = TotalChanCount(instance);
  // System-wide numbers count only the channels of running instruments, so the base adds up those
  // before this one. With 128 channels each, instrument 2 covers 129..256 while instrument 1 runs
  // and 1..128 while it does not.
  if (!qzIsMultiInstrument(status)) {
    const uint32_t proc = ProcOfRecord(monitored.header);
    uint32_t base = 0;
    for (uint32_t p = 1; p < proc; ++p)
      if (IsInstrumentRunning(status, p)) base += cfg->procinfo[p - 1].chancount;
    first = base + 1;
    last = base + cfg->procinfo[proc - 1].chancount;
  }
  int rc = qzRESULT_OK;
  for (uint32_t k = first; k <= last && k <= qzMAX_CHANS; ++k) {
    qzPKT_CHANINFO out;
    if (LoadChan(k, &out, instance) != qzRESULT_OK) continue;
    if ((out.chancaps & qzCHAN_AOUT) && (out.aoutopts & qzAOUTOPT_FOLLOW_SELECTION)) {
      // The record keeps the trigger as processor index and local channel, but qzSetAoutOptions
      // expects a system-wide number and splits it again. The processor index counts from 0, hence
      // the + 1.
      const uint32_t trigger = SystemChanOf(out.douttrigProc + 1u, out.douttrigChan, instance);
      // The first failure ends the loop; outputs handled before it have already been sent their
      // change.
      if ((rc = qzSetAoutOptions(k, out.aoutopts, chan, trigger, out.monitorOffset, instance))) return rc;
      if (out.aoutopts & qzAOUTOPT_CONTINUOUS)
        if ((rc = SendMonitorScaling(k, monitored, monitored.smpdispmax, instance))) return rc;
      if (out.aoutopts & qzAOUTOPT_SPIKES)
        if ((rc = SendMonitorScaling(k, monitored, monitored.spkdispmax, instance))) return rc;
    } else if ((out.chancaps & qzCHAN_DOUT) && (out.doutopts & kDoutFollowsSelection)) {
      // The options and the offset are kept, while the trigger's type, channel and value go out as
      // 0.
      if ((rc = qzSetDoutOptions(k, out.doutopts, chan, out.monitorOffset, 0, 0, 0, instance))) return rc;
    }
  }
  return rc;
}

int qzSetAinpDisplayRange(uint32_t chan, int32_t contRange, int32_t spikeRange, int32_t lncRange,
                          unsigned instance) {
  // The continuous range is symmetric: 500 gives limits of -500 and 500. A range of 0 keeps the
  // stored limit, as in qzSetAinpDisplay.
  if (int rc = qzSetAinpDisplay(chan, -contRange, contRange, spikeRange, lncRange, instance)) return rc;
  qzPKT_CHANINFO monitored;
  // Only the input scaling is used from this record. The new ranges are taken from the arguments,
  // since the image shows them only after the instrument has answered the request just sent.
  if (LoadChan(chan, &monitored, instance) != qzRESULT_OK) return qzRESULT_OK;
  const uint32_t total = TotalChanCount(instance);
  for (uint32_t k = 1; k <= total && k <= qzMAX_CHANS; ++k) {
    qzPKT_CHANINFO out;
    if (LoadChan(k, &out, instance) != qzRESULT_OK || !(out.chancaps & qzCHAN_AOUT)) continue;
    // Reverses SplitChan: the low byte of monitorLow is the processor index and monitorHigh the
    // local channel. An output that shows this channel is found whether or not it follows the
    // selection.
    if (SystemChanOf((out.monitorLow & 0xFF) + 1u, out.monitorHigh, instance) != chan) continue;
    int rc = qzRESULT_OK;
    // An output with both bits set is scaled to the continuous range only.
    if (out.aoutopts & qzAOUTOPT_CONTINUOUS)
      rc = SendMonitorScaling(k, monitored, contRange, instance);
    else if (out.aoutopts & qzAOUTOPT_SPIKES)
      rc = SendMonitorScaling(k, monitored, spikeRange, instance);
    if (rc) return rc;
  }
  return qzRESULT_OK;
}
