#pragma once
// The simulated USB FIFO device: a device table (description, location), a receive queue
// fed by scripted chunks or by an endless ramp of frames at a frame rate, the calls made
// and the bytes written, and failures set per call. Every call is safe from any thread; a
// closed handle answers FT_INVALID_HANDLE, so a close while the reader waits is harmless.
//
// A scenario file gives the program a simulated device (one instruction a line):
//   device <location> <description words...>
//   ramp <128|256|skyvo> <frames per second>
//   fail <call> <status>

#include "tavrelserver/host/links/ftdiDriver.h"
#include "tavrelserver/host/links/ftdiFrames.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ftd {

const FtdiBackend* FtdiSimulatorBackend();

// No devices, nothing queued, no failures, an empty call log.
void FtdiSimReset();
void FtdiSimAddDevice(const char* description, uint32_t location);
// Bytes waiting for the reader, after what is queued already.
void FtdiSimQueue(const uint8_t* bytes, size_t count);
// An endless ramp (FtdiBuildRampFrame) of `framesPerSecond` frames a second from now.
void FtdiSimStream(FtdiFrameKind kind, uint32_t framesPerSecond);
// From now on the call ("open", "setBitMode", "setLatencyTimer", "setUsbParameters",
// "setFlowControl", "purge", "getStatus", "read", "write", "close", "list") fails with
// `status` (FT_OK: succeeds again).
void FtdiSimFail(const char* call, FT_STATUS status);
// The calls made, one a line: "open 4", "setBitMode ff 40", "purge 3", "close", ...
// getStatus and read are not logged.
std::string FtdiSimCallLog();
std::vector<uint8_t> FtdiSimWritten();
size_t FtdiSimWaiting();
bool FtdiSimAnyOpen();
// Reads a scenario file: 0, or -1 with the line at fault in `error`.
int FtdiSimLoadScenario(const char* path, std::string* error);

}  // namespace ftd
