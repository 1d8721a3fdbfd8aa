/*
 * Writes configuration records straight into the buffers of a test instance, so that code under
 * test reads a made-up rig through the ordinary getters. The constructor fills the system record,
 * and the other methods then fill one record each and stamp its header through MarkReport. Two
 * counters move together in AddChannel: count_ numbers channels across the rig, while the
 * processor's chancount numbers them within it. Numbers passed in count from 1 and are not
 * range-checked, so a test must stay within the buffer's arrays.
 */
#include "Rigtree/core/testing/TestRig.h"

#include "instlib/qzPacket.h"

#include <algorithm>
#include <cstring>

namespace rigtree::testing {
namespace {

template <typename Record>
void MarkReport(Record& record, uint16_t type, uint32_t proc) {
  record.header.chid = qzCHID_CONFIG;
  record.header.type = type;
  // The length is in 32-bit words and leaves out the header, hence the subtraction and the
  // division by 4.
  record.header.dlen = uint16_t((sizeof(Record) - qzPKT_HEADER_SIZE) / 4);
  record.header.instrument = uint8_t(proc - 1);
}

// Clears the field first so that a shorter label leaves no remains of an earlier one. A label of
// 16 characters or more fills the field with no NUL at the end, the case Label16 allows for.
void CopyLabel(char (&field)[16], const char* label) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, label, std::min(std::strlen(label), sizeof field));
}

}  // namespace

TestRig::TestRig(instlib::testing::TestInstance& instance)
    : instance_(instance),
      cfg_(reinterpret_cast<qzCFGBUFF*>(instance.views().cfg)),
      status_(reinterpret_cast<qzSTATUSBUFF*>(instance.views().status)) {
  MarkReport(cfg_->sysinfo, qzTYPE_SYSINFO_REPORT, 1);
  cfg_->sysinfo.sysfreq = 30000;
  cfg_->sysinfo.spikelen = 48;
  cfg_->sysinfo.spikepre = 10;
}

void TestRig::AddProcessor(uint32_t proc, bool running) {
  qzPKT_PROCINFO& record = cfg_->procinfo[proc - 1];
  MarkReport(record, qzTYPE_PROCINFO_REPORT, proc);
  record.proc = proc;
  std::strcpy(record.ident, "Test rig processor");
  record.chanbase = 1;
  record.groupcount = 6;
  record.filtcount = 12;
  // The running state is kept apart from the record, so running = false gives a processor that is
  // described but does not run.
  instance_.SetInstrumentState(proc, running ? qzINSTRUMENT_RUNNING : 0);
}

uint32_t TestRig::AddChannel(uint32_t proc, uint32_t chancaps, const char* label) {
  // Incremented before use: the first channel is number 1, and Chan takes 1 off again to index the
  // array.
  const uint32_t chan = ++count_;
  qzPKT_CHANINFO& record = Chan(chan);
  MarkReport(record, qzTYPE_CHANINFO_REPORT, proc);
  record.chan = ++cfg_->procinfo[proc - 1].chancount;
  record.proc = proc;
  // Banks hold 32 pins and both numbers start at 1, so local channel 32 is bank 1, pin 32, and
  // channel 33 is bank 2, pin 1.
  record.bank = 1 + (record.chan - 1) / 32;
  record.term = 1 + (record.chan - 1) % 32;
  record.chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | chancaps;
  CopyLabel(record.label, label);
  // The status buffer carries its own channel total, which has to keep step with the records.
  status_->counts.total = count_;
  return chan;
}

// Differs from AddAnalogIn by the front-end flag and the spike capability; both kinds are analog
// inputs and can sample.
uint32_t TestRig::AddFrontEnd(uint32_t proc, const char* label) {
  const uint32_t chan = AddChannel(proc, qzCHAN_AINP | qzCHAN_FRONTEND, label);
  Chan(chan).ainpcaps = qzAINP_OPTIONS | qzAINP_SAMPLING | qzAINP_SPIKES;
  return chan;
}

uint32_t TestRig::AddAnalogIn(uint32_t proc, const char* label) {
  const uint32_t chan = AddChannel(proc, qzCHAN_AINP, label);
  Chan(chan).ainpcaps = qzAINP_OPTIONS | qzAINP_SAMPLING;
  return chan;
}

