#pragma once
// The SPI adapter library, loaded at run time by absolute path from the folder the caller
// names or the program's own folder (never through the system search), with every call
// the headstage link makes. The library file is CHEETAH_LIBRARY_FILE.
//
// Every call returns a status: negative for a failure, which ch_status_string describes.

#include "tavrelserver/host/os/osUtilities.h"

#include <cstdint>

constexpr const char* CHEETAH_LIBRARY_FILE = "cheetah.so";

constexpr int CH_BITORDER_MSB = 0;
constexpr uint8_t CH_TARGET_POWER_ON = 1;
constexpr uint8_t CH_TARGET_POWER_OFF = 0;

// What the library's ch_open_ext reports of the adapter it opened.
struct CheetahExt {
  uint16_t softwareVersion;
  uint16_t firmwareVersion;
  uint16_t hardwareVersion;
  uint16_t reserved;
};

struct CheetahLibrary {
  UtilDll dll;
  int (*ch_find_devices)(int maxDevices, uint16_t* ports);  // adapters found, or a status
  int (*ch_open_ext)(int port, CheetahExt* ext);            // a handle above 0, or a status
  int (*ch_close)(int handle);
  int (*ch_target_power)(int handle, uint8_t power);
  int (*ch_spi_bitrate)(int handle, int kiloHertz);  // the rate set, or a status
  int (*ch_spi_configure)(int handle, int polarity, int phase, int bitOrder, uint8_t selectPolarity);
  int (*ch_spi_queue_clear)(int handle);
  int (*ch_spi_queue_oe)(int handle, uint8_t enable);
  int (*ch_spi_queue_ss)(int handle, uint8_t active);
  int (*ch_spi_queue_byte)(int handle, int count, uint8_t value);
  int (*ch_spi_batch_shift)(int handle, int bytesIn, uint8_t* in);
  int (*ch_spi_async_submit)(int handle);
  int (*ch_spi_async_collect)(int handle, int bytesIn, uint8_t* in);
  const char* (*ch_status_string)(int status);
};

// 0 loaded; -1 the library file cannot be loaded; -2 it lacks one of the calls.
int CheetahLoad(CheetahLibrary* library, const char* folder);
void CheetahUnload(CheetahLibrary* library);
