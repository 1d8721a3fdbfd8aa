#pragma once
// The channel settings an electrode test must give back, kept beside the instance while
// the test's own settings are in the instrument. For its measurement a test switches the
// channels' sampling, spike extraction, line-noise cancellation and referencing and the
// adaptive filter, and when it ends it sends back a copy it took of the configuration.
// From just before its first change until it has sent that copy back itself, the test
// keeps the copy in a record of its process (platform::HeldRecord). A test that ends
// without sending it back (killed, or its requests refused) leaves the record, and
// whoever looks first sends the settings back through the instrument's requests: the
// main program's slow sweep (qzReleaseHoldingsOfEndedPrograms), or the next test (or
// signal-to-noise run) as it takes the instance's turn, so that it never takes another
// test's settings for the user's.
//
// What goes back is what the test's own ending sends: every present channel record as a
// set-everything request, with the label the channel has now (a label changed meanwhile
// stays), then the adaptive filter of every running instrument; and the channels the
// operator switched off with the test's commands go off again.
//
// Only the creation of the instance the copy came from takes it back. A record of an
// earlier creation (the main program ended or was killed since) is removed unsent: the
// instrument of that creation is gone with it, and the settings the new one started
// with (its defaults, or a configuration the main program loaded) are the user's now.
//
// One test at a time changes the channels of an instance: a second one beside it would
// measure with the first one's settings, and one's settings sent back would undo the
// other's measurement under it. A test takes the instance's turn (qzTestTurn) before it
// copies the configuration for its first change and holds it until it ends; one that
// finds the turn taken changes nothing and names the test that has it. What ended tests
// kept goes back only with the turn too: by the test that has it, or by whoever looks
// while nobody has it. Whoever takes the turn sends it back first, so that nothing it
// does with the turn (a copy, a measurement) starts from a killed test's settings.

#include "instlib/qzConfigImage.h"
#include "platform/kernel/HeldRecord.h"

#include "platform/kernel/ProcessLock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The settings a test sends back: the channel records and adaptive filters of a copy of
// the configuration image, in the image's places.
struct qzUserSettings {
  qzPKT_CHANINFO chaninfo[qzMAX_CHANS];
  qzPKT_ADAPTFILTINFO adaptinfo[qzMAX_INSTRUMENTS];
};

// A channel the operator switched off with a test's command: spike extraction off, and
// with `sampling` its continuous sampling too.
struct qzSwitchedOff {
  uint32_t chan = 0;  // system channel
  bool sampling = false;
};

// What sending settings back takes: a send (qzSendPacket's result: 0 sent, 4 ring full,
// ...), a channel's current label field, whole (false when it has none), and whether
// instrument 1..3 runs now.
using qzSendRequest = std::function<int(qzPKT_HEADER& packet)>;
using qzCurrentLabel = std::function<bool(uint32_t instrument, uint32_t localChan, char label[16])>;
using qzInstrumentRunning = std::function<bool(uint32_t instrument)>;

// Sends `settings` back as requests; a full transmit ring is tried again for a while.
// False when a request could not be queued: what followed a refused request is still
// sent, but nothing follows a ring that stayed full through all of one request's attempts.
bool qzSendSettingsBack(const qzPKT_CHANINFO (&chaninfo)[qzMAX_CHANS],
                        const qzPKT_ADAPTFILTINFO (&adaptinfo)[qzMAX_INSTRUMENTS], const qzSendRequest& send,
                        const qzCurrentLabel& label, const qzInstrumentRunning& running);
// The same to the instance open in this process as `instance`.
bool qzSendSettingsBack(const qzPKT_CHANINFO (&chaninfo)[qzMAX_CHANS],
                        const qzPKT_ADAPTFILTINFO (&adaptinfo)[qzMAX_INSTRUMENTS], unsigned instance);
constexpr int qzSEND_BACK_ATTEMPTS = 20;  // 10 ms apart

