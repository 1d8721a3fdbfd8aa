/*
 * Turns raw packets into checked requests for the recorder. Copy first brings a packet into a full
 * record, then the readers take out its fields. Patient fields that fail their check come back
 * empty one by one, whereas the texts of a file request are kept as sent until the caller asks
 * TextsAcceptable.
 */
#include "File/core/RequestReaders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "File/core/FileNames.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzRecords.h"

namespace filecore {

namespace {

// A packet as a record of type R: the bytes the packet carries, the rest zero.
template <class R>
R Copy(const qzPKT_HEADER& packet) {
  R record{};
  // The smaller of both sizes bounds the copy, so neither a short packet is read past its end nor
  // the record overrun.
  std::memcpy(&record, &packet, std::min<size_t>(qzPacketBytes(packet), sizeof record));
  return record;
}

constexpr size_t kPatientTextBytes = 50;

std::optional<std::string> PatientText(std::string_view text) {
  if (text.empty() || !IsPlainText(text)) return std::nullopt;
  return Bounded(text, kPatientTextBytes);
}

std::optional<std::string> DateNumber(uint32_t value, uint32_t highest) {
  // Checked while still unsigned, so the later cast to int cannot turn negative. Month 5 gives
  // "05"; 0 and 13 give nothing.
  if (value == 0 || value > highest) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%2.2i", static_cast<int>(value));
  return std::string(text);
}

}  // namespace

bool FileConfigRequest::TextsAcceptable() const {
  return IsAcceptablePath(fileName) && IsPlainText(comment) && IsPlainText(userName);
}

std::optional<FileConfigRequest> ReadFileConfig(const qzPKT_HEADER& packet) {
  // The shortest accepted packet ends right after the recording flag.
  if (qzPacketBytes(packet) < offsetof(qzPKT_FILECFG, recording) + sizeof(uint32_t)) return std::nullopt;
  const auto record = Copy<qzPKT_FILECFG>(packet);
  FileConfigRequest request;
  request.options = record.options;
  request.recording = record.recording;
  // A packet between the short and the full length counts as short, and its texts stay empty.
  request.hasTexts = qzPacketBytes(packet) >= sizeof(qzPKT_FILECFG);
  if (request.hasTexts) {
    request.fileName = qzFieldText(record.filename);
    request.comment = qzFieldText(record.comment);
    request.userName = qzFieldText(record.computer);
  }
  return request;
}

PatientUpdate ReadPatientInfo(const qzPKT_HEADER& packet) {
  const auto info = Copy<qzPKT_PATIENT_INFO>(packet);
  PatientUpdate update;
  update.id = PatientText(qzFieldText(info.ID));
  update.first = PatientText(qzFieldText(info.firstname));
  update.last = PatientText(qzFieldText(info.lastname));
  update.month = DateNumber(info.dobMonth, 12);
  update.day = DateNumber(info.dobDay, 31);
  update.year = DateNumber(info.dobYear, 9999);
  return update;
}

uint16_t ReadInputValue(const qzPKT_HEADER& packet) {
  // Keeps the low half: 0x12345 gives 0x2345.
  return static_cast<uint16_t>(Copy<qzPKT_SERIAL_EVENT>(packet).value & 0xFFFF);
}

}  // namespace filecore
