/*
 * Sets up and updates the shared configuration image: starting colours and running marker, whole
 * packets copied into their slots, and video-tracking reports applied field by field. The store
 * functions return whether they changed the image, so a packet that is too long, or a report with
 * an unknown mode or id, leaves it as it was. The channel tally reads the stored channel records
 * and changes nothing.
 */
#include "instlib/qzConfigImage.h"

#include <algorithm>
#include <cstring>

const qzCOLORTABLE qzDefaultColorTable = [] {
  qzCOLORTABLE table{};
  const uint32_t fromBackground[] = {
      0x000000, 0x505050, 0x303030, 0xC0C0C0, 0xA0A0A0, 0x00A0A0, 0x0000C0, 0x0000C0,
      0xFFFFFF, 0xC0C0C0, 0x9933FF, 0xFFFF00, 0x00FFFF, 0xCC0099, 0x00FF00};
  // The 15 entries fill indices 48 to 62, so the unit colours starting at 57 begin with the tenth
  // entry.
  std::copy(std::begin(fromBackground), std::end(fromBackground),
            table.colors + qzCOLOR_BACKGROUND);
  const uint32_t fromChanText[] = {0x1F314E, 0x000000, 0xC0C0C0, 0x00FFFF, 0x00FF00};
  // These land on 73 to 77, the end of the 78-entry table, which makes the channel text colour
  // (74) 0x000000.
  std::copy(std::begin(fromChanText), std::end(fromChanText), table.colors + 73);
  return table;
}();

void qzInitConfigImage(qzCFGBUFF* cfg) {
  cfg->running = qzRUNNING_MARKER;
  cfg->colorTable = qzDefaultColorTable;
}

bool qzStorePacket(void* slot, std::size_t slotBytes, const void* packet) {
  qzPKT_HEADER header;
  std::memcpy(&header, packet, sizeof header);
  const uint32_t bytes = qzPacketBytes(header);
  // Tested before the copy, since a longer packet would run into the next record. A shorter one
  // leaves the slot's remaining bytes unchanged.
  if (bytes > slotBytes) return false;
  std::memcpy(slot, packet, bytes);
  return true;
}

bool qzStoreKinetra(qzCFGBUFF* cfg, const qzPKT_KINETRA& report) {
  switch (report.mode) {
    case qzKINETRA_VIDEO_SOURCE:
      if (report.id != 1) return false;
      std::memcpy(cfg->videoSource.name, report.name, sizeof report.name);
      // The rate arrives in thousandths: 29970 is stored as 29.97.
      cfg->videoSource.fps = static_cast<float>(report.value / 1000.0);
      return true;
    case qzKINETRA_TRACK_OBJECT: {
      if (report.id < 1 || report.id > qzMAX_TRACKOBJS) return false;
      qzTRACKOBJ& object = cfg->trackObj[report.id - 1];
      std::memcpy(object.name, report.name, sizeof report.name);
      // A value of 0x00050002 gives type 2 and 5 points. Type 0 makes the object count as absent.
      object.type = static_cast<uint16_t>(report.value & 0xFF);
      object.pointCount = static_cast<uint16_t>((report.value >> 16) & 0xFF);
      return true;
    }
    case qzKINETRA_STATE:
      if (report.value != 1) return false;
      cfg->videoSource = {};
      std::fill(std::begin(cfg->trackObj), std::end(cfg->trackObj), qzTRACKOBJ{});
      return true;
    default:
      return false;
  }
}

qzCHANCOUNTS qzCountChanKinds(const qzCFGBUFF& cfg, uint32_t chanTotal) {
  qzCHANCOUNTS counts{};
  const uint32_t last = std::min(chanTotal, qzMAX_CHANS);
  for (uint32_t i = 0; i < last; ++i) {
    const qzPKT_CHANINFO& rec = cfg.chaninfo[i];
    if (!qzIsRecordPresent(rec)) continue;
    switch (qzChanKindOf(rec)) {
      case qzChanKind::FrontEnd: ++counts.frontEnd; break;
      case qzChanKind::AnalogIn: ++counts.analogIn; break;
      case qzChanKind::AnalogOut: ++counts.analogOut; break;
      case qzChanKind::AudioOut: ++counts.audioOut; break;
      case qzChanKind::DigitalIn: ++counts.digitalIn; break;
      case qzChanKind::Serial: ++counts.serial; break;
      case qzChanKind::DigitalOut: ++counts.digitalOut; break;
      case qzChanKind::None: break;
    }
  }
  counts.allAnalogIn = counts.frontEnd + counts.analogIn;
  counts.allOut = counts.analogOut + counts.audioOut;
  counts.total = counts.allAnalogIn + counts.allOut + counts.digitalIn + counts.serial +
                 counts.digitalOut;
  return counts;
}
