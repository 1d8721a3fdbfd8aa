#pragma once
// The instance the programs run on: the main program's, looked at as any client attaches to
// it, until its simulated instrument runs and its configuration is stored.

#include <string>

namespace randomuser {

// Whether the main program's instance is ready within `limitMs` (a loaded machine takes tens
// of seconds to start it). With `player`, instrument 1 announces itself as a file player with
// a file open, the one instrument the playback program controls. This process lets the
// instance go again either way.
bool InstanceReady(int limitMs, bool player);

}  // namespace randomuser
