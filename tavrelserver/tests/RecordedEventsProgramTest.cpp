// Recordings as the recording program writes them, with spikes on many channels before and
// between their events, played back by the real program: every digital word, serial byte
// and comment goes out at its time stamp, however many spikes the event file holds before
// it, played once and looped.

#include "tavrelserver/tests/PlaybackSession.h"
#include "tavrelserver/tests/RecordingWriter.h"

#include "File/writers/tests/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace recordedevents {

using filewriters::FileVersion;
using tavreltest::Packet;

constexpr uint64_t kFirstTime = 90000;  // the recording began 3 s into the instrument's clock
constexpr uint32_t kPerSecond = 30000;
constexpr uint16_t kSpikeChannels = 16;
constexpr uint16_t kSerialChan = kSpikeChannels + 1, kDigitalChan = kSpikeChannels + 2;
constexpr uint16_t kGroupChannels = 2;  // continuous data of channels 1 and 2 at 30 kS/s
constexpr uint32_t kTick = 300;         // the instrument sends its packets 10 ms at a time
// In the playback the front-end channels of the set come first, then 16 analog inputs, four
// analog and two audio outputs, then the digital and the serial input.
constexpr uint16_t kPlayedDigitalChid = kSpikeChannels + 16 + 6 + 1, kPlayedSerialChid = kPlayedDigitalChid + 1;

// An event as the playback sends it: its kind, its processor time (the file's time less the
// recording's first time stamp) and what it carries. A recording also holds spikes among its
// events, and packets the playback skips: the button triggers and log entries.
struct Event {
  enum Kind { kDigital, kSerial, kComment, kSynch, kTracking, kSpike, kButton, kLog } kind;
  uint64_t time;
  uint32_t value;    // the word, the byte, the synchronisation's frame, the tracking's node, the spike's channel
  std::string text;  // the comment
  bool operator==(const Event&) const = default;
  bool IsInput() const { return kind == kDigital || kind == kSerial; }
  // Whether it goes out as an event packet of its own (spikes go out as the detection finds them).
  bool IsPacketEvent() const { return kind <= kTracking; }
  friend std::ostream& operator<<(std::ostream& out, const Event& e) {
    static const char* const kNames[] = {"digital", "serial", "comment", "synch", "tracking", "spike", "button", "log"};
    out << "{" << kNames[e.kind] << " at " << e.time << ": ";
    return (e.kind == kComment ? out << e.text : out << e.value) << "}";
  }
};

struct Spike {
  uint64_t time;
  uint16_t channel;
};

// What a recording holds: its length in samples, its spikes and events (by processor time).
struct Recording {
  uint32_t samples;
  std::vector<Spike> spikes;
  std::vector<Event> events;

  // The events as the playback sends them, in time order: a comment is kept as two records
  // of its time (its colour and the time it was begun), and each goes out.
  std::vector<Event> Played() const {
    std::vector<Event> played;
    for (const Event& e : events) {
      if (!e.IsPacketEvent()) continue;
      played.push_back(e);
      if (e.kind == Event::kComment) played.push_back(e);
    }
    return played;
  }
  // What its event file alone plays, in the file's order: at each time stamp the spikes of the
  // trains channel by channel, then the events, its spikes among them.
  std::vector<Event> PlayedAlone() const {
    std::vector<Event> trains;
    for (const Spike& s : spikes) trains.push_back({Event::kSpike, s.time, s.channel, ""});
    std::sort(trains.begin(), trains.end(),
              [](const Event& a, const Event& b) { return std::tie(a.time, a.value) < std::tie(b.time, b.value); });
    std::vector<Event> played;
    auto train = trains.begin();
    for (const Event& e : events) {
      for (; train != trains.end() && train->time <= e.time; ++train) played.push_back(*train);
      if (!e.IsPacketEvent() && e.kind != Event::kSpike) continue;
      played.push_back(e);
      if (e.kind == Event::kComment) played.push_back(e);
    }
    played.insert(played.end(), train, trains.end());
    return played;
  }
};

// Spikes on every channel at about `perChannel` a second throughout, at random gaps of at
// least a spike's length: the trains of a real recording.
void AddSpikeTrains(Recording& r, double perChannel) {
  std::mt19937 random(7);
  std::exponential_distribution<double> gap(perChannel / kPerSecond);
  for (uint16_t chan = 1; chan <= kSpikeChannels; ++chan)
    for (uint64_t t = uint64_t(gap(random)); t < r.samples; t += 48 + uint64_t(gap(random)))
      r.spikes.push_back({t, chan});
  std::sort(r.spikes.begin(), r.spikes.end(), [](const Spike& a, const Spike& b) { return a.time < b.time; });
}

// Writes the recording with the recording program's own writers, fed the packets a recording
// gets from the instrument tick by tick: the tick's continuous samples, its spikes channel by
// channel, then its inputs and comments. The writers put the event file in time order.
void Record(const Recording& r, FileVersion version, const std::string& base) {
  using namespace filewriters::testing;
  TableConfig config;
  filewriters::RecorderState recorder;
  for (uint16_t chan = 1; chan <= kSpikeChannels; ++chan) config.AddSpikeChannel(chan);
  config.AddGroup(1, 5, 1, {1, 2});
  recorder.groupPresent[4] = recorder.groupRecorded[4] = true;
  config.channels[kDigitalChan].dinpOptions = 0x2000;
  config.channels[kSerialChan].dinpOptions = 0x1;
  config.digitalInputs = {kDigitalChan};
  config.serialInputs = {kSerialChan};
  auto writer = MakeWriter(version, recorder, config);
  ASSERT_TRUE(writer->Open(base));
  writer->WriteRecordingState(kFirstTime, filewriters::kStateStarted);
  const auto writeSpike = [&](uint64_t time, uint16_t channel) {
    TestPacket packet(time, channel, 1, sizeof(qzPKT_SPIKE) - sizeof(qzPKT_HEADER));
    for (uint32_t k = 0; k < 48; ++k) packet.Put<int16_t>(16 + 2 * k, tavreltest::TemplateSpikeSample(k, -100));
    writer->WriteSpike(packet);
  };
  auto spike = r.spikes.begin();
  auto event = r.events.begin();
  for (uint32_t tick = 0; tick < r.samples; tick += kTick) {
    const uint32_t end = std::min(tick + kTick, r.samples);
    for (uint32_t s = tick; s < end; ++s) {
      TestPacket group(kFirstTime + s, 0, 5, 2 * kGroupChannels);
      for (uint16_t c = 0; c < kGroupChannels; ++c) group.Put<int16_t>(2 * c, tavreltest::SignalValue(c, s));
      ASSERT_TRUE(writer->WriteContinuous(group));
    }
    std::vector<Spike> spikes;
    for (; spike != r.spikes.end() && spike->time < end; ++spike) spikes.push_back(*spike);
    std::stable_sort(spikes.begin(), spikes.end(),
                     [](const Spike& a, const Spike& b) { return a.channel < b.channel; });
    for (const Spike& s : spikes) writeSpike(kFirstTime + s.time, s.channel);
    for (; event != r.events.end() && event->time < end; ++event) {
      const uint64_t time = kFirstTime + event->time;
      if (event->kind == Event::kDigital) {
        TestPacket digital(time, kDigitalChan, 0, 12);
        digital.Put<uint32_t>(0, event->value).Put<uint32_t>(4, 0xFFFF).Put<uint32_t>(8, 2);
        writer->WriteDigital(time, digital);
      } else if (event->kind == Event::kSerial) {
        TestPacket serial(time, kSerialChan, 0, 4);
        serial.Put<uint32_t>(0, event->value);
        writer->WriteSerial(time, serial);
      } else if (event->kind == Event::kSynch) {
        TestPacket synch(time, 0x8000, qzTYPE_VIDEO_SYNCH_REPORT, sizeof(qzPKT_VIDEO_SYNCH) - sizeof(qzPKT_HEADER));
        synch.Put<uint16_t>(0, 1).Put<uint32_t>(2, event->value).Put<uint32_t>(6, 33).Put<uint16_t>(10, 1);
        writer->WriteVideoSync(synch);
      } else if (event->kind == Event::kTracking) {
        TestPacket track(time, 0x8000, qzTYPE_TRACKING_REPORT, sizeof(qzPKT_TRACKING) - sizeof(qzPKT_HEADER));
        track.Put<uint16_t>(0, 1).Put<uint16_t>(2, uint16_t(event->value)).Put<uint16_t>(4, 1).Put<uint16_t>(6, 2);
        writer->WriteTracking(track);
      } else if (event->kind == Event::kSpike) {
        writeSpike(time, uint16_t(event->value));
      } else if (event->kind == Event::kButton) {
        TestPacket button(time, 0x8000, 0, 4);
        button.Put<uint16_t>(0, uint16_t(event->value));
        writer->WriteButtonTrigger(button);
      } else if (event->kind == Event::kLog) {
        TestPacket log(time, 0x8000, qzTYPE_LOG_REPORT, sizeof(qzPKT_LOG) - sizeof(qzPKT_HEADER));
        log.Put<uint16_t>(0, 1).PutText(2, "recorder").PutText(18, "log " + std::to_string(event->value));
        writer->WriteLog(log);
      } else {
        TestPacket comment(time, 0x8000, qzTYPE_COMMENT_REPORT, sizeof(qzPKT_COMMENT) - sizeof(qzPKT_HEADER));
        comment.Put<uint64_t>(4, time - kTick).Put<uint32_t>(12, 0xFF00FF00).PutText(16, event->text);
        writer->WriteComment(comment);
      }
    }
  }
  writer->WriteRecordingState(kFirstTime + r.samples - 1, filewriters::kStateStopped);
}

// Where the playback puts events of the file's order: a sample record sends the packets ahead
// of its inputs, its digital word, its serial byte (one of each), then the packets behind its
// inputs. An input that cannot follow the events before it in its record goes with the next
// record, and every event behind it with it; what goes past the range's last sample carries
// its time.
std::vector<Event> OverTheRecords(const std::vector<Event>& played, uint64_t last = UINT64_MAX) {
  enum Slot { kNone, kAhead, kWord, kByte, kBehind };
  std::vector<Event> spread;
  uint64_t record = 0;
  Slot taken = kNone;
  for (Event e : played) {
    if (e.time > record) {
      record = e.time;
      taken = kNone;
    }
    Slot slot = e.kind == Event::kDigital  ? kWord
                : e.kind == Event::kSerial ? kByte
                : taken >= kWord           ? kBehind
                                           : kAhead;
    if (e.IsInput() && slot <= taken) {
      ++record;
      taken = kNone;
    }
    taken = std::max(taken, slot);
    e.time = std::min(record, last);
    spread.push_back(e);
  }
  return spread;
}

