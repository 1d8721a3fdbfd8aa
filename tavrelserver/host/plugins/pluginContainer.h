#pragma once
// What the tests and the fuzz target reach of the plug-in host beyond nspHost.h.

#include "tavrelserver/host/plugins/pluginMessages.h"

#include <sys/types.h>

#include <cstdint>

// Starts this program in place of the container beside the emulator (null: the real one).
void PluginUseContainerImage(const char* path);
// The wait before the second relaunch in a row; each further one waits twice as long, up to
// 64 times this (default 1,000 ms).
void PluginSetRelaunchDelay(uint32_t milliseconds);
// How long a container must have run for its end to be relaunched at once, without the
// back-off (default 60,000 ms).
void PluginSetSteadyRun(uint32_t milliseconds);

// Handles one uplink message of `length` bytes: 0 to go on reading, -1 to stop.
int PluginHandleUplinkMessage(const PluginMessage& message, uint32_t length);
// Closes both pipes, unmaps every ring, removes names left behind and forgets what the
// container said: the state before a launch.
void PluginReleaseAll();

// Whether plug-in traffic runs (a container is held and not disabled), its process id.
bool PluginHostEnabled();
pid_t PluginContainerPid();
// The mapped ring of one PluginRingId (null when not set up) and its size.
uint8_t* PluginRing(int ring, uint32_t* size);
const PluginInfo& PluginCurrentInfo();
const PluginFeedSettings& PluginCurrentFeeds();
// Times a container was started since the program began.
uint32_t PluginLaunchCount();
