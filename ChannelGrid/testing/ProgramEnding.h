#pragma once
// What the end-to-end tests of the electrode-test programs share: a copy of the
// instance's configuration image to compare the image with record by record, the wait
// until the instrument has taken every request sent so far, the ways a program is ended
// from outside (SIGTERM, SIGINT, the close box of its main window) at a moment of its run,
// and what a program that has ended must not leave behind.

#include "instlib/qzConfigImage.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grid::testing {

inline constexpr const char* kGlobalSettings = "Software\\Veltrane\\GlobalSettings";

// Waits until `condition` holds, looking every few milliseconds. False at the deadline.
bool PollUntil(const std::function<bool()>& condition, int timeoutMs);

// A file's whole content; empty when there is none.
std::string ReadFile(const std::string& path);
// How often `part` stands in `text`.
std::size_t CountOf(const std::string& text, const std::string& part);
// The shared log file all programs of the instance write to.
std::string LogFile();
// How long the log is now, and what it gained since it was `before` bytes long.
std::size_t LogSize();
std::string LogSince(std::size_t before);
// The log line of the question whether a map's electrode names replace the instrument's,
// answered No, as `program` writes it.
std::string RenameAnsweredNo(const std::string& program);
// A map of the first 16 channels, in `folder`, whose names the instrument does not have.
std::string WriteNamedMap(const std::string& folder);

// The main program (StartMainProgram) on the offscreen platform, when what a test looks
// at is the other programs' windows on its X display.
std::unique_ptr<platform::ChildProcess> StartMainProgramOffscreen(const std::vector<std::string>& arguments);

// The attached instance's count of programs that hold recording back.
int32_t RecordingBlock();
// The summary a program's last diagnostic run stored under `entry`; empty when none.
std::string Summary(const std::string& entry);
// The channels a measurement puts into sample group 5: the first instrument's front-end
// channels, at most as many as a group lists.
uint32_t MeasuredChannels();

// The attached instance's configuration image as it was when the copy was made.
class ConfigImageCopy {
 public:
  ConfigImageCopy();
  ~ConfigImageCopy();

  const qzCFGBUFF& Image() const { return *copy_; }
  // Every record of the image now that differs from the copy, time stamps and report
  // types left aside: "chaninfo[12] (channel 13): label spkopts smpgroup" for a channel,
  // the record's name and index for the others.
  std::vector<std::string> Differences() const;
  // Sends the copy's channel records (labels too) and adaptive filters back and waits
  // until the instrument has taken them: what a test does after a program that failed
  // it left the configuration changed, so the next case starts as the first did.
  void PutBack() const;

 private:
  std::unique_ptr<qzCFGBUFF> copy_;
};

// Sends a request nobody else sends and waits until the instrument has answered it:
// by then it has taken every request sent before. False at the deadline.
bool WaitUntilRequestsTaken(int timeoutMs = 120000);

// SIGKILL as a crash or the desktop's "force quit" ends a program: nothing of it runs.
enum class Ending { kSigterm, kSigint, kCloseBox, kSigkill };
const char* NameOf(Ending ending);

// Ends a program as the desktop would: a signal, or WM_CLOSE to its main window (the
// first top-level window of the process with that title).
bool EndProgram(platform::ChildProcess& program, Ending ending, const std::string& mainTitle);

using utilities::testing::WaitForEnd;
using utilities::testing::WaitForEndOrKill;

// The moments of a measuring run at which a test ends it: once it holds recording back,
// once the instrument has taken the first of the measurement's settings, once the channels
// measured are in sample group 5, once the run has stored its summary under
// `summaryEntry` (the settings go back then; a background run stores one that says the
// test did not finish as it starts), or never (it is left to its end).
enum class Moment { kStartUp, kPreparing, kMeasuring, kRestoring, kItsEnd };
// "while starting", ..., "left to its end".
const char* NameOf(Moment moment);
bool ReachMoment(Moment moment, const ConfigImageCopy& original, uint32_t measured, const std::string& summaryEntry);

// With the main program held still (stopped with SIGSTOP before the last run ended), starts
// another background run of `program`, so that what the last run sent back is still queued
// when this one copies the configuration, lets the main program go on and waits for the
// run's end: its exit code, or nothing when it had to be killed (or did not start).
std::optional<int> RunAgainWhileHeld(platform::ChildProcess& nexora, const std::string& program,
                                     const std::string& errorFile, int32_t blockBefore);

// What every case checks once the program it ran has ended (a test failure where it does
// not hold): once the instrument has taken every request, the configuration is as in
// `original` (at once, or within a minute when the program left it to the main program's
// sweep), the recording blocks are as before and no single-copy guard named `guard` and no
// kept settings are left. Then whatever a case that failed left is undone, so that the next case starts as
// the first did: the configuration put back, the recording blocks lowered.
void ExpectLeftAsFound(const platform::testing::TestEnvironment& env, const ConfigImageCopy& original,
                       int32_t blockBefore, const std::string& guard);

// What every case whose program was killed checks: the configuration comes back to
// `original` by itself (whoever finds the program gone sends back what it kept; asked
// again until the instrument has taken it, for a minute at most), the recording blocks are
// as before, and nothing is left of what it kept. (Its single-copy guard stays until the
// main program starts again.) Then, as ExpectLeftAsFound, whatever a failure left is undone.
void ExpectPutBackAfterItWasKilled(const platform::testing::TestEnvironment& env, const ConfigImageCopy& original,
                                   int32_t blockBefore);

// A run of an electrode-test program killed with SIGKILL at a moment of its test.
struct KilledRun {
  std::string program;                 // "Crosstalk", "Ohmsweep"
  std::vector<std::string> arguments;  // e.g. {"--background"}
  Moment moment;
  std::string summaryEntry;  // where the run stores its summary (see ReachMoment)
  // The instrument is held still while the program is killed and a background run starts
  // at once, so that this run copies the configuration before anybody could have sent
  // back what the killed one had changed; the run then goes to its end by itself.
  bool anotherRunAtOnce = false;
};

// Starts the run beside the main program `nexora`, kills it at its moment and expects, as
// ExpectPutBackAfterItWasKilled, every setting to come back to `original`; a run started
// at once goes to its end by itself and takes the user's settings, not the killed run's.
void KillAndExpectPutBack(platform::ChildProcess& nexora, const platform::testing::TestEnvironment& env,
                          const KilledRun& run, const ConfigImageCopy& original, uint32_t measured);

// Settings a user has chosen that differ from the instrument's defaults in what the
// electrode tests change: continuous sampling on two front-end channels, spike extraction
// off on another, the adaptive filter on. Waits until the instrument has taken them.
bool ChooseUserSettings();

// What a run nobody attended left in its files (a test failure where it does not hold): no
// message box in `errorFile`, and, when its map carried names, the log written since
// `logBefore` says `program` answered the rename question No.
void ExpectAskedNothing(const std::string& program, const std::string& errorFile, std::size_t logBefore, bool namedMap);

// The lock files and shared objects of the test's namespace whose name contains `name`
// (a program's single-copy guards are named after its application mutex).
std::vector<std::string> ObjectsNamed(const platform::testing::TestEnvironment& env, const std::string& name);

// The channels of the attached instance's first instrument in sample group `group`.
uint32_t GroupLength(uint32_t group);

}  // namespace grid::testing
