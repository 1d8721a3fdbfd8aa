/*
 * Fills configuration records from an XML document, one element at a time. For a record,
 * tcfxml::VisitFields drives a RecordReader, whose methods call back into the number, text, record
 * and array readers, so nested records recurse. BeginGroup gives false when the element is there,
 * and every BeginGroup is matched by EndGroup(true) whether it was or not, which keeps paths
 * relative to the caller's element. Targets are written only while their element is open, so what
 * the document lacks keeps its earlier value. Entries of an array first get a slot, by key or by
 * position, and are then read like single values or records.
 */
#include "NexoraSim/config/XmlRecordReaders.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "NexoraSim/config/TCFRecordFields.h"
#include "instlib/qzChannels.h"
#include "instlib/qzRecordText.h"

namespace {

// Conversion target of each field type.
template <class T>
constexpr int kTargetType = 0;
// Each field type needs its own line here: a type without one keeps 0, which names no usable Qt
// type, and ReadNumber would then store 0 whatever the element holds.
template <> constexpr int kTargetType<uint8_t> = QMetaType::UChar;
template <> constexpr int kTargetType<int16_t> = QMetaType::Short;
template <> constexpr int kTargetType<uint16_t> = QMetaType::UShort;
template <> constexpr int kTargetType<int32_t> = QMetaType::Int;
template <> constexpr int kTargetType<uint32_t> = QMetaType::UInt;
template <> constexpr int kTargetType<float> = QMetaType::Float;
template <> constexpr int kTargetType<double> = QMetaType::Double;

QString Path(const char* path) { return QString::fromLatin1(path); }

// Index 0 gives the bare name and index 2 gives "name<2>", so the first child of a name carries no
// suffix.
QString Address(const QString& name, int index) {
  return index > 0 ? QStringLiteral("%1<%2>").arg(name).arg(index) : name;
}

// The addresses of the current element's children: the k-th child of a name is "name<k>".
QStringList ChildAddresses(const XmlDocument& doc) {
  // Children a, b, a give "a", "b", "a<1>": the counter runs per name, while the list keeps
  // document order, which the array readers use as the position.
  QStringList addresses;
  QMap<QString, int> counts;
  for (const QString& name : doc.ChildNames(-1)) {
    const int k = counts.value(name, 0);
    counts.insert(name, k + 1);
    addresses.append(Address(name, k));
  }
  return addresses;
}

// An element that is present always changes the field: to the converted value, or to 0 when the
// conversion fails, as with the text "abc". Only a missing element preserves the old number.
template <class T>
void ReadNumber(XmlDocument& doc, T& field, const QString& path) {
  if (!doc.BeginGroup(path)) {
    QVariant value = doc.ReadValue(QVariant());
    // convert changes the variant in place, so value<T>() then finds exactly the target type. An
    // invalid variant, the default passed above, does not convert and ends as 0.
    if (value.userType() == kTargetType<T> || value.convert(kTargetType<T>))
      field = value.value<T>();
    else
      field = 0;
  }
  doc.EndGroup(true);
}

// Declared ahead because the templates call each other in a circle: RecordReader needs these, and
// ReadRecord needs RecordReader.
template <class T>
void ReadArray(XmlDocument& doc, T* first, int count, const QString& path);
template <class T>
void ReadArray2D(XmlDocument& doc, T* first, int rows, int cols, const QString& path);
template <class Record>
void ReadRecord(XmlDocument& doc, Record& record, const QString& path);

// Reads the fields a record's description names.
struct RecordReader {
  // Held by reference, since all fields are read through the one document, whose open element
  // ReadRecord has just set.
  XmlDocument& doc;

