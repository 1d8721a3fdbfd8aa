#pragma once
// The data-source device layer beyond what the core calls (nspHost.h): its three rate
// timers and the running flag, which the playback control changes, and the routing step.
//
// Once per pass of the processing loop DeviceOnIdle reads the counter once and advances
// the 30 kHz sample clock (`deviceTimer`, which follows the playback speed), the 30 kHz
// real-time clock (`deviceTimerRt`) and the 8 kHz audio clock (`deviceTimerAudio`). On a
// sample-clock event the playback writes one record, or the live link's acquisition thread
// is checked, and the routed outputs are copied back into analog inputs.

#include "tavrelserver/host/rateTimer.h"

#include <cstdint>

extern RateTimer deviceTimer;       // 30 kHz x speed: one record per event
extern RateTimer deviceTimerRt;     // 30 kHz real time: the real-time tick count
extern RateTimer deviceTimerAudio;  // 8 kHz real time: the audio clock

constexpr int DEVICE_ROUTES = 6;  // analog outputs 1-4, audio outputs 1-2

// Copies the speed of g_params into the sample clock and re-tunes all three timers: 0.
int DeviceClockTune();
// Copies each routed output of the record processed 2 x spike length + 16 samples earlier
// into its analog input of the record processed next.
void DeviceSampleOverride();
// The file playback is running (the playback control starts and pauses it).
void DeviceSetRunning(bool running);
bool DeviceIsRunning();
// The analog input (1..16, 0 none) that output `output` (0..5) is routed to.
uint16_t DeviceRouteOf(int output);
