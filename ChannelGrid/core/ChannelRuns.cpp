/*
 * Folds neighbouring channel numbers into a readable list in one pass.
 */
#include "ChannelGrid/core/ChannelRuns.h"

namespace grid {

std::string ChannelRuns(const std::vector<uint32_t>& channels) {
  std::string text;
  for (std::size_t i = 0; i < channels.size();) {
    // For 3, 4, 8 `last` stops at index 1, giving "3-4", then "8" alone.
    std::size_t last = i;
    while (last + 1 < channels.size() && channels[last + 1] == channels[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(channels[i]);
    if (last > i) text += "-" + std::to_string(channels[last]);
    i = last + 1;
  }
  return text;
}

}  // namespace grid
