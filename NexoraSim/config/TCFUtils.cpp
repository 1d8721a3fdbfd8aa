/*
 * Moves a whole configuration between a .tcf file, the live configuration buffer and the
 * instruments, with the format object's record as the meeting point. ReadTCF probes the version,
 * lets a reader of the file's kind load it, converts the result into that record and then copies
 * it to the caller or sends it; a null file captures the live buffer instead. WriteTCF stores the
 * record, capturing first when there is no format object. Asynchronous calls queue a task that
 * builds its own TCFUtils and takes the same path synchronously on a worker thread.
 */
#include "NexoraSim/config/TCFUtils.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "NexoraSim/config/TCFLegacyReader.h"
#include "NexoraSim/config/TCFUtilsXml_v1.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzRings.h"
#include "platform/kernel/ThreadProgress.h"

namespace {

// Without a status buffer the counts are zero, so the loops bounded by them do nothing.
qzCHANCOUNTS CountsOf(unsigned instance) {
  const qzSTATUSBUFF* status = qzGetStatusBuffer(instance);
  return status ? status->counts : qzCHANCOUNTS{};
}

// Loops over the noise-boundary and waveform tables stop at the tables' ends, whatever
// the status buffer says.
uint32_t NoiseBoundaryCount(unsigned instance) {
  return std::min(CountsOf(instance).allAnalogIn, qzTCF_NOISE_BOUNDARIES);
}
uint32_t OutputCount(unsigned instance) { return std::min(CountsOf(instance).allOut, qzMAX_AOUTS); }

// Sends a record as the request `type`, with the record's own full length: the length
// stored in a file is never trusted.
template <class Record>
void SendRecord(Record& record, uint16_t type, unsigned instance) {
  record.header.type = type;
  // Counted in 32-bit words after the header: 24 payload bytes give 6. The header is changed in
  // place, so the format object's record keeps this type and length after sending.
  record.header.dlen = static_cast<uint16_t>((sizeof(Record) - qzPKT_HEADER_SIZE) / 4);
  qzSendPacket(&record.header, instance);
}

// Channel kinds matched between a file and the current system, each by its own ordinal.
enum ChanKind { kAnalogInModule, kFrontEnd, kOutput, kSerial, kDigitalIn, kDigitalOut, kKinds };

// The channel of the current system that a stored channel record goes to; 0 for none.
uint32_t TargetChannel(const qzPKT_CHANINFO& r, uint32_t (&ordinals)[kKinds]) {
  // The whole capability word has to match: a channel that is not connected, or has one more bit
  // set, falls to the default and is not sent. Ordinals advance before the lookup, even if it
  // finds nothing, so the third matching output in the file goes to the third output of the
  // current system.
  switch (r.chancaps) {
    case qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP:
      return qzGetNthAnalogInChan(++ordinals[kAnalogInModule]);
    case qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_FRONTEND | qzCHAN_AINP:
      ++ordinals[kFrontEnd];
      // Front-end channels are found by instrument and channel number, not by ordinal; the header
      // counts instruments from 0, the lookup from 1.
      return qzGetSystemChan(r.header.instrument + 1u, r.chan);
    case qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AOUT:
      return qzGetNthAoutChan(++ordinals[kOutput]);
    case qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DINP:
      // Serial inputs share the capability word of digital ones but are counted apart, so they do
      // not shift the digital ordinals.
      if (r.dinpcaps & qzDINP_SERIAL_MASK) return qzGetNthSerialChan(++ordinals[kSerial]);
      return qzGetNthDigitalInChan(++ordinals[kDigitalIn]);
    case qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DOUT:
      return qzGetNthDigitalOutChan(++ordinals[kDigitalOut]);
    default:
      return 0;
  }
}

}  // namespace

TCFUtils::TCFUtils(bool send, bool async, qzTCF* record, Callback callback, unsigned instance)
    : send_(send), callback_(std::move(callback)), async_(async), record_(record), instance_(instance) {
  // Without a record the format object stays null, which is how WriteTCF knows that it has to
  // capture the live configuration first.
  if (record_) {
    EnsureFormat();
    currentVersion_ = format_->GetVersion();
    format_->Record() = *record_;
  }
  FindInstrumentIndex();
}

TCFUtils::TCFUtils(unsigned instance, int currentVersion) : currentVersion_(currentVersion), instance_(instance) {
  FindInstrumentIndex();
}

TCFUtils::~TCFUtils() {
  // The header only declares TCFUtilsXml_v1, and deleting it needs the complete type, so the
  // destructor has to stay in a source file that includes its definition.
  format_.reset();
  currentVersion_ = 0;
  fileVersion_ = 0;
}

