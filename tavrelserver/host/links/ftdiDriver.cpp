// The driver seam: every call goes to the backend chosen at the first device-list read.

#include "tavrelserver/host/links/ftdiDriver.h"

#include "tavrelserver/host/links/ftdiSimulator.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ftd {
namespace {

// Forwards each device call to one backend, picked lazily and then kept in an atomic pointer until
// FtdiUseBackend replaces it. The wrappers check the pointers and handles they need before
// forwarding, so a backend is not called with a null handle. The device list is the one thing held
// here: FT_CreateDeviceInfoList has to run first, and FT_GetDeviceInfoList copies from what it
// left.
std::atomic<const FtdiBackend*> m_backend{nullptr};
FT_DEVICE_LIST_INFO_NODE m_list[FT_MAX_DEVICES];
uint32_t m_listCount = 0;

// The simulator when the environment names its scenario, else the USB devices.
const FtdiBackend* ChooseBackend() {
  const char* scenario = getenv(FTDI_SIMULATOR_ENV);
  // A variable that is set but empty counts as unset and selects the USB backend.
  if (!scenario || !*scenario) return FtdiUsbBackend();
  std::string error;
  if (FtdiSimLoadScenario(scenario, &error) != 0) {
    fprintf(stderr, "The simulated device's scenario is not valid: %s\n", error.c_str());
    FtdiSimReset();  // a simulator without devices: nothing is found
  }
  return FtdiSimulatorBackend();
}

const FtdiBackend* Backend() {
  const FtdiBackend* backend = m_backend.load();
  // Whichever forwarded call comes first makes the choice, which also reads the scenario file if
  // one is named.
  if (!backend) {
    backend = ChooseBackend();
    m_backend.store(backend);
  }
  return backend;
}

}  // namespace

// Handles belong to the backend that opened them and are not translated, so close open devices
// before switching.
void FtdiUseBackend(const FtdiBackend* backend) { m_backend.store(backend); }

FT_STATUS FT_CreateDeviceInfoList(uint32_t* count) {
  if (!count) return FT_INVALID_PARAMETER;
  // Emptied before the backend is asked, so a failed read leaves no devices from an earlier list.
  m_listCount = 0;
  uint32_t found = 0;
  const FT_STATUS status = Backend()->list(m_list, &found);
  // The count is capped to the size of m_list, as later copies trust it as an upper bound. A
  // reported 40 becomes 32.
  if (status == FT_OK) m_listCount = found > FT_MAX_DEVICES ? FT_MAX_DEVICES : found;
  *count = m_listCount;
  return status;
}

FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* list, uint32_t* count) {
  if (!list || !count) return FT_INVALID_PARAMETER;
  // On entry the count is the caller's room, on return the nodes copied: room for 4 with 6 listed
  // gives 4 and still FT_OK.
  const uint32_t n = *count < m_listCount ? *count : m_listCount;
  for (uint32_t k = 0; k < n; ++k) {
    list[k] = m_list[k];
    // Forces an end on the copied text, so callers can treat it as a C string whatever the backend
    // filled in.
    list[k].Description[FT_DESCRIPTION_CHARS - 1] = '\0';
  }
  *count = n;
  return FT_OK;
}

FT_STATUS FT_OpenEx(void* arg, uint32_t flags, FT_HANDLE* handle) {
  if (!handle || flags != FT_OPEN_BY_LOCATION) return FT_INVALID_PARAMETER;
  *handle = nullptr;
  // The pointer argument carries the location number itself and is not dereferenced.
  return Backend()->open(uint32_t(reinterpret_cast<uintptr_t>(arg)), handle);
}

FT_STATUS FT_SetBitMode(FT_HANDLE handle, uint8_t mask, uint8_t mode) {
  return handle ? Backend()->setBitMode(handle, mask, mode) : FT_INVALID_HANDLE;
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t milliseconds) {
  return handle ? Backend()->setLatencyTimer(handle, milliseconds) : FT_INVALID_HANDLE;
}

FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, uint32_t inBytes, uint32_t outBytes) {
  return handle ? Backend()->setUsbParameters(handle, inBytes, outBytes) : FT_INVALID_HANDLE;
}

FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flow, uint8_t xon, uint8_t xoff) {
  return handle ? Backend()->setFlowControl(handle, flow, xon, xoff) : FT_INVALID_HANDLE;
}

FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask) { return handle ? Backend()->purge(handle, mask) : FT_INVALID_HANDLE; }

FT_STATUS FT_GetStatus(FT_HANDLE handle, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events) {
  if (!rxBytes || !txBytes || !events) return FT_INVALID_PARAMETER;
  *rxBytes = *txBytes = *events = 0;
  // The outputs were zeroed first, so a null handle reports no bytes waiting as well as the error.
  return handle ? Backend()->getStatus(handle, rxBytes, txBytes, events) : FT_INVALID_HANDLE;
}

FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* done) {
  if (!buffer || !done) return FT_INVALID_PARAMETER;
  *done = 0;
  return handle ? Backend()->read(handle, buffer, count, done) : FT_INVALID_HANDLE;
}

FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, uint32_t count, uint32_t* done) {
  if (!buffer || !done) return FT_INVALID_PARAMETER;
  *done = 0;
  return handle ? Backend()->write(handle, buffer, count, done) : FT_INVALID_HANDLE;
}

FT_STATUS FT_Close(FT_HANDLE handle) { return handle ? Backend()->close(handle) : FT_INVALID_HANDLE; }

}  // namespace ftd
