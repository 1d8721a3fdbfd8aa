/*
 * Walks a configuration record field by field and hands a visitor each stored path with a
 * reference to the field, so one walk serves both saving and loading. VisitFields is overloaded by
 * record type; packet records begin with VisitHeader, and nested records are handed over through
 * Record, Array or Array2D. RecordTraits adds the type name, the rule for an empty slot and the
 * label. The order of the calls is the order of the stored children, so moving or renaming a call
 * changes the file format.
 */
#pragma once
// The fields of every configuration record as the XML files store them: element names,
// field types and child order, written once and walked by both the item makers and the
// record readers, so the two can never disagree.
//
// A visitor provides:
//   Field(path, T& field)                      scalar fields (u8, i16, u16, i32, u32, f32, f64)
//   Text(path, char* field, int width)         fixed-width text
//   Record(path, Sub& record)                  nested record (qzSCALING, qzFILTDESC, qzAdaptControl)
//   Array(path, T* first, int count)           one-dimensional array
//   Array2D(path, T* first, int rows, int cols, rowName)
//   Wave(path, qzWaveformData& wave, uint16_t mode)

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "instlib/qzRecords.h"

namespace tcfxml {

// A field that its packed record may place off its natural alignment (the doubles of a
// filter record inside the whole-configuration record): reached by copies only.
template <class T>
struct Unaligned {
  unsigned char* at;
  T Get() const {
    T value;
    // A misaligned double must not be read through a double reference; copying its bytes works at
    // any address.
    std::memcpy(&value, at, sizeof value);
    return value;
  }
  // Const because only the record behind the pointer changes, so a temporary handle bound to a
  // const reference can still be written through.
  void Set(T value) const { std::memcpy(at, &value, sizeof value); }
};

// Computes the field's address from offsetof, so that no reference to the misaligned field is ever
// formed. The record argument may itself be a reference, as r is in VisitFields, hence
// remove_reference_t. The result is a temporary that does not bind to a plain T&, so a visitor
// needs a Field overload taking it by value or by const reference.
#define TCF_UNALIGNED(record, field)                                                                    \
  ::tcfxml::Unaligned<decltype(std::remove_reference_t<decltype(record)>::field)> {                    \
    reinterpret_cast<unsigned char*>(&(record)) + offsetof(std::remove_reference_t<decltype(record)>, field) \
  }

// Type name, presence rule and label field of each record type.
template <class Record>
struct RecordTraits;

// ABSENT and LABEL are expressions that see the parameter under the name r, so the lines below
// have to spell it that way. Label points into the record itself and is null for a type without
// one, so callers have to test it.
#define TCF_RECORD_TRAITS(T, NAME, ABSENT, LABEL)                     \
  template <>                                                         \
  struct RecordTraits<T> {                                            \
    static constexpr const char* kTypeName = NAME;                    \
    static bool Absent(const T& r) { (void)r; return ABSENT; }        \
    static char* Label(T& r) { (void)r; return LABEL; }               \
  };

// A zero in the identifying field marks an empty slot: a channel record with chan 0 is absent, one
// with chan 5 is present. Records without such a number go by the header type, which is 0 in
// cleared memory. The types with a constant false are parts of larger records and are never absent
// on their own.
TCF_RECORD_TRAITS(qzAdaptControl, "qzAdaptControl", false, nullptr)
TCF_RECORD_TRAITS(qzFILTDESC, "qzFILTDESC", false, nullptr)
TCF_RECORD_TRAITS(qzHOOP, "qzHOOP", false, nullptr)
TCF_RECORD_TRAITS(qzMANUALUNITMAPPING, "qzMANUALUNITMAPPING", false, nullptr)
TCF_RECORD_TRAITS(qzSCALING, "qzSCALING", false, nullptr)
TCF_RECORD_TRAITS(qzPKT_ADAPTFILTINFO, "qzPKT_ADAPTFILTINFO", r.header.type == 0, nullptr)
TCF_RECORD_TRAITS(qzPKT_AOUT_WAVEFORM, "qzPKT_AOUT_WAVEFORM", r.chan == 0, nullptr)
TCF_RECORD_TRAITS(qzPKT_CHANINFO, "qzPKT_CHANINFO", r.chan == 0, r.label)
TCF_RECORD_TRAITS(qzPKT_FILTINFO, "qzPKT_FILTINFO", r.header.type == 0, r.desc.label)
TCF_RECORD_TRAITS(qzPKT_LNC, "qzPKT_LNC", r.frequency == 0, nullptr)
TCF_RECORD_TRAITS(qzPKT_NTRODEINFO, "qzPKT_NTRODEINFO", r.ntrode == 0, r.label)
TCF_RECORD_TRAITS(qzPKT_SS_ARTIF_REJECT, "qzPKT_SS_ARTIF_REJECT", r.header.type == 0, nullptr)
TCF_RECORD_TRAITS(qzPKT_SS_DETECT, "qzPKT_SS_DETECT", r.header.type == 0, nullptr)
TCF_RECORD_TRAITS(qzPKT_SS_NOISE_BOUNDARY, "qzPKT_SS_NOISE_BOUNDARY", r.chan == 0, nullptr)
TCF_RECORD_TRAITS(qzPKT_SS_STATISTICS, "qzPKT_SS_STATISTICS", r.header.type == 0, nullptr)
TCF_RECORD_TRAITS(qzPKT_SS_STATUS, "qzPKT_SS_STATUS", r.header.type == 0, nullptr)
TCF_RECORD_TRAITS(qzPKT_SYSINFO, "qzPKT_SYSINFO", r.header.type == 0, nullptr)
#undef TCF_RECORD_TRAITS

constexpr int kLabelWidth = 16;
constexpr int kUnitWidth = 8;

// The time stamp and the reserved byte are not stored.
template <class V>
void VisitHeader(V& v, qzPKT_HEADER& h) {
  // The stored type and dlen do not reach an instrument, since SendRecord in TCFUtils.cpp
  // overwrites both. The type still matters on loading, because a zero marks several records as
  // absent.
  v.Field("chid", h.chid);
  v.Field("type", h.type);
  v.Field("dlen", h.dlen);
  v.Field("instrument", h.instrument);
}

template <class V>
void VisitFields(V& v, qzAdaptControl& r) {
  v.Field("mode", r.mode);
  v.Field("TimeOutMinutes", r.timeOutMinutes);
  v.Field("ElapsedMinutes", r.elapsedMinutes);
}

template <class V>
void VisitFields(V& v, qzFILTDESC& r) {
  v.Text("label", r.label, kLabelWidth);
  v.Field("hpfreq", r.hpfreq);
  v.Field("hporder", r.hporder);
  v.Field("hptype", r.hptype);
  v.Field("lpfreq", r.lpfreq);
  v.Field("lporder", r.lporder);
  v.Field("lptype", r.lptype);
}

template <class V>
void VisitFields(V& v, qzHOOP& r) {
  v.Field("valid", r.valid);
  v.Field("time", r.time);
  v.Field("min", r.min);
  v.Field("max", r.max);
}

template <class V>
void VisitFields(V& v, qzMANUALUNITMAPPING& r) {
  v.Field("Override", r.nOverride);
  v.Array("center", r.center, 3);
  // The matrix goes over as a pointer to its first element, so the visitor finds axes[i][j] at
  // index i * 3 + j: axes[1][2] is element 5.
  v.Array2D("axes", &r.axes[0][0], 3, 3, "axis");
  v.Field("Phi", r.phi);
  v.Field("Valid", r.valid);
}

template <class V>
void VisitFields(V& v, qzSCALING& r) {
  v.Field("digmin", r.digmin);
  v.Field("digmax", r.digmax);
  v.Field("anamin", r.anamin);
  v.Field("anamax", r.anamax);
  v.Field("anagain", r.anagain);
  v.Text("anaunit", r.anaunit, kUnitWidth);
}

template <class V>
void VisitFields(V& v, qzPKT_SYSINFO& r) {
  VisitHeader(v, r.header);
  v.Field("sysfreq", r.sysfreq);
  v.Field("spike/length", r.spikelen);
  v.Field("spike/pretrigger", r.spikepre);
  v.Field("resetque", r.resetque);
  v.Field("runlevel", r.runlevel);
  v.Field("runflags", r.runflags);
}

// The gain follows the eight coefficients.
template <class V>
void VisitFields(V& v, qzPKT_FILTINFO& r) {
  VisitHeader(v, r.header);
  v.Field("proc", r.proc);
  v.Field("filter", r.filter);
  // The members of desc are spelled out instead of passed to Record: the label is stored beside
  // proc and filter, the rest under filterdesc/digfilt, a shape the qzFILTDESC walk does not give.
  v.Text("label", r.desc.label, kLabelWidth);
  v.Field("filterdesc/digfilt/hpfreq", r.desc.hpfreq);
  v.Field("filterdesc/digfilt/hporder", r.desc.hporder);
  v.Field("filterdesc/digfilt/hptype", r.desc.hptype);
  v.Field("filterdesc/digfilt/lpfreq", r.desc.lpfreq);
  v.Field("filterdesc/digfilt/lporder", r.desc.lporder);
  v.Field("filterdesc/digfilt/lptype", r.desc.lptype);
  // From here on the fields may sit off their natural alignment; one added to this group needs the
  // macro too, not a plain member reference.
  v.Field("filterdesc/digfilt/sos1/a1", TCF_UNALIGNED(r, sos1a1));
  v.Field("filterdesc/digfilt/sos1/a2", TCF_UNALIGNED(r, sos1a2));
  v.Field("filterdesc/digfilt/sos1/b1", TCF_UNALIGNED(r, sos1b1));
  v.Field("filterdesc/digfilt/sos1/b2", TCF_UNALIGNED(r, sos1b2));
  v.Field("filterdesc/digfilt/sos2/a1", TCF_UNALIGNED(r, sos2a1));
  v.Field("filterdesc/digfilt/sos2/a2", TCF_UNALIGNED(r, sos2a2));
  v.Field("filterdesc/digfilt/sos2/b1", TCF_UNALIGNED(r, sos2b1));
  v.Field("filterdesc/digfilt/sos2/b2", TCF_UNALIGNED(r, sos2b2));
  v.Field("filterdesc/digfilt/gain", TCF_UNALIGNED(r, gain));
}

template <class V>
void VisitFields(V& v, qzPKT_ADAPTFILTINFO& r) {
  VisitHeader(v, r.header);
  v.Field("chan", r.chan);
  v.Field("mode", r.mode);
  v.Field("LearningRate", r.learningRate);
  v.Field("RefChan/RefChan_item", r.refchan[0]);
  v.Field("RefChan/RefChan_item<1>", r.refchan[1]);
}

template <class V>
void VisitFields(V& v, qzPKT_LNC& r) {
  VisitHeader(v, r.header);
  v.Field("frequency", r.frequency);
  v.Field("RefChan/RefChan_item", r.refchan);
  v.Field("GlobalMode", r.globalMode);
}

// The output trigger comes last, after the hoops; its processor byte is not stored.
template <class V>
void VisitFields(V& v, qzPKT_CHANINFO& r) {
  VisitHeader(v, r.header);
  v.Field("chan", r.chan);
  v.Field("proc", r.proc);
  v.Field("bank", r.bank);
  v.Field("term", r.term);
  v.Field("caps/chancaps", r.chancaps);
  v.Field("caps/doutcaps", r.doutcaps);
  v.Field("caps/dinpcaps", r.dinpcaps);
  v.Field("caps/aoutcaps", r.aoutcaps);
  v.Field("caps/ainpcaps", r.ainpcaps);
  v.Field("caps/spkcaps", r.spkcaps);
  // The parents scale and filterdesc alternate here, and options, spike and lnc are also left and
  // taken up again further down. A visitor cannot take a parent as finished when a path with
  // another parent follows.
  v.Record("scale/physcalin", r.physcalin);
  v.Record("filterdesc/phyfiltin", r.phyfiltin);
  v.Record("scale/physcalout", r.physcalout);
  v.Record("filterdesc/phyfiltout", r.phyfiltout);
  v.Text("label", r.label, kLabelWidth);
  v.Field("userflags", r.userflags);
  v.Array("position", r.position, 4);
  v.Record("scale/scalin", r.scalin);
  v.Record("scale/scalout", r.scalout);
  v.Field("options/doutopts", r.doutopts);
  v.Field("options/dinpopts", r.dinpopts);
  v.Field("options/aoutopts", r.aoutopts);
  v.Field("eopchar", r.eopchar);
  v.Field("monitor/lowsamples", r.monitorLow);
  v.Field("monitor/highsamples", r.monitorHigh);
  v.Field("monitor/offset", r.monitorOffset);
  v.Field("options/ainpopts", r.ainpopts);
  v.Field("lnc/rate", r.lncrate);
  v.Field("sample/filter", r.smpfilter);
  v.Field("sample/group", r.smpgroup);
  v.Field("sample/dispmin", r.smpdispmin);
  v.Field("sample/dispmax", r.smpdispmax);
  v.Field("spike/filter", r.spkfilter);
  v.Field("spike/dispmax", r.spkdispmax);
  v.Field("lnc/dispmax", r.lncdispmax);
  v.Field("options/spkopts", r.spkopts);
  v.Field("spike/threshold/level", r.spkthrlevel);
  v.Field("spike/threshold/limit", r.spkthrlimit);
  v.Field("spike/group", r.spkgroup);
  // The misspelling is the stored name; files depend on it.
  v.Field("spike/amplituderejecet/positive", r.amplrejpos);
  v.Field("spike/amplituderejecet/negative", r.amplrejneg);
  v.Field("refelecchan", r.refelecchan);
  v.Array("unitmapping", r.unitmapping, static_cast<int>(qzMAX_UNITS));
  // One row per unit and one column per hoop. Swapping the counts would keep the total but put
  // hoops under the wrong unit.
  v.Array2D("spike/hoops", &r.spkhoops[0][0], static_cast<int>(qzMAX_UNITS), static_cast<int>(qzMAX_HOOPS),
            "hoop");
  v.Field("douttrig/type", r.douttrigType);
  v.Field("douttrig/chan", r.douttrigChan);
  v.Field("douttrig/val", r.douttrigVal);
}

template <class V>
void VisitFields(V& v, qzPKT_SS_DETECT& r) {
  VisitHeader(v, r.header);
  v.Field("Threshold", r.threshold);
  v.Field("Multiplier", r.multiplier);
}

template <class V>
void VisitFields(V& v, qzPKT_SS_ARTIF_REJECT& r) {
  VisitHeader(v, r.header);
  v.Field("MaxSimulChans", r.maxSimulChans);
  v.Field("RefractoryCount", r.refractoryCount);
}

template <class V>
void VisitFields(V& v, qzPKT_SS_NOISE_BOUNDARY& r) {
  VisitHeader(v, r.header);
  v.Field("chan", r.chan);
  v.Array("center", r.center, 3);
  v.Array2D("axes", &r.axes[0][0], 3, 3, "axis");
}

template <class V>
void VisitFields(V& v, qzPKT_SS_STATISTICS& r) {
  VisitHeader(v, r.header);
  v.Field("UpdateSpikes", r.updateSpikes);
  v.Field("Autoalg", r.autoalg);
  v.Field("mode", r.mode);
  v.Field("Cluster/MinClusterPairSpreadFactor", r.minClusterPairSpreadFactor);
  v.Field("Cluster/MaxSubclusterSpreadFactor", r.maxSubclusterSpreadFactor);
  v.Field("Cluster/MinClusterHistCorrMajMeasure", r.minClusterHistCorrMajMeasure);
  v.Field("Cluster/MaxClusterPairHistCorrMajMeasure", r.maxClusterPairHistCorrMajMeasure);
  v.Field("Cluster/ClusterHistValleyPercentage", r.clusterHistValleyPercentage);
  v.Field("Cluster/ClusterHistClosePeakPercentage", r.clusterHistClosePeakPercentage);
  v.Field("Cluster/ClusterHistMinPeakPercentage", r.clusterHistMinPeakPercentage);
  v.Field("WaveBasisSize", r.waveBasisSize);
  v.Field("WaveSampleSize", r.waveSampleSize);
}

template <class V>
void VisitFields(V& v, qzPKT_SS_STATUS& r) {
  VisitHeader(v, r.header);
  // Both members yield the same child names, so only the paths given here keep them apart.
  v.Record("cntlUnitStats", r.cntlUnitStats);
  v.Record("cntlNumUnits", r.cntlNumUnits);
}

template <class V>
void VisitFields(V& v, qzPKT_NTRODEINFO& r) {
  VisitHeader(v, r.header);
  v.Field("ntrode", r.ntrode);
  v.Text("label", r.label, kLabelWidth);
  // Rows are feature spaces and columns are units: ellipses[s][u] is element s * qzMAX_UNITS + u.
  v.Array2D("ellipses", &r.ellipses[0][0], static_cast<int>(qzMAX_FEATURE_SPACES), static_cast<int>(qzMAX_UNITS),
            "ellipse");
  v.Field("site", r.site);
  v.Field("featurespace", r.featurespace);
  // The count is the full size of the table, not the value of site.
  v.Array("chan", r.chan, static_cast<int>(qzMAX_NTRODE_SITES));
}

// The mode is stored after "active" and shapes the body that follows it; the trigger
// channel's processor byte is not stored.
template <class V>
void VisitFields(V& v, qzPKT_AOUT_WAVEFORM& r) {
  VisitHeader(v, r.header);
  v.Field("chan", r.chan);
  v.Field("repeats", r.repeats);
  v.Field("trigger/type", r.trigType);
  v.Field("trigger/channel", r.trigChan);
  v.Field("trigger/value", r.trigValue);
  v.Field("number", r.trigNum);
  v.Field("active", r.active);
  // On loading, this call fills r.mode and the next one passes it on by value. With the two
  // swapped, Wave would get the mode the record held before and take the body in the wrong shape.
  v.Field("wave/mode", r.mode);
  v.Wave("wave", r.wave, r.mode);
}

}  // namespace tcfxml
