/*
 * Moves waveform slots between the configuration image of an instance and an XML file. A save
 * copies the slots of one output, clears their active flags and writes them with a Session block
 * on versions, author and date. A load runs each record through IsValidRecord and MakeRequest
 * inside ReadRecords, and only when the whole file has passed does ReadWCF address the records
 * with FitToOutput and send them. The option change that starts waveform play comes last, after
 * the waveforms it is to play.
 */
#include "Optiform/wcf/WCFUtils.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cstring>

#include "NexoraSim/config/TCFUtilsXml_v1.h"
#include "NexoraSim/config/XmlDocument.h"
#include "NexoraSim/config/XmlItemMakers.h"
#include "NexoraSim/config/XmlRecordReaders.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"

namespace wcf {
namespace {

const QString kRoot = QStringLiteral("WCF");
const QString kWaveforms = QStringLiteral("Waveforms/Waveform");
constexpr int kFileVersion = 1;
// The payload length in 32-bit words, without the header: 252 words are 1008 bytes. The assertion
// below stops the build if the record's layout changes size.
constexpr uint16_t kRequestWords = (sizeof(qzPKT_AOUT_WAVEFORM) - qzPKT_HEADER_SIZE) / 4;
static_assert(kRequestWords == 252);
constexpr uint32_t kMonitorBits = qzAOUTOPT_CONTINUOUS | qzAOUTOPT_SPIKES;
constexpr uint32_t kWaveformPlay = 0x200;

// Needs digmax >= 0, since std::clamp is undefined for a lower bound above the upper one;
// FitToOutput returns before calling it otherwise. The range is symmetric: with 32767, -32768
// becomes -32767.
int16_t Held(int16_t value, int16_t digmax) { return int16_t(std::clamp<int>(value, -digmax, digmax)); }

bool IsWaveformOutput(uint32_t chan, unsigned instance) {
  // Only the status of the lookup counts here; WriteWCF looks the index up again when it needs it.
  uint32_t index = 0;
  return (qzIsChanAnalogOut(chan, instance) || qzIsChanAudioOut(chan, instance)) &&
         qzGetAoutIndex(chan, &index, instance) == 0;
}

}  // namespace

const char* ResultText(int result) {
  switch (result) {
    case kOk: return "";
    case kCannotWrite: return "Write failed";
    case kNotAnOutput: return "The channel is not an analog or audio output with waveforms.";
    case kCannotRead: return "The file could not be read.";
    case kNotWaveformFile: return "The file is not a waveform configuration file.";
    case kNoWaveforms: return "The file holds no waveforms.";
    case kBadWaveform: return "The file holds an invalid waveform; nothing was loaded.";
    default: return "The waveforms could not be loaded.";
  }
}

bool IsValidRecord(const qzPKT_AOUT_WAVEFORM& r) {
  if (r.trigNum >= qzMAX_AOUT_TRIGGERS || r.mode > qzWAVEMODE_SINE || r.trigType > qzWAVETRIG_EXTENSION) return false;
  // The phase count has a meaning only for a phase list, so other modes are not refused for it.
  return r.mode != qzWAVEMODE_PHASES || (r.wave.parameters.phases >= 1 && r.wave.parameters.phases <= qzMAX_PHASES);
}

void MakeRequest(qzPKT_AOUT_WAVEFORM& r) {
  r.header = qzPKT_HEADER{};
  r.header.chid = qzCHID_CONFIG;
  r.header.type = qzTYPE_AOUT_WAVEFORM_SET;
  r.header.dlen = kRequestWords;
  r.active = r.active != 0;
  // Starts from zeros and copies only what the mode uses, so leftovers from the file are not sent.
  // With 2 phases and durations 30, 60, 90, the request holds 30, 60, 0.
  qzWaveformData wave{};
  wave.offset = r.wave.offset;
  if (r.mode == qzWAVEMODE_SINE) {
    wave.sine = r.wave.sine;
  } else if (r.mode == qzWAVEMODE_PHASES) {
    const qzWavePhases& from = r.wave.parameters;
    const int n = qzWavePhaseCount(r.wave);
    wave.parameters.seq = from.seq;
    wave.parameters.total = from.total;
    wave.parameters.phases = from.phases;
    std::copy_n(from.duration, n, wave.parameters.duration);
    std::copy_n(from.amplitude, n, wave.parameters.amplitude);
  } else {
    // Neither sine nor phase list: the offset goes too, leaving the wave data all zero.
    wave.offset = 0;
  }
  r.wave = wave;
}

void FitToOutput(qzPKT_AOUT_WAVEFORM& r, uint8_t instrument, uint16_t localChan, int16_t digmax) {
  r.header.instrument = instrument;
  r.chan = localChan;
  // Without a positive maximum there is no range to hold to; the address is already set and the
  // levels stay as read.
  if (digmax <= 0) return;
  r.wave.offset = Held(r.wave.offset, digmax);
  if (r.mode == qzWAVEMODE_SINE) r.wave.sine.amplitude = Held(r.wave.sine.amplitude, digmax);
  if (r.mode != qzWAVEMODE_PHASES) return;
  for (int i = 0; i < qzWavePhaseCount(r.wave); ++i)
    r.wave.parameters.amplitude[i] = Held(r.wave.parameters.amplitude[i], digmax);
}

int ReadRecords(const char* path, std::vector<qzPKT_AOUT_WAVEFORM>& records) {
  // Cleared first, so a caller that reuses the vector gets no old records with an error code.
  records.clear();
  const QFileInfo info(TCFFileName(path));
  // The size is checked before the document is opened, so an oversized file is never parsed.
  if (path == nullptr || !info.isFile() || !info.isReadable() || info.size() > kMaxFileBytes) return kCannotRead;
  XmlDocument doc(TCFFileName(path), true);
  if (doc.LoadFailed()) return kCannotRead;
  // Opening a group that is not there creates it: such a document is no waveform file.
  const bool noRoot = doc.BeginGroup(kRoot);
  // Zeroed so that entries the reader does not fill keep chan 0, the mark by which the loop below
  // skips them.
  qzPKT_AOUT_WAVEFORM table[qzMAX_AOUT_TRIGGERS] = {};
  if (!noRoot) ReadAoutWaveformArray(doc, table, int(qzMAX_AOUT_TRIGGERS), kWaveforms);
  doc.EndGroup(false);
  if (noRoot) return kNotWaveformFile;
  for (qzPKT_AOUT_WAVEFORM& record : table) {
    if (record.chan == 0) continue;
    if (!IsValidRecord(record)) {
      // Drops the good records already collected, so one bad slot refuses the whole file.
      records.clear();
      return kBadWaveform;
    }
    MakeRequest(record);
    records.push_back(record);
  }
  return records.empty() ? kNoWaveforms : kOk;
}

}  // namespace wcf

