// The playback control in the test process: requests straight into ProcTavrelPkt, the
// reports read back from the outgoing datagram queue.

#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/deviceLayer.h"
#include "tavrelserver/host/playback/playbackState.h"
#include "tavrelserver/host/tests/HostTestSupport.h"
#include "tavrelserver/tests/RecordingWriter.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using hosttest::Printed;

class Control : public hosttest::Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    folder = env.folder() + "/data/";
    mkdir(folder.c_str(), 0700);
    PlaybackSetDataFolder(folder.c_str());
    std::vector<std::vector<int16_t>> points(1000, std::vector<int16_t>{1});
    tavreltest::WriteNsx(folder + "x.ns5", false, 1, {{1}}, {{0, 1000, points}});
    ASSERT_EQ(FileInit((folder + "x.ns5").c_str()), 1);
    g_PktQueueLen = 0;
  }
  void TearDown() override {
    FileShutdown();
    g_params.deviceType = NSP_DEVICE_PLAYER;
    Host::TearDown();
  }
  static qzPKT_TAVREL Request(uint16_t mode, uint64_t value = 0) {
    qzPKT_TAVREL r{};
    r.header.chid = 0x8000;
    r.header.type = qzTYPE_TAVREL_SET;
    r.header.dlen = 252;
    r.mode = mode;
    r.value = value;
    r.speed = g_params.speed;
    return r;
  }
  std::vector<qzPKT_TAVREL> Send(const qzPKT_TAVREL& request) {
    g_PktQueueLen = 0;
    std::vector<qzPKT_TAVREL> reports;
    output = Printed([&] {
      ProcTavrelPkt(&request.header);
      // A listing goes on beside the loop: its entries are queued as the loop takes them.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (PlaybackServeListing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    for (uint32_t at = 0; at + sizeof(qzPKT_TAVREL) <= g_PktQueueLen; at += sizeof(qzPKT_TAVREL)) {
      reports.emplace_back();
      memcpy(&reports.back(), g_PktQueue + at, sizeof(qzPKT_TAVREL));
    }
    return reports;
  }

  std::string folder;
  std::string output;
};

TEST_F(Control, SettingsSelectTheRangeAndReportOnlyWhatChangedUnlessForced) {
  EXPECT_EQ(g_playback.endTime, 1000u);
  qzPKT_TAVREL settings = Request(0);
  EXPECT_TRUE(Send(settings).empty());  // start 0, end 0: the whole recording, as it was
  settings.startTime = 300;
  settings.endTime = 200;  // before the start: the end becomes the start
  auto reports = Send(settings);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].flags, 3);
  EXPECT_EQ(reports[0].startTime, 300u);
  EXPECT_EQ(reports[0].endTime, 300u);
  EXPECT_EQ(reports[0].fileLength, 1000u);
  settings.speed = 2.0f;  // a new speed forces the report
  reports = Send(settings);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().speed, 2.0f);
  EXPECT_DOUBLE_EQ(deviceTimer.ticksPerEvent, 1e9 / 60000);
  EXPECT_DOUBLE_EQ(deviceTimerAudio.ticksPerEvent, 1e9 / 8000);
}

TEST_F(Control, SpeedsThatAreNotFiniteOrNegativeAreRefused) {
  for (float speed : {NAN, INFINITY, -1.0f}) {
    qzPKT_TAVREL settings = Request(0);
    settings.speed = speed;
    Send(settings);
    EXPECT_EQ(g_params.speed, 1.0f) << speed;
  }
}

// A step counts the samples it plays, whether it goes round the range's end or not, and
// however long it is; a new step, a pause, a play or a seek forgets the one under way.
TEST_F(Control, AStepPlaysItsLengthUntilAnotherMoveForgetsIt) {
  nspmem->clock = 990;
  Send(Request(7, 30));
  EXPECT_TRUE(g_playback.stepping);
  EXPECT_EQ(g_playback.stepLeft, 30u);
  EXPECT_FALSE(g_playback.paused);
  Send(Request(7, 5000));  // longer than the range: round it five times
  EXPECT_EQ(g_playback.stepLeft, 5000u);
  for (const qzPKT_TAVREL& move : {Request(1, 1), Request(1, 0), Request(2, 100)}) {
    Send(Request(7, 30));
    Send(move);
    EXPECT_FALSE(g_playback.stepping) << "mode " << move.mode << ", value " << move.value;
  }
}

