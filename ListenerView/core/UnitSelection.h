#pragma once
// The unit lists' part in the channel selection shared by the programs of a PC: the
// selected rows (channel and unit) announced as one channel-selection packet (type 0xE2)
// per running instrument, whose flag word of a channel is a unit mask (bit u: unit u),
// and a received packet (0xE2 from a program, 0x62 from an instrument) mirrored onto the
// rows of its instrument.
//
// A channel's flag word is found by the library's numbering: the instrument of the
// channel and its number within that instrument, so an instrument that is present but
// not running shifts nothing.

#include "instlib/qzMessageRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace listener {

constexpr uint32_t kSelectionInstruments = 3;

// What the selection needs of the instance's numbering (InstanceNumbering reads it).
class IChannelNumbering {
 public:
  virtual ~IChannelNumbering() = default;
  virtual bool IsRunning(uint32_t instrument) const = 0;         // 1..3
  virtual uint32_t ChannelCount(uint32_t instrument) const = 0;  // 0 when unknown
  virtual uint32_t InstrumentOf(uint32_t channel) const = 0;     // 1..3, 0 for none
  virtual uint32_t LocalOf(uint32_t channel) const = 0;          // 1-based, 0 for none
};

// The numbering of an open instance (0: the one this process attached).
class InstanceNumbering : public IChannelNumbering {
 public:
  explicit InstanceNumbering(unsigned instance = 0) : instance_(instance) {}
  bool IsRunning(uint32_t instrument) const override;
  uint32_t ChannelCount(uint32_t instrument) const override;
  uint32_t InstrumentOf(uint32_t channel) const override;
  uint32_t LocalOf(uint32_t channel) const override;

 private:
  unsigned instance_;
};

struct UnitRow {
  uint32_t channel = 0;  // system-wide, 1-based
  uint32_t unit = 0;     // 0..5
  bool selected = false;
};

// One packet per running instrument, in instrument order. The focus word is the local
// number of `focusChannel` in its own instrument's packet, 0 in the others and for 0.
std::vector<qzPKT_CHAN_SELECTION> BuildUnitSelectionPackets(const std::vector<UnitRow>& rows, uint32_t focusChannel,
                                                            const IChannelNumbering& numbering);

// What a received packet does to the rows: each row of its instrument becomes selected
// (and focused) or not; at most one row then keeps the focus alone.
struct SelectionMirror {
  struct Change {
    int row;
    bool selected;
  };
  std::vector<Change> changes;  // in row order
  int focusRow = -1;            // -1: no row gets the focus of its own
};

// `size` bytes of a packet as it arrived. Flag words beyond the packet's length count as
// 0; a packet of no instrument 1..3, or of an instrument that is not running, changes
// nothing.
SelectionMirror MirrorUnitSelection(const void* packet, std::size_t size, const std::vector<UnitRow>& rows,
                                    const IChannelNumbering& numbering);

// The status-bar text for the selected row count: "", "1 Selected Unit", "N Selected Units".
std::string SelectedUnitsText(int count);

// After keyboard moves: the row whose channel is announced, -1 for none. The last
// selected row when the first is the anchor (the selection grew downwards), else the
// first.
int CaretRow(int firstSelected, int lastSelected, int anchor);

}  // namespace listener
