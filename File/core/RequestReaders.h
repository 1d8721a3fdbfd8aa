#pragma once
// What the recorder reads of the packets that come from outside: file-configuration
// requests, patient information, the input value of digital and serial inputs. Every
// field is read within the packet's own length (bytes it does not carry read as zero)
// and every text within its field; texts and numbers that the recorder may not use are
// refused here.

#include <cstdint>
#include <optional>
#include <string>

#include "instlib/qzPacket.h"

namespace filecore {

struct FileConfigRequest {
  uint32_t options = 0;
  uint32_t recording = 0;
  bool hasTexts = false;  // the long form: file name, comment and user name came along
  std::string fileName, comment, userName;
  // The name has no ".." folder, neither text a control character.
  bool TextsAcceptable() const;
};
// Nothing when the packet is too short to carry its recording flag.
std::optional<FileConfigRequest> ReadFileConfig(const qzPKT_HEADER& packet);

struct PatientUpdate {
  std::optional<std::string> id, first, last;  // non-empty plain texts, at most 50 bytes
  std::optional<std::string> month, day, year; // numbers within a date's range, "%2.2i"
};
PatientUpdate ReadPatientInfo(const qzPKT_HEADER& packet);

// The 16-bit input value of a digital or serial input packet.
uint16_t ReadInputValue(const qzPKT_HEADER& packet);

}  // namespace filecore