void TCFUtils::FindInstrumentIndex() {
  instrumentIndex_ = 0;
  for (uint32_t instrument = 1; instrument <= qzMAX_INSTRUMENTS; ++instrument) {
    if (qzGetInstrumentState(instrument) == qzINSTRUMENT_RUNNING) {
      // Instruments are numbered from 1, the index from 0. The first running one wins; with none
      // running the index stays 0.
      instrumentIndex_ = instrument - 1;
      return;
    }
  }
}

void TCFUtils::EnsureFormat() {
  if (!format_) format_ = std::make_unique<TCFUtilsXml_v1>(instance_);
}

void TCFUtils::Report(qzStateTCF state, unsigned percent, tcf::tcfResult result) const {
  if (callback_) callback_(instance_, result, fileName_.c_str(), state, percent);
}

TCFUtils* TCFUtils::Convert(TCFUtils*) { return nullptr; }

tcf::tcfResult TCFUtils::ReadVersion(const char* file) {
  if (file) fileName_ = file;
  EnsureFormat();
  if (file) {
    const tcf::tcfResult result = format_->ReadVersion(file);
    currentVersion_ = format_->GetVersion();
    fileVersion_ = format_->GetFileVersion();
    binary_ = format_->IsBinary();
    return result;
  }
  currentVersion_ = fileVersion_ = format_->GetVersion();
  format_->SetFileVersion(currentVersion_);
  binary_ = false;
  return tcf::Success;
}

std::unique_ptr<TCFUtils> TCFUtils::CreateReader() const {
  // Relies on ReadVersion having set binary_ and created the format object. An XML file of another
  // version gets no reader, which ReadTCF turns into NotConfigFile.
  if (binary_) return std::make_unique<TCFLegacyReader>(instance_);
  if (format_->GetFileVersion() != TCFUtilsXml_v1::kVersion) return nullptr;
  return std::make_unique<TCFUtilsXml_v1>(instance_);
}

tcf::tcfResult TCFUtils::ReadTCF(const char* file, bool convert) {
  if (file) fileName_ = file;
  tcf::tcfResult result = ReadVersion(file);
  if (result != tcf::Success) return result;
  // The live branch ends within this block: even with send_ set, a captured configuration is not
  // sent back.
  if (!file) {
    const qzCFGBUFF* cfg = qzGetCfgBuffer(instance_);
    if (!cfg || !qzIsRecordPresent(cfg->sysinfo)) return tcf::NoLiveConfiguration;
    CaptureTCF();
    return tcf::Success;
  }
  std::unique_ptr<TCFUtils> reader = CreateReader();
  if (!reader) return tcf::NotConfigFile;
  if (!convert && (currentVersion_ != fileVersion_ || binary_)) return tcf::NeedsConversion;
  if (async_) {
    // The task reads with conversion allowed, so the protocol question is settled here.
    if (!convert) {
      result = format_->CheckVersionAndProtocol(file);
      if (result != tcf::Success) return result;
    }
    // Success here means only that the task was queued; the outcome of the read arrives with the
    // closing callback.
    ReadTCFAsync(file, send_, record_, callback_, instance_);
    return tcf::Success;
  }
  Report(qzSTATE_TCF_READ, 0);
  result = reader->ReadTCF(file, convert);
  Report(qzSTATE_TCF_READ, 100, result);
  if (result == tcf::Success) {
    Report(qzSTATE_TCF_CONVERT, 0);
    // The reader is destroyed on return, so its content has to be in the format record before that
    // is copied out or sent.
    format_->Convert(reader.get());
    Report(qzSTATE_TCF_CONVERT, 100);
    if (record_) *record_ = format_->Record();
    if (send_) result = SendTCF();
  }
  return result;
}

tcf::tcfResult TCFUtils::WriteTCF(const char* file) {
  if (file) fileName_ = file;
  if (async_) {
    WriteTCFAsync(file, record_, callback_, instance_);
    return tcf::Success;
  }
  // A missing format object means that nothing was read or given yet, so the live configuration is
  // captured; if that fails, the write ends before it reaches the file.
  if (!format_) {
    const tcf::tcfResult result = ReadTCF(nullptr, false);
    if (result != tcf::Success) return result;
    if (!format_) return tcf::NothingToWrite;
  }
  Report(qzSTATE_TCF_WRITE, 0);
  const tcf::tcfResult result = format_->WriteTCF(file);
  Report(qzSTATE_TCF_WRITE, 100, result);
  return result;
}

