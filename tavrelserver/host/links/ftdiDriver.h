#pragma once
// The USB FIFO chip driver as the live links call it: a device list read once, a device
// opened by its location, its mode and transfer settings, purge, the bytes waiting, read,
// write and close. Every call returns an FT_STATUS (0 success, 1..18 the failures below).
//
// Two backends stand behind these calls: the USB one (libftdi1) for real devices and the
// simulator (ftdiSimulator.h) that plays scripted byte streams. The simulator is chosen
// when the environment names a scenario file (FTDI_SIMULATOR_ENV) or a test selects it.

#include <cstdint>

namespace ftd {

typedef void* FT_HANDLE;
typedef uint32_t FT_STATUS;

enum : FT_STATUS {
  FT_OK = 0,
  FT_INVALID_HANDLE = 1,
  FT_DEVICE_NOT_FOUND = 2,
  FT_DEVICE_NOT_OPENED = 3,
  FT_IO_ERROR = 4,
  FT_INSUFFICIENT_RESOURCES = 5,
  FT_INVALID_PARAMETER = 6,
  FT_INVALID_BAUD_RATE = 7,
  FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
  FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
  FT_FAILED_TO_WRITE_DEVICE = 10,
  FT_EEPROM_READ_FAILED = 11,
  FT_EEPROM_WRITE_FAILED = 12,
  FT_EEPROM_ERASE_FAILED = 13,
  FT_EEPROM_NOT_PRESENT = 14,
  FT_EEPROM_NOT_PROGRAMMED = 15,
  FT_INVALID_ARGS = 16,
  FT_NOT_SUPPORTED = 17,
  FT_OTHER_ERROR = 18,
};

constexpr uint32_t FT_OPEN_BY_LOCATION = 4;
constexpr uint8_t FT_BITMODE_RESET = 0x00;
constexpr uint8_t FT_BITMODE_SYNC_FIFO = 0x40;
constexpr uint16_t FT_FLOW_RTS_CTS = 0x0100;
constexpr uint32_t FT_PURGE_RX = 1;
constexpr uint32_t FT_PURGE_TX = 2;

constexpr int FT_DESCRIPTION_CHARS = 64;  // NUL included
constexpr uint32_t FT_MAX_DEVICES = 32;   // the list keeps the first 32

struct FT_DEVICE_LIST_INFO_NODE {
  uint32_t Flags;
  uint32_t Type;
  uint32_t ID;
  uint32_t LocId;
  char SerialNumber[16];
  char Description[FT_DESCRIPTION_CHARS];
  FT_HANDLE ftHandle;
};

// Reads the device list now: `count` gets its length (at most FT_MAX_DEVICES).
FT_STATUS FT_CreateDeviceInfoList(uint32_t* count);
// Copies the list read last into `list` (room for `*count` nodes); `count` gets the copied.
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* list, uint32_t* count);
// Opens the device of the list whose location is `(uintptr_t)arg` (flags FT_OPEN_BY_LOCATION).
FT_STATUS FT_OpenEx(void* arg, uint32_t flags, FT_HANDLE* handle);
FT_STATUS FT_SetBitMode(FT_HANDLE handle, uint8_t mask, uint8_t mode);
FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t milliseconds);
FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, uint32_t inBytes, uint32_t outBytes);
FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flow, uint8_t xon, uint8_t xoff);
FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask);
// Bytes waiting to be read, bytes still to be sent, and the event state.
FT_STATUS FT_GetStatus(FT_HANDLE handle, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events);
// Reads up to `count` bytes of what is waiting: `done` gets how many.
FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* done);
FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, uint32_t count, uint32_t* done);
FT_STATUS FT_Close(FT_HANDLE handle);

// One backend: the calls above, minus the list copy, which the seam keeps.
struct FtdiBackend {
  FT_STATUS (*list)(FT_DEVICE_LIST_INFO_NODE* nodes, uint32_t* count);  // up to FT_MAX_DEVICES
  FT_STATUS (*open)(uint32_t location, FT_HANDLE* handle);
  FT_STATUS (*setBitMode)(FT_HANDLE, uint8_t mask, uint8_t mode);
  FT_STATUS (*setLatencyTimer)(FT_HANDLE, uint8_t milliseconds);
  FT_STATUS (*setUsbParameters)(FT_HANDLE, uint32_t inBytes, uint32_t outBytes);
  FT_STATUS (*setFlowControl)(FT_HANDLE, uint16_t flow, uint8_t xon, uint8_t xoff);
  FT_STATUS (*purge)(FT_HANDLE, uint32_t mask);
  FT_STATUS (*getStatus)(FT_HANDLE, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events);
  FT_STATUS (*read)(FT_HANDLE, void* buffer, uint32_t count, uint32_t* done);
  FT_STATUS (*write)(FT_HANDLE, const void* buffer, uint32_t count, uint32_t* done);
  FT_STATUS (*close)(FT_HANDLE);
};

// The environment variable that names a simulator scenario file for the program.
constexpr const char* FTDI_SIMULATOR_ENV = "VELTRANE_FTDI_SIMULATOR";

// Selects the backend of every later call (null: choose again on the next list read).
void FtdiUseBackend(const FtdiBackend* backend);
const FtdiBackend* FtdiUsbBackend();

}  // namespace ftd
