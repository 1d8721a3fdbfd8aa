// The simulated USB FIFO device behind the driver seam.

#include "tavrelserver/host/links/ftdiSimulator.h"

#include "tavrelserver/host/os/osUtilities.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace ftd {
namespace {

// A device that has more than this waiting drops what it receives (its FIFO is full).
constexpr size_t kDeviceFifoBytes = 4u << 20;

// Plays a USB FIFO device in memory: devices come from a table, received bytes from a queue, and
// failures from a list of call names. Tests or a scenario file set it up through the FtdiSim
// functions, and the driver seam then reaches it through the backend table. A stream has no thread
// of its own; the frames due are made when a status, read or receive purge call asks. Both sides
// share one Simulator under one lock. All devices share the same receive queue and written bytes.
struct SimDevice {
  char description[FT_DESCRIPTION_CHARS];
  uint32_t location;
  bool open;
};

// A ramp stream described by its start time and the frames accounted for so far; what is due
// follows from the clock.
struct SimStream {
  bool on;
  FtdiFrameKind kind;
  uint32_t framesPerSecond;
  uint64_t startTicks;
  uint64_t framesMade;
};

// The lock guards all the other fields. Helpers that take a Simulator& expect it to be held
// already, and it is not recursive, so they must not call the public FtdiSim functions.
struct Simulator {
  std::mutex lock;
  std::vector<SimDevice> devices;
  std::deque<uint8_t> waiting;
  std::vector<uint8_t> written;
  // Keyed by the call names used in this backend, such as "list" or "read". An entry stays in
  // force for every later call of that name until it is cleared.
  std::map<std::string, FT_STATUS> failures;
  std::string log;
  SimStream stream{};
};

// Never destroyed: the program's exit handler stops the acquisition thread only after the
// static objects made later than its registration are gone.
Simulator& Sim() {
  static Simulator* simulator = new Simulator;
  return *simulator;
}

FT_STATUS FailureOf(Simulator& s, const char* call) {
  const auto found = s.failures.find(call);
  return found == s.failures.end() ? FT_OK : found->second;
}

void Log(Simulator& s, const char* line) {
  s.log += line;
  s.log += '\n';
}

// A handle is the address of a table entry. It is compared with the entries and not dereferenced,
// so a closed or unknown handle simply yields null.
SimDevice* DeviceOf(Simulator& s, FT_HANDLE handle) {
  for (SimDevice& device : s.devices)
    if (&device == handle && device.open) return &device;
  return nullptr;
}

// Moves the frames the stream has made by now into the receive queue.
void RunStream(Simulator& s) {
  SimStream& stream = s.stream;
  if (!stream.on) return;
  const double seconds = double(UtilHiResGetTicks() - stream.startTicks) / UtilHiResGetFreq();
  // Counted from the stream's start rather than from the last call, so rounding does not add up.
  // At 1000 frames a second, 0.5 s after the start makes 500 due; with 490 made, ten more follow.
  const uint64_t due = uint64_t(seconds * stream.framesPerSecond);
  uint8_t frame[FTDI_FRAME_MAX_BYTES];
  for (; stream.framesMade < due; ++stream.framesMade) {
    // Skipped frames still advance framesMade, so the reader sees a gap in the ramp, as with real
    // loss. The check comes before a whole frame is added, so the queue may pass the limit by less
    // than one frame.
    if (s.waiting.size() >= kDeviceFifoBytes) continue;  // the device's FIFO overflows
    const uint32_t bytes = FtdiBuildRampFrame(stream.kind, uint32_t(stream.framesMade), frame);
    s.waiting.insert(s.waiting.end(), frame, frame + bytes);
  }
}

// Runs one call on an open handle under the lock: the call's failure, an invalid handle,
// or `work`'s status.
template <typename Work>
FT_STATUS OnDevice(const char* call, FT_HANDLE handle, const char* line, Work work) {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  // Logged before the handle and failure checks, so refused calls show up too. Status and read
  // calls pass null, which keeps polling out of the log.
  if (line) Log(s, line);
  SimDevice* device = DeviceOf(s, handle);
  if (!device) return FT_INVALID_HANDLE;
  // FT_OK is 0, so the branch is taken just for a set failure, and the call's work is then left
  // undone.
  if (const FT_STATUS failure = FailureOf(s, call)) return failure;
  return work(s, *device);
}

FT_STATUS SimList(FT_DEVICE_LIST_INFO_NODE* nodes, uint32_t* count) {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  if (const FT_STATUS failure = FailureOf(s, "list")) return failure;
  const uint32_t n = uint32_t(std::min<size_t>(s.devices.size(), FT_MAX_DEVICES));
  for (uint32_t k = 0; k < n; ++k) {
    nodes[k] = FT_DEVICE_LIST_INFO_NODE{};
    nodes[k].LocId = s.devices[k].location;
    memcpy(nodes[k].Description, s.devices[k].description, FT_DESCRIPTION_CHARS);
    // The handle is filled in just for a device that is open at this moment.
    nodes[k].ftHandle = s.devices[k].open ? &s.devices[k] : nullptr;
  }
  *count = n;
  return FT_OK;
}

FT_STATUS SimOpen(uint32_t location, FT_HANDLE* handle) {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  Log(s, ("open " + std::to_string(location)).c_str());
  if (const FT_STATUS failure = FailureOf(s, "open")) return failure;
  for (SimDevice& device : s.devices) {
    // An open device is passed over, so opening its location a second time gives
    // FT_DEVICE_NOT_FOUND unless another closed device shares the location.
    if (device.location != location || device.open) continue;
    device.open = true;
    *handle = &device;
    return FT_OK;
  }
  return FT_DEVICE_NOT_FOUND;
}

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%x", value);
  return text;
}

