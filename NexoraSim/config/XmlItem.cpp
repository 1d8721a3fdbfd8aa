/*
 * Turns configuration fields and records into trees of named items that carry a value and a "Type"
 * attribute. A scalar constructor copies the field's value; a record constructor goes through
 * BuildRecord, where VisitFields hands the record's fields to an ItemWriter and each call appends
 * one child, which may be a record built the same way. Items travel inside QVariants, so they are
 * recognised by the type id that TCFXmlItemTypeId registers. Building also writes to the source:
 * text and label fields get a NUL in their last byte.
 */
#include "NexoraSim/config/XmlItem.h"

#include <algorithm>
#include <cstring>

#include "NexoraSim/config/TCFRecordFields.h"
#include "NexoraSim/config/XmlItemMakers.h"

namespace {

// Builds a record's children in its child order.
struct ItemWriter {
  // Grows in the order of the calls, so the order in which VisitFields names the fields becomes
  // the order of the child items.
  QVariantList children;

  template <class T>
  void Field(const char* path, T& field) {
    QVariant item;
    children.append(tcfxml::MakeItem(item, field, QString::fromLatin1(path)));
  }
  // Get copies the value into an aligned local, because the item constructors take a pointer to T.
  // The item copies the value too, so the local may end with the call.
  template <class T>
  void Field(const char* path, tcfxml::Unaligned<T> field) {
    T value = field.Get();
    Field(path, value);
  }
  void Text(const char* path, char* field, int width) {
    QVariant item;
    children.append(MakeTextItem(item, field, width, QString::fromLatin1(path)));
  }
  // The type of the record selects its TCFXmlItem constructor, which runs BuildRecord again with a
  // new ItemWriter; this is how records nest.
  template <class Sub>
  void Record(const char* path, Sub& record) {
    Field(path, record);
  }
  template <class T>
  void Array(const char* path, T* first, int count) {
    QVariant item;
    children.append(tcfxml::MakeArrayItem(item, first, count, QString::fromLatin1(path)));
  }
  template <class T>
  void Array2D(const char* path, T* first, int rows, int cols, const char* rowName) {
    QVariant item;
    children.append(
        tcfxml::MakeArray2DItem(item, first, rows, cols, QString::fromLatin1(path), QString::fromLatin1(rowName)));
  }
  // The mode is passed beside the body because it decides which of the body's members are read.
  void Wave(const char* path, qzWaveformData& wave, uint16_t mode) {
    children.append(ToVariant(TCFXmlItem(&wave, mode, QString::fromLatin1(path))));
  }
};

// The text of a field up to its first NUL, within the field.
QString FieldText(const char* field, int width) {
  // The width bounds the search, so a field without a NUL gives exactly width bytes. The width
  // must not be negative: the cast would turn it into a huge bound.
  return QString::fromUtf8(field, static_cast<int>(strnlen(field, static_cast<size_t>(width))));
}

}  // namespace

XmlItem::~XmlItem() = default;
TCFXmlItem::~TCFXmlItem() = default;

int TCFXmlItemTypeId() {
  static const int id = qRegisterMetaType<TCFXmlItem>("TCFXmlItem");
  return id;
}

bool IsXmlItem(const QVariant& value) { return value.userType() == TCFXmlItemTypeId(); }

// For a variant of another type the result has an empty name and an invalid value, so callers can
// test the value instead of the type.
TCFXmlItem ItemOf(const QVariant& value) {
  return IsXmlItem(value) ? value.value<TCFXmlItem>() : TCFXmlItem();
}

void TCFXmlItem::SetScalar(const QVariant& value, const char* type, QString name) {
  m_name = std::move(name);
  m_value = value;
  m_attributes.insert(QStringLiteral("Type"), QString::fromLatin1(type));
}