// Where two runs of events first differ, or nothing when they are the same; with `late`, an
// event may also come up to that many samples after the time due.
std::string FirstDifference(const std::vector<Event>& got, const std::vector<Event>& want, uint64_t late = 0) {
  const auto same = [late](Event got, const Event& want) {
    if (got.time >= want.time && got.time <= want.time + late) got.time = want.time;
    return got == want;
  };
  std::ostringstream difference;
  for (size_t k = 0; k < std::max(got.size(), want.size()); ++k) {
    if (k < got.size() && k < want.size() && same(got[k], want[k])) continue;
    difference << "event " << k << ": ";
    if (k < got.size())
      difference << got[k];
    else
      difference << "none";
    difference << " where ";
    if (k < want.size())
      difference << want[k];
    else
      difference << "none";
    difference << " was due (of " << got.size() << " and " << want.size() << ")";
    break;
  }
  return difference.str();
}

// Two passes of the same events.
std::vector<Event> Twice(const std::vector<Event>& pass) {
  std::vector<Event> twice = pass;
  twice.insert(twice.end(), pass.begin(), pass.end());
  return twice;
}

bool IsComment(const Packet& p) { return p.header.chid == qzCHID_CONFIG && p.header.type == qzTYPE_COMMENT_REPORT; }

std::string CommentText(const Packet& p) {
  const auto comment = p.As<qzPKT_COMMENT>();
  return std::string(comment.comment, strnlen(comment.comment, sizeof comment.comment));
}

// The events of a run of packets, in the order they went out, with `spikes` the spikes of
// channels 1 to 16 among them.
std::vector<Event> EventsOf(const std::vector<Packet>& packets, bool spikes = false) {
  std::vector<Event> events;
  for (const Packet& p : packets) {
    const uint64_t t = p.header.time;
    if (spikes && p.header.chid >= 1 && p.header.chid <= kSpikeChannels) {
      events.push_back({Event::kSpike, t, p.header.chid, ""});
    } else if (IsComment(p)) {
      events.push_back({Event::kComment, t, 0, CommentText(p)});
    } else if (p.header.chid == kPlayedDigitalChid && p.header.type == 0) {
      if (const uint32_t word = p.As<qzPKT_DINP_EVENT>().value) events.push_back({Event::kDigital, t, word, ""});
    } else if (p.header.chid == kPlayedSerialChid && p.header.type == 0) {
      events.push_back({Event::kSerial, t, p.As<qzPKT_SERIAL_EVENT>().value, ""});
    } else if (p.header.chid == qzCHID_CONFIG && p.header.type == qzTYPE_VIDEO_SYNCH_REPORT) {
      events.push_back({Event::kSynch, t, p.As<qzPKT_VIDEO_SYNCH>().frame, ""});
    } else if (p.header.chid == qzCHID_CONFIG && p.header.type == qzTYPE_TRACKING_REPORT) {
      events.push_back({Event::kTracking, t, p.As<qzPKT_TRACKING>().nodeID, ""});
    }
  }
  return events;
}

// The digital input's modes (the input channel's options).
constexpr uint32_t kInputChanges = 0x1000, kInputWordStrobe = 0x2000, kInputRising = 0x20000, kInputFalling = 0x40000,
                   kInput8Changes = 0x80000, kInput8Rising = 0x100000, kInput8Falling = 0x200000;
constexpr uint32_t kInputModes[] = {kInputChanges,  kInputWordStrobe, kInputRising,  kInputFalling,
                                    kInput8Changes, kInput8Rising,    kInput8Falling};

std::string Hex(uint32_t value) {
  std::ostringstream text;
  text << std::hex << value;
  return text.str();
}

// An event of the digital input as the program sends it: a word event (kind 1) with its value
// and changed bits, or a strobed word (kind 2).
struct InputEvent {
  uint64_t time;
  uint32_t value, changed, kind;
  bool operator==(const InputEvent&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const InputEvent& e) {
    return out << "{" << (e.kind == 2 ? "strobed" : "word") << " at " << e.time << ": 0x" << Hex(e.value)
               << ", changed 0x" << Hex(e.changed) << "}";
  }
};

std::vector<InputEvent> InputEventsOf(const std::vector<Packet>& packets) {
  std::vector<InputEvent> events;
  for (const Packet& p : packets)
    if (p.header.chid == kPlayedDigitalChid && p.header.type == 0) {
      const auto event = p.As<qzPKT_DINP_EVENT>();
      events.push_back({p.header.time, event.value, event.changedBits, event.kind});
    }
  return events;
}

// What the digital input in `mode` sends for the recording's words from `from` on, starting
// from the word the file holds there: the word events of its changes or edges (the high byte
// only in the 8-bit modes, whose word stays while only its low byte changes), and in the
// strobe modes every word strobed (the low byte in the 8-bit modes), its changed bits told
// against the word strobed before.
std::vector<InputEvent> InputEventsFor(const std::vector<Event>& recorded, uint64_t from, uint32_t mode) {
  const bool eightBit = mode == kInput8Changes || mode == kInput8Rising || mode == kInput8Falling;
  const uint32_t mask = eightBit ? 0xFF00 : 0xFFFF, strobeMask = eightBit ? 0xFF : 0xFFFF;
  uint32_t held = 0;
  for (const Event& e : recorded)
    if (e.kind == Event::kDigital && e.time < from) held = e.value;
  uint32_t strobed = held;
  std::vector<InputEvent> events;
  for (const Event& e : recorded) {
    if (e.kind != Event::kDigital || e.time < from) continue;
    const uint32_t changed = held ^ e.value;
    if (changed & mask) {
      const uint32_t rising = changed & e.value & mask, falling = changed & held & mask;
      held = e.value;
      if (mode == kInputChanges || mode == kInput8Changes)
        events.push_back({e.time, e.value & mask, changed & mask, 1});
      if ((mode == kInputRising || mode == kInput8Rising) && rising) events.push_back({e.time, rising, rising, 1});
      if ((mode == kInputFalling || mode == kInput8Falling) && falling) events.push_back({e.time, falling, falling, 1});
    }
    if (mode == kInputWordStrobe || eightBit) {
      events.push_back({e.time, e.value & strobeMask, (strobed ^ e.value) & strobeMask, 2});
      strobed = e.value;
    }
  }
  return events;
}

class RecordedEvents : public tavreltest::PlaybackSession {
 protected:
  // The input mode of the played digital input (a set opened anew has the changes mode).
  void SetInputMode(uint32_t mode) {
    qzPKT_CHANINFO info{};
    info.chan = kPlayedDigitalChid;
    info.dinpopts = mode;
    client.Send(info, qzTYPE_CHANINFO_DINP_SET);
    ASSERT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_CHANINFO_DINP_REPORT)) << program->Output();
  }
  // Plays the set once, from its start to the report of its end: the packets.
  std::vector<Packet> PlayOnceSent(const std::string& name) {
    Control(8, 1);
    Open(name);
    Control(1, 0);
    const auto played = UntilReport(1, 2, 60000);
    EXPECT_FALSE(played.empty()) << "it never played to its end\n" << program->Output();
    return played;
  }
  std::vector<Event> PlayOnce(const std::string& name) { return EventsOf(PlayOnceSent(name)); }
  // Plays the set looping, from its start (or the range's from `from`) until it has gone
  // round twice, its digital input in `mode`: the packets.
  std::vector<Packet> PlayTwiceRoundSent(const std::string& name, uint64_t from = 0, uint32_t mode = kInputChanges) {
    return PlayRoundsSent(name, 2, from, mode);
  }
  // The same until it has gone round `rounds` times.
  std::vector<Packet> PlayRoundsSent(const std::string& name, int rounds, uint64_t from = 0,
                                     uint32_t mode = kInputChanges) {
    Control(8, 0);
    Open(name);
    if (mode != kInputChanges) SetInputMode(mode);
    if (from != 0) {
      SetRange(from, 0);
      EXPECT_FALSE(UntilReport(3, 3).empty()) << program->Output();
    }
    Control(1, 0);
    uint64_t last = 0;
    int round = 0;
    const auto played = client.CollectUntil(
        [&](const Packet& p) {
          if (p.header.chid != qzCHID_CONFIG || p.header.type != qzTYPE_HEARTBEAT) return false;
          round += p.header.time < last;
          last = p.header.time;
          return round == rounds;
        },
        120000);
    EXPECT_FALSE(played.empty()) << "it never went round " << rounds << " times\n" << program->Output();
    Control(1, 1);  // paused
    return played;
  }
  std::vector<Event> PlayTwiceRound(const std::string& name, uint64_t from = 0) {
    return EventsOf(PlayTwiceRoundSent(name, from));
  }
};

// A set with continuous data whose event file holds K spikes before a digital word, a comment
// and a serial byte at 2 s: the three go out at their times whatever K is. Without spikes the
// file's first packet lies beyond the second the reader reads ahead.
TEST_F(RecordedEvents, EventsAfterAnyNumberOfSpikesGoOutAtTheirTimes) {
  for (const size_t spikes : {0, 127, 128, 2000}) {
    SCOPED_TRACE(std::to_string(spikes) + " spikes first");
    Recording r{66000,
                {},
                {{Event::kDigital, 60000, 0x5A5A, ""},
                 {Event::kComment, 61500, 0, "after the spikes"},
                 {Event::kSerial, 63000, 'Q', ""}}};
    for (size_t k = 0; k < spikes; ++k) r.spikes.push_back({k * 60000 / spikes, uint16_t(1 + k % kSpikeChannels)});
    const std::string name = "k" + std::to_string(spikes);
    Record(r, FileVersion::V23, folder + "/" + name);
    EXPECT_EQ(PlayOnce(name + ".ns5"), r.Played());
  }
}

// The instrument stamps every comment it takes in during a tick with that tick's time: a
// program that sends a dozen or a hundred at once leaves 24 or 200 comment records at one
// time stamp, many times what the comment queue holds, with a digital word and a serial byte
// of the same time behind them. Every one goes out at that time, once and every time round.
TEST_F(RecordedEvents, CommentsSentAtOnceAllGoOutAtTheirTimeOnceAndEveryTimeRound) {
  constexpr uint64_t kAt = 45000;
  for (const uint32_t count : {12u, 100u}) {
    Recording r{66000, {}, {}};
    AddSpikeTrains(r, 50);
    // Another word first: the input changes at the batch every time round.
    r.events.push_back({Event::kDigital, 1000, 0x0101, ""});
    for (uint32_t k = 0; k < count; ++k) r.events.push_back({Event::kComment, kAt, 0, "batch " + std::to_string(k)});
    r.events.push_back({Event::kDigital, kAt, 0x0C0C, ""});
    r.events.push_back({Event::kSerial, kAt, 'z', ""});
    r.events.push_back({Event::kComment, kAt + 300, 0, "next tick"});
    for (const FileVersion version : {FileVersion::V23, FileVersion::V30}) {
      const std::string name = (version == FileVersion::V23 ? "batch23_" : "batch30_") + std::to_string(count);
      SCOPED_TRACE(name);
      Record(r, version, folder + "/" + name);
      EXPECT_EQ(PlayOnce(name + ".ns5"), r.Played());
      EXPECT_EQ(PlayTwiceRound(name + ".ns5"), Twice(r.Played()));
    }
  }
  EXPECT_EQ(program->Output().find("dropped"), std::string::npos) << program->Output();
}