FT_STATUS SimSetBitMode(FT_HANDLE handle, uint8_t mask, uint8_t mode) {
  const std::string line = "setBitMode " + Hex(mask) + " " + Hex(mode);
  // The mode settings have no effect on the simulated data; they are checked, logged and answered.
  return OnDevice("setBitMode", handle, line.c_str(), [](Simulator&, SimDevice&) { return FT_OK; });
}

FT_STATUS SimSetLatencyTimer(FT_HANDLE handle, uint8_t milliseconds) {
  const std::string line = "setLatencyTimer " + std::to_string(milliseconds);
  return OnDevice("setLatencyTimer", handle, line.c_str(), [](Simulator&, SimDevice&) { return FT_OK; });
}

FT_STATUS SimSetUsbParameters(FT_HANDLE handle, uint32_t inBytes, uint32_t outBytes) {
  const std::string line = "setUsbParameters " + std::to_string(inBytes) + " " + std::to_string(outBytes);
  return OnDevice("setUsbParameters", handle, line.c_str(), [](Simulator&, SimDevice&) { return FT_OK; });
}

FT_STATUS SimSetFlowControl(FT_HANDLE handle, uint16_t flow, uint8_t, uint8_t) {
  const std::string line = "setFlowControl " + Hex(flow);
  return OnDevice("setFlowControl", handle, line.c_str(), [](Simulator&, SimDevice&) { return FT_OK; });
}

// A purge empties what waits; the stream goes on from now.
FT_STATUS SimPurge(FT_HANDLE handle, uint32_t mask) {
  const std::string line = "purge " + std::to_string(mask);
  return OnDevice("purge", handle, line.c_str(), [mask](Simulator& s, SimDevice&) {
    if (mask & FT_PURGE_RX) {
      // Frames due up to now are made first so that they are cleared too. Without this they would
      // turn up in the next read, after the purge. A transmit purge alone changes nothing but the
      // log.
      RunStream(s);
      s.waiting.clear();
    }
    return FT_OK;
  });
}

FT_STATUS SimGetStatus(FT_HANDLE handle, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events) {
  return OnDevice("getStatus", handle, nullptr, [=](Simulator& s, SimDevice&) {
    // Brings the queue up to date, so that polling for waiting bytes is enough to make a stream
    // progress.
    RunStream(s);
    *rxBytes = uint32_t(std::min<size_t>(s.waiting.size(), UINT32_MAX));
    *txBytes = 0;
    *events = 0;
    return FT_OK;
  });
}

FT_STATUS SimRead(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  return OnDevice("read", handle, nullptr, [=](Simulator& s, SimDevice&) {
    RunStream(s);
    // A read does not wait: asking for 512 with 270 queued gives 270, and an empty queue gives 0,
    // both with FT_OK.
    const uint32_t n = uint32_t(std::min<size_t>(count, s.waiting.size()));
    std::copy_n(s.waiting.begin(), n, static_cast<uint8_t*>(buffer));
    s.waiting.erase(s.waiting.begin(), s.waiting.begin() + n);
    *done = n;
    return FT_OK;
  });
}

FT_STATUS SimWrite(FT_HANDLE handle, const void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  const std::string line = "write " + std::to_string(count);
  return OnDevice("write", handle, line.c_str(), [=](Simulator& s, SimDevice&) {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    // Kept for FtdiSimWritten; written bytes do not come back as received ones.
    s.written.insert(s.written.end(), bytes, bytes + count);
    *done = count;
    return FT_OK;
  });
}

FT_STATUS SimClose(FT_HANDLE handle) {
  return OnDevice("close", handle, "close", [](Simulator&, SimDevice& device) {
    // The handle is invalid from here on, yet queued bytes and a running stream remain for the
    // next open.
    device.open = false;
    return FT_OK;
  });
}

// Filled by position, so the order must follow the fields of FtdiBackend.
const FtdiBackend kSimulator = {SimList,         SimOpen,        SimSetBitMode, SimSetLatencyTimer,
                                SimSetUsbParameters, SimSetFlowControl, SimPurge, SimGetStatus,
                                SimRead,         SimWrite,       SimClose};

