// Packets between programs that the pump acts on: recording control (with the
// recording program's stand-in started for real), the installed-program query, the
// impedance start, operator log messages and the sorting-change log.
#include "NexoraSim/engine/tests/pump/PumpTesting.h"

#include "NexoraSim/engine/SortChangeLog.h"
#include "instlib/qzRecordText.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace pumptest;
using instlib::testing::Header;
using instlib::testing::Packet;

using Args = std::vector<std::string>;

// One row pairs the fields of a recording packet with the effects expected from the pump. An empty
// vector or a null status means that effect must not occur.
struct RecordingCase {
  const char* name;
  uint32_t option;
  uint32_t recording;
  // When false, FileCfg cuts the record down to its short length before it is sent.
  bool longForm;
  const char* comment;
  // One inner list per expected launch: {{}} is a single launch without arguments, while {} is no
  // launch at all.
  std::vector<Args> launches;  // launcher program 5 with these arguments
  std::vector<bool> watch;
  const char* status;  // nullptr: none
  bool stored;
};

// Holds spaces, quotes and an option name, so the launch checks pass only if the whole name
// arrives as one argument.
constexpr char kFileName[] = "/data/trial \"7\" --comment x.nev";

// With option 0 the outcome depends on the other fields: a long record with recording 1 launches
// with --start, recording 0 launches with no arguments, and the short form or a line break in the
// comment launches nothing. Option 7 launches without arguments even in the short form.
const RecordingCase kRecordingCases[] = {
    {"StartRecording", 0, 1, true, "first run",
     {{"--start", "--filename", kFileName, "--comment", "first run"}}, {}, nullptr, false},
    {"QuotesStayInsideTheComment", 0, 1, true, "a\" --filename \"/etc/x",
     {{"--start", "--filename", kFileName, "--comment", "a\" --filename \"/etc/x"}}, {}, nullptr, false},
    {"OpenWithoutRecording", 0, 0, true, "", {{}}, {}, nullptr, false},
    {"ShortFormIsNotACommand", 0, 1, false, "", {}, {}, nullptr, false},
    {"ControlCharactersRefused", 0, 1, true, "line\nbreak", {}, {}, nullptr, false},
    {"Started", 7, 0, false, "", {{}}, {}, nullptr, false},
    {"KeepAlive", 1, 0, false, "", {}, {true}, nullptr, false},
    {"Recording", 2, 0, true, "", {}, {true}, "Running - Recording", true},
    {"Stopped", 3, 0, true, "", {}, {false}, "Running", true},
    {"Paused", 9, 0, true, "", {}, {false}, "Running - Rec Paused", true},
    {"TimedOut", 8, 0, true, "", {}, {false}, "Running - Rec Timed Out", true},
    {"Other", 5, 0, true, "", {}, {}, nullptr, false},
};

Packet FileCfg(const RecordingCase& c) {
  qzPKT_FILECFG record{};
  record.options = c.option;
  record.recording = c.recording;
  qzSetFieldText(record.filename, kFileName);
  qzSetFieldText(record.comment, c.comment);
  Packet packet = RecordPacket(record, qzTYPE_FILECFG_REPORT);
  if (!c.longForm) {
    // The packet is sized in 32-bit words, hence the division by 4. The length in the header has
    // to be cut along with it, or it would promise data the packet no longer holds.
    packet.resize(qzFILECFG_SHORT_BYTES / 4);
    Header(packet)->dlen = qzFILECFG_SHORT_DLEN;
  }
  return packet;
}

