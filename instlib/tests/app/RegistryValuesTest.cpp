/*
 * Checks the typed registry values against the store itself. Most tests go through a value object
 * on one side and through RegistryTree on the other, so a cached answer can be told from a stored
 * one. They cover when a set really writes, which stored sizes are accepted, how a path divides
 * into key and name, and what a failed write leaves behind.
 */
#include "instlib/app/RegistryValues.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const std::string kKey = "Software\\Veltrane\\Rigtree\\Window";

class RegistryValues : public ::testing::Test {
 protected:
  // Comes before user, so the environment is in place when CurrentUser is called.
  platform::testing::TestEnvironment env;
  platform::RegistryTree user = platform::RegistryTree::CurrentUser();
};

TEST_F(RegistryValues, ASetWritesOnceWhileCachedAndEveryTimeWhenForced) {
  CRegistryDword cached("\\Software\\Veltrane\\Rigtree\\Window\\MultiWnd", 0);
  cached.SetValue(5);
  ASSERT_EQ(user.QueryDword(kKey, "MultiWnd"), 5u);
  ASSERT_TRUE(user.SetDword(kKey, "MultiWnd", 9));  // another program changes it
  cached.SetValue(5);                               // same value: no write
  EXPECT_EQ(user.QueryDword(kKey, "MultiWnd"), 9u);
  EXPECT_EQ(cached.GetValue(), 5u);                 // and the cache is kept

  // The fourth argument forces the write: setting 9 again replaces the 1 stored in between, where
  // the cached object above left the foreign 9 alone.
  CRegistryDword forced("\\Software\\Veltrane\\Rigtree\\Window\\MultiWnd", 0, TRUE);
  EXPECT_EQ(forced.GetValue(), 9u);
  forced.SetValue(9);
  ASSERT_TRUE(user.SetDword(kKey, "MultiWnd", 1));
  forced.SetValue(9);
  EXPECT_EQ(user.QueryDword(kKey, "MultiWnd"), 9u);
}

TEST_F(RegistryValues, StoredSizesDecideWhatReads) {
  // Read as two little-endian 32-bit numbers these are 1 and 2, hence CPoint(1, 2). Eight bytes
  // are too many for a DWORD and too few for a rectangle, so both fall back to their defaults.
  const unsigned char eight[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  ASSERT_TRUE(user.Set(kKey, "Wide", platform::kRegBinary, eight, 8));
  ASSERT_TRUE(user.Set(kKey, "Short", platform::kRegBinary, eight, 4));
  ASSERT_TRUE(user.Set(kKey, "Unterminated", platform::kRegSz, "abc", 3));

  EXPECT_EQ(CRegistryDword(kKey + "\\Wide", 77).GetValue(), 77u);   // 8 bytes are no DWORD
  EXPECT_EQ(CRegistryPoint(kKey + "\\Wide", CPoint(9, 9)).GetValue(), CPoint(1, 2));
  EXPECT_EQ(CRegistryPoint(kKey + "\\Short", CPoint(9, 9)).GetValue(), CPoint(9, 9));
  EXPECT_EQ(CRegistryRect(kKey + "\\Wide", CRect(1, 1, 1, 1)).GetValue(), CRect(1, 1, 1, 1));
  EXPECT_EQ(CRegistryString(kKey + "\\Unterminated", "d").GetValue(), "abc");
  EXPECT_EQ(CRegistryStdString(kKey + "\\Missing", "d").GetValue(), "d");

  CRegistryString text(kKey + "\\Label", "");
  text.SetValue("Hello");
  // Five letters and the terminating zero, which is stored too.
  EXPECT_EQ(user.Query(kKey, "Label")->data.size(), 6u);
  CRegistryRect rect(kKey + "\\Frame", CRect());
  rect.SetValue(CRect(-10, 20, 300, 400));
  EXPECT_EQ(user.Query(kKey, "Frame")->data.size(), 16u);
  // A different case finds the same value, as names are compared without regard to case.
  EXPECT_EQ(CRegistryRect(kKey + "\\FRAME", CRect()).GetValue(), CRect(-10, 20, 300, 400));
}

TEST_F(RegistryValues, PathsSplitAtTheLastBackslash) {
  CRegistryDword bare("Lonely", 0);
  // Without a backslash the whole path is the value's name under the root key, while SplitPathStd
  // below returns it as both key and name.
  bare.SetValue(7);
  EXPECT_EQ(user.QueryDword("", "Lonely"), 7u);

  std::string key, name;
  registry_values::SplitPath("\\\\Software\\Veltrane\\Rigtree\\Window\\\\MultiWnd", key, name);
  EXPECT_EQ(key, "Software\\Veltrane\\Rigtree\\Window");
  EXPECT_EQ(name, "MultiWnd");
  registry_values::SplitPathStd("Bare", key, name);
  EXPECT_EQ(key, "Bare");
  EXPECT_EQ(name, "Bare");

  CRegistryStdDword std(kKey + "\\Std", 0);
  std.SetValue(11);
  EXPECT_EQ(user.QueryDword(kKey, "std"), 11u);
}

TEST_F(RegistryValues, AFailedWriteIsReportedAndTheValueStaysUnread) {
  CRegistryDword machine("Software\\Veltrane\\GlobalSettings\\Limit", 3, FALSE, HKEY_LOCAL_MACHINE);
  machine.SetValue(4);
  EXPECT_EQ(machine.Write(), ERROR_ACCESS_DENIED);
  // The refused 4 was never stored, so the read ends at the default 3.
  EXPECT_EQ(machine.GetValue(), 3u);  // not marked read: asks the store again

  const std::string blocker = env.folder() + "/file";
  // A plain file as the configuration folder: nothing can be created beneath it, so the write must
  // fail.
  ASSERT_EQ(std::system(("touch " + blocker).c_str()), 0);
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  CRegistryString unreachable(kKey + "\\Name", "none");
  unreachable.SetValue("new");
  EXPECT_EQ(unreachable.Write(), ERROR_WRITE_FAULT);
  EXPECT_EQ(unreachable.GetValue(), "none");
}

}  // namespace