// The instrument stamps every input it takes in during a tick with the tick's time: eight
// digital words and eight serial bytes at each of three ticks (words first, in turns, bytes
// first) and a comment behind the first sixteen. Each goes with the records from its time on,
// one word and one byte a record, in the file's order: every one plays once, and every time
// round, from files of both kinds of time stamp.
TEST_F(RecordedEvents, InputsThatShareATimeStampEachPlayOnceInTheFilesOrderAndEveryTimeRound) {
  constexpr uint64_t kTicks[] = {30000, 30000 + kTick, 30000 + 2 * kTick};
  Recording r{66000, {}, {}};
  AddSpikeTrains(r, 50);
  uint32_t word = 0x1000, byte = 'A';  // each word differs from the one before, also round the loop
  const auto words = [&](uint64_t t, int n) {
    for (int k = 0; k < n; ++k) r.events.push_back({Event::kDigital, t, word++, ""});
  };
  const auto bytes = [&](uint64_t t, int n) {
    for (int k = 0; k < n; ++k) r.events.push_back({Event::kSerial, t, byte++, ""});
  };
  words(kTicks[0], 8);
  bytes(kTicks[0], 8);
  r.events.push_back({Event::kComment, kTicks[0], 0, "behind the inputs"});
  for (int k = 0; k < 8; ++k) {
    words(kTicks[1], 1);
    bytes(kTicks[1], 1);
  }
  bytes(kTicks[2], 8);
  words(kTicks[2], 8);
  const std::vector<Event> pass = OverTheRecords(r.Played());
  for (const FileVersion version : {FileVersion::V23, FileVersion::V30}) {
    const std::string name = version == FileVersion::V23 ? "inputs23" : "inputs30";
    SCOPED_TRACE(name);
    Record(r, version, folder + "/" + name);
    EXPECT_EQ(PlayOnce(name + ".ns5"), pass);
    EXPECT_EQ(PlayTwiceRound(name + ".ns5"), Twice(pass));
  }
}

// An event file alone with a burst of comments at one time stamp, more than the stages take
// with its record, and just after it a digital word and a serial byte at each of the eight
// samples that follow. The inputs wait for the comments before them in the file and then go
// one word and one byte a record: each plays once a pass, played once and looping, and
// nothing is said to be dropped.
TEST_F(RecordedEvents, InputsJustAfterABurstOfCommentsEachPlayOnceAPass) {
  constexpr uint32_t kFirst = 4000, kBurst = 5000, kLast = 6000, kComments = 600;
  speed = 0.1f;  // a client with the system's default receive buffer keeps up
  std::vector<tavreltest::NevPacketSpec> packets = {tavreltest::NevComment(kFirst, "first")};
  for (uint32_t k = 0; k < kComments; ++k) packets.push_back(tavreltest::NevComment(kBurst, "burst"));
  for (uint16_t k = 1; k <= 8; ++k) {
    packets.push_back({kBurst + k, 0, 1, uint16_t(0x100 + k)});
    packets.push_back({kBurst + k, 0, 129, uint16_t('a' + k)});
  }
  packets.push_back(tavreltest::NevComment(kLast, "last"));
  std::vector<uint16_t> channels;
  for (uint16_t c = 1; c <= kSpikeChannels; ++c) channels.push_back(c);
  tavreltest::WriteNev(folder + "/afterburst.nev", channels, packets);

  // One pass from its first comment on: what differs from every input once, in order, behind
  // the burst, one word and one byte a record, or nothing.
  const auto passDifference = [&](const std::vector<Event>& played, size_t from) -> std::string {
    std::vector<Event> words, bytes;
    size_t comments = 0;
    uint64_t burstEnd = 0;
    for (size_t k = from; k < played.size(); ++k) {
      const Event& e = played[k];
      if (e.kind == Event::kComment && e.text == "first" && k > from) break;
      if (e.kind == Event::kComment && e.text == "burst") {
        ++comments;
        burstEnd = std::max(burstEnd, e.time);
      }
      if (e.kind == Event::kDigital) words.push_back(e);
      if (e.kind == Event::kSerial) bytes.push_back(e);
    }
    std::ostringstream difference;
    if (comments != kComments) difference << comments << " comments of the burst; ";
    if (words.size() != 8 || bytes.size() != 8) {
      difference << words.size() << " words and " << bytes.size() << " bytes";
      return difference.str();
    }
    for (uint32_t k = 0; k < 8; ++k) {
      const uint64_t due = kBurst + 1 + k - kFirst;
      if (words[k].value != 0x101 + k || bytes[k].value != 'b' + k) difference << "input " << k << " is another; ";
      if (words[k].time < due || words[k].time < burstEnd || bytes[k].time != words[k].time ||
          (k > 0 && words[k].time != words[k - 1].time + 1))
        difference << "input " << k << " at " << words[k].time << " and " << bytes[k].time << " (the burst ended at "
                   << burstEnd << "); ";
    }
    return difference.str();
  };

  const std::vector<Event> once = PlayOnce("afterburst.nev");
  EXPECT_EQ(passDifference(once, 0), "");
  Control(8, 0);
  Open("afterburst.nev");
  Control(1, 0);
  int starts = 0;
  const auto looped = client.CollectUntil(
      [&](const Packet& p) { return IsComment(p) && CommentText(p) == "first" && ++starts == 3; }, 120000);
  Control(1, 1);  // paused
  ASSERT_FALSE(looped.empty()) << "it never went round twice\n" << program->Output();
  const std::vector<Event> rounds = EventsOf(looped);
  size_t second = 1;
  while (second < rounds.size() && !(rounds[second].kind == Event::kComment && rounds[second].text == "first")) ++second;
  EXPECT_EQ(passDifference(rounds, 0), "");
  EXPECT_EQ(passDifference(rounds, second), "");
  EXPECT_EQ(program->Output().find("dropped"), std::string::npos) << program->Output();
}