// The narrow integers are widened to int, so the variant holds a number and not a character; only
// the "Type" text still tells the field's width.
TCFXmlItem::TCFXmlItem(const int8_t* f, QString name) { SetScalar(int(*f), "INT8", std::move(name)); }
TCFXmlItem::TCFXmlItem(const uint8_t* f, QString name) { SetScalar(int(*f), "UINT8", std::move(name)); }
TCFXmlItem::TCFXmlItem(const int16_t* f, QString name) { SetScalar(int(*f), "INT16", std::move(name)); }
TCFXmlItem::TCFXmlItem(const uint16_t* f, QString name) { SetScalar(int(*f), "UINT16", std::move(name)); }
TCFXmlItem::TCFXmlItem(const int32_t* f, QString name) { SetScalar(int(*f), "INT32", std::move(name)); }
// Stays unsigned, since 4294967295 would turn into -1 as an int.
TCFXmlItem::TCFXmlItem(const uint32_t* f, QString name) { SetScalar(uint(*f), "UINT32", std::move(name)); }
TCFXmlItem::TCFXmlItem(const float* f, QString name) { SetScalar(QVariant(*f), "single", std::move(name)); }
TCFXmlItem::TCFXmlItem(const double* f, QString name) { SetScalar(QVariant(*f), "double", std::move(name)); }

TCFXmlItem::TCFXmlItem(char* field, int width, QString name) {
  // With width 4 and the bytes "ABCD" the D is overwritten in the caller's field and the text is
  // "ABC". A width of 0 or less leaves the field alone and gives an empty text.
  if (width > 0) field[width - 1] = '\0';
  SetScalar(FieldText(field, std::max(width, 0)), "cstring", std::move(name));
}

template <class Record>
void TCFXmlItem::BuildRecord(Record* record, QString name) {
  using Traits = tcfxml::RecordTraits<Record>;
  m_name = std::move(name);
  // A null label means that this record type has none; then no "label" attribute is written.
  if (char* label = Traits::Label(*record)) {
    label[tcfxml::kLabelWidth - 1] = '\0';
    m_attributes.insert(QStringLiteral("label"), FieldText(label, tcfxml::kLabelWidth));
  }
  m_attributes.insert(QStringLiteral("Type"), QString::fromLatin1(Traits::kTypeName));
  // The attributes are set before this test and the value stays invalid. MakeArrayItem relies on
  // that invalid value to drop absent records, while a present record has a list here, even an
  // empty one.
  if (Traits::Absent(*record)) return;
  ItemWriter writer;
  tcfxml::VisitFields(writer, *record);
  m_value = writer.children;
}

// The record constructors differ only in the traits they select. The pointer must not be null, as
// BuildRecord dereferences it at once.
TCFXmlItem::TCFXmlItem(qzAdaptControl* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzFILTDESC* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzHOOP* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzMANUALUNITMAPPING* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzSCALING* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_ADAPTFILTINFO* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_AOUT_WAVEFORM* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_CHANINFO* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_FILTINFO* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_LNC* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_NTRODEINFO* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_SS_ARTIF_REJECT* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_SS_DETECT* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_SS_NOISE_BOUNDARY* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_SS_STATISTICS* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_SS_STATUS* r, QString name) { BuildRecord(r, std::move(name)); }
TCFXmlItem::TCFXmlItem(qzPKT_SYSINFO* r, QString name) { BuildRecord(r, std::move(name)); }

// Mode 0 has no body at all; mode 1 stores at most the phases the table holds.
TCFXmlItem::TCFXmlItem(qzWaveformData* wave, uint16_t mode, QString name) {
  m_name = std::move(name);
  m_attributes.insert(QStringLiteral("Type"), QStringLiteral("qzWaveformData"));
  if (mode == qzWAVEMODE_DISABLED) return;
  ItemWriter w;
  w.Field("offset", wave->offset);
  // The "/" in the paths puts these values below a common parent element. A mode that is neither
  // sine nor phases keeps only the offset.
  if (mode == qzWAVEMODE_SINE) {
    w.Field("sine/frequency", wave->sine.frequency);
    w.Field("sine/amplitude", wave->sine.amplitude);
  } else if (mode == qzWAVEMODE_PHASES) {
    qzWavePhases& p = wave->parameters;
    w.Field("parameters/total", p.total);
    w.Field("parameters/seq", p.seq);
    w.Field("parameters/phases", p.phases);
    // The phases field above is written as it stands, whereas both arrays take their length from
    // this count.
    const int phases = qzWavePhaseCount(*wave);
    w.Array("parameters/duration", p.duration, phases);
    w.Array("parameters/amplitude", p.amplitude, phases);
  }
  m_value = w.children;
}

TCFXmlItem::TCFXmlItem(const QVariantList& elements, QString name) {
  m_name = std::move(name);
  // An empty list is still a valid value, so an array without entries remains an item.
  m_value = elements;
}
