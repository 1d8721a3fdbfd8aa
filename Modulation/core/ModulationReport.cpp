/*
 * Builds the texts of the saved report and the histogram heading, and the mean over the listed
 * units.
 */
#include "Modulation/core/ModulationReport.h"

#include "ListenerView/core/ListenerReports.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace modulation {

namespace {

std::string Format(const char* format, auto... values) {
  char text[512];  // a line of short fields: labels hold at most 16 bytes
  // snprintf returns the length the full text would need, so a text of 600 is taken as the 511
  // characters that fit.
  const int n = std::snprintf(text, sizeof text, format, values...);
  return n < 0 ? std::string() : std::string(text, std::min<size_t>(size_t(n), sizeof text - 1));
}

}  // namespace

std::string ModulationReportText(const std::tm& now, const std::string& globalIndex, const std::vector<IndexRow>& rows) {
  std::string text = "*Spike Modulation\n*\n";
  text += listener::ReportDateLines(now);
  text += "*Global Index =\t" + globalIndex + "\n*\n";
  // The star and 17 characters match the 18 of the label column below.
  text += Format("*%17s\t%6s\t%7s\n", " Chan", " Unit", "Mod Index");
  text += Format("*%17s\t%6s\t%9s\n", "*****************", "******", "*********");
  for (const IndexRow& row : rows)
    text += Format("%18s\t%6d\t%7.2f\n", row.label.c_str(), int(row.unit), row.index);
  return text;
}

std::string HistogramHeading(const Settings& settings, int slotMs, bool changed) {
  // For 0 to 50 Hz, 10 bins and 50 ms, unchanged: "Modulation:  0 to 50 Hz in 10 Bins - sample
  // size of 50 ms".
  return Format("Modulation:  %ld to %ld Hz in %ld Bins - %s size of %ld ms", long(settings.lowHz),
                long(settings.highHz), long(settings.bins), changed ? "window" : "sample", long(slotMs));
}

std::optional<double> MeanIndex(const std::vector<double>& indices) {
  // Avoids dividing by zero; the caller shows nothing new.
  if (indices.empty()) return std::nullopt;
  return std::accumulate(indices.begin(), indices.end(), 0.0) / double(indices.size());
}

}  // namespace modulation
