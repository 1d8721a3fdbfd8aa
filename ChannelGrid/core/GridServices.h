#pragma once
// The grid's traffic with the instance: the selection and map packets it sends, the
// labels it renames, and the selections the main program kept.

#include "ChannelGrid/core/GridModel.h"
#include "ChannelGrid/core/MapLoader.h"

#include <cstddef>
#include <optional>
#include <string>

class COvoProfile;

namespace grid {

enum class Ring { Local = 0, Global = 1 };

// One selection packet per running instrument: on the local ring (after making the focus
// the monitored channel) or on the global ring.
void BroadcastSelection(const GridModel& model, Ring ring);
// The double-click's hand-over of `channel` on the local ring.
void SendFocusPacket(const GridModel& model, uint32_t channel);

// Switches a channel's continuous sampling and its spike extraction off.
void DisableChannel(uint32_t channel);
// Applies the last selection the main program keeps for every running instrument.
void LoadStoredSelection(GridModel& model);

// The map host's work on the instance: labels through the instrument, the announcement
// in the shared settings "Mapfile" and as a map-file packet on the local ring. The
// questions and errors are the window's.
class InstanceMapHost : public IMapHost {
 public:
  explicit InstanceMapHost(const COvoProfile& profile) : profile_(profile) {}
  void RenameChannel(uint32_t channel, const std::string& label) override;
  void AnnounceMap(const std::string& path, const std::string& description) override;
  void SendMapPacket(const std::string& path) override;
  // The stored "Path" ("N/A" when none).
  std::string StoredMapPath() const;

 private:
  const COvoProfile& profile_;
};

// The map name of a received map-file packet (0x68 or 0xE8) of `size` bytes, read within
// its field; nothing for another packet or one too short to hold a name.
std::optional<std::string> MapPacketName(const void* packet, std::size_t size);

}  // namespace grid
