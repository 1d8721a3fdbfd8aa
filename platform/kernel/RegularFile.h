#pragma once
// Reading a file that a user named (a settings file, a map, a values file): only a
// regular file is read, and opening never waits, so a FIFO or a device named in a file
// dialog is refused at once instead of blocking the program for good.

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The error of a path that names something other than a regular file.
constexpr int kNotARegularFile = -1;

// At most `maxBytes` of the file's content; nothing when it cannot be opened or read or
// is not a regular file, the reason in `*error` (an errno value or kNotARegularFile).
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes, int* error = nullptr);

// The reason as text ("No such file or directory", "not a regular file").
std::string ReadErrorText(int error);

}  // namespace platform
