#pragma once
// The array information the operator gives for a test (serial number, implant date,
// sterilization, comment) and how it is kept between runs: the lists of known serial
// numbers and sterilizations (items joined with ","), and the records of earlier arrays
// ("serial~date~sterilization", joined with ",", the newest first).
//
// Items and records are compared whole: serial "12" is its own array beside "123", and
// a serial that occurs inside another record's date or sterilization is not that record.

#include <optional>
#include <string>
#include <vector>

namespace ohmsweep {

struct ArrayInfo {
  std::string serialNumber;
  std::string implantDate;
  std::string sterilization;
  std::string comment;
};

struct ArrayRecord {
  std::string serialNumber;
  std::string implantDate;
  std::string sterilization;
};

// A field that can be stored in the lists: no "," or "~" (they separate items and
// fields) and no control character.
bool IsStorableArrayField(const std::string& text);

// Splits on `separator`, keeping empty fields.
std::vector<std::string> SplitFields(const std::string& text, char separator);

// The list with `item` appended unless it is already one of its items (or empty).
std::string MergeListItem(const std::string& list, const std::string& item);

// The records with `record` in front and any older record of the same serial removed.
std::string MergeCombinedInfo(const std::string& stored, const ArrayRecord& record);
std::string RecordText(const ArrayRecord& record);

// The items of a stored list up to the first empty one, as the combo boxes list them.
std::vector<std::string> ListItems(const std::string& list);

// Said when a chosen serial number has no stored record.
inline constexpr const char* kNoArrayRecordText = "Error getting previous values";

// Stored text shorter than 4 characters holds no record: the fields keep their values.
inline bool HoldsArrayRecords(const std::string& stored) { return stored.size() >= 4; }

// The record of `serial` (the newest one when `serial` is empty); nothing when there is
// no such record. Stored text shorter than 4 characters holds no record.
std::optional<ArrayRecord> FindArrayRecord(const std::string& stored, const std::string& serial);

}  // namespace ohmsweep
