/*
 * Carries a grid model's state to the other programs and brings stored state back. Selections go
 * out as packets built from the model, on either ring, and the kept ones are applied to the model
 * instrument by instrument. The map host renames channels, writes the map into the shared profile
 * and sends its name as a packet; MapPacketName does the reverse, reading the name out of received
 * bytes.
 */
#include "ChannelGrid/core/GridServices.h"

#include "ChannelGrid/core/SelectionPackets.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzGetters.h"
#include "instlib/qzPacket.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"

#include <algorithm>
#include <cstring>

namespace grid {
namespace {
constexpr const char* kMapSection = "Mapfile";
}

void BroadcastSelection(const GridModel& model, Ring ring) {
  for (qzPKT_CHAN_SELECTION& packet : BuildSelectionPackets(model)) {
    if (ring == Ring::Local) {
      qzSetMonitorChan(model.focus, 0);
      qzSendLocalPacket(&packet.header, 0);
    } else {
      qzSendPacket(&packet.header, 0);
    }
  }
}

void SendFocusPacket(const GridModel& model, uint32_t channel) {
  qzPKT_CHAN_SELECTION packet = BuildFocusPacket(model, channel);
  if (packet.header.instrument < kInstruments) qzSendLocalPacket(&packet.header, 0);
}

void DisableChannel(uint32_t channel) {
  qzSetAinpSampling(channel, 0, 0);
  uint32_t options = 0, filter = 0;
  // Only the extract bit is cleared; the other options and the filter go back as read.
  if (qzGetAinpSpikeOptions(channel, &options, &filter) == 0)
    qzSetAinpSpikeOptions(channel, options & ~qzSPKOPT_EXTRACT, filter);
}

void LoadStoredSelection(GridModel& model) {
  for (uint32_t instrument = 1; instrument <= kInstruments; ++instrument) {
    if (!model.channels().instruments[instrument - 1].running) continue;
    qzPKT_CHAN_SELECTION packet;
    if (qzGetChanSelection(&packet, instrument, 0) == 0) ApplySelectionPacket(model, &packet, sizeof packet);
  }
}

void InstanceMapHost::RenameChannel(uint32_t channel, const std::string& label) {
  char current[16] = {};
  uint32_t userflags = 0;
  // The label and the user flags are set together, so the current flags are read first and passed
  // back; if that fails, the channel is not renamed.
  if (qzGetChanLabel(channel, current, &userflags, nullptr, 0) != 0) return;
  char field[16] = {};
  // At most 16 bytes are copied: a shorter label is padded with zeros, a full one has no
  // terminator.
  std::memcpy(field, label.data(), std::min(label.size(), sizeof field));
  qzSetChanLabel(channel, field, userflags, nullptr, 0);
}

void InstanceMapHost::AnnounceMap(const std::string& path, const std::string& description) {
  profile_.WriteGlobalProfileString(kMapSection, "Path", path.c_str());
  profile_.WriteGlobalProfileString(kMapSection, "Comment", description.c_str());
  // Sent after the settings are written, so a receiver that looks there finds the new path.
  SendMapPacket(path);
}

void InstanceMapHost::SendMapPacket(const std::string& path) {
  qzPKT_MAPFILE packet;
  qzInitMapFilePacket(&packet, path.c_str());
  qzSendLocalPacket(&packet.header, 0);
}

std::string InstanceMapHost::StoredMapPath() const {
  CString path;
  profile_.GetGlobalProfileString(path, kMapSection, "Path", "N/A");
  return std::string(path.GetString());
}

std::optional<std::string> MapPacketName(const void* bytes, std::size_t size) {
  if (size < qzPKT_HEADER_SIZE) return std::nullopt;
  qzPKT_MAPFILE packet{};
  std::memcpy(&packet, bytes, std::min(size, sizeof packet));
  if (packet.header.type != qzTYPE_MAPFILE && packet.header.type != qzTYPE_MAPFILE_REPORT) return std::nullopt;
  // The name ends at the smallest of three limits: with 8 bytes after the header and dlen 4 (16
  // bytes), at most 8 are read.
  const std::size_t field = std::min<std::size_t>(
      {sizeof packet.filename, size - qzPKT_HEADER_SIZE, std::size_t(packet.header.dlen) * 4});
  if (field == 0) return std::nullopt;
  return std::string(packet.filename, strnlen(packet.filename, field));
}

}  // namespace grid
