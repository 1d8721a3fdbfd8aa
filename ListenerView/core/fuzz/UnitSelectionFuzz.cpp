// Any bytes as a channel-selection packet received by a unit list of rows on two
// instruments: every change names a row of the list, the focus row is one of them, and
// nothing is read beyond the bytes given.
#include "ListenerView/core/UnitSelection.h"

#include <cstdlib>
#include <vector>

namespace {

struct TwoInstruments : listener::IChannelNumbering {
  bool IsRunning(uint32_t i) const override { return i == 1 || i == 2; }
  uint32_t ChannelCount(uint32_t i) const override { return i == 1 ? 96 : i == 2 ? 1200 : 0; }
  uint32_t InstrumentOf(uint32_t c) const override { return c >= 1 && c <= 96 ? 1 : c <= 1296 ? 2 : 0; }
  uint32_t LocalOf(uint32_t c) const override { return c >= 1 && c <= 96 ? c : c <= 1296 ? c - 96 : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<listener::UnitRow> rows = [] {
    std::vector<listener::UnitRow> r;
    for (uint32_t c = 1; c <= 1300; c += 7) r.push_back({c, c % 6, false});
    return r;
  }();
  const listener::SelectionMirror mirror = listener::MirrorUnitSelection(data, size, rows, TwoInstruments());
  for (const auto& change : mirror.changes)
    if (change.row < 0 || size_t(change.row) >= rows.size()) std::abort();
  if (mirror.focusRow >= int(rows.size())) std::abort();
  return 0;
}
