#pragma once
// Channel numbers as the electrode-test summaries name them: ascending runs, "5, 9-11,
// 273-512".

#include <cstdint>
#include <string>
#include <vector>

namespace grid {

// `channels` ascending; empty text for none.
std::string ChannelRuns(const std::vector<uint32_t>& channels);

}  // namespace grid