WCFUtils::WCFUtils(bool flag, int instance) : m_bFlag(flag), m_nInstance(instance) {}

WCFUtils::~WCFUtils() = default;

int WCFUtils::ReadWCF(const char* path, uint16_t channel) {
  // The name is kept even if the load is then refused.
  if (path) m_strFileName = path;
  const unsigned instance = unsigned(m_nInstance);
  // A channel that cannot be looked up is refused: no lookup failure becomes an address.
  const uint32_t proc = qzGetChanProc(channel, instance);
  const uint32_t local = qzGetLocalChan(channel, instance);
  if (!wcf::IsWaveformOutput(channel, instance) || proc == 0 || local == 0) return wcf::kNotAnOutput;
  std::vector<qzPKT_AOUT_WAVEFORM> records;
  if (const int result = wcf::ReadRecords(path, records); result != wcf::kOk) return result;
  // Starts at zero: if the lookup fills nothing in, digmax is 0 and FitToOutput leaves the levels
  // alone.
  qzSCALING physical{};
  qzGetAoutCaps(channel, nullptr, &physical, nullptr, instance);
  for (qzPKT_AOUT_WAVEFORM& record : records) {
    // Processors count from 1 and instruments from 0, so processor 2 becomes instrument 1. The
    // check for proc == 0 above keeps this from wrapping to 255.
    wcf::FitToOutput(record, uint8_t(proc - 1), uint16_t(local), physical.digmax);
    qzSendPacket(&record.header, instance);
  }
  uint32_t options = 0, monitor = 0, trigger = 0;
  int32_t value = 0;
  qzGetAoutOptions(channel, &options, &monitor, &trigger, &value, instance);
  // The other option bits, monitor and trigger go back as they were read; the value is set to 0.
  qzSetAoutOptions(channel, (options & ~wcf::kMonitorBits) | wcf::kWaveformPlay, monitor, trigger, 0, instance);
  return wcf::kOk;
}