TEST(PumpRequests, RecordingOptionsStartTheRecordingProgramAndDriveItsWatch) {
  PumpBench bench;
  bench.BringUp();
  for (const RecordingCase& c : kRecordingCases) {
    SCOPED_TRACE(c.name);
    bench.host.launches.clear();
    bench.host.watch.clear();
    bench.host.statusTexts.clear();
    // All rows share one bench, so what the last row left must go. Without this the record stored
    // by "TimedOut" would still be present when "Other" expects none.
    std::memset(&bench.Image().fileinfo, 0, sizeof bench.Image().fileinfo);
    const Packet packet = FileCfg(c);
    bench.SendLocal(packet);  // as the recording program sends it
    bench.Tick();

    // Stops the test on a wrong count, because the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(bench.host.launches.size(), c.launches.size());
    for (size_t k = 0; k < c.launches.size(); ++k) {
      EXPECT_EQ(bench.host.launches[k].program, nexora::kProgramFile);
      EXPECT_EQ(bench.host.launches[k].arguments, c.launches[k]);
      EXPECT_EQ(bench.host.launches[k].recorded, c.launches[k]);  // what the started program received
    }
    EXPECT_EQ(bench.host.watch, c.watch);
    EXPECT_EQ(bench.host.Texts(), c.status ? Args{c.status} : Args{});
    EXPECT_EQ(qzIsRecordPresent(bench.Image().fileinfo), c.stored);
    // The packet itself is published once in every row, including those the pump refuses to act
    // on.
    EXPECT_EQ(bench.Published().size(), 1u);
  }
}

// The answer field stays zero, which is how the test tells this question from the reply of the
// same type.
Packet Query(const std::string& name) {
  qzPKT_APP_QUERY query{};
  query.one = 1;
  qzSetFieldText(query.appname, name);
  return RecordPacket(query, qzTYPE_APP_QUERY_REPORT);
}

TEST(PumpRequests, ProgramQueryAnswersOnlyForPlainNamesBesideTheProgram) {
  PumpBench bench;
  bench.BringUp();
  const std::filesystem::path folder = bench.instance.environment().folder();
  std::ofstream(folder / "Ohmsweep") << "x";
  // Leads back to the file just created, so an "absent" answer shows that the path form was
  // refused and not that the file was missing.
  const std::string probe = "../" + folder.filename().string() + "/Ohmsweep";
  // One byte more than gethostname may fill, and zeroed, so the text is terminated even if a long
  // name is cut.
  char hostName[257] = {};
  gethostname(hostName, 256);

  // Ohmsweep is found whatever the letter case and with .EXE appended, though the file on disk has
  // neither.
  const std::pair<std::string, bool> cases[] = {
      {"Ohmsweep", true}, {"OHMSWEEP.EXE", true}, {"Crosstalk", false}, {probe, false}, {"..", false}, {"", false}};
  for (const auto& [name, present] : cases) {
    SCOPED_TRACE(name);
    bench.SendLocal(Query(name));
    bench.Tick(3);  // query; answer to the instrument; its echo published
    std::vector<qzPKT_APP_QUERY> answers;
    for (const Packet& p : bench.Published())
      if (Header(p)->type == qzTYPE_APP_QUERY_REPORT && As<qzPKT_APP_QUERY>(p).answer == 1)
        answers.push_back(As<qzPKT_APP_QUERY>(p));
    // A refused or empty name still gets exactly one answer, with flags 0; silence would be a
    // failure.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].flags, present ? qzAPP_QUERY_PRESENT : 0u);
    EXPECT_EQ(answers[0].header.dlen, 107);
    EXPECT_EQ(qzFieldText(answers[0].computer), std::string_view(hostName));
  }
}

// Five starts are sent and only the first may count. Each later one meets an obstacle: the flag
// still set, a local sender, the flag set again, and at last the program file removed.
TEST(PumpRequests, ImpedanceStartOnlyFromTheInstrumentAndNeverOverARunningTest) {
  PumpBench bench;
  bench.BringUp();
  const std::filesystem::path program = std::filesystem::path(bench.instance.environment().folder()) / "Ohmsweep";
  std::ofstream(program) << "x";
  const Packet start = instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_IMPEDANCE_START_REPORT, 0);

  bench.FromInstrument(start);
  bench.Tick();
  EXPECT_EQ(bench.host.impedanceStarts, 1u);
  EXPECT_TRUE(bench.pump->Window().impedanceRunning);  // until the window says the test ended
  bench.FromInstrument(start);  // before the window has started the first one
  bench.Tick();
  EXPECT_EQ(bench.host.impedanceStarts, 1u);
  // Plays the window's part. With the flag left set, the local start would be turned down for that
  // reason and its origin would go untested.
  bench.pump->Window().impedanceRunning = false;
  bench.SendLocal(start);  // any program could send this one
  bench.Tick();
  EXPECT_EQ(bench.host.impedanceStarts, 1u);
  bench.pump->Window().impedanceRunning = true;
  bench.FromInstrument(start);
  bench.Tick();
  EXPECT_EQ(bench.host.impedanceStarts, 1u);
  // Cleared so that the missing program file is the only thing left to prevent this start.
  bench.pump->Window().impedanceRunning = false;
  std::filesystem::remove(program);
  bench.FromInstrument(start);
  bench.Tick();
  EXPECT_EQ(bench.host.impedanceStarts, 1u);
}

