// Any bytes as a channel-selection packet received by a list of channel and settings
// rows on two running processors: every row gets a change, the focus row is one of them
// and holds the focused channel, and nothing is read beyond the bytes given.
#include "Rigtree/core/Selection.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const rigtree::Processors procs = [] {
    rigtree::Processors p;
    p.proc[0] = {true, true, 96, 8, 12, 0};
    p.proc[1] = {true, true, 1200, 8, 12, 96};
    return p;
  }();
  static const std::vector<uint32_t> rows = [] {
    std::vector<uint32_t> r;
    for (uint32_t c = 1; c <= 1300; c += 7) r.push_back(c);
    r.push_back(100400);
    return r;
  }();
  const rigtree::AppliedSelection applied = rigtree::ApplySelectionPacket(procs, rows, 5, data, size);
  if (applied.rows.size() != rows.size()) std::abort();
  if (applied.focusRow >= int(rows.size())) std::abort();
  if (applied.focusRow >= 0 && rows[std::size_t(applied.focusRow)] != applied.focus) std::abort();
  return 0;
}
