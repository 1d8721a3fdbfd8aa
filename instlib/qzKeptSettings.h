#pragma once
// The channel settings an electrode test must give back, kept beside the instance while
// the test's own settings are in the instrument. For its measurement a test switches the
// channels' sampling, spike extraction, line-noise cancellation and referencing and the
// adaptive filter, and when it ends it sends back a copy it took of the configuration.
// From just before its first change until it has sent that copy back itself, the test
// keeps the copy in a record of its process (platform::HeldRecord). A test that ends
// without sending it back (killed, or its requests refused) leaves the record, and
// whoever looks first sends the settings back through the instrument's requests: the
// main program's slow sweep (qzReleaseHoldingsOfEndedPrograms), or the next test before
// it takes its own copy, so that it never takes another test's settings for the user's.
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

#include "instlib/qzConfigImage.h"
#include "platform/kernel/HeldRecord.h"

#include <cstdint>
#include <functional>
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

// Sends back the settings kept by tests of the instance open here as `instance` that have
// ended, and removes the records of earlier creations unsent. A record whose requests the
// transmit ring refuses stays, and the next look sends it again (nothing more of it is
// tried after a refusal, so a look never waits long on a stalled instrument). When `kept` is given,
// it receives the settings of every record of this creation seen (of ended tests and of
// running ones). Returns the number of records sent back.
int qzGiveBackSettingsOfEndedTests(unsigned instance, std::vector<qzUserSettings>* kept = nullptr);

// Puts the kept settings over a copy of the image that is to be the user's: the channel
// records and adaptive filters there are what the tests will send back, not what they set.
void qzPutKeptSettingsInto(const std::vector<qzUserSettings>& kept, qzCFGBUFF& image);
