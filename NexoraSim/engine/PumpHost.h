#pragma once
// What the packet pump asks of the main window, and the few words they share.
//
// The pump runs on its own 10 ms thread. Every request it makes of the main window goes
// through IPumpHost, whose implementation only queues the request for the window's
// thread: the pump never touches a widget, a timer or a process itself, and every byte
// a handler needs travels inside the request (never a pointer into a ring). The window's
// handlers of the posted messages need no more than the two words.

#include "NexoraSim/engine/PumpMessages.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace nexora {

struct PumpMessage {
  uint32_t id = 0;  // PumpMessageId
  uint32_t wParam = 0;
  uint32_t lParam = 0;
};

// One sample of the packet-rate chart, every 10th tick.
struct RateSample {
  uint32_t packetsWritten;  // receive ring
  uint32_t globalConsumed;  // global transmit ring
  uint32_t wordLoad;        // words moved / 25 + 1
  uint32_t tick;
};

// Launcher program numbers the pump starts.
constexpr int kProgramFile = 5;
constexpr int kProgramImpedance = 10;
constexpr int kProgramPlayback = 13;

// Implemented by the main window: each call only queues work for the window's thread,
// must not block, and may come from the pump's thread.
class IPumpHost {
 public:
  virtual ~IPumpHost() = default;
  virtual void Post(PumpMessage message) = 0;
  // instrument 1..3; the per-instrument status line.
  virtual void SetStatusText(uint32_t instrument, std::string text) = 0;
  virtual void UpdateRateChart(const RateSample& sample) = 0;
  virtual void CountChannelKinds(uint32_t instrument) = 0;
  // Starts a launcher program with these arguments (each one argument, never parsed
  // by a shell).
  virtual void LaunchProgram(int program, std::vector<std::string> arguments) = 0;
  virtual void StartImpedanceTest() = 0;
  // The recording program's 3-second keep-alive watch: (re)started, or stopped.
  virtual void SetRecordingWatch(bool running) = 0;
};

// Words the main window and the pump share. The window writes the ones it owns on its
// thread; the pump reads them each tick (and the reverse).
struct PumpWindowState {
  std::atomic<bool> stop{false};             // window: the protocol check failed
  std::atomic<bool> resetRequested{false};   // window: replay the start-up (instrument reset)
  std::atomic<uint32_t> dataLossReportState{0};  // window: 1034 is posted only while 0
  std::atomic<bool> impedanceRunning{false};     // a background impedance test runs or is asked for
  std::atomic<bool> noInstrumentPending{false};  // pump sets on posting kMsgNoInstrumentRunning, window clears
  std::atomic<uint32_t> lastRunLevel[3] = {0, 0, 0};  // pump: from every system report
  std::atomic<int32_t> firstRunning{-1};              // pump: index, 255 when none
  std::atomic<uint32_t> instrumentsExpected{1};       // window sets, pump lowers on time-outs
  std::atomic<bool> sortingModeChanged{false};
  std::atomic<bool> sortingModeConfirmed{false};
  std::atomic<bool> playbackStarted{false};
};

}  // namespace nexora
