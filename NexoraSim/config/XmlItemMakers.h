/*
 * Two layers build the items: the templates in tcfxml do the work and let the C++ type select the
 * TCFXmlItem constructor, while the inline functions below pin that type in their signature and
 * forward to them. A two-dimensional array is built from one-dimensional ones, and those from
 * single elements. Each maker stores its result in the caller's variant and returns a reference to
 * it, so a call can stand directly inside an append. Fields are taken as non-const because the
 * text and record constructors may write a closing NUL into them.
 */
#pragma once
// Makers that turn one field, one array of fields or one record into a named item wrapped
// in a variant, ready to be appended to a parent's list of children. Array entries carry
// no name of their own (the document names them after the array), absent records are
// left out of arrays, and a two-dimensional array is an array of named rows that are
// never left out.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include "NexoraSim/config/XmlItem.h"

namespace tcfxml {

// Overload resolution on &field does the dispatch: an int16_t gives an "INT16" scalar, a qzHOOP
// goes through BuildRecord. A type without a matching constructor does not compile, so a new
// record type needs its constructor in TCFXmlItem first.
template <class T>
QVariant& MakeItem(QVariant& out, T& field, const QString& path) {
  // The variant holds a copy of the temporary item, so nothing points back to it after this
  // statement.
  out = ToVariant(TCFXmlItem(&field, path));
  return out;
}

// Collects the elements that have a value into one list item. Of three records with the middle one
// absent, two entries remain and the third record becomes the second entry, so a position in the
// list need not be the index in the source array. A count of 0 gives an empty list without
// touching first.
template <class T>
QVariant& MakeArrayItem(QVariant& out, T* first, int count, const QString& path) {
  QVariantList elements;
  for (int i = 0; i < count; ++i) {
    TCFXmlItem element(&first[i], QString());
    // Scalars have a valid value whatever their number is, so zeros are kept; only a record that
    // its traits call absent fails this test.
    if (element.GetValue().isValid()) elements.append(ToVariant(element));
  }
  out = ToVariant(TCFXmlItem(elements, path));
  return out;
}

// Expects rows * cols elements in one block. With cols = 6, row 2 starts at first + 12 and covers
// elements 12 to 17.
template <class T>
QVariant& MakeArray2DItem(QVariant& out, T* first, int rows, int cols, const QString& path,
                          const QString& rowName) {
  QVariantList rowItems;
  for (int row = 0; row < rows; ++row) {
    QVariant rowItem;
    // The row is appended without a test of its value, so row positions match the source even when
    // a row has no entries left. All rows get the same name, unlike the unnamed entries inside
    // them.
    rowItems.append(MakeArrayItem(rowItem, first + static_cast<long>(row) * cols, cols, rowName));
  }
  out = ToVariant(TCFXmlItem(rowItems, path));
  return out;
}

}  // namespace tcfxml

// Fields.
inline QVariant& MakeUInt8Item(QVariant& out, uint8_t& f, const QString& path) { return tcfxml::MakeItem(out, f, path); }
inline QVariant& MakeInt16Item(QVariant& out, int16_t& f, const QString& path) { return tcfxml::MakeItem(out, f, path); }
inline QVariant& MakeUInt16Item(QVariant& out, uint16_t& f, const QString& path) { return tcfxml::MakeItem(out, f, path); }
inline QVariant& MakeInt32Item(QVariant& out, int32_t& f, const QString& path) { return tcfxml::MakeItem(out, f, path); }
// Values above 2147483647 survive, because the matching constructor stores an unsigned variant.
inline QVariant& MakeUInt32Item(QVariant& out, uint32_t& f, const QString& path) { return tcfxml::MakeItem(out, f, path); }
inline QVariant& MakeFloatItem(QVariant& out, float& f, const QString& path) { return tcfxml::MakeItem(out, f, path); }
inline QVariant& MakeDoubleItem(QVariant& out, double& f, const QString& path) { return tcfxml::MakeItem(out, f, path); }
// Calls the constructor directly, since a bare char pointer does not tell the width of the field.
// The width is the full size of the field in bytes including the closing NUL, which is written
// into the last byte here.
inline QVariant& MakeTextItem(QVariant& out, char* field, int width, const QString& path) {
  out = ToVariant(TCFXmlItem(field, width, path));
  return out;
}
// A single record that is absent still gives an item, with its attributes but no value; only the
// array makers leave it out.
inline QVariant& MakeAdaptControlItem(QVariant& out, qzAdaptControl& r, const QString& path) { return tcfxml::MakeItem(out, r, path); }
inline QVariant& MakeFiltDescItem(QVariant& out, qzFILTDESC& r, const QString& path) { return tcfxml::MakeItem(out, r, path); }
inline QVariant& MakeScalingItem(QVariant& out, qzSCALING& r, const QString& path) { return tcfxml::MakeItem(out, r, path); }
inline QVariant& MakeArtifRejectItem(QVariant& out, qzPKT_SS_ARTIF_REJECT& r, const QString& path) { return tcfxml::MakeItem(out, r, path); }
inline QVariant& MakeDetectItem(QVariant& out, qzPKT_SS_DETECT& r, const QString& path) { return tcfxml::MakeItem(out, r, path); }
inline QVariant& MakeStatisticsItem(QVariant& out, qzPKT_SS_STATISTICS& r, const QString& path) { return tcfxml::MakeItem(out, r, path); }
inline QVariant& MakeSSStatusItem(QVariant& out, qzPKT_SS_STATUS& r, const QString& path) { return tcfxml::MakeItem(out, r, path); }
inline QVariant& MakeSysInfoItem(QVariant& out, qzPKT_SYSINFO& r, const QString& path) { return tcfxml::MakeItem(out, r, path); }

