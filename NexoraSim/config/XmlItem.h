#pragma once
// The typed item tree that configuration records become before they are written as XML:
// an item has a name (an element name or a "/"-separated path), a value (a number, a
// text, or a list of child items) and attributes ("Type" says how to read the value back).

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>

#include "instlib/qzRecords.h"

using XmlAttributes = QMap<QString, QVariant>;

class XmlItem {
 public:
  XmlItem() = default;
  XmlItem(const XmlItem&) = default;
  XmlItem& operator=(const XmlItem&) = default;
  virtual ~XmlItem();

  virtual QVariant GetValue() const { return m_value; }
  virtual QString GetName() const { return m_name; }
  virtual XmlAttributes GetAttributes() const { return m_attributes; }

 protected:
  QVariant m_value;
  QString m_name;
  XmlAttributes m_attributes;
};

// An item of the configuration files. Scalars keep the field's value; records keep their
// children in the record's child order; an absent record keeps only its attributes.
class TCFXmlItem : public XmlItem {
 public:
  TCFXmlItem() = default;
  TCFXmlItem(const TCFXmlItem&) = default;
  TCFXmlItem& operator=(const TCFXmlItem&) = default;
  ~TCFXmlItem() override;

  // Scalars, typed by the field.
  TCFXmlItem(const int8_t* field, QString name);
  TCFXmlItem(const uint8_t* field, QString name);
  TCFXmlItem(const int16_t* field, QString name);
  TCFXmlItem(const uint16_t* field, QString name);
  TCFXmlItem(const int32_t* field, QString name);
  TCFXmlItem(const uint32_t* field, QString name);
  TCFXmlItem(const float* field, QString name);
  TCFXmlItem(const double* field, QString name);
  // Fixed-width text: the field's last byte is set to NUL first, so at most width - 1
  // bytes are kept.
  TCFXmlItem(char* field, int width, QString name);

  // Records (label fields get their forced NUL too).
  TCFXmlItem(qzAdaptControl* record, QString name);
  TCFXmlItem(qzFILTDESC* record, QString name);
  TCFXmlItem(qzHOOP* record, QString name);
  TCFXmlItem(qzMANUALUNITMAPPING* record, QString name);
  TCFXmlItem(qzSCALING* record, QString name);
  TCFXmlItem(qzPKT_ADAPTFILTINFO* record, QString name);
  TCFXmlItem(qzPKT_AOUT_WAVEFORM* record, QString name);
  TCFXmlItem(qzPKT_CHANINFO* record, QString name);
  TCFXmlItem(qzPKT_FILTINFO* record, QString name);
  TCFXmlItem(qzPKT_LNC* record, QString name);
  TCFXmlItem(qzPKT_NTRODEINFO* record, QString name);
  TCFXmlItem(qzPKT_SS_ARTIF_REJECT* record, QString name);
  TCFXmlItem(qzPKT_SS_DETECT* record, QString name);
  TCFXmlItem(qzPKT_SS_NOISE_BOUNDARY* record, QString name);
  TCFXmlItem(qzPKT_SS_STATISTICS* record, QString name);
  TCFXmlItem(qzPKT_SS_STATUS* record, QString name);
  TCFXmlItem(qzPKT_SYSINFO* record, QString name);
  // The waveform body, shaped by the mode of its record.
  TCFXmlItem(qzWaveformData* wave, uint16_t mode, QString name);
  // An array: the list of its element items (no "Type").
  TCFXmlItem(const QVariantList& elements, QString name);

 private:
  template <class Record>
  void BuildRecord(Record* record, QString name);
  void SetScalar(const QVariant& value, const char* type, QString name);
};

Q_DECLARE_METATYPE(TCFXmlItem)

// The variant type id of TCFXmlItem, registered under the name "TCFXmlItem" on first use.
int TCFXmlItemTypeId();

// An item as a variant element of a list.
inline QVariant ToVariant(const TCFXmlItem& item) {
  return QVariant(TCFXmlItemTypeId(), &item);
}
// Whether a variant holds an item (of either class).
bool IsXmlItem(const QVariant& value);
// The item a variant holds; an empty item otherwise.
TCFXmlItem ItemOf(const QVariant& value);
