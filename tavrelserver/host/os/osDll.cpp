// Run-time libraries, loaded by absolute path only: from the folder the caller names, or
// from the program's own folder. A bare name never goes through the system search, where
// a library planted in a searched folder would win.

#include "tavrelserver/host/os/osUtilities.h"

#include <cstring>
#include <dlfcn.h>

#include <string>

namespace {

constexpr size_t kMaxPath = 255;

void* LoadFrom(const std::string& folder, const char* file) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += file;
  if (path.size() > kMaxPath) return nullptr;
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

int UtilDllInit(UtilDll* handle) {
  if (!handle) return -1;
  *handle = nullptr;
  return 0;
}

int UtilDllOpen(UtilDll* handle, const char* file, const char* folder) {
  if (!handle || *handle || !file || file[0] == '\0' || strchr(file, '/')) return -1;
  void* library = nullptr;
  if (folder) {
    const size_t length = strlen(folder);
    const bool addSeparator = length > 0 && folder[length - 1] != '/';
    if (length == 0 || length + (addSeparator ? 1 : 0) + strlen(file) > kMaxPath) return -1;
    library = LoadFrom(folder, file);
  }
  if (!library) {
    char programFolder[UTIL_NAME_CHARS];
    if (UtilProcessGetAbsolutePathAndImage(programFolder, nullptr) == 0) library = LoadFrom(programFolder, file);
  }
  if (!library) return -2;
  *handle = library;
  return 0;
}

int UtilDllLoadSymbol(UtilDll* handle, const char* symbol, void** address) {
  if (!handle || !*handle || !symbol) return -1;
  void* found = dlsym(*handle, symbol);
  if (!found) return -1;
  if (address) *address = found;
  return 0;
}

int UtilDllLoadSymbol_32(UtilDll* handle, const char* symbol, uint32_t* value) {
  void* address = nullptr;
  if (UtilDllLoadSymbol(handle, symbol, &address) != 0) return -1;
  if (value) memcpy(value, address, sizeof *value);
  return 0;
}

int UtilDllLoadSymbol_16(UtilDll* handle, const char* symbol, uint16_t* value) {
  void* address = nullptr;
  if (UtilDllLoadSymbol(handle, symbol, &address) != 0) return -1;
  if (value) memcpy(value, address, sizeof *value);
  return 0;
}
