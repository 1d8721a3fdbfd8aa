/*
 * Derives per-instrument file paths, creates the folders leading to a path, and turns a caller's
 * timespec into local-time text or UTC fields. Slash and backslash both count as separators. The
 * functions share no state; PerInstrumentPath relies on SplitFolder leaving the separator on the
 * folder, so the pieces rejoin by plain concatenation.
 */
#include "File/writers/FileNaming.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "File/writers/FieldWriter.h"
#include "File/writers/WriterSources.h"

namespace filewriters {

std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return {std::string(), path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

std::string PerInstrumentPath(const std::string& basePath, unsigned instrument,
                              const InstrumentConfig& config) {
  char prefix[16] = "";
  if (config.MultiInstrument()) {
    auto count = config.ProcessorChannelCount(instrument);
    if (count && *count == 28)
      std::snprintf(prefix, sizeof prefix, "NSP-");
    else
      std::snprintf(prefix, sizeof prefix, "Hub%u-", instrument);
  } else if (config.RunningCount() >= 2 || instrument >= 2) {
    std::snprintf(prefix, sizeof prefix, "NSP%u-", instrument);
  }
  auto [folder, name] = SplitFolder(basePath);
  // A name that already contains the prefix stays as it is, so applying this twice does not double
  // it.
  if (prefix[0] == '\0' || name.find(prefix) != std::string::npos) return basePath;
  return folder + prefix + name;
}

bool CreateDirectoryTree(const std::string& path) {
  // A leading separator (the root) is not a folder to create.
  size_t start = path.empty() ? 0 : 1;
  // Parents come first: "/data/run/a.dat" makes "/data", then "/data/run". The text after the last
  // separator is never created.
  for (size_t i = start; i < path.size(); ++i) {
    if (path[i] != '/' && path[i] != '\\') continue;
    std::string folder = path.substr(0, i);
    // An existing folder also makes mkdir fail, with EEXIST, and the walk goes on.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno == ENOENT) return false;
  }
  return true;
}

std::string MakeTimeStamp(const timespec& now) {
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%2.2i%2.2i%2.2i-%2.2i%2.2i%2.2i", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::array<uint16_t, 8> SystemTimeUtc(const timespec& now) {
  tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  // The weekday (Sunday is 0) sits between month and day, and nanoseconds truncate to
  // milliseconds.
  return {static_cast<uint16_t>(utc.tm_year + 1900), static_cast<uint16_t>(utc.tm_mon + 1),
          static_cast<uint16_t>(utc.tm_wday),        static_cast<uint16_t>(utc.tm_mday),
          static_cast<uint16_t>(utc.tm_hour),        static_cast<uint16_t>(utc.tm_min),
          static_cast<uint16_t>(utc.tm_sec),         static_cast<uint16_t>(now.tv_nsec / 1000000)};
}

}  // namespace filewriters
