// The storage watch: the low-space alert in 64 bits, a full disk that pauses for good, a
// storage that disappears and comes back (the recording goes on in new files), and a
// write that fails: the recording pauses at once, the user is told, what was written
// stays whole.

#include <sys/resource.h>
#include <csignal>

#include "File/core/tests/RecorderTestSupport.h"
#include "File/writers/tests/LayoutReader.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/testing/PrivateShm.h"

namespace filecore::testing {
namespace {

using filewriters::testing::ReadContinuousFile;
using filewriters::testing::ReadEventFile;

class StorageWatch : public RecorderTest {};

TEST_F(StorageWatch, TheLowSpaceThresholdOf96ChannelsNeedsSixtyFourBits) {
  reinterpret_cast<qzCFGBUFF*>(instance.views().cfg)->procinfo[0].chancount = 96;
  Open();
  freeSpace = uint64_t{96} * 30000 * 1200 + 1;  // 3,456,000,001 bytes
  Second();
  EXPECT_TRUE(window.alertCommands.empty());
  freeSpace = uint64_t{3456000000};
  Second();  // low: the alert is made, hidden
  EXPECT_EQ(window.alertCommands, (std::vector<AlertCommand>{AlertCommand::Create}));
  Second();  // and shown the next second
  EXPECT_TRUE(window.alert.visible);
  EXPECT_NE(LogText().find("Disk Free Space Low - Below 5GB!"), std::string::npos);
  window.alert.snoozeMinutes = 10;
  Second();  // visible: it flashes and the snooze counts from now
  EXPECT_EQ(window.alertCommands.back(), AlertCommand::Flash);
  window.alert.visible = false;  // the operator pressed Snooze
  for (int k = 0; k < 599; ++k) Second();
  EXPECT_FALSE(window.alert.visible);
  Second();
  EXPECT_TRUE(window.alert.visible);
  freeSpace = uint64_t{1} << 40;
  Second();
  EXPECT_FALSE(window.alert.visible);
  EXPECT_EQ(recorder->View().available, std::to_string(uint64_t{1} << 20));
}

TEST_F(StorageWatch, ADiskBelowOneMegabytePausesWithItsMessageAndStaysPaused) {
  Recorder& r = Open();
  r.OnStartButton();
  Record(0.2);
  freeSpace = 512 * 1024;
  Second();
  EXPECT_TRUE(r.Paused());
  EXPECT_FALSE(r.StorageHalt());
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, kDiskFullText);
  EXPECT_EQ(window.boxes[0].caption, "File Storage - Recording P A U S E D");
  const std::string log = LogText();
  EXPECT_LT(log.find("Disk Out of Free Space!"), log.find("Patient Data Save paused!"));
  freeSpace = uint64_t{1} << 40;
  Second();
  EXPECT_TRUE(r.Paused());  // the operator resumes
}

// The disk-full box only tells: while it is open the data goes on, and the main program's
// request to close ends the box and then the window.
TEST_F(StorageWatch, WhileTheDiskFullBoxIsOpenTheCloseRequestIsTaken) {
  Recorder& r = Open();
  r.OnStartButton();
  Record(0.2);
  window.insideBox = [&] {
    instance.Inject(FileConfig(qzFILECFG_CLOSE, 0));
    instance.Tick();
    EXPECT_TRUE(r.OnWait(qzRESULT_OK)) << "the data message is taken";
    EXPECT_EQ(window.boxesEnded, 1);
    EXPECT_FALSE(window.ended) << "the window closes once the box has gone";
    RunDeferred();
    EXPECT_FALSE(window.ended);
  };
  freeSpace = 512 * 1024;
  Second();
  window.insideBox = nullptr;
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, kDiskFullText);
  RunDeferred();
  EXPECT_TRUE(window.ended);
  const std::string log = LogText();
  EXPECT_LT(log.find("Disk Out of Free Space!"), log.find("File application programatically closed"));
}

