#pragma once
// The texts Plugrunner shows for the library's results, run levels and connections.

#include <cstdint>
#include <string>

namespace plugrunner {

// The status text of a library result ("Success", ..., "Unexpected error").
const char* SdkResultText(int32_t code);
// "Startup", "Standby", "Running" or "Unknown State" (also for -1: not connected).
const char* RunLevelText(int64_t runLevel);
// The status after a connection: "<connection> real-time interface to <instrument>
// (major.minor.release.beta) successfully initialized".
std::string ConnectedText(uint32_t connType, uint32_t instrType, uint32_t major, uint32_t minor, uint32_t release,
                          uint32_t beta);

constexpr char kInputErrorCaption[] = "Input Error";
std::string InputErrorText(const std::string& value);
constexpr char kMissingValue[] = "LAST PARAMETER DOES NOT HAVE MATCHING VALUE";
constexpr char kMissingRgbValue[] = "MISSING RGBVALUE";
constexpr char kMissingComment[] = "MISSING COMMENT";
constexpr char kClosedText[] = "Interface closed successfully";
// While Connect waits for the instrument's first answer.
constexpr char kConnectingText[] = "Connecting...";
constexpr char kNoTypeText[] = "Unable to determine connection type";
constexpr char kNoVersionText[] = "Unable to determine nsp version";

}  // namespace plugrunner