  template <class T>
  void Field(const char* path, T& field) {
    ReadNumber(doc, field, Path(path));
  }
  template <class T>
  void Field(const char* path, tcfxml::Unaligned<T> field) {
    // The number passes through a local that starts with the present value. When the element is
    // missing the local stays untouched, and Set writes the old number back.
    T value = field.Get();
    ReadNumber(doc, value, Path(path));
    field.Set(value);
  }
  void Text(const char* path, char* field, int width) { ReadText(doc, field, width, Path(path)); }
  template <class Sub>
  void Record(const char* path, Sub& record) {
    ReadRecord(doc, record, Path(path));
  }
  template <class T>
  void Array(const char* path, T* first, int count) {
    ReadArray(doc, first, count, Path(path));
  }
  // The last argument goes unused: rows are found through the addresses of the element's children.
  template <class T>
  void Array2D(const char* path, T* first, int rows, int cols, const char*) {
    ReadArray2D(doc, first, rows, cols, Path(path));
  }
  // The uint16_t goes unused; ReadWaveformData takes the mode from the element it opens.
  void Wave(const char* path, qzWaveformData& wave, uint16_t) { ReadWaveformData(doc, wave, Path(path)); }
};

// The element is opened before the fields are visited, so their paths resolve inside it. A nested
// record comes back here through RecordReader::Record, one element deeper.
template <class Record>
void ReadRecord(XmlDocument& doc, Record& record, const QString& path) {
  if (!doc.BeginGroup(path)) {
    RecordReader reader{doc};
    tcfxml::VisitFields(reader, record);
  }
  doc.EndGroup(true);
}

// One array element, whatever its type.
template <class T>
void ReadElement(XmlDocument& doc, T& element, const QString& path) {
  // Decided at compile time, so ReadRecord is not instantiated for a plain number, nor ReadNumber
  // for a record.
  if constexpr (std::is_arithmetic_v<T>)
    ReadNumber(doc, element, path);
  else
    ReadRecord(doc, element, path);
}

// Key rules: the slot + 1 an entry belongs to, 0 for "by position". The key fields are
// read into a zeroed scratch record, so a missing key field means "by position".
template <class T>
constexpr bool kKeyed = false;
// A type set to true here needs a KeyOf overload below, because ReadArray calls it. Types left
// false, such as qzHOOP or plain numbers, go by position.
template <> constexpr bool kKeyed<qzPKT_CHANINFO> = true;
template <> constexpr bool kKeyed<qzPKT_NTRODEINFO> = true;
template <> constexpr bool kKeyed<qzPKT_SS_NOISE_BOUNDARY> = true;
template <> constexpr bool kKeyed<qzPKT_AOUT_WAVEFORM> = true;
template <> constexpr bool kKeyed<qzPKT_ADAPTFILTINFO> = true;
template <> constexpr bool kKeyed<qzPKT_LNC> = true;

// Only the low byte of proc takes part: 0x0102 gives the same key as 2.
uint32_t KeyOf(XmlDocument& doc, qzPKT_CHANINFO& s) {
  ReadUInt32(doc, s.proc, QStringLiteral("proc"));
  ReadUInt32(doc, s.chan, QStringLiteral("chan"));
  return qzGetSystemChan(s.proc & 0xFF, s.chan);
}
// The stored instrument counts from 0 and the lookup gets it plus one, so instrument 0 asks for 1.
// The cast brings the sum back to a byte.
uint32_t KeyOf(XmlDocument& doc, qzPKT_NTRODEINFO& s) {
  ReadUInt8(doc, s.header.instrument, QStringLiteral("instrument"));
  ReadUInt32(doc, s.ntrode, QStringLiteral("ntrode"));
  return qzGetSystemNTrode(static_cast<uint8_t>(s.header.instrument + 1), s.ntrode);
}
uint32_t KeyOf(XmlDocument& doc, qzPKT_SS_NOISE_BOUNDARY& s) {
  ReadUInt8(doc, s.header.instrument, QStringLiteral("instrument"));
  ReadUInt32(doc, s.chan, QStringLiteral("chan"));
  return qzGetSystemChan(s.header.instrument + 1u, s.chan);
}
// Number 2 gives key 3 and so slot 2. A number at or above the limit gives 0, which places the
// entry by position instead of dropping it.
uint32_t KeyOf(XmlDocument& doc, qzPKT_AOUT_WAVEFORM& s) {
  ReadUInt8(doc, s.trigNum, QStringLiteral("number"));
  return s.trigNum < qzMAX_AOUT_TRIGGERS ? s.trigNum + 1u : 0u;
}
// The sum is an unsigned int and cannot wrap to 0, so these entries go by instrument alone: 0
// gives key 1 and slot 0. An entry without an instrument element reads as 0 and also goes to slot
// 0.
uint32_t KeyOf(XmlDocument& doc, qzPKT_ADAPTFILTINFO& s) {
  ReadUInt8(doc, s.header.instrument, QStringLiteral("instrument"));
  return s.header.instrument + 1u;
}
uint32_t KeyOf(XmlDocument& doc, qzPKT_LNC& s) {
  ReadUInt8(doc, s.header.instrument, QStringLiteral("instrument"));
  return s.header.instrument + 1u;
}

// A keyed entry is opened twice: once to learn its key, once to read it whole. With count 4, a
// second child whose key is 4 fills slot 3, not slot 1. Slots that no entry names are left
// untouched.
template <class T>
void ReadArray(XmlDocument& doc, T* first, int count, const QString& path) {
  if (!doc.BeginGroup(path)) {
    // Gathered while the array's own element is the innermost one. The addresses stay usable
    // through the loop because each entry is closed before the next is opened.
    const QStringList addresses = ChildAddresses(doc);
    T scratch;
    for (int i = 0; i < addresses.size(); ++i) {
      uint32_t key = 0;
      if constexpr (kKeyed<T>) {
        // Cleared for each entry; otherwise a key field missing here would be taken over from the
        // entry read before.
        std::memset(&scratch, 0, sizeof scratch);
        doc.BeginGroup(addresses[i]);
        key = KeyOf(doc, scratch);
        // The entry must be closed again before ReadElement opens it by the same address, which is
        // relative to the array's element.
        doc.EndGroup(true);
      }
      // Keys count from 1, so key 7 means slot 6; without a key, the index among the children
      // serves.
      const long slot = key != 0 ? static_cast<long>(key) - 1 : i;
      // The loop goes on after an entry that does not fit, since keyed entries need not come in
      // slot order and a later one may still fit.
      if (slot < 0 || slot >= count) continue;
      // Starts from the slot's contents, so fields the entry lacks survive. When two entries share
      // a key, the second builds on what the first stored and overrides the fields it has.
      scratch = first[slot];
      ReadElement(doc, scratch, addresses[i]);
      first[slot] = scratch;
    }
  }
  doc.EndGroup(true);
}

template <class T>
void ReadArray2D(XmlDocument& doc, T* first, int rows, int cols, const QString& path) {
  if (!doc.BeginGroup(path)) {
    const QStringList addresses = ChildAddresses(doc);
    // Surplus row elements are ignored, and rows the document lacks stay as they were.
    const int present = std::min<int>(rows, addresses.size());
    // Rows lie one after another: with 3 columns, row 2 starts at first + 6. Inside a row the key
    // rules apply again, so a waveform with number 1 goes to column 1 wherever it stands.
    for (int row = 0; row < present; ++row)
      ReadArray(doc, first + static_cast<long>(row) * cols, cols, addresses[row]);
  }
  doc.EndGroup(true);
}

}  // namespace

