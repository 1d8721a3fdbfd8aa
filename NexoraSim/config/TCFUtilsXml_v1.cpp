/*
 * Moves one in-memory configuration record to and from an XML tree. Writing turns a copy of the
 * record into a list of section items and hands that list to the document as the root's value;
 * reading opens the root and lets one reader per section fill the record in place. Sections are
 * found by path, so the names in both directions must agree. Without conversion, the record is
 * touched only after version and protocol match. The writer closes the root with saving on, the
 * reading paths close it with saving off.
 */
#include "NexoraSim/config/TCFUtilsXml_v1.h"

#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <QXmlStreamReader>

#include <cstring>

#include "NexoraSim/config/ReadOnlyFile.h"
#include "NexoraSim/config/TCFLegacyReader.h"
#include "NexoraSim/config/XmlDocument.h"
#include "NexoraSim/config/XmlItemMakers.h"
#include "NexoraSim/config/XmlRecordReaders.h"
#include "instlib/qzGetters.h"

namespace {

const QString kRoot = QStringLiteral("TCF");

QString ProtocolText() {
  return QStringLiteral("%1.%2").arg(TCFUtilsXml_v1::kProtocolMajor).arg(TCFUtilsXml_v1::kProtocolMinor);
}

// The sections in the order of the document; a private copy, because building items
// terminates the text fields.
QVariantList SectionItems(qzTCF& r) {
  // A slash in a name nests: "Sorting/Statistics" becomes a Statistics element inside a Sorting
  // group, and the later Sorting entries reuse the group the first one made.
  QVariantList sections;
  QVariant item;
  sections << MakeFiltInfoArrayItem(item, r.filtinfo, qzTCF_FILTERS, "FilterInfo");
  // Every present channel record, whatever the instance has counted so far.
  sections << MakeChanInfoArrayItem(item, r.chaninfo, qzMAX_CHANS, "ChanInfo");
  sections << MakeStatisticsItem(item, r.statistics, "Sorting/Statistics");
  sections << MakeNoiseBoundaryArrayItem(item, r.noiseBoundary, qzTCF_NOISE_BOUNDARIES, "Sorting/NoiseBoundary");
  sections << MakeDetectItem(item, r.detect, "Sorting/Detect");
  sections << MakeArtifRejectItem(item, r.artifReject, "Sorting/ArtifactReject");
  sections << MakeSSStatusItem(item, r.status, "Sorting/Status");
  sections << MakeSysInfoItem(item, r.sysinfo, "SysInfo");
  sections << MakeLncArrayItem(item, r.lnc, qzMAX_INSTRUMENTS, "LNC");
  sections << MakeAoutWaveformArray2DItem(item, &r.waveform[0][0], qzMAX_AOUTS, qzMAX_AOUT_TRIGGERS,
                                          "AnalogOutput/Waveforms", "Waveform");
  sections << MakeNTrodeInfoArrayItem(item, r.ntrodeinfo, qzMAX_NTRODES, "NTrodeInfo");
  sections << MakeAdaptFiltInfoArrayItem(item, r.adaptinfo, qzMAX_INSTRUMENTS, "AdaptInfo");
  return sections;
}

void ReadSections(XmlDocument& doc, qzTCF& r) {
  ReadFiltInfoArray(doc, r.filtinfo, qzTCF_FILTERS, "FilterInfo");
  ReadChanInfoArray(doc, r.chaninfo, qzMAX_CHANS, "ChanInfo");
  // BeginGroup returns true when it had to create the group, so a file without a Sorting section
  // skips these readers and the record keeps its values. The group is open either way, which is
  // why EndGroup stands outside the condition.
  if (!doc.BeginGroup("Sorting")) {
    ReadStatistics(doc, r.statistics, "Statistics");
    ReadNoiseBoundaryArray(doc, r.noiseBoundary, qzTCF_NOISE_BOUNDARIES, "NoiseBoundary");
    ReadDetect(doc, r.detect, "Detect");
    ReadArtifReject(doc, r.artifReject, "ArtifactReject");
    ReadSSStatus(doc, r.status, "Status");
  }
  doc.EndGroup(true);
  ReadSysInfo(doc, r.sysinfo, "SysInfo");
  ReadLncArray(doc, r.lnc, qzMAX_INSTRUMENTS, "LNC");
  ReadAoutWaveformArray2D(doc, &r.waveform[0][0], qzMAX_AOUTS, qzMAX_AOUT_TRIGGERS, "AnalogOutput/Waveforms");
  ReadNTrodeInfoArray(doc, r.ntrodeinfo, qzMAX_NTRODES, "NTrodeInfo");
  ReadAdaptFiltInfoArray(doc, r.adaptinfo, qzMAX_INSTRUMENTS, "AdaptInfo");
}

// Root version and protocol, with the root open.
tcf::tcfResult CheckOpenDocument(XmlDocument& doc) {
  // A missing or non-numeric Version attribute converts to 0 and so counts as a different version.
  if (doc.GetAttribute("Version").toInt() != TCFUtilsXml_v1::kVersion) return tcf::NeedsConversion;
  // A missing path is created in memory and reads as an empty string, which gives ProtocolDiffers.
  // The single EndGroup closes all three levels and leaves the root open for the caller.
  doc.BeginGroup("Session/Version/Protocol");
  const QString protocol = doc.ReadValue(QString()).toString().trimmed();
  doc.EndGroup(true);
  return protocol == ProtocolText() ? tcf::Success : tcf::ProtocolDiffers;
}

// An old stored packet (header and area) into the current record, cut to what both hold.
template <class Old, class Record>
void ConvertPacket(const Old& area, Record& record) {
  ConvertLegacyPacket(&area, sizeof area, &record, sizeof record);
}

// The legacy areas have no filter, LNC or waveform data, so r keeps what it held there. The loops
// run to the legacy counts of 160, 144 and 72, which the arrays in r must be able to hold; the one
// adaptive-filter area goes to the first instrument.
void ConvertLegacy(const TCFUtilsBinary& b, qzTCF& r) {
  for (unsigned i = 0; i < TCFUtilsBinary::kChannels; ++i) r.chaninfo[i] = b.chaninfo[i];
  ConvertPacket(b.adaptinfo, r.adaptinfo[0]);
  ConvertPacket(b.detect, r.detect);
  ConvertPacket(b.artifReject, r.artifReject);
  for (unsigned i = 0; i < TCFUtilsBinary::kNoiseBoundaries; ++i) ConvertPacket(b.noiseBoundary[i], r.noiseBoundary[i]);
  ConvertPacket(b.statistics, r.statistics);
  ConvertPacket(b.status, r.status);
  ConvertPacket(b.sysinfo, r.sysinfo);
  for (unsigned i = 0; i < TCFUtilsBinary::kNTrodes; ++i) ConvertPacket(b.ntrodeinfo[i], r.ntrodeinfo[i]);
}

}  // namespace

