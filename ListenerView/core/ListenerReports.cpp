/*
 * Supplies the text pieces of a saved report and writes the finished text to disk. The functions
 * share no state; failures come back as an empty string or false.
 */
#include "ListenerView/core/ListenerReports.h"

#include "instlib/qzGetters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace listener {

namespace {

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

}  // namespace

std::string ReportDateLines(const std::tm& now) {
  char text[128];
  const int n = std::snprintf(text, sizeof text, "* %2d %s %4d     %2d:%02d:%02d\n*\n", now.tm_mday,
                              kMonths[std::clamp(now.tm_mon, 0, 11)], now.tm_year + 1900, now.tm_hour, now.tm_min,
                              now.tm_sec);
  return n < 0 ? std::string() : std::string(text, std::min<size_t>(size_t(n), sizeof text - 1));
}

std::string ChannelLabel(uint32_t channel) {
  // The 17th byte stays zero, so a label that fills all 16 is still terminated.
  char label[17] = {};
  if (qzGetChanLabel(channel, label, nullptr, nullptr, 0) != 0) return {};
  return std::string(label, strnlen(label, 16));
}

bool WriteTextFile(const std::string& path, const std::string& text, bool append) {
  FILE* file = std::fopen(path.c_str(), append ? "ae" : "we");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The file is closed first, even after a short write, and a failed close also counts as a failed
  // write.
  return std::fclose(file) == 0 && written;
}

}  // namespace listener
