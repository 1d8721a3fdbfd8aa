/*
 * Builds and parses the separated text in which item lists and array records are kept. SplitFields
 * does the cutting: "," parts items or records, and "~" parts the fields of one record. The merge
 * functions return a new text for the caller to store. Separators are not escaped, so a field
 * containing one would be cut apart when read back; IsStorableArrayField tells whether a field is
 * fit.
 */
#include "Ohmsweep/core/ArrayInfo.h"

namespace ohmsweep {
namespace {

// Must agree with the 4 in HoldsArrayRecords.
constexpr std::size_t kShortestRecords = 4;

ArrayRecord ParseRecord(const std::string& text) {
  const std::vector<std::string> fields = SplitFields(text, '~');
  ArrayRecord record;
  // Missing fields stay empty and extra ones are ignored: "12~May" gives an empty sterilization.
  if (fields.size() > 0) record.serialNumber = fields[0];
  if (fields.size() > 1) record.implantDate = fields[1];
  if (fields.size() > 2) record.sterilization = fields[2];
  return record;
}

}  // namespace

bool IsStorableArrayField(const std::string& text) {
  // As unsigned char, bytes above 0x7F pass; as negative signed values they would count as below
  // 0x20.
  for (unsigned char c : text)
    if (c == ',' || c == '~' || c < 0x20 || c == 0x7F) return false;
  return true;
}

std::vector<std::string> SplitFields(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find(separator, at);
    // "a,,b" gives "a", "" and "b", and an empty text gives one empty field, so the result is
    // never an empty vector.
    fields.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return fields;
    at = end + 1;
  }
}

std::string MergeListItem(const std::string& list, const std::string& item) {
  if (list.empty()) return item;
  if (item.empty()) return list;
  for (const std::string& existing : SplitFields(list, ','))
    if (existing == item) return list;
  return list + "," + item;
}

std::string RecordText(const ArrayRecord& record) {
  return record.serialNumber + "~" + record.implantDate + "~" + record.sterilization;
}

std::string MergeCombinedInfo(const std::string& stored, const ArrayRecord& record) {
  std::string merged = RecordText(record);
  // This trailing comma yields an empty last piece at the next merge, which the loop below skips.
  if (stored.empty()) return merged + ",";
  for (const std::string& older : SplitFields(stored, ',')) {
    if (older.empty()) continue;
    // A record without a serial replaces none of the older ones.
    if (!record.serialNumber.empty() && ParseRecord(older).serialNumber == record.serialNumber) continue;
    merged += "," + older;
  }
  return merged;
}

std::vector<std::string> ListItems(const std::string& list) {
  std::vector<std::string> items;
  for (std::string& item : SplitFields(list, ',')) {
    if (item.empty()) break;
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<ArrayRecord> FindArrayRecord(const std::string& stored, const std::string& serial) {
  if (stored.size() < kShortestRecords) return std::nullopt;
  for (const std::string& text : SplitFields(stored, ',')) {
    if (text.empty()) continue;
    ArrayRecord record = ParseRecord(text);
    if (serial.empty() || record.serialNumber == serial) return record;
  }
  return std::nullopt;
}

}  // namespace ohmsweep