// A burst at the played range's last sample, more than the stages take with its record, with
// a word and a byte behind it: what goes with the records after the range carries the time of
// its last sample, never one past it, played once and looping, from an event file alone and
// from a recording as the recording program writes it.
TEST_F(RecordedEvents, EventsPushedPastTheEndOfTheRangeCarryItsLastTime) {
  constexpr uint32_t kFirst = 4000, kLength = 6000, kComments = 300;
  speed = 0.1f;  // a client with the system's default receive buffer keeps up
  std::vector<uint16_t> channels;
  for (uint16_t c = 1; c <= kSpikeChannels; ++c) channels.push_back(c);
  // The event file keeps each comment of the recording as two records.
  // A word at the start: the input changes at the end every time round.
  std::vector<tavreltest::NevPacketSpec> packets = {tavreltest::NevComment(kFirst, "first"),
                                                    tavreltest::NevComment(kFirst, "first"), {kFirst, 0, 1, 0x01}};
  Recording r{kLength, {}, {{Event::kComment, 0, 0, "first"}, {Event::kDigital, 0, 0x01, ""}}};
  for (uint32_t k = 0; k < kComments; ++k) {
    for (int record = 0; record < 2; ++record) packets.push_back(tavreltest::NevComment(kFirst + kLength - 1, "at the end"));
    r.events.push_back({Event::kComment, kLength - 1, 0, "at the end"});
  }
  packets.push_back({kFirst + kLength - 1, 0, 1, 0x5E});
  packets.push_back({kFirst + kLength - 1, 0, 129, 'z'});
  r.events.push_back({Event::kDigital, kLength - 1, 0x5E, ""});
  r.events.push_back({Event::kSerial, kLength - 1, 'z', ""});
  tavreltest::WriteNev(folder + "/endalone.nev", channels, packets);
  Record(r, FileVersion::V23, folder + "/endrecorded");
  const std::vector<Event> pass = r.Played();
  for (const std::string name : {"endalone.nev", "endrecorded.ns5"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(PlayOnce(name), pass);
    EXPECT_EQ(PlayTwiceRound(name), Twice(pass));
  }
}

// An event file alone whose one time stamp holds more comments than the processing stages
// take with one record: every comment plays once a pass, in the file's order, what did not
// fit its time with the records after it; the digital word behind them in the file follows
// them, and the file's last comment, also when the burst reaches beyond it, ends the pass.
// Nothing is said to be dropped.
TEST_F(RecordedEvents, AnEventFileWithThousandsOfCommentsAtOneTimeStampPlaysThemAllEveryPass) {
  constexpr uint32_t kFirst = 4000, kBurst = 5000, kLast = 6000;
  constexpr uint16_t kDigitalChid = 1 + 16 + 6 + 1;  // one front-end channel
  speed = 0.1f;                                      // a client with the system's default receive buffer keeps up
  for (const uint32_t count : {136u, 500u, 10000u}) {
    SCOPED_TRACE(std::to_string(count) + " comments at one time stamp");
    // A word at the start, another behind the burst: the input changes there every pass.
    std::vector<tavreltest::NevPacketSpec> packets = {tavreltest::NevComment(kFirst, "first"), {kFirst, 0, 1, 0x11}};
    std::vector<Event> pass = {{Event::kComment, 0, 0, "first"}, {Event::kDigital, 0, 0x11, ""}};
    for (uint32_t k = 0; k < count; ++k) {
      packets.push_back(tavreltest::NevComment(kBurst, "burst " + std::to_string(k)));
      pass.push_back({Event::kComment, kBurst - kFirst, 0, "burst " + std::to_string(k)});
    }
    packets.push_back({kBurst, 0, 1, 0x22});
    pass.push_back({Event::kDigital, kBurst - kFirst, 0x22, ""});
    packets.push_back(tavreltest::NevComment(kBurst + 3, "after"));
    pass.push_back({Event::kComment, kBurst + 3 - kFirst, 0, "after"});
    packets.push_back(tavreltest::NevComment(kLast, "last"));
    pass.push_back({Event::kComment, kLast - kFirst, 0, "last"});
    const std::string name = "burst" + std::to_string(count) + ".nev";
    tavreltest::WriteNev(folder + "/" + name, {1}, packets);

    // Every event once, none before its time nor before one ahead of it in the file, and the
    // burst within the time the stages take to pass it on (a few thousand records for ten
    // thousand): the first difference, or none. Within one record the comments go out before
    // its digital word, so the kinds are matched apart and their order told by their times.
    const auto passDifference = [&](const std::vector<Event>& played, size_t from) -> std::string {
      if (played.size() < from + pass.size()) return "only " + std::to_string(played.size() - from) + " events";
      std::vector<Event> ofKind[3];
      for (size_t k = from; k < from + pass.size(); ++k) ofKind[played[k].kind].push_back(played[k]);
      size_t taken[3] = {};
      uint64_t previous = 0;
      for (size_t k = 0; k < pass.size(); ++k) {
        const Event& want = pass[k];
        std::ostringstream difference;
        difference << "event " << k << ", " << want << ": ";
        if (taken[want.kind] == ofKind[want.kind].size()) return difference.str() + "none came";
        const Event& got = ofKind[want.kind][taken[want.kind]++];
        difference << got;
        if (got.text != want.text || got.value != want.value) return difference.str();
        if (got.time < want.time || got.time > std::max<uint64_t>(want.time, 1000 + count))
          return difference.str() + " (its time)";
        if (got.time < previous) return difference.str() + " (before one ahead of it)";
        previous = got.time;
      }
      return "";
    };
    const auto played = [&](const std::vector<Packet>& received) {
      std::vector<Event> events;
      for (const Packet& p : received) {
        if (IsComment(p)) {
          events.push_back({Event::kComment, p.header.time, 0, CommentText(p)});
        } else if (p.header.chid == kDigitalChid && p.header.type == 0) {
          events.push_back({Event::kDigital, p.header.time, p.As<qzPKT_DINP_EVENT>().value, ""});
        }
      }
      return events;
    };

    Control(8, 1);
    Open(name);
    Control(1, 0);
    const auto once = UntilReport(1, 2, 60000);
    ASSERT_FALSE(once.empty()) << "it never played to its end\n" << program->Output();
    const std::vector<Event> first = played(once);
    EXPECT_EQ(first.size(), pass.size());
    EXPECT_EQ(passDifference(first, 0), "");

    // Looping: three passes begin, the first two are whole.
    Control(8, 0);
    Open(name);
    Control(1, 0);
    int starts = 0;
    const auto looped = client.CollectUntil(
        [&](const Packet& p) { return IsComment(p) && CommentText(p) == "first" && ++starts == 3; }, 120000);
    Control(1, 1);  // paused
    ASSERT_FALSE(looped.empty()) << "it never went round twice\n" << program->Output();
    const std::vector<Event> rounds = played(looped);
    EXPECT_EQ(rounds.size(), 2 * pass.size() + 1);
    EXPECT_EQ(passDifference(rounds, 0), "");
    EXPECT_EQ(passDifference(rounds, pass.size()), "");
  }
  EXPECT_EQ(program->Output().find("dropped"), std::string::npos) << program->Output();
}

// Six seconds of a recording at real rates: 16 channels of some 50 spikes a second, their
// continuous data, digital words and serial bytes throughout, and four comments from 3.5 s
// on, after some 2,800 spikes. Played once, then looping, every event goes out at its time,
// every time round, from files of both kinds of time stamp.
TEST_F(RecordedEvents, ARecordingAtRealRatesPlaysEveryEventOnceAndEveryTimeRound) {
  constexpr uint64_t kFirstComment = 105100;
  Recording r{6 * kPerSecond, {}, {}};
  AddSpikeTrains(r, 50);
  for (uint32_t k = 0; k < 14; ++k) r.events.push_back({Event::kDigital, 7500 + 12000ull * k, 0x100 + k, ""});
  for (uint32_t k = 0; k < 10; ++k) r.events.push_back({Event::kSerial, 10501 + 18000ull * k, 'a' + k, ""});
  for (uint32_t k = 0; k < 4; ++k)
    r.events.push_back({Event::kComment, kFirstComment + 18000 * k, 0, "comment " + std::to_string(k + 1)});
  std::stable_sort(r.events.begin(), r.events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
  ASSERT_GT(std::count_if(r.spikes.begin(), r.spikes.end(), [](const Spike& s) { return s.time < kFirstComment; }),
            2000);
  for (const FileVersion version : {FileVersion::V23, FileVersion::V30}) {
    const std::string name = version == FileVersion::V23 ? "rates23" : "rates30";
    SCOPED_TRACE(name);
    Record(r, version, folder + "/" + name);
    EXPECT_EQ(PlayOnce(name + ".ns5"), r.Played());
    std::vector<Event> twice = r.Played(), round = r.Played();
    twice.insert(twice.end(), round.begin(), round.end());
    EXPECT_EQ(PlayTwiceRound(name + ".ns5"), twice);
  }
}

// A recording of every kind of event the file holds, alone, mixed at one time stamp, in bursts
// at consecutive time stamps, and at the first and the last sample, among spike trains on
// every channel: two words and a video synchronisation at one stamp with a comment and a
// tracking packet at the next; every kind at one stamp, with spikes of every channel and the
// packets the playback skips (button triggers, log entries); a burst of four stamps each with
// two words and the spikes of four channels.
Recording EveryKindRecording(uint64_t samples) {
  Recording r{uint32_t(samples), {}, {}};
  AddSpikeTrains(r, 50);
  uint32_t word = 0x0100, byte = 'a', frame = 1, node = 1, comment = 1, button = 1, log = 1;
  uint16_t quarter = 0;
  const auto add = [&](uint64_t t, const std::string& kinds) {
    for (const char kind : kinds) {
      switch (kind) {
        case 'w':
          r.events.push_back({Event::kDigital, t, word++, ""});
          break;
        case 'b':
          r.events.push_back({Event::kSerial, t, byte++, ""});
          break;
        case 's':
          r.events.push_back({Event::kSynch, t, frame++, ""});
          break;
        case 't':
          r.events.push_back({Event::kTracking, t, node++, ""});
          break;
        case 'x':
          r.events.push_back({Event::kButton, t, button++, ""});
          break;
        case 'l':
          r.events.push_back({Event::kLog, t, log++, ""});
          break;
        case 'k':  // spikes of every channel
          for (uint16_t chan = 1; chan <= kSpikeChannels; ++chan) r.events.push_back({Event::kSpike, t, chan, ""});
          break;
        case 'q':  // spikes of the next four channels
          for (uint16_t k = 0; k < 4; ++k, quarter = uint16_t((quarter + 1) % kSpikeChannels))
            r.events.push_back({Event::kSpike, t, uint16_t(quarter + 1), ""});
          break;
        default:
          r.events.push_back({Event::kComment, t, 0, "comment " + std::to_string(comment++)});
          break;
      }
    }
  };
  const uint64_t last = samples - 1;
  add(0, "skwctxbwl");  // the first sample
  add(1000, "w");
  add(2000, "s");
  add(3000, "t");
  add(4000, "c");
  add(5000, "b");
  add(6000, "k");
  add(7000, "x");
  add(8000, "l");
  add(30000, "wws");  // the second word and the synchronisation go with the next record,
  add(30001, "ct");   // ahead of what is due there
  add(40000, "cswtbkcwsxbtlc");
  for (uint64_t t = 50000; t < 50004; ++t) add(t, "wsqctxbwl");
  add(last, "swkcwxtbl");  // the last sample: what follows it carries its time
  // A spike of a channel within a detection's reach of one of the same channel is not played
  // apart from it: the trains keep clear of the events' spikes.
  std::erase_if(r.spikes, [&](const Spike& spike) {
    return std::any_of(r.events.begin(), r.events.end(), [&](const Event& e) {
      return e.kind == Event::kSpike && e.value == spike.channel && spike.time + 64 > e.time &&
             e.time + 64 > spike.time;
    });
  });
  return r;
}

// The spikes of channels 1 to 16 that went out, by time and channel.
std::vector<std::pair<uint64_t, uint32_t>> SpikesOf(const std::vector<Packet>& packets) {
  std::vector<std::pair<uint64_t, uint32_t>> spikes;
  for (const Packet& p : packets)
    if (p.header.chid >= 1 && p.header.chid <= kSpikeChannels) spikes.emplace_back(p.header.time, p.header.chid);
  std::sort(spikes.begin(), spikes.end());
  return spikes;
}

// The spikes of a recording, each `passes` times.
std::vector<std::pair<uint64_t, uint32_t>> SpikesOf(const Recording& r, int passes) {
  std::vector<std::pair<uint64_t, uint32_t>> spikes;
  for (int pass = 0; pass < passes; ++pass) {
    for (const Spike& s : r.spikes) spikes.emplace_back(s.time, s.channel);
    for (const Event& e : r.events)
      if (e.kind == Event::kSpike) spikes.emplace_back(e.time, e.value);
  }
  std::sort(spikes.begin(), spikes.end());
  return spikes;
}

// Every kind of event goes out, the skipped kinds among them in the file neither holding up
// nor displacing any: what cannot go with the record of its time goes with the following
// records, and everything goes out in the file's order across kinds, played once and every
// time round, from files of both kinds of time stamp, with continuous data (the detector finds
// the spikes in the samples, so those of the file hold up or displace nothing) and from the
// event file alone (its spikes each go out once a pass, at their places in the file's order).
TEST_F(RecordedEvents, EventsOfEveryKindGoOutInTheFilesOrderAcrossKinds) {
  constexpr uint64_t kSamples = 66000, kLast = kSamples - 1;
  const Recording r = EveryKindRecording(kSamples);
  const std::vector<Event> pass = OverTheRecords(r.Played(), kLast);
  const std::vector<Event> alone = OverTheRecords(r.PlayedAlone(), kLast);
  for (const FileVersion version : {FileVersion::V23, FileVersion::V30}) {
    const std::string name = version == FileVersion::V23 ? "kinds23" : "kinds30";
    SCOPED_TRACE(name);
    Record(r, version, folder + "/" + name);
    EXPECT_EQ(PlayOnce(name + ".ns5"), pass);
    EXPECT_EQ(PlayTwiceRound(name + ".ns5"), Twice(pass));
    SCOPED_TRACE("the event file alone");
    ASSERT_EQ(unlink((folder + "/" + name + ".ns5").c_str()), 0);
    EXPECT_EQ(FirstDifference(EventsOf(PlayOnceSent(name + ".nev"), true), alone), "");
    EXPECT_EQ(FirstDifference(EventsOf(PlayTwiceRoundSent(name + ".nev"), true), Twice(alone)), "");
  }
  EXPECT_EQ(program->Output().find("dropped"), std::string::npos) << program->Output();
}

// An event file alone with spikes among the other kinds at one time stamp, each time stamp
// with a spike of another channel just before it and a comment just after it: a comment, a
// spike and a comment; a word, a spike and a comment; a byte, a spike and a video
// synchronisation; a tracking packet, spikes of three channels out of their numbers' order, a
// word, a spike, a byte (it follows a packet behind the word, so it goes with the next record)
// and a spike behind it. At the first sample a comment, a spike and a word; at the last a word,
// a spike, a second word (it goes with a record past the range, with the range's last time)
// and a spike and a comment behind it. Every packet of a time stamp goes out in the file's
// order, spikes included, and so do those of neighbouring time stamps, played once and every
// time round, at real time, faster and as fast as it goes, from files of both kinds of time
// stamp; and after a seek, split between a step that ends at the time stamp of the mixed kinds
// and a play on from there.
TEST_F(RecordedEvents, SpikesAmongTheOtherKindsOfATimeStampGoOutInTheFilesOrder) {
  constexpr uint64_t kLast = 11999;
  Recording r{kLast + 1, {}, {}};
  const auto at = [&](uint64_t t, std::vector<Event> events) {
    if (t > 0) r.events.push_back({Event::kSpike, t - 1, 16, ""});
    for (Event& e : events) r.events.push_back({e.kind, t, e.value, e.text});
    if (t < kLast) r.events.push_back({Event::kComment, t + 1, 0, "after " + std::to_string(t)});
  };
  at(0, {{Event::kComment, 0, 0, "start"}, {Event::kSpike, 0, 10, ""}, {Event::kDigital, 0, 0x40, ""}});
  at(3000, {{Event::kComment, 0, 0, "a"}, {Event::kSpike, 0, 1, ""}, {Event::kComment, 0, 0, "b"}});
  at(5000, {{Event::kDigital, 0, 0x41, ""}, {Event::kSpike, 0, 4, ""}, {Event::kComment, 0, 0, "d"}});
  at(7000, {{Event::kSerial, 0, 0x55, ""}, {Event::kSpike, 0, 7, ""}, {Event::kSynch, 0, 1, ""}});
  at(9000, {{Event::kTracking, 0, 1, ""},
            {Event::kSpike, 0, 9, ""},
            {Event::kSpike, 0, 3, ""},
            {Event::kSpike, 0, 5, ""},
            {Event::kDigital, 0, 0x42, ""},
            {Event::kSpike, 0, 6, ""},
            {Event::kSerial, 0, 0x56, ""},
            {Event::kSpike, 0, 8, ""}});
  at(kLast, {{Event::kDigital, 0, 0x43, ""},
             {Event::kSpike, 0, 11, ""},
             {Event::kDigital, 0, 0x44, ""},
             {Event::kSpike, 0, 12, ""},
             {Event::kComment, 0, 0, "end"}});
  const std::vector<Event> pass = OverTheRecords(r.PlayedAlone(), kLast);
  for (const FileVersion version : {FileVersion::V23, FileVersion::V30}) {
    const std::string name = version == FileVersion::V23 ? "mixed23" : "mixed30";
    Record(r, version, folder + "/" + name);
    ASSERT_EQ(unlink((folder + "/" + name + ".ns5").c_str()), 0);
    for (const float played : {1.0f, 4.0f, 0.0f}) {
      SCOPED_TRACE(name + " at speed " + std::to_string(played));
      speed = played;
      EXPECT_EQ(FirstDifference(EventsOf(PlayOnceSent(name + ".nev"), true), pass), "");
      EXPECT_EQ(FirstDifference(EventsOf(PlayTwiceRoundSent(name + ".nev"), true), Twice(pass)), "");
    }
  }
  constexpr uint64_t kSought = 8990, kStep = 11;
  Recording rest{r.samples, {}, {}};
  std::copy_if(r.events.begin(), r.events.end(), std::back_inserter(rest.events),
               [&](const Event& e) { return e.time >= kSought; });
  std::vector<Event> stepped, after;
  for (const Event& e : OverTheRecords(rest.PlayedAlone(), kLast))
    (e.time < kSought + kStep ? stepped : after).push_back(e);
  speed = 0;
  Control(8, 1);  // play once
  Open("mixed30.nev");
  Control(2, kSought);
  ASSERT_FALSE(UntilReport(2, 2).empty()) << program->Output();
  Control(7, kStep);
  EXPECT_EQ(FirstDifference(EventsOf(UntilReport(7, 2), true), stepped), "");
  Control(1, 0);
  EXPECT_EQ(FirstDifference(EventsOf(UntilReport(1, 2), true), after), "");
  EXPECT_EQ(program->Output().find("dropped"), std::string::npos) << program->Output();
}

// A range looped that holds one spike of a channel, of each of two: the spike goes out every
// time round at the same time (the clock comes round to the time of the channel's last spike,
// which ends its refractory time as a clock gone back does), recorded in the event file alone
// and detected in the continuous data of the recording (once the detection has settled, a
// second into the playback: the last passes of twelve). The range starts and ends where the
// recorded signal meets itself, so the loop makes no spike of its own.
TEST_F(RecordedEvents, EveryPassOfALoopPlaysTheOneSpikeAChannelHasInTheRange) {
  constexpr uint64_t kFrom = 61500;
  constexpr int kRounds = 12;
  Recording r{66000, {{63000, 1}, {63023, 2}}, {{Event::kComment, 0, 0, "start"}, {Event::kComment, 65999, 0, "end"}}};
  Record(r, FileVersion::V23, folder + "/onespike");
  Record(r, FileVersion::V23, folder + "/onespikealone");
  ASSERT_EQ(unlink((folder + "/onespikealone.ns5").c_str()), 0);
  for (const std::string name : {"onespikealone.nev", "onespike.ns5"}) {
    SCOPED_TRACE(name);
    // The spikes of each pass, a pass beginning where the heartbeats' time goes back.
    std::vector<std::vector<std::pair<uint64_t, uint32_t>>> passes(1);
    uint64_t last = 0;
    for (const Packet& p : PlayRoundsSent(name, kRounds, kFrom)) {
      if (p.header.chid == qzCHID_CONFIG && p.header.type == qzTYPE_HEARTBEAT) {
        if (p.header.time < last) passes.emplace_back();
        last = p.header.time;
      }
      if (p.header.chid >= 1 && p.header.chid <= kSpikeChannels)
        passes.back().emplace_back(p.header.time, p.header.chid);
    }
    ASSERT_EQ(passes.size(), size_t(kRounds + 1));
    const bool alone = name == "onespikealone.nev";
    for (int pass = alone ? 0 : kRounds - 3; pass < kRounds; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass + 1));
      const auto& spikes = passes[size_t(pass)];
      EXPECT_EQ(spikes.size(), 2u);
      if (spikes.size() != 2) continue;
      EXPECT_EQ(spikes[0].second, 1u);
      EXPECT_EQ(spikes[1].second, 2u);
      if (alone) EXPECT_EQ(spikes, (std::vector<std::pair<uint64_t, uint32_t>>{{63000, 1}, {63023, 2}}));
      if (pass > 0) EXPECT_EQ(spikes, passes[size_t(pass - 1)]);
    }
  }
}

