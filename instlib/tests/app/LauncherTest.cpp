/*
 * Checks how a program of the suite is started: its argument list is built from an id, a number, a
 * mode and an instance, its file is looked up in one folder, and the child runs with those
 * arguments. The fixture gives each test an empty program folder, and Install links a recorder
 * program into it under a chosen name, so a real child can report what it received.
 */
#include "instlib/qzLauncher.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using Args = std::vector<std::string>;

TEST(Launcher, CommandLinesComeInTheStandardOrder) {
  struct Case {
    int id;
    unsigned number;
    int mode;
    int instance;
    Args extra;
    Args expected;
  };
  // The order is name, number, mode switch, instance, extras. Instance 0 and an absent number add
  // nothing, an unknown mode such as 7 adds no switch, and an id without a program gives an empty
  // list.
  const std::vector<Case> cases = {
      {3, 7, qzLAUNCH_NORMAL, 2, {}, {"Single", "7", "--instance", "2"}},
      {10, qzLAUNCH_NO_NUMBER, qzLAUNCH_SPECIAL, 0, {}, {"Ohmsweep", "--special"}},
      {5, qzLAUNCH_NO_NUMBER, qzLAUNCH_NORMAL, 1, {"--start"}, {"File", "--instance", "1", "--start"}},
      {9, qzLAUNCH_NO_NUMBER, qzLAUNCH_BACKGROUND, 3, {}, {"Clarimeter", "--background", "--instance", "3"}},
      {6, qzLAUNCH_NO_NUMBER, 7, 0, {}, {"Levelgate"}},
      {13, qzLAUNCH_NO_NUMBER, qzLAUNCH_NORMAL, 0, {}, {"TavrelGui"}},
      {20, 1, qzLAUNCH_NORMAL, 0, {}, {}},
      {-1, 1, qzLAUNCH_NORMAL, 0, {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qzBuildLaunchArguments(c.id, c.number, c.mode, c.instance, c.extra), c.expected) << c.id;

  // Cleared first, so that the 2 (ENOENT) checked below comes from this call.
  errno = 0;
  EXPECT_FALSE(LaunchProgram(20, qzLAUNCH_NO_NUMBER, 0, 0));
  EXPECT_EQ(errno, 2);
}

class LauncherFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = env.folder() + "/bin";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  }
  void Install(const std::string& name) {
    ASSERT_EQ(symlink(VELTRANE_TEST_DIR "/argv_recorder", (folder + "/" + name).c_str()), 0);
  }
  platform::testing::TestEnvironment env;
  std::string folder;
};

TEST_F(LauncherFolder, PresenceIsLookedUpInTheProgramFolderOnlyAndWithoutRegardToCase) {
  Install("NTrode");
  Install("TavrelGUI");
  EXPECT_TRUE(ProgramFileExistsIn(folder, "NTrode.exe"));
  EXPECT_TRUE(ProgramFileExistsIn(folder, "ntrode.EXE"));
  EXPECT_TRUE(ProgramFileExistsIn(folder, "TavrelGui.exe"));
  EXPECT_FALSE(ProgramFileExistsIn(folder, "Single.exe"));
  // This path leads to an installed file, yet it is refused: a name may not step out of the
  // folder, even to come back.
  EXPECT_FALSE(ProgramFileExistsIn(folder, "../bin/NTrode.exe"));
  EXPECT_FALSE(ProgramFileExistsIn(folder, ".."));
  EXPECT_EQ(qzFindProgramFile(folder, "tavrelgui.exe"), folder + "/TavrelGUI");
}

TEST_F(LauncherFolder, AStartedProgramReceivesEachArgumentWhole) {
  Install("Single");
  const std::string record = env.folder() + "/argv.txt";
  setenv("ARGV_RECORD_FILE", record.c_str(), 1);
  auto child = LaunchProgramFrom(folder, 3, 7, qzLAUNCH_NORMAL, 2,
                                 {"--comment", "see \"--instance 3\"; rm -rf ~", "--filename", "a b.nev"});
  ASSERT_TRUE(child);
  // The status equals the eight recorded arguments, program name included. Waiting also ensures
  // that the record is complete before it is read.
  EXPECT_EQ(child->Wait(), 8);
  std::ifstream in(record);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "Single\n7\n--instance\n2\n--comment\nsee \"--instance 3\"; rm -rf ~\n--filename\na b.nev\n");
}

TEST_F(LauncherFolder, AProgramMissingFromTheFolderIsNotTakenFromElsewhere) {
  // A file of that name in the current folder and on PATH must not be started.
  const std::string elsewhere = env.folder() + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(VELTRANE_TEST_DIR "/argv_recorder", (elsewhere + "/Panel").c_str()), 0);
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(elsewhere.c_str()), 0);
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", elsewhere.c_str(), 1);
  errno = 0;
  EXPECT_FALSE(LaunchProgramFrom(folder, 1, qzLAUNCH_NO_NUMBER, 0, 0));
  EXPECT_EQ(errno, ENOENT);
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