TEST(PumpRequests, LogMessagesOfTheHeadstageArePostedWithACopy) {
  PumpBench bench;
  bench.BringUp();
  struct Case {
    uint16_t mode;
    const char* source;
    bool posted;
  };
  // The accepted source depends on the mode: mode 1 takes "NSP" in either letter case but not
  // "Other", while mode 4 refuses "NSP" and takes "HALVIX direct".
  for (const Case c : {Case{1, "NSP", true}, Case{1, "nsp", true}, Case{4, "NSP", false},
                       Case{4, "HALVIX direct", true}, Case{1, "Other", false}}) {
    SCOPED_TRACE(c.source);
    bench.host.posts.clear();
    qzPKT_LOG log{};
    log.mode = c.mode;
    qzSetFieldText(log.name, c.source);
    qzSetFieldText(log.desc, "headstage message");
    Packet packet = RecordPacket(log, qzTYPE_LOG_REPORT);
    packet.resize(qzLOG_BYTES / 4);
    Header(packet)->dlen = qzLOG_DLEN;
    bench.FromInstrument(packet);
    bench.Tick();
    const auto posts = bench.host.Posts(nexora::kMsgCriticalLog);
    ASSERT_EQ(posts.size(), c.posted ? 1u : 0u);
    if (!c.posted) continue;
    EXPECT_EQ(posts[0].wParam, 1u);
  }
}

TEST(PumpRequests, UnitModelsAreLoggedByTheLoggerThread) {
  PumpBench bench;
  bench.BringUp();
  const std::string path = bench.instance.environment().folder() + "/log/SpikeSortLog.log";
  nexora::SortChangeLog log(path, 0);
  log.SetRule(2);
  bench.pump->SetSortChangeLog(&log);
  // Both models are sent the same way, but only unit 2 may reach the file; the last check looks
  // for unit 255 and must not find it.
  for (uint32_t unit : {2u, 255u}) {
    qzPKT_SS_MODEL model{};
    // Counted from zero here: 3 appears in the log as "Channel   4".
    model.chan = 3;
    model.unit = unit;
    model.mean[0] = 1.5f;
    model.mean[1] = 2.25f;
    model.sigma[3] = -1.0f;
    bench.FromInstrument(RecordPacket(model, qzTYPE_SS_MODEL_REPORT));
  }
  bench.Tick();
  // The lines are written on the logger's own thread, so they must be flushed out before the file
  // is read.
  log.Flush();
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match only at the start, so this checks that the file
  // begins with the heading.
  EXPECT_EQ(text.rfind("-- Sorting Rules Changes Log File --\n\n\n", 0), 0u);
  EXPECT_NE(text.find(" -- Sorting Changes now logged  ALWAYS --\n\n"), std::string::npos);
  // The two escaped bytes are the micro sign in UTF-8. Values left unset print as 0.000, and
  // sigma[3] comes fourth.
  const std::string line =
      "Channel   4  Unit 2 now: \xC2\xB5 = (1.500 2.250)\tSigma = (0.000 0.000 0.000 -1.000)\r\n";
  EXPECT_NE(text.find(line), std::string::npos);
  EXPECT_EQ(text.find("Unit 255"), std::string::npos);
  // The log is declared after the bench and so is destroyed first; detaching it keeps the pump
  // from holding a pointer to a dead object.
  bench.pump->SetSortChangeLog(nullptr);
}

}  // namespace