// A seek before, at, inside and just after a burst of events (the records after its time still
// taking what did not fit its own), paused, and while the burst's records are in the
// processing stages: from the seek's report on, what goes out is the recording from the time
// sought, whatever was played before: none of the events before it, every one at or after it
// in the file's order across kinds, each spike of an event file alone once among them. A seek
// back to where a step began plays the same step again, its spikes too: the detected ones of a
// set with continuous data and the recorded ones of an event file alone.
TEST_F(RecordedEvents, ASeekBeforeInsideOrJustAfterABurstPlaysTheFileFromTheTimeSought) {
  constexpr uint64_t kSamples = 66000, kLast = kSamples - 1;
  const Recording r = EveryKindRecording(kSamples);
  Record(r, FileVersion::V30, folder + "/sought");
  Record(r, FileVersion::V30, folder + "/soughtalone");
  ASSERT_EQ(unlink((folder + "/soughtalone.ns5").c_str()), 0);
  // The recording from `time` on.
  const auto from = [&](uint64_t time) {
    Recording rest{r.samples, {}, {}};
    std::copy_if(r.spikes.begin(), r.spikes.end(), std::back_inserter(rest.spikes),
                 [&](const Spike& s) { return s.time >= time; });
    std::copy_if(r.events.begin(), r.events.end(), std::back_inserter(rest.events),
                 [&](const Event& e) { return e.time >= time; });
    return rest;
  };
  struct Case {
    const char* name;
    uint64_t seek;
    bool playing = false;  // sought as the first comment of the burst at 40,000 goes out
  };
  Control(8, 1);  // play once
  for (const Case& c :
       {Case{"sought.ns5", 39000}, Case{"sought.ns5", 40000}, Case{"sought.ns5", 40001}, Case{"sought.ns5", 50002},
        Case{"sought.ns5", 50004}, Case{"soughtalone.nev", 40000}, Case{"soughtalone.nev", 40001},
        Case{"soughtalone.nev", 50002}, Case{"soughtalone.nev", 50004}, Case{"sought.ns5", 40001, true},
        Case{"sought.ns5", 50002, true}, Case{"soughtalone.nev", 40000, true}, Case{"soughtalone.nev", 40001, true},
        Case{"soughtalone.nev", 50004, true}}) {
    const bool alone = std::string(c.name) == "soughtalone.nev";
    SCOPED_TRACE(std::string(c.name) + ", seek " + std::to_string(c.seek) + (c.playing ? " while playing" : ""));
    // Playing, at real time or at a twentieth of it the seek comes while the records of the
    // burst are in the stages; before the burst the event file alone needs no pre-roll.
    speed = !c.playing ? 0.0f : alone ? 0.05f : 1.0f;
    Open(c.name);
    if (c.playing) {
      Control(2, alone ? 39950 : 39000);
      ASSERT_FALSE(UntilReport(2, 2).empty()) << program->Output();
      Control(1, 0);
      ASSERT_FALSE(client.CollectUntil([](const Packet& p) { return IsComment(p) && p.header.time >= 40000; }).empty())
          << program->Output();
    }
    Control(2, c.seek);
    ASSERT_FALSE(UntilReport(2, 2).empty()) << program->Output();  // what follows is of the time sought
    if (c.playing) {
      speed = 0;  // the rest as fast as it goes
      SetRange(0, 0);
    } else {
      Control(1, 0);
    }
    const auto played = UntilReport(1, 2, 60000);
    ASSERT_FALSE(played.empty()) << "it never played to its end\n" << program->Output();
    const Recording rest = from(c.seek);
    if (alone)
      EXPECT_EQ(FirstDifference(EventsOf(played, true), OverTheRecords(rest.PlayedAlone(), kLast)), "");
    else
      EXPECT_EQ(EventsOf(played), OverTheRecords(rest.Played(), kLast));
  }
  for (const char* name : {"sought.ns5", "soughtalone.nev"}) {
    SCOPED_TRACE(std::string(name) + ": a step, and the same step again");
    speed = 0;
    Open(name);
    std::vector<std::pair<uint64_t, uint32_t>> spikes[2];
    for (auto& stepped : spikes) {
      Control(2, 5990);
      ASSERT_FALSE(UntilReport(2, 2).empty()) << program->Output();
      Control(7, 50);
      const auto played = UntilReport(7, 2, 60000);
      ASSERT_FALSE(played.empty()) << "the step never ended\n" << program->Output();
      stepped = SpikesOf(played);
    }
    EXPECT_FALSE(spikes[0].empty()) << "spikes of the step";
    EXPECT_EQ(spikes[1], spikes[0]);
    if (std::string(name) == "soughtalone.nev") {
      std::vector<std::pair<uint64_t, uint32_t>> recorded;
      for (const auto& spike : SpikesOf(from(5990), 1))
        if (spike.first < 6040) recorded.push_back(spike);
      EXPECT_EQ(spikes[0], recorded);
    }
  }
  EXPECT_EQ(program->Output().find("dropped"), std::string::npos) << program->Output();
}

