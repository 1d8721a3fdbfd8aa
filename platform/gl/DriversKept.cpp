#include "platform/gl/DriversKept.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

// Defined by the leak checker's runtime alone (the address or leak sanitizer).
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace platform::gl::detail {
namespace {

bool IsDriver(const char* path) {
  const std::size_t length = std::strlen(path);
  constexpr const char kSuffix[] = "_dri.so";
  constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
  return std::strstr(path, "/dri/") && length > kSuffixLength && std::strcmp(path + length - kSuffixLength, kSuffix) == 0;
}

std::vector<std::string> LoadedDrivers() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        if (info->dlpi_name && IsDriver(info->dlpi_name))
          static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
        return 0;
      },
      &drivers);
  return drivers;
}

}  // namespace

void KeepDriversForLeakCheck() {
  if (!__lsan_do_leak_check) return;
  static std::atomic<bool> kept{false};
  if (kept.exchange(true)) return;
  // Already loaded: only marked never to be unloaded (the reference is kept on purpose).
  for (const std::string& driver : LoadedDrivers()) dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace platform::gl::detail
