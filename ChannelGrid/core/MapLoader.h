#pragma once
// Loading the map of a channel grid: the default grid, a map file, the map named by the
// shared settings at start-up and a map announced by another program. One set of rules
// for every grid program:
// - a map the operator chose, and the stored map loaded at start-up, is announced
//   (map-file packet) and stored in the shared settings "Mapfile", a file's path only
//   after it loaded;
// - a received map is never announced and never stored, so announcements never answer
//   each other: programs starting together settle on the last map announced.
// Every error ends in the default grid, with the message the operator knows.

#include "ChannelGrid/core/GridModel.h"

#include <string>

namespace grid {

// Rename modes: 0 never ask or rename; 1 ask once (the answer gives 2 or 3); 2 rename
// every differing label; 3 do not rename; 4 as 0, for a map announced by another program.
enum RenameMode : int { kRenameNever = 0, kRenameAsk = 1, kRenameYes = 2, kRenameNo = 3, kRenameReceived = 4 };

// What loading asks of its surroundings.
class IMapHost {
 public:
  virtual ~IMapHost() = default;
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
  virtual void ShowError(const std::string& text, const std::string& caption) = 0;
  // Sets a channel's label in the instrument's configuration.
  virtual void RenameChannel(uint32_t channel, const std::string& label) = 0;
  // Stores the map in the shared settings and tells the other programs of the PC.
  virtual void AnnounceMap(const std::string& path, const std::string& description) = 0;
  // Only tells the other programs of the PC (a map-file packet), storing nothing.
  virtual void SendMapPacket(const std::string& path) = 0;
};

// The default label of a channel (index = channel - 1): "chan%d", "Hub%d-chan%d" or "NSP%d-chan%d".
std::string DefaultLabel(const GridChannels& channels, uint32_t index);

// Builds the default grid; `mode` is updated by the operator's answer. `announce`: the
// operator chose it.
void LoadDefaultMap(GridModel& model, IMapHost& host, int& mode, bool announce);

// Loads a map file; on any error shows why and loads the default grid (with the mode
// reached so far). Returns whether the file's map is in use.
bool LoadMapFile(GridModel& model, IMapHost& host, const std::string& path, int& mode, bool announce);

// Start-up: the map named by the stored "Path" (asking once about its names), announced;
// nothing when that is the default grid or none.
void LoadStoredMap(GridModel& model, IMapHost& host, const std::string& storedPath);

// A map announced by another program: nothing when it is the map in use, else that map
// (or the default grid for "Standard mapping file") without asking and without announcing.
// Returns whether anything was loaded.
bool LoadAnnouncedMap(GridModel& model, IMapHost& host, const std::string& path);

}  // namespace grid