// The digital input reports its changes (its default mode): after a seek it holds the word the
// file last set before the time sought, whatever was played before, so the first word after
// it is a change or not as the file says, and so is its first edge in the edge modes and the
// changed bits of its first strobed word. A word that toggles every 1,000 samples between two
// that share some bits but stays from 60,000 to 62,000: played to the end, then a seek to
// 40,500 (the word of 41,000 is the one played last) and to 40,000 (its own word plays) in
// every input mode; opened afresh, a seek to 60,500, beyond what the player has read of the
// file, from a set with continuous data and from its event file alone (the word of 61,000 is
// no change); a seek while it plays; and a seek after a pause that left a word in the
// processing stages, which the seek drops.
TEST_F(RecordedEvents, AfterASeekTheDigitalInputHoldsWhatTheFileSaysThere) {
  constexpr uint32_t kSamples = 90000, kFirst = 4000;
  constexpr uint16_t kOdd = 0x0A0F, kEven = 0x0503;
  Recording r{kSamples, {}, {}};
  AddSpikeTrains(r, 50);
  // Two words early on, 50 samples apart: a pause just after the first leaves the second in
  // the processing stages.
  r.events.push_back({Event::kDigital, 300, kEven, ""});
  r.events.push_back({Event::kDigital, 350, kOdd, ""});
  for (uint32_t k = 1; k < kSamples / 1000; ++k)
    r.events.push_back({Event::kDigital, 1000ull * k, k % 2 && k != 61 ? kOdd : kEven, ""});
  Record(r, FileVersion::V30, folder + "/toggle");
  std::vector<tavreltest::NevPacketSpec> alone = {tavreltest::NevComment(kFirst, "start")};
  auto spike = r.spikes.begin();
  for (const Event& e : r.events) {
    for (; spike != r.spikes.end() && spike->time < e.time; ++spike)
      alone.push_back({uint32_t(kFirst + spike->time), spike->channel, 1, 0, std::vector<int16_t>(48, -100)});
    alone.push_back({uint32_t(kFirst + e.time), 0, 1, uint16_t(e.value)});
  }
  alone.push_back(tavreltest::NevComment(kFirst + kSamples - 1, "end"));
  std::vector<uint16_t> channels;
  for (uint16_t c = 1; c <= kSpikeChannels; ++c) channels.push_back(c);
  tavreltest::WriteNev(folder + "/alone.nev", channels, alone);

  EXPECT_EQ(InputEventsOf(PlayOnceSent("toggle.ns5")), InputEventsFor(r.events, 0, kInputChanges));
  struct Case {
    const char* name;
    bool afresh;  // opened, not played, before the seek
    uint64_t seek;
    uint32_t mode = kInputChanges;
    enum Before { kPaused, kPlaying, kPausedWithAWordInFlight } before = kPaused;
  };
  std::vector<Case> cases;
  for (const uint32_t mode : kInputModes)
    for (const uint64_t seek : {40500, 40000}) cases.push_back({"toggle.ns5", false, seek, mode});
  for (const uint32_t mode : {kInputChanges, kInputRising, kInputFalling}) {
    cases.push_back({"toggle.ns5", true, 60500, mode});
    cases.push_back({"alone.nev", true, 60500, mode});
  }
  for (const uint32_t mode : {kInputChanges, kInputWordStrobe, kInput8Rising}) {
    cases.push_back({"toggle.ns5", true, 40500, mode, Case::kPlaying});
    cases.push_back({"toggle.ns5", true, 40500, mode, Case::kPausedWithAWordInFlight});
  }
  for (const Case& c : cases) {
    static const char* const kBefore[] = {"", " while playing", " after a pause with a word in flight"};
    SCOPED_TRACE(std::string(c.name) + (c.afresh ? " opened afresh" : "") + ", seek " + std::to_string(c.seek) +
                 kBefore[c.before] + ", input mode 0x" + Hex(c.mode));
    // At real time the seek comes soon after the word it waits for; at a hundredth of it the
    // pause comes before the word 50 samples after the one it waits for goes out.
    speed = c.before == Case::kPlaying ? 1.0f : c.before == Case::kPausedWithAWordInFlight ? 0.01f : 0.0f;
    if (c.afresh) Open(c.name);
    SetInputMode(c.mode);
    if (c.before != Case::kPaused) {
      const uint64_t after = c.before == Case::kPlaying ? 21000 : 300;
      Control(1, 0);
      ASSERT_FALSE(client
                       .CollectUntil([&](const Packet& p) {
                         return p.header.chid == kPlayedDigitalChid && p.header.type == 0 && p.header.time >= after;
                       })
                       .empty())
          << program->Output();
      if (c.before == Case::kPausedWithAWordInFlight) Control(1, 1);
    }
    Control(2, c.seek);
    ASSERT_FALSE(UntilReport(2, 2).empty()) << program->Output();  // what follows is of the time sought
    if (speed != 1.0f && speed != 0.0f) {
      speed = 0;  // the rest as fast as it goes
      SetRange(0, 0);
    }
    if (c.before != Case::kPlaying) Control(1, 0);
    const auto played = UntilReport(1, 2, 60000);
    ASSERT_FALSE(played.empty()) << "it never played to its end\n" << program->Output();
    EXPECT_EQ(InputEventsOf(played), InputEventsFor(r.events, c.seek, c.mode));
  }
}

// Every pass of a loop starts the digital input as the first did: a word at the first sample,
// or the first word of the pass, equal to the one at the last sample is a change every time
// round; with a range set, the pass starts from the word the file holds at the range's start.
// So does every input mode: the first edge of a pass, and the changed bits of its first
// strobed word, are told against that word.
TEST_F(RecordedEvents, EveryPassOfALoopStartsTheDigitalInputAsTheFirstDid) {
  constexpr uint64_t kLast = 65999;
  Recording r{uint32_t(kLast + 1), {}, {}};
  AddSpikeTrains(r, 50);
  struct Case {
    uint64_t from;  // the range's start
    std::vector<std::pair<uint64_t, uint32_t>> words;
    uint32_t mode = kInputChanges;
  };
  const std::vector<std::pair<uint64_t, uint32_t>> atFirst = {{0, 0x21}, {30000, 0x22}, {kLast, 0x21}},
                                                   later = {{1000, 0x21}, {30000, 0x22}, {kLast, 0x21}},
                                                   ranged = {{1000, 0x21}, {30000, 0x23}, {40000, 0x22}, {kLast, 0x23}},
                                                   bytes = {{1000, 0x1121},
                                                            {30000, 0x2323},
                                                            {40000, 0x2222},
                                                            {kLast, 0x1123}};
  for (const Case& c :
       {Case{0, atFirst}, Case{0, later}, Case{20000, ranged}, Case{0, atFirst, kInputRising},
        Case{0, later, kInputFalling}, Case{20000, ranged, kInputWordStrobe}, Case{20000, ranged, kInputRising},
        Case{20000, bytes, kInput8Changes}, Case{20000, bytes, kInput8Rising}, Case{0, bytes, kInput8Falling}}) {
    SCOPED_TRACE("first word at " + std::to_string(c.words.front().first) + ", from " + std::to_string(c.from) +
                 ", input mode 0x" + Hex(c.mode));
    r.events.clear();
    for (const auto& [time, word] : c.words) r.events.push_back({Event::kDigital, time, word, ""});
    const std::string name = "pass" + std::to_string(c.words.front().first) + "_" + std::to_string(c.from) + "_" +
                             Hex(c.words.front().second);
    Record(r, FileVersion::V23, folder + "/" + name);
    const std::vector<InputEvent> pass = InputEventsFor(r.events, c.from, c.mode);
    std::vector<InputEvent> twice = pass;
    twice.insert(twice.end(), pass.begin(), pass.end());
    EXPECT_EQ(InputEventsOf(PlayTwiceRoundSent(name + ".ns5", c.from, c.mode)), twice);
  }
}

// ---- Many spikes at one time stamp --------------------------------------------------------

// `count` spikes at `t`, of `channels` channels from `first` in turn (channels 1 to 16).
void AddSpikesAt(Recording& r, uint64_t t, uint32_t count, uint32_t first = 1, uint32_t channels = kSpikeChannels) {
  for (uint32_t k = 0; k < count; ++k) r.events.push_back({Event::kSpike, t, first + k % channels, ""});
}

// The recording from `time` on.
Recording From(const Recording& r, uint64_t time) {
  Recording rest{r.samples, {}, {}};
  std::copy_if(r.spikes.begin(), r.spikes.end(), std::back_inserter(rest.spikes),
               [&](const Spike& s) { return s.time >= time; });
  std::copy_if(r.events.begin(), r.events.end(), std::back_inserter(rest.events),
               [&](const Event& e) { return e.time >= time; });
  return rest;
}

// What plays of the spikes of an event file alone: the detection takes one spike of a channel
// at a time stamp, the first in the file; the others are dropped.
std::vector<Event> OnePerChannelAndStamp(const std::vector<Event>& played) {
  std::vector<std::pair<uint64_t, uint32_t>> taken;
  std::vector<Event> kept;
  for (const Event& e : played) {
    if (e.kind == Event::kSpike) {
      const std::pair<uint64_t, uint32_t> spike{e.time, e.value};
      if (std::find(taken.begin(), taken.end(), spike) != taken.end()) continue;
      taken.push_back(spike);
    }
    kept.push_back(e);
  }
  return kept;
}

// The packets in passes: each begins with a packet `starts` matches; those before the first
// are left out.
std::vector<std::vector<Packet>> PassesOf(const std::vector<Packet>& packets,
                                          const std::function<bool(const Packet&)>& starts) {
  std::vector<std::vector<Packet>> passes;
  for (const Packet& p : packets) {
    if (starts(p)) passes.emplace_back();
    if (!passes.empty()) passes.back().push_back(p);
  }
  return passes;
}

// A pass begins with the first of the two records of a comment of that text.
std::function<bool(const Packet&)> AtEveryOtherComment(const std::string& text) {
  return
      [text, seen = 0](const Packet& p) mutable { return IsComment(p) && CommentText(p) == text && seen++ % 2 == 0; };
}

// The first pass that `difference` finds differs from what it should be, and how; or nothing.
std::string FirstPassDifference(const std::vector<std::vector<Packet>>& passes,
                                const std::function<std::string(const std::vector<Packet>&)>& difference) {
  for (size_t k = 0; k < passes.size(); ++k)
    if (const std::string found = difference(passes[k]); !found.empty())
      return "pass " + std::to_string(k + 1) + ": " + found;
  return "";
}

class ManySpikesAtOneStamp : public RecordedEvents {
 protected:
  // Loops the range of the one sample `at` of the set until `passes` whole passes have gone
  // out, each begun by the comment `marker` at that sample, its digital input in `mode`: the
  // packets of the whole passes.
  std::vector<std::vector<Packet>> LoopOneSample(const std::string& name, uint64_t at, int passes,
                                                 const std::string& marker, uint32_t mode = kInputChanges) {
    Control(8, 0);
    Open(name);
    if (mode != kInputChanges) SetInputMode(mode);
    SetRange(at, at);
    EXPECT_FALSE(UntilReport(3, 3).empty()) << program->Output();
    Control(1, 0);
    int markers = 0;
    const auto played = client.CollectUntil(
        [&](const Packet& p) { return IsComment(p) && CommentText(p) == marker && ++markers == 2 * passes + 1; },
        120000);
    Control(1, 1);  // paused
    EXPECT_FALSE(played.empty()) << "it never went round " << passes << " times\n" << program->Output();
    auto whole = PassesOf(played, AtEveryOtherComment(marker));
    if (!whole.empty()) whole.pop_back();  // begun only
    return whole;
  }
  // Plays the set once from a paused seek to `time`: the packets after the seek's report.
  std::vector<Packet> PlayOnceFrom(const std::string& name, uint64_t time) {
    Control(8, 1);
    Open(name);
    Control(2, time);
    EXPECT_FALSE(UntilReport(2, 2).empty()) << program->Output();
    Control(1, 0);
    const auto played = UntilReport(1, 2, 60000);
    EXPECT_FALSE(played.empty()) << "it never played to its end\n" << program->Output();
    return played;
  }
};

