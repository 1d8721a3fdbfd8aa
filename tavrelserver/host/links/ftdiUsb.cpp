// The USB backend of the driver seam over libftdi1. A device's location is its bus number
// and address (bus << 8 | address). The chip has no "bytes waiting" query, so the status
// call reads what has arrived into the handle's own buffer and reports its fill; reads
// are then served from that buffer.

#include "tavrelserver/host/links/ftdiDriver.h"

#include <ftdi.h>
#include <libusb.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace ftd {
namespace {

// Serves the driver calls through libftdi1. UsbOpen allocates a UsbDevice and hands it out as the
// opaque handle; the other per-device calls cast it back, pass the request on and turn negative
// library results into FT_ statuses. Received data moves in two steps: UsbGetStatus appends what
// has arrived to the handle's buffer, and UsbRead takes bytes from its front, so a read returns
// nothing until a status call has fetched something. Callers reach the functions through the table
// kUsb.
constexpr uint32_t kBufferBytes = 4 * 65536;
// Bounds the USB read inside UsbGetStatus, so a silent device cannot hold up a polling loop for
// long.
constexpr int kReadTimeoutMs = 20;

// The target of an FT_HANDLE. Bytes 0 to filled - 1 are received but unread, oldest first.
// UsbClose frees it, so the handle must not be used afterwards.
struct UsbDevice {
  ftdi_context* context;
  uint32_t filled;
  uint8_t buffer[kBufferBytes];
};

FT_STATUS Status(int result) { return result < 0 ? FT_IO_ERROR : FT_OK; }

UsbDevice* DeviceOf(FT_HANDLE handle) { return static_cast<UsbDevice*>(handle); }

// Bus 1, address 4 gives 0x0104. UsbOpen splits the number the same way, so the two must change
// together.
uint32_t LocationOf(libusb_device* device) {
  return uint32_t(libusb_get_bus_number(device)) << 8 | libusb_get_device_address(device);
}

FT_STATUS UsbList(FT_DEVICE_LIST_INFO_NODE* nodes, uint32_t* count) {
  *count = 0;
  ftdi_context* context = ftdi_new();
  if (!context) return FT_INSUFFICIENT_RESOURCES;
  ftdi_device_list* list = nullptr;
  const int found = ftdi_usb_find_all(context, &list, 0, 0);
  if (found < 0) {
    ftdi_free(context);
    return FT_IO_ERROR;
  }
  // The caller's array needs room for FT_MAX_DEVICES nodes; devices beyond that are left out.
  for (ftdi_device_list* at = list; at && *count < FT_MAX_DEVICES; at = at->next) {
    FT_DEVICE_LIST_INFO_NODE& node = nodes[(*count)++];
    node = FT_DEVICE_LIST_INFO_NODE{};
    node.LocId = LocationOf(at->dev);
    // A device whose strings cannot be read (another user holds it) keeps an empty description.
    ftdi_usb_get_strings(context, at->dev, nullptr, 0, node.Description, FT_DESCRIPTION_CHARS, node.SerialNumber,
                         sizeof node.SerialNumber);
    // Guarantees a terminator whatever the library wrote, because callers run strlen on the
    // description.
    node.Description[FT_DESCRIPTION_CHARS - 1] = '\0';
    node.SerialNumber[sizeof node.SerialNumber - 1] = '\0';
  }
  ftdi_list_free(&list);
  ftdi_free(context);
  return FT_OK;
}

FT_STATUS UsbOpen(uint32_t location, FT_HANDLE* handle) {
  // Each failure below undoes the steps before it, and *handle is written only once the device is
  // open.
  UsbDevice* device = new (std::nothrow) UsbDevice;
  if (!device) return FT_INSUFFICIENT_RESOURCES;
  device->filled = 0;
  device->context = ftdi_new();
  if (!device->context) {
    delete device;
    return FT_INSUFFICIENT_RESOURCES;
  }
  if (ftdi_usb_open_bus_addr(device->context, uint8_t(location >> 8), uint8_t(location & 0xFF)) < 0) {
    ftdi_free(device->context);
    delete device;
    return FT_DEVICE_NOT_OPENED;
  }
  device->context->usb_read_timeout = kReadTimeoutMs;
  *handle = device;
  return FT_OK;
}

FT_STATUS UsbSetBitMode(FT_HANDLE handle, uint8_t mask, uint8_t mode) {
  return Status(ftdi_set_bitmode(DeviceOf(handle)->context, mask, mode));
}

FT_STATUS UsbSetLatencyTimer(FT_HANDLE handle, uint8_t milliseconds) {
  return Status(ftdi_set_latency_timer(DeviceOf(handle)->context, milliseconds));
}

FT_STATUS UsbSetUsbParameters(FT_HANDLE handle, uint32_t inBytes, uint32_t outBytes) {
  ftdi_context* context = DeviceOf(handle)->context;
  const int in = ftdi_read_data_set_chunksize(context, inBytes);
  // A failure on the read side is returned without trying the write side.
  return Status(in < 0 ? in : ftdi_write_data_set_chunksize(context, outBytes));
}

FT_STATUS UsbSetFlowControl(FT_HANDLE handle, uint16_t flow, uint8_t, uint8_t) {
  return Status(ftdi_setflowctrl(DeviceOf(handle)->context, flow == FT_FLOW_RTS_CTS ? SIO_RTS_CTS_HS : SIO_DISABLE_FLOW_CTRL));
}

FT_STATUS UsbPurge(FT_HANDLE handle, uint32_t mask) {
  UsbDevice* device = DeviceOf(handle);
  int result = 0;
  if (mask & FT_PURGE_RX) {
    // Bytes already fetched must go too, or old data would still be read after the chip's own
    // buffer is flushed.
    device->filled = 0;
    result = ftdi_tciflush(device->context);
  }
  if (result >= 0 && (mask & FT_PURGE_TX)) result = ftdi_tcoflush(device->context);
  return Status(result);
}

FT_STATUS UsbGetStatus(FT_HANDLE handle, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events) {
  UsbDevice* device = DeviceOf(handle);
  *txBytes = *events = 0;
  // With the buffer full, no USB read is made and the fill is reported as it stands until UsbRead
  // makes room.
  if (device->filled < kBufferBytes) {
    const int got = ftdi_read_data(device->context, device->buffer + device->filled, int(kBufferBytes - device->filled));
    if (got < 0) return FT_IO_ERROR;
    device->filled += uint32_t(got);
  }
  *rxBytes = device->filled;
  return FT_OK;
}

FT_STATUS UsbRead(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* done) {
  UsbDevice* device = DeviceOf(handle);
  const uint32_t n = count < device->filled ? count : device->filled;
  memcpy(buffer, device->buffer, n);
  // The unread rest moves to the front: of 100,000 bytes held, a read of 65,536 leaves 34,464. The
  // ranges can overlap, hence memmove.
  memmove(device->buffer, device->buffer + n, device->filled - n);
  device->filled -= n;
  *done = n;
  return FT_OK;
}

FT_STATUS UsbWrite(FT_HANDLE handle, const void* buffer, uint32_t count, uint32_t* done) {
  const int written = ftdi_write_data(DeviceOf(handle)->context, static_cast<const unsigned char*>(buffer), int(count));
  if (written < 0) return FT_IO_ERROR;
  *done = uint32_t(written);
  // A short write is an error, but *done still tells how much went out.
  return written == int(count) ? FT_OK : FT_FAILED_TO_WRITE_DEVICE;
}

FT_STATUS UsbClose(FT_HANDLE handle) {
  UsbDevice* device = DeviceOf(handle);
  const int result = ftdi_usb_close(device->context);
  ftdi_free(device->context);
  // Context and buffer are freed even when the close reports an error.
  delete device;
  return Status(result);
}

// Filled by position, so the order must follow the fields of FtdiBackend.
const FtdiBackend kUsb = {UsbList,   UsbOpen,    UsbSetBitMode, UsbSetLatencyTimer, UsbSetUsbParameters, UsbSetFlowControl,
                          UsbPurge,  UsbGetStatus, UsbRead,     UsbWrite,           UsbClose};

}  // namespace

const FtdiBackend* FtdiUsbBackend() { return &kUsb; }

}  // namespace ftd