// One-dimensional arrays.
inline QVariant& MakeInt16ArrayItem(QVariant& out, int16_t* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
inline QVariant& MakeUInt16ArrayItem(QVariant& out, uint16_t* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
inline QVariant& MakeInt32ArrayItem(QVariant& out, int32_t* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
// Number arrays always come out with exactly count entries, since no scalar is left out.
inline QVariant& MakeFloatArrayItem(QVariant& out, float* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
// Record arrays can come out shorter than count, because absent records are skipped.
inline QVariant& MakeHoopArrayItem(QVariant& out, qzHOOP* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
inline QVariant& MakeUnitMappingArrayItem(QVariant& out, qzMANUALUNITMAPPING* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
inline QVariant& MakeAdaptFiltInfoArrayItem(QVariant& out, qzPKT_ADAPTFILTINFO* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
inline QVariant& MakeAoutWaveformArrayItem(QVariant& out, qzPKT_AOUT_WAVEFORM* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
inline QVariant& MakeChanInfoArrayItem(QVariant& out, qzPKT_CHANINFO* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
inline QVariant& MakeFiltInfoArrayItem(QVariant& out, qzPKT_FILTINFO* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
inline QVariant& MakeLncArrayItem(QVariant& out, qzPKT_LNC* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
inline QVariant& MakeNTrodeInfoArrayItem(QVariant& out, qzPKT_NTRODEINFO* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }
inline QVariant& MakeNoiseBoundaryArrayItem(QVariant& out, qzPKT_SS_NOISE_BOUNDARY* first, int count, const QString& path) { return tcfxml::MakeArrayItem(out, first, count, path); }

// Two-dimensional arrays (rows back to back).
inline QVariant& MakeInt16Array2DItem(QVariant& out, int16_t* first, int rows, int cols, const QString& path, const QString& rowName) { return tcfxml::MakeArray2DItem(out, first, rows, cols, path, rowName); }
// Each of the rows has all cols numbers, so the list keeps the full shape of the source.
inline QVariant& MakeFloatArray2DItem(QVariant& out, float* first, int rows, int cols, const QString& path, const QString& rowName) { return tcfxml::MakeArray2DItem(out, first, rows, cols, path, rowName); }
// Within a row absent hoops are skipped, but the row itself stays: 5 rows of 4 give 5 row items
// with 0 to 4 entries each.
inline QVariant& MakeHoopArray2DItem(QVariant& out, qzHOOP* first, int rows, int cols, const QString& path, const QString& rowName) { return tcfxml::MakeArray2DItem(out, first, rows, cols, path, rowName); }
inline QVariant& MakeUnitMappingArray2DItem(QVariant& out, qzMANUALUNITMAPPING* first, int rows, int cols, const QString& path, const QString& rowName) { return tcfxml::MakeArray2DItem(out, first, rows, cols, path, rowName); }
// The count of columns must be the real row length of the source array, not the number of
// waveforms in use, as it is also the step from one row to the next.
inline QVariant& MakeAoutWaveformArray2DItem(QVariant& out, qzPKT_AOUT_WAVEFORM* first, int rows, int cols, const QString& path, const QString& rowName) { return tcfxml::MakeArray2DItem(out, first, rows, cols, path, rowName); }