// The templates above are local to this source; these functions make them callable from elsewhere,
// and the KeyOf overloads use them too.
void ReadUInt8(XmlDocument& doc, uint8_t& f, const QString& path) { ReadNumber(doc, f, path); }
void ReadInt16(XmlDocument& doc, int16_t& f, const QString& path) { ReadNumber(doc, f, path); }
void ReadUInt16(XmlDocument& doc, uint16_t& f, const QString& path) { ReadNumber(doc, f, path); }
void ReadInt32(XmlDocument& doc, int32_t& f, const QString& path) { ReadNumber(doc, f, path); }
void ReadUInt32(XmlDocument& doc, uint32_t& f, const QString& path) { ReadNumber(doc, f, path); }
void ReadFloat(XmlDocument& doc, float& f, const QString& path) { ReadNumber(doc, f, path); }
void ReadDouble(XmlDocument& doc, double& f, const QString& path) { ReadNumber(doc, f, path); }

void ReadText(XmlDocument& doc, char* field, int width, const QString& path) {
  // The element is opened before the width is tested. In the reverse order a width of 0 would skip
  // BeginGroup while EndGroup below still ran.
  if (!doc.BeginGroup(path) && width > 0) {
    // Kept in a named variable because the string_view below only points into these bytes.
    const QByteArray bytes = doc.ReadValue(QVariant()).toString().toUtf8();
    qzSetFieldText(field, static_cast<size_t>(width),
                   std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  }
  doc.EndGroup(true);
}

// Field names and their order come from VisitFields, so a new field belongs in the record's
// description, not in these functions.
void ReadScaling(XmlDocument& doc, qzSCALING& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadFiltDesc(XmlDocument& doc, qzFILTDESC& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadHoop(XmlDocument& doc, qzHOOP& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadUnitMapping(XmlDocument& doc, qzMANUALUNITMAPPING& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadAdaptControl(XmlDocument& doc, qzAdaptControl& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadAdaptFiltInfo(XmlDocument& doc, qzPKT_ADAPTFILTINFO& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadAoutWaveform(XmlDocument& doc, qzPKT_AOUT_WAVEFORM& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadChanInfo(XmlDocument& doc, qzPKT_CHANINFO& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadFiltInfo(XmlDocument& doc, qzPKT_FILTINFO& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadLnc(XmlDocument& doc, qzPKT_LNC& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadNTrodeInfo(XmlDocument& doc, qzPKT_NTRODEINFO& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadArtifReject(XmlDocument& doc, qzPKT_SS_ARTIF_REJECT& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadDetect(XmlDocument& doc, qzPKT_SS_DETECT& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadNoiseBoundary(XmlDocument& doc, qzPKT_SS_NOISE_BOUNDARY& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadStatistics(XmlDocument& doc, qzPKT_SS_STATISTICS& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadSSStatus(XmlDocument& doc, qzPKT_SS_STATUS& r, const QString& path) { ReadRecord(doc, r, path); }
void ReadSysInfo(XmlDocument& doc, qzPKT_SYSINFO& r, const QString& path) { ReadRecord(doc, r, path); }

// The body's mode is the record's "wave/mode", that is "mode" inside this same element.
void ReadWaveformData(XmlDocument& doc, qzWaveformData& wave, const QString& path) {
  if (!doc.BeginGroup(path)) {
    ReadInt16(doc, wave.offset, QStringLiteral("offset"));
    // Stays 0 when there is no mode element, and the tests below then work with 0.
    uint16_t mode = 0;
    ReadUInt16(doc, mode, QStringLiteral("mode"));
    // Only the part that belongs to the mode is read; with another mode nothing but the offset is
    // stored.
    if (mode == qzWAVEMODE_SINE) {
      ReadUInt16(doc, wave.sine.frequency, QStringLiteral("sine/frequency"));
      ReadInt16(doc, wave.sine.amplitude, QStringLiteral("sine/amplitude"));
    } else if (mode == qzWAVEMODE_PHASES) {
      qzWavePhases& p = wave.parameters;
      ReadUInt16(doc, p.total, QStringLiteral("parameters/total"));
      ReadUInt16(doc, p.seq, QStringLiteral("parameters/seq"));
      ReadUInt16(doc, p.phases, QStringLiteral("parameters/phases"));
      // Both arrays are bounded by qzMAX_PHASES, not by the phases value read above, which is
      // stored as it stands.
      ReadUInt16Array(doc, p.duration, static_cast<int>(qzMAX_PHASES), QStringLiteral("parameters/duration"));
      ReadInt16Array(doc, p.amplitude, static_cast<int>(qzMAX_PHASES), QStringLiteral("parameters/amplitude"));
    }
  }
  doc.EndGroup(true);
}

// Plain numbers have no key: the third child fills slot 2, whatever its name.
void ReadInt16Array(XmlDocument& doc, int16_t* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
void ReadUInt16Array(XmlDocument& doc, uint16_t* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
void ReadInt32Array(XmlDocument& doc, int32_t* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
void ReadFloatArray(XmlDocument& doc, float* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
void ReadHoopArray(XmlDocument& doc, qzHOOP* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
void ReadUnitMappingArray(XmlDocument& doc, qzMANUALUNITMAPPING* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
void ReadAdaptFiltInfoArray(XmlDocument& doc, qzPKT_ADAPTFILTINFO* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
void ReadLncArray(XmlDocument& doc, qzPKT_LNC* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
void ReadAoutWaveformArray(XmlDocument& doc, qzPKT_AOUT_WAVEFORM* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
void ReadChanInfoArray(XmlDocument& doc, qzPKT_CHANINFO* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
// Unlike the channel and n-trode records, these have no key rule, so the order of the elements
// alone decides the slot.
void ReadFiltInfoArray(XmlDocument& doc, qzPKT_FILTINFO* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
void ReadNTrodeInfoArray(XmlDocument& doc, qzPKT_NTRODEINFO* first, int count, const QString& path) { ReadArray(doc, first, count, path); }
void ReadNoiseBoundaryArray(XmlDocument& doc, qzPKT_SS_NOISE_BOUNDARY* first, int count, const QString& path) { ReadArray(doc, first, count, path); }

// first must point at rows * cols elements laid out row by row.
void ReadInt16Array2D(XmlDocument& doc, int16_t* first, int rows, int cols, const QString& path) { ReadArray2D(doc, first, rows, cols, path); }
void ReadFloatArray2D(XmlDocument& doc, float* first, int rows, int cols, const QString& path) { ReadArray2D(doc, first, rows, cols, path); }
void ReadHoopArray2D(XmlDocument& doc, qzHOOP* first, int rows, int cols, const QString& path) { ReadArray2D(doc, first, rows, cols, path); }
void ReadUnitMappingArray2D(XmlDocument& doc, qzMANUALUNITMAPPING* first, int rows, int cols, const QString& path) { ReadArray2D(doc, first, rows, cols, path); }
void ReadAoutWaveformArray2D(XmlDocument& doc, qzPKT_AOUT_WAVEFORM* first, int rows, int cols, const QString& path) { ReadArray2D(doc, first, rows, cols, path); }
