// The real program under the request loads its clients make: bursts of requests answered
// whole in standby and while running, the whole-configuration dump at a client with the
// system's default receive buffer, floods of heavy requests answered a slice at a time
// between ticks of the sample clock, and a listing of huge files measured beside the loop
// while it answers requests and the clock goes on (how fast the clock goes meanwhile is
// measured in bench/TavrelRealTimeBench.cpp).

#include "tavrelserver/tests/RecordingWriter.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <set>

namespace {

using tavreltest::Client;
using tavreltest::Packet;
using tavreltest::Program;

class ProtocolLoad : public ::testing::Test {
 protected:
  // Starts the program for a client with that receive buffer (0: the system's default).
  Client& Start(std::vector<std::string> extra, int receiveBuffer = 8 << 20) {
    client = std::make_unique<Client>(receiveBuffer);
    std::vector<std::string> arguments = client->NetworkOptions();
    arguments.insert(arguments.end(), {"--lockfile", "tavrel_protocol_load", "--audio", "none"});
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    program = std::make_unique<Program>(env.folder(), arguments);
    EXPECT_TRUE(program->WaitForOutput("TAVREL Startup")) << program->Output();
    client->Take();
    return *client;
  }
  void TearDown() override {
    if (!program || !program->running()) return;
    client->SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
    EXPECT_EQ(program->Wait(), 0) << program->Output();
  }