void TCFUtils::CaptureTCF() {
  const qzCFGBUFF* cfg = qzGetCfgBuffer(instance_);
  if (!cfg) return;
  EnsureFormat();
  qzTCF& r = format_->Record();
  // Takes only the filters from qzTCF_FIRST_FILTER on, as set on the first running instrument.
  // Filter numbers count from 1 and the table from 0: a first filter of 5 would start at index 4.
  for (uint32_t i = 0; i < qzTCF_FILTERS; ++i)
    r.filtinfo[i] = cfg->filtinfo[instrumentIndex_][qzTCF_FIRST_FILTER - 1 + i];
  std::copy(std::begin(cfg->chaninfo), std::end(cfg->chaninfo), r.chaninfo);
  std::copy(std::begin(cfg->adaptinfo), std::end(cfg->adaptinfo), r.adaptinfo);
  r.detect = cfg->detect;
  r.artifReject = cfg->artifReject;
  const uint32_t boundaries = NoiseBoundaryCount(instance_);
  std::copy(cfg->noiseBoundary, cfg->noiseBoundary + boundaries, r.noiseBoundary);
  r.statistics = cfg->statistics;
  r.status = cfg->status;
  // The saved value is fixed, whatever had elapsed in the live system; TCFUtilsBinary puts the
  // same 99 into the status it reads.
  r.status.cntlUnitStats.elapsedMinutes = 99.0f;
  r.status.cntlNumUnits.elapsedMinutes = 99.0f;
  r.sysinfo = cfg->sysinfo;
  r.sysinfo.header.type = qzTYPE_SYSINFO_SPKLEN_SET;
  std::copy(std::begin(cfg->ntrodeinfo), std::end(cfg->ntrodeinfo), r.ntrodeinfo);
  for (uint32_t out = 0; out < qzMAX_AOUTS; ++out) {
    for (uint32_t t = 0; t < qzMAX_AOUT_TRIGGERS; ++t) {
      r.waveform[out][t] = cfg->waveform[out][t];
      r.waveform[out][t].active = 0;
    }
  }
  std::copy(std::begin(cfg->lnc), std::end(cfg->lnc), r.lnc);
  if (record_) *record_ = r;
}

tcf::tcfResult TCFUtils::SendTCF() {
  if (!format_) return tcf::NoFormatObject;
  Report(qzSTATE_TCF_SEND, 0);
  qzTCF& r = format_->Record();
  const unsigned instance = instance_;

  for (qzPKT_FILTINFO& filter : r.filtinfo) {
    if (filter.filter == 0) continue;
    // Each used filter goes to every running instrument with its numbers rewritten: with 1 and 3
    // running, it is sent with header index 0 and proc 1, then with index 2 and proc 3.
    for (uint32_t instrument = 1; instrument <= qzMAX_INSTRUMENTS; ++instrument) {
      if (qzGetInstrumentState(instrument) != qzINSTRUMENT_RUNNING) continue;
      filter.header.instrument = static_cast<uint8_t>(instrument - 1);
      filter.proc = instrument;
      SendRecord(filter, qzTYPE_FILTINFO_SET, instance);
    }
  }

  uint32_t ordinals[kKinds] = {};
  for (qzPKT_CHANINFO& chan : r.chaninfo) {
    if (chan.chan == 0) continue;
    // Has to come before chan is overwritten, since the lookup reads the stored number.
    const uint32_t target = TargetChannel(chan, ordinals);
    if (target == 0) continue;
    chan.chan = qzGetLocalChanChecked(target);
    chan.header.instrument = static_cast<uint8_t>(chan.proc - 1);
    SendRecord(chan, qzTYPE_CHANINFO_SET, instance);
  }

  if (r.statistics.header.type != 0) SendRecord(r.statistics, qzTYPE_SS_STATISTICS_SET, instance);
  const uint32_t boundaries = NoiseBoundaryCount(instance);
  for (uint32_t i = 0; i < boundaries; ++i)
    if (r.noiseBoundary[i].chan != 0) SendRecord(r.noiseBoundary[i], qzTYPE_SS_NOISE_BOUNDARY_SET, instance);
  if (r.detect.header.type != 0) SendRecord(r.detect, qzTYPE_SS_DETECT_SET, instance);
  if (r.artifReject.header.type != 0) SendRecord(r.artifReject, qzTYPE_SS_ARTIF_REJECT_SET, instance);
  if (r.sysinfo.header.type != 0) SendRecord(r.sysinfo, qzTYPE_SYSINFO_SPKLEN_SET, instance);
  for (qzPKT_LNC& lnc : r.lnc)
    if (lnc.header.type != 0) SendRecord(lnc, qzTYPE_LNC_SET, instance);

  const uint32_t outputs = OutputCount(instance);
  // Outputs count from 1 and waveform rows from 0; the cap in OutputCount keeps i - 1 inside the
  // table.
  for (uint32_t i = 1; i <= outputs; ++i) {
    const uint32_t output = qzGetNthAoutChan(i);
    if (output == 0) continue;
    for (qzPKT_AOUT_WAVEFORM& wave : r.waveform[i - 1]) {
      if (wave.chan == 0) continue;
      wave.chan = static_cast<uint16_t>(qzGetLocalChanChecked(output));
      wave.header.instrument = static_cast<uint8_t>(qzGetChanProc(output) - 1);
      SendRecord(wave, qzTYPE_AOUT_WAVEFORM_SET, instance);
    }
  }

  for (uint32_t n = 1; n <= qzMAX_NTRODES; ++n) {
    qzPKT_NTRODEINFO& ntrode = r.ntrodeinfo[n - 1];
    char label[16] = {};
    // An n-trode is sent only if the current system knows the same number, gives it a label and
    // has it on the instrument named in the record.
    if (ntrode.ntrode == 0 || qzGetNTrodeInfo(n, label, nullptr, nullptr, nullptr, nullptr) != 0) continue;
    if (label[0] == '\0' || qzGetNTrodeProc(n) != ntrode.header.instrument + 1u) continue;
    SendRecord(ntrode, qzTYPE_NTRODEINFO_SET, instance);
  }

  for (qzPKT_ADAPTFILTINFO& adapt : r.adaptinfo)
    if (adapt.header.type != 0) SendRecord(adapt, qzTYPE_ADAPTFILTINFO_SET, instance);
  if (r.status.header.type != 0) {
    // Cleared in the format record itself, so a later write from this object stores 0 as well.
    r.status.cntlNumUnits.mode = 0;
    SendRecord(r.status, qzTYPE_SS_STATUS_SET, instance);
  }
  Report(qzSTATE_TCF_SEND, 100);
  return tcf::Success;
}