// An event file alone whose last time stamp holds more spikes than the player reads for one
// sample (272 to 70,000 of 16 channels, most of them beyond what the detection takes: one a
// channel), a comment ahead of them and an event of each kind behind them: the event goes out
// once a pass with the range's last time, and so does each channel's first spike of the stamp;
// played once, looping, after a paused seek to that stamp, over a range of that one sample
// looping, in a step that ends there and in one that goes round, at real time, faster and as
// fast as it goes, from files of both kinds of time stamp. With the set's continuous data (the
// file's spikes skipped), the event goes out once a pass too.
TEST_F(ManySpikesAtOneStamp, AnEventBehindThemAtTheRangesLastSampleGoesOutOnceAPass) {
  constexpr uint64_t kLast = 11999;
  struct Case {
    Event behind;
    uint32_t spikes;
    FileVersion version;
    std::vector<float> speeds = {0.0f};
  };
  const Event comment{Event::kComment, kLast, 0, "behind"}, synch{Event::kSynch, kLast, 7, ""},
      tracking{Event::kTracking, kLast, 3, ""}, word{Event::kDigital, kLast, 0x3C3C, ""},
      byte{Event::kSerial, kLast, 'q', ""};
  const Case cases[] = {{comment, 272, FileVersion::V23, {0.0f, 1.0f, 4.0f}},
                        {synch, 600, FileVersion::V30},
                        {tracking, 3000, FileVersion::V23},
                        {word, 3000, FileVersion::V30, {0.0f, 1.0f}},
                        {byte, 600, FileVersion::V23},
                        {comment, 70000, FileVersion::V30}};
  int file = 0;
  for (const Case& c : cases) {
    Recording r{kLast + 1, {}, {{Event::kComment, 0, 0, "start"}, {Event::kDigital, 0, 0x0F0F, ""}}};
    AddSpikesAt(r, 3000, kSpikeChannels);
    r.events.push_back({Event::kComment, kLast, 0, "ahead"});
    AddSpikesAt(r, kLast, c.spikes);
    r.events.push_back(c.behind);
    const std::string name = "last" + std::to_string(file++);
    // The set with its continuous data, whose spikes the detector finds in the samples (the
    // reader skips those of the file), and its event file alone.
    Record(r, c.version, folder + "/" + name + "set");
    Record(r, c.version, folder + "/" + name);
    ASSERT_EQ(unlink((folder + "/" + name + ".ns5").c_str()), 0);
    const auto pass = [&](uint64_t from) {
      return OverTheRecords(OnePerChannelAndStamp(From(r, from).PlayedAlone()), kLast);
    };
    std::vector<Event> lastSample;  // what a pass of the last sample alone plays, spikes aside
    for (const Event& e : pass(kLast))
      if (e.kind != Event::kSpike) lastSample.push_back(e);
    for (const float played : c.speeds) {
      SCOPED_TRACE(::testing::Message() << name << ": " << c.behind << " behind " << c.spikes << " spikes, speed "
                                        << played);
      speed = played;
      EXPECT_EQ(FirstDifference(EventsOf(PlayOnceSent(name + ".nev"), true), pass(0)), "");
      EXPECT_EQ(FirstDifference(EventsOf(PlayTwiceRoundSent(name + ".nev"), true), Twice(pass(0))), "");
      EXPECT_EQ(FirstDifference(EventsOf(PlayOnceFrom(name + ".nev", kLast), true), pass(kLast)), "")
          << "after a paused seek to the last sample";
      const auto passes = LoopOneSample(name + ".nev", kLast, 12, "ahead");
      EXPECT_EQ(passes.size(), 12u);
      EXPECT_EQ(FirstPassDifference(passes,
                                    [&](const std::vector<Packet>& played) {
                                      std::string difference = FirstDifference(EventsOf(played), lastSample);
                                      for (const Event& e : EventsOf(played, true))
                                        if (e.time != kLast) difference += " a spike at " + std::to_string(e.time);
                                      return difference;
                                    }),
                "")
          << "the last sample looped";
      const std::vector<Event> withData = OverTheRecords(r.Played(), kLast);
      EXPECT_EQ(FirstDifference(EventsOf(PlayOnceSent(name + "set.ns5")), withData), "") << "with continuous data";
      EXPECT_EQ(FirstDifference(EventsOf(PlayTwiceRoundSent(name + "set.ns5")), Twice(withData)), "")
          << "with continuous data";
      // Played once, a step from just before the last sample up to it, or past it, ends there.
      for (const uint64_t length : {4, 10}) {
        Control(8, 1);
        Open(name + ".nev");
        Control(2, kLast - 3);
        ASSERT_FALSE(UntilReport(2, 2).empty()) << program->Output();
        Control(7, length);
        const auto stepped = UntilReport(7, 2, 60000);
        ASSERT_FALSE(stepped.empty()) << "the step never ended\n" << program->Output();
        EXPECT_EQ(FirstDifference(EventsOf(stepped, true), pass(kLast - 3)), "")
            << "a step of " << length << " from three samples before the last";
      }
      // Looping, a step from there goes round and on to the fourth sample of the next pass.
      Control(8, 0);
      Open(name + ".nev");
      Control(2, kLast - 3);
      ASSERT_FALSE(UntilReport(2, 2).empty()) << program->Output();
      Control(7, 8);
      const auto round = UntilReport(7, 2, 60000);
      ASSERT_FALSE(round.empty()) << "the step never ended\n" << program->Output();
      std::vector<Event> due = pass(kLast - 3);
      for (const Event& e : pass(0))
        if (e.time < 4) due.push_back(e);
      EXPECT_EQ(FirstDifference(EventsOf(round, true), due), "") << "a step round the loop";
    }
  }
}

// A digital word behind 3,000 spikes at the range's last time stamp is a word of the input in
// every mode once a pass: played once, after a paused seek to that stamp, and over a range of
// that one sample looping (each pass starts from the word the file holds there).
TEST_F(ManySpikesAtOneStamp, AWordBehindThemAtTheRangesLastSamplePlaysOnceAPassInEveryInputMode) {
  constexpr uint64_t kLast = 11999;
  Recording r{kLast + 1, {}, {{Event::kComment, 0, 0, "start"}, {Event::kDigital, 0, 0x0FF0, ""}}};
  r.events.push_back({Event::kComment, kLast, 0, "ahead"});
  AddSpikesAt(r, kLast, 3000);
  r.events.push_back({Event::kDigital, kLast, 0x3C3C, ""});
  Record(r, FileVersion::V30, folder + "/word");
  ASSERT_EQ(unlink((folder + "/word.ns5").c_str()), 0);
  for (const uint32_t mode : kInputModes) {
    SCOPED_TRACE("input mode 0x" + Hex(mode));
    speed = 0;
    Control(8, 1);
    Open("word.nev");
    SetInputMode(mode);
    Control(1, 0);
    const auto once = UntilReport(1, 2, 60000);
    ASSERT_FALSE(once.empty()) << "it never played to its end\n" << program->Output();
    EXPECT_EQ(InputEventsOf(once), InputEventsFor(r.events, 0, mode));
    Control(2, kLast);
    ASSERT_FALSE(UntilReport(2, 2).empty()) << program->Output();
    Control(1, 0);
    const auto sought = UntilReport(1, 2, 60000);
    ASSERT_FALSE(sought.empty()) << "it never played to its end\n" << program->Output();
    EXPECT_EQ(InputEventsOf(sought), InputEventsFor(r.events, kLast, mode)) << "after a paused seek";
    const auto passes = LoopOneSample("word.nev", kLast, 8, "ahead", mode);
    EXPECT_EQ(passes.size(), 8u);
    EXPECT_EQ(FirstPassDifference(passes,
                                  [&](const std::vector<Packet>& played) {
                                    return InputEventsOf(played) == InputEventsFor(r.events, kLast, mode)
                                               ? ""
                                               : std::to_string(InputEventsOf(played).size()) + " input events";
                                  }),
              "")
        << "the last sample looped";
  }
}

// An event file alone with 20,000 or 100,000 spikes of 16 channels at one time stamp, and a
// spike of each channel 100 samples later: each channel's first spike of the stamp plays with
// the stamp's time, and its spike 100 samples later with that time; the spikes beyond are
// dropped, as the program says, and none of them plays again later. After a paused seek to
// that stamp, played straight and looping.
TEST_F(ManySpikesAtOneStamp, TheSpikesBeyondWhatTheDetectionTakesAreDroppedNeverPlayedAgainLater) {
  constexpr uint64_t kLast = 11999, kStamp = 6000;
  for (const uint32_t spikes : {20000u, 100000u}) {
    SCOPED_TRACE(std::to_string(spikes) + " spikes at one stamp");
    Recording r{kLast + 1, {}, {{Event::kComment, 0, 0, "start"}}};
    AddSpikesAt(r, kStamp, spikes);
    AddSpikesAt(r, kStamp + 100, kSpikeChannels);
    r.events.push_back({Event::kComment, kStamp + 200, 0, "after"});
    const std::string name = "crowd" + std::to_string(spikes);
    Record(r, FileVersion::V23, folder + "/" + name);
    ASSERT_EQ(unlink((folder + "/" + name + ".ns5").c_str()), 0);
    const auto pass = [&](uint64_t from) {
      return OverTheRecords(OnePerChannelAndStamp(From(r, from).PlayedAlone()), kLast);
    };
    speed = 0;
    EXPECT_EQ(FirstDifference(EventsOf(PlayOnceFrom(name + ".nev", kStamp), true), pass(kStamp)), "")
        << "after a paused seek to the stamp";
    EXPECT_EQ(FirstDifference(EventsOf(PlayOnceSent(name + ".nev"), true), pass(0)), "");
    EXPECT_EQ(FirstDifference(EventsOf(PlayTwiceRoundSent(name + ".nev"), true), Twice(pass(0))), "");
  }
  EXPECT_NE(program->Output().find("more spikes of a channel at one time than the detection takes are dropped"),
            std::string::npos)
      << program->Output();
}