uint32_t TestRig::AddOutput(uint32_t proc, const char* label, bool audio) {
  const uint32_t chan = AddChannel(proc, qzCHAN_AOUT, label);
  qzPKT_CHANINFO& record = Chan(chan);
  record.aoutcaps = audio ? qzAOUT_AUDIO : 0;
  // The two scalings have different ranges, so a test can tell which of them a cell was made from.
  record.scalout = {-32768, 32767, -5000, 5000, 1, "mV"};
  record.physcalout = {-32768, 32767, -8000, 8000, 1, "mV"};
  return chan;
}

// Shares the qzCHAN_DINP kind with AddSerial; only the value of dinpcaps tells the two apart.
uint32_t TestRig::AddDigitalIn(uint32_t proc, const char* label) {
  const uint32_t chan = AddChannel(proc, qzCHAN_DINP, label);
  Chan(chan).dinpcaps = 0x1400;
  return chan;
}

uint32_t TestRig::AddDigitalOut(uint32_t proc, const char* label) {
  const uint32_t chan = AddChannel(proc, qzCHAN_DOUT, label);
  Chan(chan).doutcaps = 0x1;
  Chan(chan).doutopts = qzDOUTOPT_ENABLED;
  return chan;
}

uint32_t TestRig::AddSerial(uint32_t proc, const char* label) {
  const uint32_t chan = AddChannel(proc, qzCHAN_DINP, label);
  Chan(chan).dinpcaps = 0x3F;
  return chan;
}

// Takes one-based channel numbers within the processor. Calling it again replaces the group, and
// entries beyond a shorter new list stay in memory but fall outside length.
void TestRig::SetGroup(uint32_t proc, uint32_t group, const char* label, std::initializer_list<uint16_t> localChans) {
  qzPKT_GROUPINFO& record = cfg_->groupinfo[proc - 1][group - 1];
  MarkReport(record, qzTYPE_GROUPINFO_REPORT, proc);
  record.proc = proc;
  record.group = group;
  CopyLabel(record.label, label);
  record.period = 30;
  record.length = uint32_t(localChans.size());
  std::copy(localChans.begin(), localChans.end(), record.list);
}

void TestRig::SetFilter(uint32_t proc, uint32_t filter, const char* label, uint32_t hpfreq, uint32_t hporder,
                        uint32_t hptype, uint32_t lpfreq, uint32_t lporder, uint32_t lptype) {
  qzPKT_FILTINFO& record = cfg_->filtinfo[proc - 1][filter - 1];
  MarkReport(record, qzTYPE_FILTINFO_REPORT, proc);
  record.proc = proc;
  record.filter = filter;
  CopyLabel(record.desc.label, label);
  record.desc.hpfreq = hpfreq;
  record.desc.hporder = hporder;
  record.desc.hptype = hptype;
  record.desc.lpfreq = lpfreq;
  record.desc.lporder = lporder;
  record.desc.lptype = lptype;
}

// Sites count from 0 within the processor, unlike the channel numbers of SetGroup: {0, 1} means
// its first two channels. The processor is recorded only in the header.
void TestRig::SetNTrode(uint32_t ntrode, uint32_t proc, const char* label, std::initializer_list<uint16_t> sites) {
  qzPKT_NTRODEINFO& record = cfg_->ntrodeinfo[ntrode - 1];
  MarkReport(record, qzTYPE_NTRODEINFO_REPORT, proc);
  record.ntrode = ntrode;
  CopyLabel(record.label, label);
  record.site = uint16_t(sites.size());
  std::copy(sites.begin(), sites.end(), record.chan);
}

// The reference is a channel number within the processor, with 0 for none.
void TestRig::SetLnc(uint32_t proc, uint32_t frequency, uint32_t refchan) {
  qzPKT_LNC& record = cfg_->lnc[proc - 1];
  MarkReport(record, qzTYPE_LNC_REPORT, proc);
  record.frequency = frequency;
  record.refchan = refchan;
}

void TestRig::SetAdaptive(uint32_t proc, uint32_t mode, float rate, uint32_t ref1, uint32_t ref2) {
  qzPKT_ADAPTFILTINFO& record = cfg_->adaptinfo[proc - 1];
  MarkReport(record, qzTYPE_ADAPTFILTINFO_REPORT, proc);
  record.mode = mode;
  record.learningRate = rate;
  record.refchan[0] = ref1;
  record.refchan[1] = ref2;
}

// Changes the values only; the header stamped by the constructor stays valid.
void TestRig::SetSpikeLength(uint32_t length, uint32_t pretrigger) {
  cfg_->sysinfo.spikelen = length;
  cfg_->sysinfo.spikepre = pretrigger;
}

}  // namespace rigtree::testing
