/*
 * Maps library codes, run levels and connection details to display strings by table or switch.
 * Numbers outside the known ones get a fallback, so they still yield a text that can be shown. The
 * functions keep no state; those returning const char* hand out string literals, which the caller
 * neither frees nor changes.
 */
#include "Plugrunner/core/PlugrunnerTexts.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace plugrunner {

const char* SdkResultText(int32_t code) {
  static const char* const kPositive[] = {"Success", "Library is already opened", "Library is already closed"};
  // Texts of -1, -2, ...; the spelling is the instrument library's own.
  static const char* const kNegative[] = {
      "Not implemented",
      "Unknown error",
      "Invalid parameter",
      "Interface is closed cannot do this operation",
      "Interface is open cannot do this operation",
      "Null pointer",
      "NUnable to open Nexora interface",
      "Unable to open UDP interface (might happen if default)",
      "Unable to open UDP port",
      "Unable to allocate RAM for trial cache data",
      "Unable to open UDP timer thread",
      "Unable to open Nexora communication thread",
      "Invalid channel number",
      "Comment too long or invalid",
      "Filename too long or invalid",
      "Invalid callback type",
      "Callback register/unregister failed",
      "Trying to run an unconfigured method",
      "Invalid trackable id, or trackable not present",
      "Invalid video source id, or video source not present",
      "Cannot open file",
      "Wrong file format",
      "Socket option error (possibly permission issue)",
      "Unable to assign UDP interface memory",
      "Invalid range or instrument address",
      "Memory allocation error",
      "Initialization error",
      "Conection timeout error",
      "Resource is busy",
  };
  // Codes 0 to 2 index directly; negative ones are mirrored, so -1 reads entry 0 and -29 reads
  // entry 28, the last. The lower bound is tested before the negation, which therefore cannot
  // overflow even for the smallest int32_t.
  if (code >= 0 && code < int32_t(std::size(kPositive))) return kPositive[code];
  if (code < 0 && code >= -int32_t(std::size(kNegative))) return kNegative[-code - 1];
  return "Unexpected error";
}

const char* RunLevelText(int64_t runLevel) {
  switch (runLevel) {
    case 10: return "Startup";
    case 30: return "Standby";
    case 50: return "Running";
    default: return "Unknown State";
  }
}

std::string ConnectedText(uint32_t connType, uint32_t instrType, uint32_t major, uint32_t minor, uint32_t release,
                          uint32_t beta) {
  // The last entry of both tables is empty and serves whatever number lies beyond: type 9 is
  // clamped to index 6 and prints as nothing.
  static const char* const kConnections[] = {"Default", "Nexora", "Udp", "Closed", "", "", ""};
  static const char* const kInstruments[] = {"NSP", "Tavrel", "Local NSP", "Remote Tavrel", "Unknown", "", ""};
  char text[256];
  // Minor, release and beta are padded to two digits, major is not: 7, 8, 9, 10 print as
  // 7.08.09.10. The newline is part of the returned text.
  std::snprintf(text, sizeof text, "%s real-time interface to %s (%d.%02d.%02d.%02d) successfully initialized\n",
                kConnections[std::min(connType, 6u)], kInstruments[std::min(instrType, 6u)], int(major), int(minor),
                int(release), int(beta));
  return text;
}

std::string InputErrorText(const std::string& value) { return "Parameter/Value " + value + " is invalid"; }

}  // namespace plugrunner