// The record of one test process: kept from just before the test's first change until
// it has sent the settings back itself.
class qzSettingsKeeper {
 public:
  qzSettingsKeeper() = default;
  // Destroyed while it keeps: the test ends without having sent the settings back, and
  // the record stays for whoever looks next.
  ~qzSettingsKeeper();
  qzSettingsKeeper(const qzSettingsKeeper&) = delete;
  qzSettingsKeeper& operator=(const qzSettingsKeeper&) = delete;

  // Keeps the channel records and adaptive filters of `user` (a copy of the instance's
  // image taken before the test changed anything), with the channels of `switchedOff`
  // off in them, for the creation of the instance open here as `instance`; replaces what
  // it kept before. Called before the change it guards. False when the record could not
  // be written (nothing would give the settings back if the test were killed).
  bool Keep(const qzCFGBUFF& user, const std::vector<qzSwitchedOff>& switchedOff, unsigned instance);
  bool Keeps() const { return static_cast<bool>(record_); }
  // The test has sent the settings back itself: nothing is kept any more.
  void Release() { record_.Remove(); }

 private:
  platform::HeldRecord record_;
};

// The turn of the instance open here as `instance` to change its channels for a test: a
// lock held from Take until the object goes (the kernel drops it however its holder
// ends), "qzElectrodeTestAppMutex" with the instance number for instances 1 to 3, whose
// file names its holder.
class qzTestTurn {
 public:
  qzTestTurn() = default;
  ~qzTestTurn();
  qzTestTurn(const qzTestTurn&) = delete;
  qzTestTurn& operator=(const qzTestTurn&) = delete;

  // Takes the turn for `program`: true when this process has it (now or before). False
  // when another test has it, whose name (or "another electrode test") is then in
  // `holder`. What ended tests kept going back at this moment is waited for, a few
  // seconds at most. A turn that cannot be had for another reason (no runtime folder)
  // lets the test run unguarded. Once it has the turn, it sends back what ended tests
  // kept (qzGiveBackSettingsOfEndedTests) before it returns; it does not wait for the
  // instrument to take it: what reads the settings next asks for them with
  // qzGiveBackSettingsOfEndedTests and `kept`.
  bool Take(const std::string& program, unsigned instance, std::string* holder = nullptr);
  bool Taken() const { return taken_; }

 private:
  platform::ProcessLock lock_;
  bool taken_ = false;
  unsigned slotInstance_ = 0;
};

// The test that has the turn of the instance open here as `instance` now; empty when
// nobody has it (or it only sends back what ended tests kept, or has only just taken it
// and not named itself yet).
std::string qzTestTurnHolder(unsigned instance);
// "Crosstalk is testing the electrodes of this instance": why another test changes nothing.
std::string qzTestRunningText(const std::string& holder);

// Sends back the settings kept by tests of the instance open here as `instance` that have
// ended, and removes the records of earlier creations unsent. Nothing goes back while a
// test of another process has the turn (the records stay for the next look). A record
// whose requests the transmit ring refuses stays, and the next look sends it again
// (nothing more of it is tried after a refusal, so a look never waits long on a stalled
// instrument). When `kept` is given,
// it receives the settings of every record of this creation seen (of ended tests and of
// running ones), and, while this process has the turn, those it sent back when it took
// it (the instrument may not have taken them yet). Returns the number of records sent
// back.
int qzGiveBackSettingsOfEndedTests(unsigned instance, std::vector<qzUserSettings>* kept = nullptr);

// Puts the kept settings over a copy of the image that is to be the user's: the channel
// records and adaptive filters there are what the tests will send back, not what they set.
void qzPutKeptSettingsInto(const std::vector<qzUserSettings>& kept, qzCFGBUFF& image);

// The channels (system numbers, ascending) whose record in `image` does not hold yet what
// `kept` holds for the user in what the tests change: continuous sampling, spike
// extraction and its filter, line-noise cancellation and referencing. Empty once every
// channel is back (or nothing is kept). Later settings of a channel stand over earlier ones.
std::vector<uint32_t> qzChannelsNotBack(const std::vector<qzUserSettings>& kept, const qzCFGBUFF& image);
