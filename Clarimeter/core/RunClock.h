#pragma once
// The clock of a running measurement, counted in heartbeats of one instrument (one
// every 10 ms): a tick every fifth heartbeat (50 ms), a second every 20 ticks. At each
// second the list is refreshed and the tool bar's counter shows the seconds left (with
// auto-pause) or the seconds run, then the minutes from 600 seconds on. With auto-pause
// the run pauses on the tick at which the pause seconds are reached.

#include <cstdint>

namespace clarimeter {

constexpr int kHeartbeatsPerTick = 5;
constexpr int kTicksPerSecond = 20;
constexpr int kMinutesFromSeconds = 600;

struct ClockStep {
  bool tick = false;           // this heartbeat made a tick
  bool updateValues = false;   // a second boundary: refresh the list
  bool pause = false;          // the run is over (nothing more on this tick)
  bool showCounter = false;    // write `counter` into the tool bar
  int counter = 0;
  bool minutesLabel = false;   // the label becomes "Minutes "
};

class RunClock {
 public:
  // The running state is entered: counting starts again; the heartbeat divider goes on.
  void Enter();
  ClockStep OnHeartbeat(uint8_t instrument, bool autoPause, uint32_t pauseSeconds);

  int TickCount() const { return tickCount_; }
  int Seconds() const { return seconds_; }

 private:
  int divider_ = kHeartbeatsPerTick;
  int countdown_ = kTicksPerSecond;
  bool firstTick_ = true;
  int tickCount_ = 0;
  int seconds_ = 0;
  int instrument_ = -1;
};

}  // namespace clarimeter