// ---- Tasks on the worker pool ----

namespace {

// A close waits for the file read or written in the background (QThreadPool::waitForDone):
// the task is work it waits for, which goes forward however slow the disk.
void ReadTCFTask(const std::string& file, bool send, qzTCF* record, const TCFUtils::Callback& callback,
                 unsigned instance) {
  const platform::AwaitedWork awaited;
  if (callback) callback(instance, tcf::Success, file.c_str(), qzSTATE_TCF_READ_TASK, 0);
  tcf::tcfResult result;
  {
    // Built with async false, so the read runs here instead of queueing another task. The inner
    // scope ends the object before the closing callback, after which the caller may release the
    // record.
    TCFUtils utils(send, false, record, callback, instance);
    result = utils.ReadTCF(file.c_str(), true);
  }
  if (callback) callback(instance, result, file.c_str(), qzSTATE_TCF_READ_TASK, 100);
}

// Runs at the lowest priority and gives the pool thread its priority back afterwards.
void WriteTCFTask(const std::string& file, const std::shared_ptr<qzTCF>& copy, const TCFUtils::Callback& callback,
                  unsigned instance) {
  const platform::AwaitedWork awaited;
  QThread* thread = QThread::currentThread();
  const QThread::Priority priority = thread->priority();
  thread->setPriority(QThread::LowestPriority);
  if (callback) callback(instance, tcf::Success, file.c_str(), qzSTATE_TCF_WRITE_TASK, 0);
  tcf::tcfResult result;
  {
    // An empty first channel record means that no configuration was given; the null record then
    // makes WriteTCF capture the live one.
    qzTCF* record = qzIsRecordPresent(copy->chaninfo[0]) ? copy.get() : nullptr;
    TCFUtils utils(false, false, record, callback, instance);
    result = utils.WriteTCF(file.c_str());
  }
  if (callback) callback(instance, result, file.c_str(), qzSTATE_TCF_WRITE_TASK, 100);
  // setPriority does not accept InheritPriority, which priority() can return, so normal priority
  // stands in for it.
  thread->setPriority(priority == QThread::InheritPriority ? QThread::NormalPriority : priority);
}

}  // namespace

void ReadTCFAsync(const char* file, bool send, qzTCF* record, TCFUtils::Callback callback, unsigned instance) {
  // The path is copied because the caller's pointer may be gone when the task runs; record is
  // captured as a plain pointer.
  std::string name = file ? file : "";
  QtConcurrent::run(QThreadPool::globalInstance(), [name, send, record, callback, instance] {
    ReadTCFTask(name, send, record, callback, instance);
  });
}

void WriteTCFAsync(const char* file, const qzTCF* record, TCFUtils::Callback callback, unsigned instance) {
  std::string name = file ? file : "";
  // Shared, so that copying the lambda does not copy the large record again.
  auto copy = record ? std::make_shared<qzTCF>(*record) : std::make_shared<qzTCF>();
  QtConcurrent::run(QThreadPool::globalInstance(), [name, copy, callback, instance] {
    WriteTCFTask(name, copy, callback, instance);
  });
}
