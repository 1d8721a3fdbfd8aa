/*
 * Translates between selected list rows and the selection packets of the instruments, one 16-bit
 * flag word per channel and one bit per unit. Building and mirroring both find a row's word
 * through FlagIndex, so they agree on the layout. Channel numbering comes in through
 * IChannelNumbering, which InstanceNumbering answers for one instance.
 */
#include "ListenerView/core/UnitSelection.h"

#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzPacket.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/qzSystemRecords.h"

#include <algorithm>
#include <cstring>

namespace listener {

bool InstanceNumbering::IsRunning(uint32_t instrument) const {
  return qzGetInstrumentState(instrument) == qzINSTRUMENT_RUNNING;
}

uint32_t InstanceNumbering::ChannelCount(uint32_t instrument) const {
  qzPKT_PROCINFO proc{};
  // A failed query counts as no channels, which leaves the instrument's packet without flag words.
  return qzGetProcInfo(instrument, &proc.idcode, instance_) == 0 ? proc.chancount : 0;
}

uint32_t InstanceNumbering::InstrumentOf(uint32_t channel) const { return qzGetChanProc(channel, instance_); }

uint32_t InstanceNumbering::LocalOf(uint32_t channel) const { return qzGetLocalChan(channel, instance_); }

namespace {

// Unit 3 gives 0x0008. A unit of 16 or more has no bit, so it is neither announced nor selected by
// a packet.
uint16_t UnitMask(uint32_t unit) { return unit < 16 ? uint16_t(1u << unit) : 0; }

// The flag word of a row's channel in its instrument's packet: its index, or -1 when
// the channel is not one of that instrument's first `entries` channels.
int FlagIndex(uint32_t channel, uint32_t instrument, uint32_t entries, const IChannelNumbering& numbering) {
  if (numbering.InstrumentOf(channel) != instrument) return -1;
  const uint32_t local = numbering.LocalOf(channel);
  // Local channels count from 1 and flag words from 0.
  return local >= 1 && local <= entries ? int(local - 1) : -1;
}

}  // namespace

std::vector<qzPKT_CHAN_SELECTION> BuildUnitSelectionPackets(const std::vector<UnitRow>& rows, uint32_t focusChannel,
                                                            const IChannelNumbering& numbering) {
  std::vector<qzPKT_CHAN_SELECTION> packets;
  for (uint32_t instrument = 1; instrument <= kSelectionInstruments; ++instrument) {
    if (!numbering.IsRunning(instrument)) continue;
    const uint32_t count = std::min(numbering.ChannelCount(instrument), qzMAX_SELECTION_CHANS);
    const bool focusHere = focusChannel != 0 && numbering.InstrumentOf(focusChannel) == instrument;
    qzPKT_CHAN_SELECTION& packet = packets.emplace_back();
    qzInitChanSelectionPacket(&packet, instrument, focusHere ? numbering.LocalOf(focusChannel) : 0);
    // The length is one word ahead of the flags plus the flags rounded up to whole 4-byte words: 5
    // channels take 10 bytes, so 3 words, and dlen is 4.
    packet.header.dlen = uint16_t(1 + (2 * count + 3) / 4);
    // With no row selected the packet still goes out with no flags added here, which lets
    // receivers clear their rows.
    for (const UnitRow& row : rows) {
      const int index = row.selected ? FlagIndex(row.channel, instrument, count, numbering) : -1;
      if (index >= 0) packet.selected[index] |= UnitMask(row.unit);
    }
  }
  return packets;
}

SelectionMirror MirrorUnitSelection(const void* bytes, std::size_t size, const std::vector<UnitRow>& rows,
                                    const IChannelNumbering& numbering) {
  SelectionMirror mirror;
  // This also keeps the subtraction of the header size below from wrapping around.
  if (size < offsetof(qzPKT_CHAN_SELECTION, selected)) return mirror;
  qzPKT_CHAN_SELECTION packet{};
  std::memcpy(&packet, bytes, std::min(size, sizeof packet));
  // The header counts instruments from 0, the numbering from 1.
  const uint32_t instrument = uint32_t(packet.header.instrument) + 1;
  if (instrument > kSelectionInstruments || !numbering.IsRunning(instrument)) return mirror;
  // The shorter of the declared and the received length counts, so a dlen that is too large does
  // not add entries.
  const std::size_t payload = std::min<std::size_t>(packet.header.dlen * 4u, size - qzPKT_HEADER_SIZE);
  const uint32_t entries = payload > 4 ? uint32_t(std::min<std::size_t>((payload - 4) / 2, qzMAX_SELECTION_CHANS)) : 0;

  bool onlyFocusedChannel = true;  // no selected row of another channel met yet
  for (int r = 0; r < int(rows.size()); ++r) {
    const UnitRow& row = rows[size_t(r)];
    // Rows of other instruments get no change and so keep their selection.
    if (numbering.InstrumentOf(row.channel) != instrument) continue;
    const int index = FlagIndex(row.channel, instrument, entries, numbering);
    const uint16_t flags = index >= 0 ? packet.selected[index] : 0;
    const bool selected = (flags & UnitMask(row.unit)) != 0;
    mirror.changes.push_back({r, selected});
    if (!selected) continue;
    if (packet.focus != 0 && numbering.LocalOf(row.channel) == packet.focus) {
      // The focus stays on the first selected row of the focused channel until a selected row of
      // another channel has been met; from then on it moves to each later one. If rows 2 and 3 are
      // the focused channel's, the focus is row 2, but with row 0 of another channel also selected
      // it is row 3.
      if (mirror.focusRow < 0 || !onlyFocusedChannel) mirror.focusRow = r;
    } else {
      onlyFocusedChannel = false;
    }
  }
  return mirror;
}

std::string SelectedUnitsText(int count) {
  if (count <= 0) return "";
  if (count == 1) return "1 Selected Unit";
  return std::to_string(count) + " Selected Units";
}

// Picks the end of the selection away from the anchor: for rows 2 to 5, anchor 2 gives 5 and
// anchor 5 gives 2.
int CaretRow(int firstSelected, int lastSelected, int anchor) {
  if (firstSelected < 0) return -1;
  return firstSelected == anchor ? lastSelected : firstSelected;
}

}  // namespace listener