  platform::testing::TestEnvironment env;
  std::unique_ptr<Client> client;
  std::unique_ptr<Program> program;
};

// An echoed request (0xA9) that carries its number.
struct Numbered {
  qzPKT_HEADER header;
  uint32_t number;
};

// Sends `count` numbered requests back to back and gives the numbers whose echo came.
std::set<uint32_t> Burst(Client& client, uint32_t count) {
  for (uint32_t n = 0; n < count; ++n) client.Send(Numbered{{}, n}, 0xA9);
  std::set<uint32_t> answered;
  for (int waited = 0; waited < 30000 && answered.size() < count; waited += 10) {
    for (const Packet& p : client.Take())
      if (p.header.chid == qzCHID_CONFIG && p.header.type == 0x29) answered.insert(p.As<Numbered>().number);
    tavreltest::SleepMs(10);
  }
  return answered;
}

// Whether the program answers an echo within `ms`, asked again every quarter second: while
// it works through a flood, its answers to the flood can fill this client's buffer, and an
// answer that finds it full is lost. Every packet taken meanwhile goes to `seen`.
bool AnswersAgain(Client& client, int ms = 120000, const std::function<void(const Packet&)>& seen = {}) {
  bool answered = false;
  for (int waited = 0; waited < ms && !answered; waited += 10) {
    if (waited % 250 == 0) client.Send(Numbered{{}, uint32_t(waited)}, 0xA9);
    for (const Packet& p : client.Take()) {
      if (seen) seen(p);
      answered = answered || (p.header.chid == qzCHID_CONFIG && p.header.type == 0x29);
    }
    if (!answered) tavreltest::SleepMs(10);
  }
  return answered;
}

TEST_F(ProtocolLoad, ABurstOfRequestsInStandbyAndWhileRunningIsAnsweredWhole) {
  Client& client = Start({"-n"});
  constexpr uint32_t kBurst = 1000;
  EXPECT_EQ(Burst(client, kBurst).size(), kBurst) << "at start-up (run level 10)";
  ASSERT_TRUE(client.BringToRunning()) << program->Output();
  EXPECT_EQ(Burst(client, kBurst).size(), kBurst) << "running (run level 50)";
}

// What a whole-configuration dump brought: channels and n-trodes counted while they come in
// order, unit models, and every packet.
struct DumpContents {
  uint32_t channels = 0, ntrodes = 0, models = 0;
  size_t packets = 0;
  bool operator==(const DumpContents&) const = default;
};
constexpr DumpContents kWholeDump{284, 136, 544, 1281};

void PrintTo(const DumpContents& d, std::ostream* out) {
  *out << d.channels << " channels, " << d.ntrodes << " n-trodes, " << d.models << " unit models, " << d.packets
       << " packets";
}

DumpContents ContentsOf(const std::vector<Packet>& dump) {
  DumpContents d{.packets = dump.size()};
  for (const Packet& p : dump) {
    if (p.header.type == qzTYPE_CHANINFO_REPORT && p.As<qzPKT_CHANINFO>().chan == d.channels + 1) ++d.channels;
    if (p.header.type == qzTYPE_NTRODEINFO_REPORT && p.As<qzPKT_NTRODEINFO>().ntrode == d.ntrodes + 1) ++d.ntrodes;
    if (p.header.type == qzTYPE_SS_MODEL_REPORT) ++d.models;
  }
  return d;
}

// The paced dump fits the system's default receive buffer while the client's reader is
// never kept from the processor for longer than about 100 ms; a loaded machine may keep it
// longer, and the client then asks again. A dump sent whole at once never fits, however
// often it is asked for. The wait for a dump whose last packet was lost ends after five
// seconds, ten times the dump's own time (one asked for while the last is still going out
// follows it whole).
constexpr int kDumpAsks = 10;
constexpr int kDumpWaitMs = 5000;

TEST_F(ProtocolLoad, AClientWithTheDefaultReceiveBufferGetsThreeWholeDumps) {
  Client& plain = Start({"-n"}, 0);
  for (int round = 1; round <= 3; ++round) {
    DumpContents last;
    int asks = 0;
    while (asks < kDumpAsks && last != kWholeDump) {
      last = ContentsOf(plain.Dump(kDumpWaitMs));
      ++asks;
    }
    ASSERT_EQ(last, kWholeDump) << "dump " << round << ", asked " << asks << " times\n" << program->Output();
    RecordProperty("dump_" + std::to_string(round) + "_asks", std::to_string(asks));
  }
}

// The clock the heartbeats carried, advance by advance (a looping set goes back to 0).
struct ClockWatch {
  uint64_t last = 0;
  uint64_t advanced = 0;
  bool seen = false;
  void Take(Client& client) {
    for (const Packet& p : client.Take()) Note(p);
  }
  void Note(const Packet& p) {
    if (p.header.chid != qzCHID_CONFIG || p.header.type != qzTYPE_HEARTBEAT) return;
    if (seen) advanced += p.header.time > last ? p.header.time - last : p.header.time;
    last = p.header.time;
    seen = true;
  }
};

// Waits for the first heartbeat of a playing program.
bool FirstHeartbeat(Client& client, ClockWatch* watch) {
  for (int waited = 0; waited < 20000 && !watch->seen; waited += 10) {
    watch->Take(client);
    tavreltest::SleepMs(10);
  }
  return watch->seen;
}

// The answers to a flood by the clock they were made at: every packet the program queues
// carries the sample clock of that moment, so answers made with no sample between them
// carry one value. `weight` gives what a packet counts as an answer (0: not one).
struct AnswersByClock {
  std::function<uint64_t(const Packet&)> weight;
  uint64_t total = 0;
  uint64_t heaviest = 0;  // the most answered at one clock value
  uint64_t stamp = 0;
  uint64_t atStamp = 0;
  uint64_t stamps = 0;  // distinct clock values the answers carried, one after another
  void Note(const Packet& p) {
    const uint64_t w = weight(p);
    if (w == 0) return;
    if (total == 0 || p.header.time != stamp) {
      stamp = p.header.time;
      atStamp = 0;
      ++stamps;
    }
    atStamp += w;
    total += w;
    heaviest = std::max(heaviest, atStamp);
  }
};

TEST_F(ProtocolLoad, AFloodOfHeavyRequestsIsAnsweredBetweenTicksOfTheSampleClock) {
  const std::string recording = tavreltest::WriteSignalRecording(env.folder(), 16, 4);
  Client& client = Start({"-A", recording});
  ClockWatch watch;
  ASSERT_TRUE(FirstHeartbeat(client, &watch)) << program->Output();
  const auto answerTo = [](uint16_t type) {
    return [type](const Packet& p) -> uint64_t {
      return p.header.chid == qzCHID_CONFIG && p.header.type == qzReportType(type) ? 1 : 0;
    };
  };
  // The dump's records in bytes: everything on the configuration channel but the clock's.
  const auto dumpBytes = [](const Packet& p) -> uint64_t {
    if (p.header.chid != qzCHID_CONFIG) return 0;
    if (p.header.type == qzTYPE_HEARTBEAT || p.header.type == qzTYPE_PROTOCOL_MONITOR) return 0;
    return p.bytes.size();
  };
  struct Flood {
    const char* what;
    uint16_t type;
    std::function<uint64_t(const Packet&)> weight;
    uint64_t most;  // at one clock value
  };
  // The whole configuration (some 400 KB, paced at about 1 KB a millisecond after a first 4
  // KB), previews of every channel with their line-noise previews, the sorting of every
  // channel started over. Each is asked for in bursts of a hundred, back to back, so the
  // requests wait in the socket on any machine: a pass of the loop takes a slice of them
  // and then every sample tick that is due, so answers made at one clock value are those of
  // one slice. A slice ends after an eighth of a millisecond (one request at least), and
  // each of these requests takes far longer than a fortieth of that: at most 40 answers, or
  // a few 4 KB steps of the dump, can carry one clock value. A loop that took every waiting
  // request first answers a whole burst at one clock value; a dump sent whole puts 400 KB
  // there. How fast the clock goes meanwhile depends on the machine: that is measured in
  // bench/TavrelRealTimeBench.cpp.
  constexpr int kBursts = 5;
  constexpr int kBurst = 100;
  for (const Flood& flood : {Flood{"dumps", qzTYPE_CONFIG_ALL_REQUEST, dumpBytes, 64 * 1024},
                             Flood{"previews", qzTYPE_PREVIEW_ALL_REQUEST, answerTo(qzTYPE_PREVIEW_ALL_REQUEST), 40},
                             Flood{"sorting resets", qzTYPE_SS_RESET_SET, answerTo(qzTYPE_SS_RESET_SET), 40}}) {
    AnswersByClock answers{flood.weight};
    const auto note = [&](const Packet& p) {
      watch.Note(p);
      answers.Note(p);
    };
    const auto take = [&] {
      for (const Packet& p : client.Take()) note(p);
    };
    take();
    const uint64_t before = watch.advanced;
    for (int burst = 0; burst < kBursts; ++burst) {
      for (int n = 0; n < kBurst; ++n) client.SendHeader(flood.type);
      for (int waited = 0; waited < 100; waited += 5) {
        tavreltest::SleepMs(5);
        take();
      }
    }
    // The flood has been taken once an echo asked for after it comes back.
    const bool taken = AnswersAgain(client, 120000, note);
    ASSERT_TRUE(taken) << flood.what << ": the flood was never taken\n" << program->Output();
    EXPECT_GT(answers.total, 0u) << flood.what;
    EXPECT_LE(answers.heaviest, flood.most) << flood.what << " answered at one clock value, of " << answers.total;
    // The clock went on while the flood was worked through.
    EXPECT_GT(answers.stamps, 1u) << flood.what;
    EXPECT_GT(watch.advanced, before) << flood.what;
  }
}

}  // namespace

