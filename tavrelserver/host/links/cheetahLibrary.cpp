// Loading the SPI adapter library and resolving its calls by name.

#include "tavrelserver/host/links/cheetahLibrary.h"

#include <dlfcn.h>

namespace {

// Opens the SPI adapter library and fills a table of function pointers, one symbol at a time,
// through Resolve. Loading is all or nothing: a single missing symbol closes the library again and
// clears the table, so callers need to test just the result of CheetahLoad. The pointers hold
// until CheetahUnload.
template <typename Function>
bool Resolve(CheetahLibrary* library, const char* name, Function* function) {
  void* address = nullptr;
  if (UtilDllLoadSymbol(&library->dll, name, &address) != 0) return false;
  *function = reinterpret_cast<Function>(address);
  return true;
}

}  // namespace

int CheetahLoad(CheetahLibrary* library, const char* folder) {
  *library = CheetahLibrary{};
  UtilDllInit(&library->dll);
  if (UtilDllOpen(&library->dll, CHEETAH_LIBRARY_FILE, folder) != 0) return -1;
  CheetahLibrary& l = *library;
  // The chain stops at the first name that fails, leaving the later pointers null from the reset
  // above.
  const bool all = Resolve(&l, "ch_find_devices", &l.ch_find_devices) && Resolve(&l, "ch_open_ext", &l.ch_open_ext) &&
                   Resolve(&l, "ch_close", &l.ch_close) && Resolve(&l, "ch_target_power", &l.ch_target_power) &&
                   Resolve(&l, "ch_spi_bitrate", &l.ch_spi_bitrate) &&
                   Resolve(&l, "ch_spi_configure", &l.ch_spi_configure) &&
                   Resolve(&l, "ch_spi_queue_clear", &l.ch_spi_queue_clear) &&
                   Resolve(&l, "ch_spi_queue_oe", &l.ch_spi_queue_oe) &&
                   Resolve(&l, "ch_spi_queue_ss", &l.ch_spi_queue_ss) &&
                   Resolve(&l, "ch_spi_queue_byte", &l.ch_spi_queue_byte) &&
                   Resolve(&l, "ch_spi_batch_shift", &l.ch_spi_batch_shift) &&
                   Resolve(&l, "ch_spi_async_submit", &l.ch_spi_async_submit) &&
                   Resolve(&l, "ch_spi_async_collect", &l.ch_spi_async_collect) &&
                   Resolve(&l, "ch_status_string", &l.ch_status_string);
  if (all) return 0;
  CheetahUnload(library);
  return -2;
}

void CheetahUnload(CheetahLibrary* library) {
  // Closing comes before the struct is cleared, since clearing loses the handle. The cleared
  // pointers cannot lead into unmapped code, and a second unload finds no handle and does nothing.
  if (library->dll) dlclose(library->dll);
  *library = CheetahLibrary{};
}