// A loop round a range of 6 to 13 samples with spikes on its first and last samples: of one
// channel on both, of every channel on both, or of one channel on the first and another on the
// last. The detection takes a spike of a channel from each six records and ends its refractory
// time as the clock goes back: every pass plays a spike of each channel that has one in it.
// Where the two of a channel lie a tick or less apart (a range shorter than 12 samples), that
// is the one or the other; in a longer range, the first (the last follows it within the
// refractory time); two channels play each its own.
TEST_F(RecordedEvents, EveryPassOfALoopRoundAShortRangePlaysASpikeOfEachChannelThatHasOne) {
  constexpr uint64_t kLast = 11999, kFrom = 6000;
  constexpr int kPasses = 100;
  enum Spikes { kOneChannelOnBoth, kEveryChannelOnBoth, kOneOnEach };
  for (const uint64_t length : {6u, 7u, 8u, 13u}) {
    for (const Spikes spikes : {kOneChannelOnBoth, kEveryChannelOnBoth, kOneOnEach}) {
      const uint64_t end = kFrom + length - 1;
      Recording r{kLast + 1, {}, {{Event::kComment, 0, 0, "start"}, {Event::kComment, kFrom, 0, "pass"}}};
      if (spikes == kEveryChannelOnBoth) {
        AddSpikesAt(r, kFrom, kSpikeChannels);
        AddSpikesAt(r, end, kSpikeChannels);
      } else {
        r.events.push_back({Event::kSpike, kFrom, 1, ""});
        r.events.push_back({Event::kSpike, end, spikes == kOneOnEach ? 2u : 1u, ""});
      }
      const std::string name = "short" + std::to_string(length) + "_" + std::to_string(spikes);
      SCOPED_TRACE(name);
      Record(r, FileVersion::V23, folder + "/" + name);
      ASSERT_EQ(unlink((folder + "/" + name + ".ns5").c_str()), 0);
      speed = 0;
      Control(8, 0);
      Open(name + ".nev");
      SetRange(kFrom, end);
      ASSERT_FALSE(UntilReport(3, 3).empty()) << program->Output();
      Control(1, 0);
      int markers = 0;
      const auto played = client.CollectUntil(
          [&](const Packet& p) { return IsComment(p) && CommentText(p) == "pass" && ++markers == 2 * kPasses + 1; },
          120000);
      Control(1, 1);  // paused
      ASSERT_FALSE(played.empty()) << "it never went round " << kPasses << " times\n" << program->Output();
      auto passes = PassesOf(played, AtEveryOtherComment("pass"));
      passes.pop_back();  // begun only
      EXPECT_EQ(passes.size(), size_t(kPasses));
      // Of channels with a spike on both samples, a range shorter than two ticks may play the
      // last sample's in a pass.
      const auto difference = [&](const std::vector<Packet>& pass) -> std::string {
        const auto sent = SpikesOf(pass);
        const uint64_t at = length < 12 && !sent.empty() && sent.front().first == end ? end : kFrom;
        std::vector<std::pair<uint64_t, uint32_t>> due;
        if (spikes == kOneOnEach) due = {{kFrom, 1}, {end, 2}};
        for (uint32_t c = 1; spikes != kOneOnEach && c <= (spikes == kOneChannelOnBoth ? 1u : kSpikeChannels); ++c)
          due.emplace_back(at, c);
        if (sent == due) return "";
        std::ostringstream text;
        for (const auto& [time, channel] : sent) text << channel << "@" << time << " ";
        return "spikes " + text.str();
      };
      EXPECT_EQ(FirstPassDifference(passes, difference), "");
    }
  }
}

// An event file alone whose last time stamp holds a spike of each of 256 channels, 16 more
// and a comment behind them: more spikes the detection takes than the player queues for one
// sample. Each channel's spike and the comment go out once a pass: played once, after a paused
// seek to that stamp, and over that one sample looping.
TEST_F(ManySpikesAtOneStamp, AnEventBehindSpikesOfMoreChannelsThanOneSamplesReadGoesOutOnceAPass) {
  constexpr uint32_t kFirst = 4000, kLast = 6000;
  constexpr uint16_t kChannels = 256;
  std::vector<uint16_t> channels;
  for (uint16_t c = 1; c <= kChannels; ++c) channels.push_back(c);
  const std::vector<int16_t> waveform(tavreltest::kNevSpikeSamples, -100);
  std::vector<tavreltest::NevPacketSpec> packets = {tavreltest::NevComment(kFirst, "start")};
  for (int record = 0; record < 2; ++record) packets.push_back(tavreltest::NevComment(kLast, "ahead"));
  for (uint32_t k = 0; k < kChannels + 16u; ++k)
    packets.push_back({kLast, uint16_t(1 + k % kChannels), 1, 0, waveform});
  packets.push_back(tavreltest::NevComment(kLast, "behind"));
  tavreltest::WriteNev(folder + "/lanes.nev", channels, packets);
  // The comments and the spikes (by channel) that went out, in their order, each with its time.
  const auto sent = [](const std::vector<Packet>& packets) {
    std::vector<std::string> events;
    for (const Packet& p : packets) {
      if (IsComment(p)) events.push_back(CommentText(p) + "@" + std::to_string(p.header.time));
      if (p.header.chid >= 1 && p.header.chid <= kChannels)
        events.push_back(std::to_string(p.header.chid) + "@" + std::to_string(p.header.time));
    }
    return events;
  };
  const std::string last = "@" + std::to_string(kLast - kFirst);
  std::vector<std::string> lastSample = {"ahead" + last, "ahead" + last};
  for (uint16_t c = 1; c <= kChannels; ++c) lastSample.push_back(std::to_string(c) + last);
  lastSample.push_back("behind" + last);
  std::vector<std::string> whole = {"start@0"};
  whole.insert(whole.end(), lastSample.begin(), lastSample.end());
  speed = 0;
  EXPECT_EQ(sent(PlayOnceSent("lanes.nev")), whole);
  EXPECT_EQ(sent(PlayOnceFrom("lanes.nev", kLast - kFirst)), lastSample) << "after a paused seek to the last sample";
  const auto passes = LoopOneSample("lanes.nev", kLast - kFirst, 12, "ahead");
  EXPECT_EQ(passes.size(), 12u);
  EXPECT_EQ(
      FirstPassDifference(passes,
                          [&](const std::vector<Packet>& pass) -> std::string {
                            std::vector<std::string> comments;
                            for (const std::string& e : sent(pass))
                              if (e[0] < '0' || e[0] > '9') comments.push_back(e);
                            if (comments == std::vector<std::string>{"ahead" + last, "ahead" + last, "behind" + last})
                              return "";
                            return std::to_string(comments.size()) + " comments";
                          }),
      "")
      << "the last sample looped";
}

// A recording of every kind of event behind thousands of spikes of one time stamp, at the first
// sample, inside the range, at four consecutive stamps and at the last sample (a comment, a
// video synchronisation, a tracking packet, a word, a byte and the kinds the player skips, or
// a word, a comment and a byte, each stamp's spikes of four channels of its own): the reader
// goes through the spikes a sample's read at a time, so each event goes out once a pass in the
// file's order, at its time or the few samples after it that reading takes (at its time at
// the range's end), and each channel's first spike of the stamp with it. Played once and
// looping at each speed; after a paused seek before, at, inside and after a burst and at the
// last sample; after a seek made while playing; and split between a step that ends inside a
// burst and a play on from there.
TEST_F(ManySpikesAtOneStamp, EveryKindBehindThemGoesOutOncePerPassInTheFilesOrder) {
  constexpr uint64_t kLast = 11999, kBurst = 5000, kRun = 8000;
  constexpr uint32_t kSpikes = 3000;
  constexpr uint64_t kReading = kSpikes / 1024 + 3;  // the samples reading a burst may take
  Recording r{kLast + 1, {}, {}};
  uint32_t word = 0x0100, byte = 'a', frame = 1, node = 1, comment = 1, other = 1;
  const auto add = [&](uint64_t t, uint32_t spikes, const std::string& kinds, uint32_t first = 1,
                       uint32_t channels = kSpikeChannels) {
    AddSpikesAt(r, t, spikes, first, channels);
    for (const char kind : kinds) {
      switch (kind) {
        case 'w':
          r.events.push_back({Event::kDigital, t, word++, ""});
          break;
        case 'b':
          r.events.push_back({Event::kSerial, t, byte++, ""});
          break;
        case 's':
          r.events.push_back({Event::kSynch, t, frame++, ""});
          break;
        case 't':
          r.events.push_back({Event::kTracking, t, node++, ""});
          break;
        case 'x':
          r.events.push_back({Event::kButton, t, other++, ""});
          break;
        case 'l':
          r.events.push_back({Event::kLog, t, other++, ""});
          break;
        default:
          r.events.push_back({Event::kComment, t, 0, "comment " + std::to_string(comment++)});
          break;
      }
    }
  };
  add(0, kSpikes, "cstwbxl");
  add(kBurst, kSpikes, "cstwbxl");
  // Each of four channels of its own: a channel's spike a sample after another of it is
  // within its refractory time.
  for (uint64_t t = kRun; t < kRun + 4; ++t) add(t, 600, "wcb", uint32_t(1 + 4 * (t - kRun)), 4);
  add(kLast, kSpikes, "cstwbxl");
  for (const FileVersion version : {FileVersion::V23, FileVersion::V30}) {
    const std::string name = version == FileVersion::V23 ? "kinds23" : "kinds30";
    Record(r, version, folder + "/" + name);
    ASSERT_EQ(unlink((folder + "/" + name + ".ns5").c_str()), 0);
    const auto pass = [&](uint64_t from) {
      return OverTheRecords(OnePerChannelAndStamp(From(r, from).PlayedAlone()), kLast);
    };
    for (const float played : {0.0f, 1.0f, 4.0f}) {
      SCOPED_TRACE(name + " at speed " + std::to_string(played));
      speed = played;
      EXPECT_EQ(FirstDifference(EventsOf(PlayOnceSent(name + ".nev"), true), pass(0), kReading), "");
      EXPECT_EQ(FirstDifference(EventsOf(PlayTwiceRoundSent(name + ".nev"), true), Twice(pass(0)), kReading), "");
    }
    speed = 0;
    for (const uint64_t seek : {kBurst - 10, kBurst, kBurst + 1, kRun + 1, kLast}) {
      SCOPED_TRACE(name + ", a paused seek to " + std::to_string(seek));
      EXPECT_EQ(FirstDifference(EventsOf(PlayOnceFrom(name + ".nev", seek), true), pass(seek), kReading), "");
    }
    {
      SCOPED_TRACE(name + ", a seek to the burst while playing");
      speed = 1;
      Control(8, 1);
      Open(name + ".nev");
      Control(1, 0);
      ASSERT_FALSE(client.CollectUntil([](const Packet& p) { return IsComment(p) && p.header.time > 0; }).empty())
          << program->Output();
      Control(2, kBurst);
      ASSERT_FALSE(UntilReport(2, 2).empty()) << program->Output();  // what follows is of the time sought
      const auto played = UntilReport(1, 2, 60000);
      ASSERT_FALSE(played.empty()) << "it never played to its end\n" << program->Output();
      EXPECT_EQ(FirstDifference(EventsOf(played, true), pass(kBurst), kReading), "");
    }
    {
      SCOPED_TRACE(name + ", a step into the burst and a play on");
      speed = 0;
      Control(8, 1);
      Open(name + ".nev");
      Control(2, kBurst - 2);
      ASSERT_FALSE(UntilReport(2, 2).empty()) << program->Output();
      Control(7, 4);
      auto played = UntilReport(7, 2, 60000);
      ASSERT_FALSE(played.empty()) << "the step never ended\n" << program->Output();
      for (const Event& e : EventsOf(played, true)) EXPECT_LT(e.time, kBurst + 2) << e << " in the step";
      Control(1, 0);
      const auto rest = UntilReport(1, 2, 60000);
      ASSERT_FALSE(rest.empty()) << "it never played to its end\n" << program->Output();
      played.insert(played.end(), rest.begin(), rest.end());
      EXPECT_EQ(FirstDifference(EventsOf(played, true), pass(kBurst - 2), kReading), "");
    }
  }
}

}  // namespace recordedevents
