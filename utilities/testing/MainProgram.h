#pragma once
// The utilities' end-to-end tests beside the real main program: Nexora running headless
// on its simulated instrument (offscreen), attached to from the test process as any
// client program attaches, and the programs of build/bin started as the desktop starts
// them.

#include "platform/kernel/Process.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace utilities::testing {

// Waits for what another process brings about; the limit only keeps a broken test from
// hanging.
bool WaitFor(const std::function<bool()>& condition);

// Starts a program of build/bin with its arguments; its standard error goes to
// `errorFile` when one is given.
std::unique_ptr<platform::ChildProcess> StartProgram(const std::string& program,
                                                     const std::vector<std::string>& arguments = {},
                                                     const std::string& errorFile = "");

// Waits for the program to end: its exit code, or nothing when it still runs at the deadline.
std::optional<int> WaitForEnd(platform::ChildProcess& program, int timeoutMs);
// The same, and a program still running at the deadline is killed (after `beforeKill`,
// which may keep the screen it left) and waited for, so that the next case starts alone.
std::optional<int> WaitForEndOrKill(platform::ChildProcess& program, int timeoutMs,
                                    const std::function<void()>& beforeKill = {});

// Nexora on instance 0 (with its command-line arguments), its simulated instrument
// running and its configuration stored in the image; this process is attached to it.
// Null when it did not get there.
std::unique_ptr<platform::ChildProcess> StartMainProgram(const std::vector<std::string>& arguments = {});
// Ends it as the desktop does (SIGTERM), expects a clean end and detaches.
void EndMainProgram(platform::ChildProcess& nexora);
// Ends the main program as it goes out of scope, also after a failed assertion: a main
// program left running keeps the test from ending.
struct MainProgramEnds {
  platform::ChildProcess& nexora;
  ~MainProgramEnds() { EndMainProgram(nexora); }
};
// Holds a program still (SIGSTOP) and returns once every thread of it has stopped: a
// stop signal only asks, and a thread may still run a while after it is sent. A program
// stopped while it had the machine's table of windows locked (every program making or looking
// for a window would wait for it) is let go on and stopped again.
bool HoldStill(const platform::ChildProcess& program);
bool HoldStill(pid_t pid);

// The main program held still with its request queue full, as a flood of requests
// leaves it: the queue's consumer one word ahead of its writers, so every request sent
// meanwhile is refused after the library's tries. Going, it lets the main program run on,
// which puts the consumer back where it was: nothing sent meanwhile ever reaches the
// instrument.
class RequestQueueHeldFull {
 public:
  explicit RequestQueueHeldFull(const platform::ChildProcess& nexora);
  ~RequestQueueHeldFull();
  RequestQueueHeldFull(const RequestQueueHeldFull&) = delete;
  RequestQueueHeldFull& operator=(const RequestQueueHeldFull&) = delete;
  bool Held() const { return held_; }

 private:
  const platform::ChildProcess& nexora_;
  bool held_ = false;
};

// Whether every program this process started (its main window's launches among them) has
// ended: a test that leaves one running has it write its settings into a folder that is gone.
bool NoProgramOfOursRuns();

// Waits until the main program has answered and stored every request queued in the global
// transmit ring before this call, by any process: a request of this process's own, queued
// after them, sets `sentinel`'s threshold one step away and a second one sets it back; once
// the image holds the second, the earlier ones are done. The image ends as it was.
bool RequestsAnswered(uint32_t sentinel = 512);

// The workspace entries (1..10) that hold this application kind in the attached instance.
std::vector<uint32_t> WorkspaceEntriesOf(uint32_t kind);

}  // namespace utilities::testing
