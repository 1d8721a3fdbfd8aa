#include "platform/ui/Messages.h"

#include <cctype>
#include <cstdint>

// Every process computes the same number from the name, so a registered message means the
// same in all of them without any shared table.
UINT RegisterWindowMessage(const char* name) {
  if (!name || !*name) return 0;
  std::uint32_t hash = 2166136261u;
  for (const char* c = name; *c; ++c) {
    hash ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(*c)));
    hash *= 16777619u;
  }
  return kFirstRegisteredMessage + hash % (0x10000u - kFirstRegisteredMessage);
}