bool ParseKind(const std::string& word, FtdiFrameKind* kind) {
  if (word == "128") *kind = FTDI_FRAME_128;
  else if (word == "256") *kind = FTDI_FRAME_256;
  else if (word == "skyvo") *kind = FTDI_FRAME_SKYVO;
  else return false;
  return true;
}

// One scenario line: true when it is understood (blank lines and # comments are).
bool ApplyScenarioLine(const std::string& line) {
  // Runs without the lock, since the functions that apply a line each take it themselves.
  std::istringstream words(line);
  std::string verb;
  if (!(words >> verb) || verb[0] == '#') return true;
  if (verb == "device") {
    uint32_t location = 0;
    std::string description;
    // After the location, the rest of the line is the description, inner spaces included: "device
    // 17 My Board" gives location 17 and "My Board".
    if (!(words >> location) || !std::getline(words >> std::ws, description) || description.empty()) return false;
    // Refused here because FtdiSimAddDevice would cut the text short; 63 characters is the longest
    // that fits with the NUL.
    if (description.size() >= FT_DESCRIPTION_CHARS) return false;
    FtdiSimAddDevice(description.c_str(), location);
    return true;
  }
  if (verb == "ramp") {
    std::string kindWord;
    uint32_t rate = 0;
    FtdiFrameKind kind;
    // A zero rate would never produce a frame, and the upper bound limits how much one poll has to
    // build.
    if (!(words >> kindWord >> rate) || !ParseKind(kindWord, &kind) || rate == 0 || rate > 1000000) return false;
    FtdiSimStream(kind, rate);
    return true;
  }
  if (verb == "fail") {
    std::string call;
    uint32_t status = 0;
    // Status 0 is accepted and removes an earlier failure. The call name is not checked, so it
    // must be spelled as this backend spells it.
    if (!(words >> call >> status) || status > FT_OTHER_ERROR) return false;
    FtdiSimFail(call.c_str(), status);
    return true;
  }
  return false;
}

}  // namespace

const FtdiBackend* FtdiSimulatorBackend() { return &kSimulator; }

// Back to a simulator with no devices, bytes, failures or stream. Handles given out before it no
// longer count as open.
void FtdiSimReset() {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  s.devices.clear();
  s.devices.reserve(FT_MAX_DEVICES);  // handles point into the table: it never moves
  s.waiting.clear();
  s.written.clear();
  s.failures.clear();
  s.log.clear();
  s.stream = SimStream{};
}

void FtdiSimAddDevice(const char* description, uint32_t location) {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  // Further devices are dropped silently, since growing past the reserved room would move the
  // table and break open handles.
  if (s.devices.size() >= FT_MAX_DEVICES) return;
  SimDevice device{};
  snprintf(device.description, sizeof device.description, "%s", description);
  device.location = location;
  // Repeated here because a device may be added before any reset has reserved the room.
  s.devices.reserve(FT_MAX_DEVICES);
  s.devices.push_back(device);
}

void FtdiSimQueue(const uint8_t* bytes, size_t count) {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  // Bytes queued by hand bypass the FIFO limit and mix with stream frames in order of arrival.
  s.waiting.insert(s.waiting.end(), bytes, bytes + count);
}

void FtdiSimStream(FtdiFrameKind kind, uint32_t framesPerSecond) {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  // Replaces a running stream and numbers its frames from 0 again; bytes already queued stay in
  // front.
  s.stream = SimStream{true, kind, framesPerSecond, UtilHiResGetTicks(), 0};
}

void FtdiSimFail(const char* call, FT_STATUS status) {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  if (status == FT_OK) s.failures.erase(call);
  else s.failures[call] = status;
}

std::string FtdiSimCallLog() {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  // Returned by value, so the caller's copy is unaffected by calls that go on logging.
  return s.log;
}

std::vector<uint8_t> FtdiSimWritten() {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.written;
}

size_t FtdiSimWaiting() {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  // Counts what is queued already and makes no stream frames, so frames due since the last poll
  // are not included.
  return s.waiting.size();
}

bool FtdiSimAnyOpen() {
  Simulator& s = Sim();
  std::lock_guard<std::mutex> guard(s.lock);
  return std::any_of(s.devices.begin(), s.devices.end(), [](const SimDevice& d) { return d.open; });
}

int FtdiSimLoadScenario(const char* path, std::string* error) {
  std::ifstream file(path);
  // An unreadable file returns before the reset, leaving the present set-up as it was.
  if (!file) {
    *error = std::string("cannot read ") + path;
    return -1;
  }
  // Clears the old set-up so that scenarios do not add up. Lines then take effect in file order.
  FtdiSimReset();
  std::string line;
  while (std::getline(file, line)) {
    // The first line not understood ends the load and is handed back as the error. Lines before it
    // stay applied, so a caller wanting none of them must reset, as the driver seam does.
    if (ApplyScenarioLine(line)) continue;
    *error = line;
    return -1;
  }
  return 0;
}

}  // namespace ftd