QString TCFFileName(const char* file) { return file ? QFile::decodeName(file) : QString(); }

TCFUtilsXml_v1::TCFUtilsXml_v1(unsigned instance)
    : TCFUtils(instance, kVersion), record_(std::make_unique<qzTCF>()) {}

TCFUtilsXml_v1::~TCFUtilsXml_v1() = default;

QString TCFUtilsXml_v1::FirmwareText(uint32_t idcode) {
  const uint32_t b0 = idcode & 0xFF, b1 = (idcode >> 8) & 0xFF, b2 = (idcode >> 16) & 0xFF, b3 = idcode >> 24;
  return QStringLiteral("%1.%2.%3%4%5")
      .arg(b0)
      .arg(b1, 2, 10, QLatin1Char('0'))
      .arg(b2, 2, 10, QLatin1Char('0'))
      .arg(b3 == 0 ? QStringLiteral(".") : QStringLiteral(" Beta "))
      .arg(b3, 2, 10, QLatin1Char('0'));
}

// The scan stops at the first TCF start element, so damage further down shows only when the
// document is loaded. Well-formed XML without such an element is a Success with file version 0.
tcf::tcfResult TCFUtilsXml_v1::ReadVersion(const char* file) {
  if (file) fileName_ = file;
  if (FileLargerThan(file, kMaxConfigurationFileBytes)) return tcf::TooLarge;
  QFile stream(TCFFileName(file));
  if (!stream.open(QIODevice::ReadOnly)) return tcf::CannotOpen;
  fileVersion_ = 0;
  binary_ = false;
  QXmlStreamReader reader(&stream);
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == kRoot) {
      bool ok = false;
      const int version = reader.attributes().value(QStringLiteral("Version")).toInt(&ok);
      fileVersion_ = ok ? version : 0;
      break;
    }
  }
  // Leaving the loop by break means no error, so the legacy probe runs only for content that fails
  // as XML before a TCF element appears.
  const bool notXml = reader.hasError();
  stream.close();
  if (!notXml) return tcf::Success;
  TCFLegacyReader legacy(instance_);
  const tcf::tcfResult result = legacy.ReadVersion(file);
  fileVersion_ = legacy.GetFileVersion();
  binary_ = legacy.IsBinary();
  return result;
}

