#pragma once
// Requests a test sends as any program of the attached instance sends them.

#include <cstdint>
#include <string_view>

namespace instlib::testing {

// A file-configuration request (qzPKT_FILECFG) with its options, recording flag, file
// name and comment; what qzSendPacket answered (0 when it was queued).
int SendFileConfig(uint32_t options, uint32_t recording = 0, std::string_view name = {}, std::string_view comment = {});

}  // namespace instlib::testing
