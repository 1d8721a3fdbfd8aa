/*
 * Stores values through RegistryTree and reads them back, checking type, size, letter case, access
 * rights and sharing between processes. The user tree is asked for afresh at many steps, so what
 * one call stores has to reach the next through files below the environment's config folder. The
 * same path lets forked children leave values for the parent, which waits for the child to exit
 * before it reads. Trees built directly on a folder cover the machine settings and a location that
 * cannot be written.
 */
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::RegistryTree;

// The fixture is built anew for each test, so every test starts with its own environment and finds
// no values stored by another.
class Registry : public ::testing::Test {
 protected:
  platform::testing::TestEnvironment env;
};

TEST_F(Registry, TypedValuesRoundTripWithTheirSizesAndAnyLetterCase) {
  const RegistryTree user = RegistryTree::CurrentUser();
  // Most of these bytes are zero, so a store that took the data for a C string would cut it after
  // the first byte and fail the comparison below.
  const unsigned char rect[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  ASSERT_TRUE(user.SetDword("Software\\Veltrane\\File\\Options", "FileType", 42));
  ASSERT_TRUE(user.SetString("Software\\Veltrane\\GlobalSettings", "Log File Name\\Instance1", "hello"));
  // The key is written here with a leading and a trailing backslash and read below without them;
  // both spellings have to name the same key.
  ASSERT_TRUE(user.Set("\\Software\\Veltrane\\Rigtree\\Window\\", "Rect", platform::kRegBinary, rect, sizeof rect));

  EXPECT_EQ(user.QueryDword("software\\veltrane\\file\\options", "filetype"), 42u);
  const auto text = user.Query("SOFTWARE\\VELTRANE\\GLOBALSETTINGS", "log file name\\INSTANCE1");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->type, platform::kRegSz);
  EXPECT_EQ(text->data.size(), 6u);  // "hello" and its NUL
  EXPECT_EQ(user.QueryString("Software\\Veltrane\\GlobalSettings", "Log File Name\\Instance1"), "hello");
  // The backslash belongs to the value name: it is no sub-key.
  EXPECT_FALSE(user.Query("Software\\Veltrane\\GlobalSettings\\Log File Name", "Instance1"));
  const auto binary = user.Query("Software\\Veltrane\\Rigtree\\Window", "rect");
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->data, std::vector<unsigned char>(rect, rect + 16));
  // Eight stored bytes are no DWORD.
  ASSERT_TRUE(user.Set("Software\\Veltrane\\Rigtree", "Wide", platform::kRegDword, rect, 8));
  EXPECT_FALSE(user.QueryDword("Software\\Veltrane\\Rigtree", "Wide"));
  EXPECT_FALSE(user.Query("Software\\Veltrane\\Rigtree", "Missing"));
  // A value stored without any bytes reads as an empty text.
  ASSERT_TRUE(user.Set("Software\\Veltrane\\Rigtree", "Empty", platform::kRegSz, nullptr, 0));
  EXPECT_EQ(user.QueryString("Software\\Veltrane\\Rigtree", "Empty"), "");

  struct stat st {};
  // The mask keeps only the permission bits; 0600 lets the owner read and write and shuts out
  // group and others.
  ASSERT_EQ(stat((env.configFolder() + "/Veltrane/file.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Registry, TheMachineTreeIsReadOnlyForPrograms) {
  const std::string machine = env.folder() + "/machine";
  // LocalMachine() finds its folder through this variable, so it has to be set before the tree is
  // asked for. The value is planted by a second tree on the same folder, which accepts writes
  // because it is built with false.
  setenv("VELTRANE_MACHINE_CONFIG", machine.c_str(), 1);
  ASSERT_TRUE(RegistryTree(machine, false).SetString("Software\\Veltrane\\GlobalSettings", "CartType", "meridane"));

  const RegistryTree local = RegistryTree::LocalMachine();
  EXPECT_EQ(local.QueryString("software\\veltrane\\globalsettings", "carttype"), "meridane");
  EXPECT_FALSE(local.SetString("Software\\Veltrane\\GlobalSettings", "CartType", "other"));
  // The refused write must also leave the old value in place, not just return false.
  EXPECT_EQ(local.QueryString("Software\\Veltrane\\GlobalSettings", "CartType"), "meridane");
  // The variable belongs to the whole process and would otherwise point later tests at this
  // folder.
  unsetenv("VELTRANE_MACHINE_CONFIG");
}

TEST_F(Registry, AWriteThatCannotReachItsFileFails) {
  const std::string blocker = env.folder() + "/plain-file";
  ASSERT_EQ(system(("touch " + blocker).c_str()), 0);
  // A path that leads through a plain file cannot be created even by root, so the write fails
  // whatever user runs the test.
  const RegistryTree unreachable(blocker + "/Veltrane", false);
  EXPECT_FALSE(unreachable.SetDword("Software\\Veltrane\\File", "X", 1));
  // The failed value must not be readable either, as it would be if it were kept in memory alone.
  EXPECT_FALSE(unreachable.QueryDword("Software\\Veltrane\\File", "X"));
}

TEST_F(Registry, AKeyNamedGeneralIsReadByAnotherProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool written = RegistryTree::CurrentUser().SetString("Software\\Veltrane\\TavrelGUI\\General", "LastLocation", "/data/") &&
                         RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\TavrelGUI\\General\\Instance1", "Step", 7);
    // _exit skips destructors and exit handlers, so the child does not tear down the environment
    // the parent is still using.
    _exit(written ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(RegistryTree::CurrentUser().QueryString("Software\\Veltrane\\TavrelGUI\\general", "LastLocation"), "/data/");
  EXPECT_EQ(RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\TavrelGUI\\General\\Instance1", "Step"), 7u);
}

TEST_F(Registry, TwoProcessesWritingOneFileLoseNothing) {
  constexpr int kEach = 40;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  const char* who = child == 0 ? "Child" : "Parent";
  bool allWritten = true;
  // Both processes run this loop at once on the same key with different value names. A writer that
  // read the file, added its value and wrote it back without shutting the other out would drop
  // values the other had just stored.
  for (int i = 0; i < kEach; ++i)
    allWritten &= RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\Shared", who + std::to_string(i), i);
  if (child == 0) _exit(allWritten ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(allWritten);
  for (int i = 0; i < kEach; ++i) {
    // The names were written with a capital, such as Child0, and are asked for in lower case, so
    // all 80 values also pass through the case-blind lookup.
    EXPECT_EQ(RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Shared", "child" + std::to_string(i)), unsigned(i));
    EXPECT_EQ(RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Shared", "parent" + std::to_string(i)), unsigned(i));
  }
}

}  // namespace