tcf::tcfResult TCFUtilsXml_v1::CheckVersionAndProtocol(const char* file) const {
  if (FileLargerThan(file, kMaxConfigurationFileBytes)) return tcf::TooLarge;
  XmlDocument doc(TCFFileName(file), true);
  if (doc.LoadFailed()) return tcf::NotConfigFile;
  doc.BeginGroup(kRoot);
  const tcf::tcfResult result = CheckOpenDocument(doc);
  doc.EndGroup(false);
  return result;
}

// A document that does not load is refused rather than read as an empty configuration.
tcf::tcfResult TCFUtilsXml_v1::ReadTCF(const char* file, bool convert) {
  if (file) fileName_ = file;
  if (FileLargerThan(file, kMaxConfigurationFileBytes)) return tcf::TooLarge;
  XmlDocument doc(TCFFileName(file), true);
  if (doc.LoadFailed()) return tcf::NotConfigFile;
  doc.BeginGroup(kRoot);
  tcf::tcfResult result = tcf::Success;
  if (!convert) result = CheckOpenDocument(doc);
  if (result == tcf::Success) ReadSections(doc, *record_);
  // Opening missing groups may have added elements to the tree; saving here would write them into
  // the file being read.
  doc.EndGroup(false);
  return result;
}

tcf::tcfResult TCFUtilsXml_v1::WriteTCF(const char* file) {
  if (file) fileName_ = file;
  auto copy = std::make_unique<qzTCF>(*record_);
  const QVariantList sections = SectionItems(*copy);
  const QString author = QSysInfo::machineHostName().left(256);

  XmlDocument doc(TCFFileName(file), false);
  doc.BeginGroup(kRoot, "Version", kVersion, sections);
  doc.BeginGroup("Session");
  doc.BeginGroup("Version");
  doc.AddElement("Protocol", QString(), QVariant(), ProtocolText());
  doc.AddElement("Tessaly", QString(), QVariant(), QStringLiteral("7.7.0"));
  uint8_t proc[sizeof(qzPKT_PROCINFO) - 20];
  if (qzGetProcInfo(1, proc, instance_) == 0) {
    uint32_t idcode = 0;
    std::memcpy(&idcode, proc, sizeof idcode);
    // The text follows the four id bytes; strnlen limits it to 64 bytes in case it has no
    // terminator.
    const char* ident = reinterpret_cast<const char*>(proc + 4);
    doc.AddElement("NSP", QString(), QVariant(), FirmwareText(idcode));
    doc.AddElement("ID", QString(), QVariant(), QString::fromUtf8(ident, static_cast<int>(strnlen(ident, 64))));
  }
  doc.AddElement("Original", QString(), QVariant(), fileVersion_);
  doc.EndGroup(true);
  doc.AddElement("Author", QString(), QVariant(), author);
  doc.AddElement("Date", QString(), QVariant(), QDateTime::currentDateTime());
  doc.EndGroup(true);
  // Only this close leaves no element open and therefore writes the file; EndGroup returns true
  // when that save fails.
  return doc.EndGroup(true) ? tcf::CannotWrite : tcf::Success;
}

// A null pointer or another reader type matches neither cast and leaves the record as it was. The
// file version is not taken over; SetFileVersion sets it separately.
TCFUtils* TCFUtilsXml_v1::Convert(TCFUtils* from) {
  if (auto* xml = dynamic_cast<TCFUtilsXml_v1*>(from)) {
    if (xml != this) *record_ = *xml->record_;
  } else if (auto* legacy = dynamic_cast<TCFLegacyReader*>(from)) {
    ConvertLegacy(legacy->Areas(), *record_);
  }
  return this;
}