TEST_F(StorageWatch, AFailedQueryHaltsAndTheRecordingGoesOnInNewFilesWhenTheStorageIsBack) {
  Recorder& r = Open();
  r.OnStartButton();
  Record(0.5);
  freeSpace.reset();
  Second();
  EXPECT_TRUE(r.Paused());
  EXPECT_TRUE(r.StorageHalt());
  EXPECT_EQ(r.View().available, "");
  ASSERT_EQ(window.notices.size(), 1u);
  EXPECT_EQ(window.notices[0].first, Notice::StorageFailure);
  EXPECT_NE(window.notices[0].second.find("File Storage halted On "), std::string::npos);
  EXPECT_NE(LogText().find("Connection to HDD lost - Data Save halted!"), std::string::npos);
  EXPECT_TRUE(queriedFolders.back() == folder);  // the recording's own folder

  freeSpace = uint64_t{1} << 40;
  Second();
  EXPECT_FALSE(r.Paused());
  EXPECT_FALSE(r.StorageHalt());
  EXPECT_EQ(r.CurrentBasePath(), folder + "/datafile001-002");
  Record(0.5);
  r.OnStopButton();
  // The first set keeps what it had; the second holds what came after.
  for (const char* base : {"/datafile001", "/datafile001-002"}) {
    const auto data = ReadContinuousFile(folder + base + ".ns5");
    ASSERT_EQ(data.problem, "") << base;
    ASSERT_EQ(data.runs.size(), 1u) << base;
    EXPECT_EQ(data.runs[0].count, 15000u) << base;
    EXPECT_EQ(ReadEventFile(folder + base + ".nev").problem, "");
  }
  EXPECT_EQ(window.form.fileNumber, "002");
}

TEST_F(StorageWatch, WhileIdleTheNearestExistingFolderIsAsked) {
  window.form.fileName = folder + "/not/yet/made/run";
  Recorder& r = Open();
  r.OnFileNameChanged();
  Second();
  EXPECT_EQ(queriedFolders.back(), folder);
  EXPECT_FALSE(r.View().available.empty());
}

// ---- a disk that fills up under a real recording ----

// Exit codes of the child that records onto a small disk.
enum ChildResult : int {
  kPassed = 0,
  kNotStarted = 2,
  kNeverFull = 3,
  kNotPaused = 4,
  kNotTold = 5,
  kBrokenFiles = 6,
  kNoData = 7,
  kNoSmallDisk = 8,
};

// `fillDisk` makes the disk small once the instance exists.
int RecordOntoASmallDisk(const std::string& disk, const std::function<bool()>& fillDisk) {
  struct Fixture : RecorderTest {
    void TestBody() override {}
  } fixture;
  fixture.folder = disk;
  Recorder& r = fixture.Open();
  if (!fillDisk()) return kNoSmallDisk;
  r.OnStartButton();
  if (!r.Recording()) return kNotStarted;
  for (int k = 0; k < 100 && !r.Paused(); ++k) fixture.Record(0.5);
  if (!r.Paused()) return kNeverFull;
  if (!r.Recording()) return kNotPaused;
  if (!fixture.window.Told(kDiskFullText)) return kNotTold;
  const std::string log = fixture.LogText();
  if (log.find("Disk Out of Free Space!") == std::string::npos) return kNotTold;
  fixture.Record(0.5);  // paused: nothing more is written
  r.OnStopButton();
  const auto data = ReadContinuousFile(disk + "/datafile001.ns5");
  const auto events = ReadEventFile(disk + "/datafile001.nev");
  if (!data.problem.empty() || !events.problem.empty() || data.trailing != 0 || events.trailing != 0) return kBrokenFiles;
  uint64_t frames = 0;
  for (const auto& run : data.runs) {
    if (run.framesPresent != run.count) return kBrokenFiles;
    frames += run.count;
  }
  return frames >= 30000 ? kPassed : kNoData;
}

TEST(StorageFailure, AFullDiskPausesTheRecordingTellsTheUserAndKeepsTheFilesWhole) {
  platform::testing::TestEnvironment env;
  const std::string disk = env.folder() + "/disk";
  std::filesystem::create_directories(disk);
  int status = instlib::testing::RunInChild([&] {
    std::string why;
    if (!platform::testing::MountPrivateDisk(disk, "2m", &why)) return platform::testing::kNoPrivateMount;
    return RecordOntoASmallDisk(disk, [] { return true; });
  });
  if (status == platform::testing::kNoPrivateMount) {
    // No private mount here: a file-size limit makes the disk full for the recording.
    status = instlib::testing::RunInChild([&] {
      return RecordOntoASmallDisk(disk, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1 << 20, 1 << 20};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
      });
    });
  }
  EXPECT_EQ(status, kPassed);
}

}  // namespace
}  // namespace filecore::testing