int WCFUtils::WriteWCF(const char* path, uint16_t channel) {
  if (path) m_strFileName = path;
  const unsigned instance = unsigned(m_nInstance);
  uint32_t index = 0;
  const qzCFGBUFF* cfg = qzGetCfgBuffer(instance);
  if (!cfg || !wcf::IsWaveformOutput(channel, instance) || qzGetAoutIndex(channel, &index, instance) != 0 ||
      index >= qzMAX_AOUTS)
    return wcf::kNotAnOutput;
  qzPKT_AOUT_WAVEFORM table[qzMAX_AOUT_TRIGGERS];
  // Works on a copy, so clearing active does not touch the live configuration image.
  std::memcpy(table, cfg->waveform[index], sizeof table);
  for (qzPKT_AOUT_WAVEFORM& record : table) record.active = 0;
  QVariant waveforms;
  MakeAoutWaveformArrayItem(waveforms, table, int(qzMAX_AOUT_TRIGGERS), wcf::kWaveforms);

  XmlDocument doc(TCFFileName(path), false);
  // Opens the root with the waveforms inside; Session and its Version nest below it, matched by
  // the three EndGroup calls.
  doc.BeginGroup(wcf::kRoot, QStringLiteral("Version"), wcf::kFileVersion, QVariantList{waveforms});
  doc.BeginGroup(QStringLiteral("Session"));
  doc.BeginGroup(QStringLiteral("Version"));
  doc.AddElement(QStringLiteral("Protocol"), QString(), QVariant(),
                 QStringLiteral("%1.%2").arg(TCFUtilsXml_v1::kProtocolMajor).arg(TCFUtilsXml_v1::kProtocolMinor));
  doc.AddElement(QStringLiteral("Tessaly"), QString(), QVariant(), QStringLiteral("7.7.0"));
  uint8_t proc[sizeof(qzPKT_PROCINFO) - 20];
  // Describes processor 1, whichever processor the output belongs to. If the lookup fails, both
  // elements are left out and the save goes on.
  if (qzGetProcInfo(1, proc, instance) == 0) {
    uint32_t idcode = 0;
    std::memcpy(&idcode, proc, sizeof idcode);
    const char* ident = reinterpret_cast<const char*>(proc + 4);
    doc.AddElement(QStringLiteral("NSP"), QString(), QVariant(), TCFUtilsXml_v1::FirmwareText(idcode));
    // The length is capped at 64 bytes because the text may fill its field without a terminating
    // zero.
    doc.AddElement(QStringLiteral("ID"), QString(), QVariant(), QString::fromUtf8(ident, int(strnlen(ident, 64))));
  }
  doc.EndGroup(true);
  doc.AddElement(QStringLiteral("Author"), QString(), QVariant(), QSysInfo::machineHostName().left(255));
  doc.AddElement(QStringLiteral("Date"), QString(), QVariant(),
                 QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
  doc.EndGroup(true);
  // Closing the root decides the result: true means failure, such as a folder that does not exist.
  return doc.EndGroup(true) ? wcf::kCannotWrite : wcf::kOk;
}