TEST_F(Control, TheListHoldsTheRecordedFilesInNameOrderNumberedFromOne) {
  for (const char* name : {"y.nev", "a.NEV", "b.txt", "z.ns7"}) tavreltest::Bytes().Text("x", 1).Save(folder + name);
  std::vector<std::vector<int16_t>> points(10, std::vector<int16_t>{1});
  tavreltest::WriteNsx(folder + "w.ns2", false, 30, {{1}}, {{0, 10, points}});
  // Each report fills a datagram of its own: the queue keeps the last one. x.ns5 comes
  // second: w.ns2 is first, a.NEV, b.txt and z.ns7 are no recordings, y.nev (after it) cannot
  // be read and is not listed.
  auto reports = Send(Request(3));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_STREQ(reports[0].filename, "x.ns5");
  EXPECT_EQ(reports[0].value, 2u);
  EXPECT_EQ(reports[0].flags, 1);
  EXPECT_EQ(reports[0].fileLength, 1000u);
  EXPECT_EQ(reports[0].endTime, 1000u);
  remove((folder + "x.ns5").c_str());
  reports = Send(Request(3));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_STREQ(reports[0].filename, "w.ns2");
  EXPECT_EQ(reports[0].value, 1u);
  EXPECT_EQ(reports[0].fileLength, 300u);
}

TEST_F(Control, AListingCoversTheFirstFiveHundredRecordingsOfTheFolder) {
  std::vector<std::vector<int16_t>> points(3, std::vector<int16_t>{1});
  for (int k = 0; k < 510; ++k) {
    char name[32];
    snprintf(name, sizeof name, "r%03d.ns5", k);
    tavreltest::WriteNsx(folder + name, false, 1, {{1}}, {{0, 3, points}});
  }
  const auto reports = Send(Request(3));  // the queue keeps the last one
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].value, 500u);
  EXPECT_STREQ(reports[0].filename, "r499.ns5");
  EXPECT_NE(output.find("the folder holds 511 recordings, the first 500 are listed"), std::string::npos) << output;
}

TEST_F(Control, NamesAndFoldersOutsideTheDataFolderAreRefused) {
  mkdir((env.folder() + "/outside").c_str(), 0700);
  tavreltest::WriteNsx(env.folder() + "/outside/o.ns5", false, 1, {{1}}, {{0, 1, {{1}}}});
  for (const char* name : {"../outside/o.ns5", "/etc/passwd", "sub/x.ns5", ".."}) {
    qzPKT_TAVREL open = Request(4);
    strcpy(open.filename, name);
    Send(open);
    EXPECT_NE(output.find("refused"), std::string::npos) << name;
    EXPECT_EQ(g_playback.baseName, folder + "x") << name;
  }
  qzPKT_TAVREL unterminated = Request(4);
  memset(unterminated.filename, 'a', sizeof unterminated.filename);
  Send(unterminated);
  EXPECT_NE(output.find("refused"), std::string::npos);

  qzPKT_TAVREL away = Request(5);
  strcpy(away.filename, "..\\outside\\");
  EXPECT_TRUE(Send(away).empty());
  EXPECT_NE(output.find("outside the data folder"), std::string::npos) << output;
}

TEST_F(Control, OpeningAFileReportsTheNewSetAndAMissingOneLeavesNothingPlaying) {
  std::vector<std::vector<int16_t>> points(50, std::vector<int16_t>{2});
  tavreltest::WriteNsx(folder + "n.ns5", false, 1, {{1}}, {{0, 50, points}});
  qzPKT_TAVREL open = Request(4);
  strcpy(open.filename, "n.ns5");
  auto reports = Send(open);  // the report of the old set went out first
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().fileLength, 50u);
  EXPECT_EQ(std::string(reports.back().filename), folder + "n");
  EXPECT_EQ(nspmem->sysinfo.runlevel, qzRUNLEVEL_SOFTRESET);
  EXPECT_TRUE(g_playback.paused);

  strcpy(open.filename, "missing.ns5");
  reports = Send(open);
  EXPECT_NE(output.find("Unable to open " + folder + "missing.ns5"), std::string::npos) << output;
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().fileLength, 0u);
  EXPECT_EQ(reports.back().value, 0u);
  EXPECT_TRUE(g_playback.noNsx);
}

TEST_F(Control, OtherDeviceKindsIgnoreEveryRequest) {
  g_params.deviceType = NSP_DEVICE_HALVIX;
  EXPECT_TRUE(Send(Request(6)).empty());
  g_params.deviceType = NSP_DEVICE_PLAYER;
  const auto reports = Send(Request(6));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mode, 3);
  EXPECT_EQ(reports[0].value, 0x2u);
}

}  // namespace
