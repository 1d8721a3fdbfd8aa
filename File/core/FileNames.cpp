/*
 * Checks, cleans and builds the path names of recordings. A raw name passes through
 * NormalizeFileName, which cuts a data extension, fills in a default file part and makes the path
 * absolute; numbers are formatted separately. The existence tests take a finished base path and
 * look on disk for files that extend it. Apart from those tests the functions work on text alone,
 * and ".." is refused only by IsAcceptablePath, not resolved elsewhere.
 */
#include "File/core/FileNames.h"

#include <glob.h>
#include <sys/stat.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "instlib/qzRecordText.h"
#include "platform/kernel/Names.h"

namespace filecore {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A path in glob(3) matches only itself.
std::string EscapeGlob(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

bool IsPlainText(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

bool IsAcceptablePath(std::string_view path) {
  if (!IsPlainText(path)) return false;
  size_t start = 0;
  // Runs one step past the end so that the last component is tested too: "a/.." is refused, while
  // "a..b" passes because only a whole component counts.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) continue;
    if (path.substr(start, i - start) == "..") return false;
    start = i + 1;
  }
  return true;
}

std::string Bounded(std::string_view text, size_t bytes) {
  return std::string(text.substr(0, qzUtf8PrefixLength(text, bytes)));
}

std::string CutDataExtension(std::string name) {
  static constexpr std::string_view kCut[] = {".NEV", ".NXX", ".NS1", ".NS2", ".NS3",
                                              ".NS4", ".NS5", ".NS*", ".NSX"};
  if (name.size() < 4) return name;
  // All listed extensions are four characters long, so comparing the tail is enough. Only one is
  // cut: "a.nev.ns5" becomes "a.nev".
  const std::string_view last = std::string_view(name).substr(name.size() - 4);
  for (std::string_view ext : kCut)
    if (SameText(last, ext)) return name.substr(0, name.rfind('.'));
  return name;
}

std::string AbsolutePath(const std::string& path, const std::string& folder) {
  std::string full = platform::MapFixedFolder(path);
  if (full.empty() || full[0] != '/') full = platform::MapFixedFolder(folder) + "/" + full;
  // Rebuild from the components: "." and empty ones go; a trailing separator stays.
  std::string out;
  // Index 0 is taken to be the leading slash, so `folder` has to map to an absolute path.
  // "/data//a/./b" comes out as "/data/a/b".
  size_t start = 1;
  for (size_t i = 1; i <= full.size(); ++i) {
    if (i < full.size() && full[i] != '/') continue;
    const std::string_view part = std::string_view(full).substr(start, i - start);
    if (!part.empty() && part != ".") out += "/" + std::string(part);
    start = i + 1;
  }
  if (full.size() > 1 && full.back() == '/') out += '/';
  return out.empty() ? "/" : out;
}

std::string NormalizeFileName(const std::string& fileName, const std::string& folder) {
  std::string name = CutDataExtension(fileName);
  // Tested after the cut, because cutting can leave no file part: "dir/.nev" becomes "dir/" and
  // then "dir/datafile".
  if (name.empty() || IsSeparator(name.back())) name += "datafile";
  return AbsolutePath(name, folder);
}

std::string LastComponent(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string FolderPart(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

std::string FileNumberText(unsigned number) {
  char text[16];
  std::snprintf(text, sizeof text, "%03u", number);
  return text;
}

// Reads leading digits and stops at the first other character: "12a" gives 12, "abc" gives 0.
unsigned ParseFileNumber(std::string_view text) {
  unsigned value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    // Stops before the value can overflow: the largest one still multiplied is 100000000, giving
    // at most 1000000009, which fits 32 bits.
    if (value > 100000000u) break;  // a number of the edit fits three to nine digits
    value = value * 10 + unsigned(c - '0');
  }
  return value;
}

bool DataFilesExist(const std::string& base) {
  glob_t found{};
  // Only the base is escaped; the suffix stays a pattern and matches any extension starting with n
  // or N. Sorting is skipped because only the presence of a match counts.
  const bool any = glob((EscapeGlob(base) + ".[nN]*").c_str(), GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

bool SetExists(const std::string& base) {
  struct stat info {};
  return DataFilesExist(base) || stat((base + ".tcf").c_str(), &info) == 0;
}

std::string SafeFileComponent(std::string_view text) {
  std::string out;
  // A dot is replaced as well, so ".." cannot get through. Different texts can give the same name:
  // "A/1" and "A_1" both become "A_1".
  for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  return out.empty() ? "_" : out;
}

std::optional<ArchiveNames> ArchiveNaming(std::string_view cartType, std::string_view patientId,
                                          std::string_view cableSN, time_t today) {
  // The cable's serial number only has to be present; it does not enter the name. A patient's
  // recordings of one day therefore share a folder.
  if (!SameText(cartType, "mindara") || patientId.empty() || cableSN.empty()) return std::nullopt;
  tm local{};
  localtime_r(&today, &local);
  char date[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions; March is written as "03".
  std::snprintf(date, sizeof date, "%4.4i.%2.2i.%2.2i", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const std::string folder =
      platform::MapFixedFolder("c:\\data.archives\\") + SafeFileComponent(patientId) + "." + date + "/Data";
  return ArchiveNames{folder + "/datafile", folder};
}

}  // namespace filecore