namespace {

// An event file whose header claims `claimed` extended headers: the space they would take is
// a hole of the file, two digital words follow it.
void WriteSparseEvents(const std::string& path, uint32_t claimed) {
  tavreltest::Bytes headers = tavreltest::NevHeaders({}, claimed);
  tavreltest::Bytes packets;
  tavreltest::NevPackets(packets, {{1000, 0, 1, 1}, {4000, 0, 1, 2}});
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(headers.Data().data(), 1, headers.Size(), file);
  fseeko(file, off_t(336 + 32ull * claimed), SEEK_SET);
  fwrite(packets.Data().data(), 1, packets.Size(), file);
  fclose(file);
}

TEST_F(ProtocolLoad, AListingOfFilesWithMillionsOfSectionsLeavesTheSampleClockRunning) {
  const std::string folder = env.folder() + "/data";
  mkdir(folder.c_str(), 0700);
  constexpr uint32_t kPackets = 2000000;
  tavreltest::WriteManySections(folder + "/many.ns5", kPackets);
  WriteSparseEvents(folder + "/sparse.nev", 33554432);
  const std::string recording = tavreltest::WriteSignalRecording(env.folder(), 16, 4);
  Client& client = Start({"-A", recording, "--data-folder", folder});
  ClockWatch watch;
  ASSERT_TRUE(FirstHeartbeat(client, &watch)) << program->Output();

  // The listing is asked for and then an echo every 20 ms, numbered from 1, until both
  // entries are in. Requests are taken in the order they were sent, and every packet the
  // program queues carries the sample clock of that moment, in the order it was queued: the
  // answer to echo 1 comes after the listing was begun. Measuring the first file means
  // walking its two million sections; a loop that measured it itself stood still from the
  // listing request to its entries, and only then answered what was asked meanwhile. A
  // loop that goes on beside the measuring answers echo 1 at once, and further echoes and
  // heartbeats of an advancing clock follow before the first entry, however fast or slow
  // the machine (how fast the clock goes meanwhile is measured in
  // bench/TavrelRealTimeBench.cpp).
  qzPKT_TAVREL list{};
  list.mode = 3;
  list.speed = 1.0f;
  client.Send(list, qzTYPE_TAVREL_SET);
  std::map<std::string, uint64_t> listed;
  constexpr uint64_t kHeartbeatSamples = 300;  // the clock's advance from one heartbeat to the next
  uint32_t asked = 0;
  bool answeredFirst = false;        // echo 1, asked after the listing
  uint32_t answersBeforeEntry = 0;   // to later echoes, before the first entry
  uint64_t advancedBeforeEntry = 0;  // samples from echo 1's answer to the first entry
  uint64_t atFirstAnswer = 0;
  for (int waited = 0; listed.size() < 2 && waited < 120000; waited += 5) {
    if (waited % 20 == 0) client.Send(Numbered{{}, ++asked}, 0xA9);
    for (const Packet& p : client.Take()) {
      watch.Note(p);
      if (p.header.chid == qzCHID_CONFIG && p.header.type == 0x29 && listed.empty()) {
        if (p.As<Numbered>().number == 1) {
          answeredFirst = true;
          atFirstAnswer = watch.advanced;
        } else if (answeredFirst) {
          ++answersBeforeEntry;
        }
      } else if (p.header.type == qzTYPE_TAVREL_REPORT && p.As<qzPKT_TAVREL>().flags == 1) {
        if (listed.empty() && answeredFirst) advancedBeforeEntry = watch.advanced - atFirstAnswer;
        listed[p.As<qzPKT_TAVREL>().filename] = p.As<qzPKT_TAVREL>().fileLength;
      }
    }
    tavreltest::SleepMs(5);
  }
  EXPECT_EQ(listed, (std::map<std::string, uint64_t>{{"many.ns5", 2ull * kPackets}, {"sparse.nev", 3001}}))
      << program->Output();
  EXPECT_TRUE(answeredFirst) << "an echo asked right after the listing was answered only after its entries";
  EXPECT_GT(answersBeforeEntry, 0u) << "no later echo was answered while the first file was measured";
  EXPECT_GE(advancedBeforeEntry, 2u * kHeartbeatSamples) << "the clock stood still while the first file was measured";
}

}  // namespace
