// Ticks, sleeping, the program's own path and run-time libraries.

#include "tavrelserver/host/os/osUtilities.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the layer's clock and sleep, the lookup of the running program's path, and the loading of
// run-time libraries. The tests share no state, but they depend on the build: the program must be
// called tavrel_os_tests, and tavrel_os_testlib.so must lie in VELTRANE_TEST_DIR.
TEST(UtilTime, TicksAreMonotonicNanosecondsAndSleepWaits) {
  EXPECT_EQ(UtilHiResGetFreq(), 1e9);
  const uint64_t before = UtilHiResGetTicks();
  UtilSleep(20);
  const uint64_t after = UtilHiResGetTicks();
  // 20 ms are 20,000,000 ns. Only the lower bound is tested, because a sleep may last longer on a
  // busy machine.
  EXPECT_GE(after - before, 20000000u);
}

TEST(UtilPath, TheProgramFindsItsOwnPathFolderAndName) {
  char path[1024];
  ASSERT_EQ(UtilProcessGetCurrentPath(path, sizeof path), 0);
  const std::string expected = VELTRANE_TEST_DIR "/tavrel_os_tests";
  EXPECT_EQ(std::string(path).substr(std::string(path).rfind('/')), "/tavrel_os_tests");
  char tiny[8];
  // Eight bytes cannot hold even the program's 15-character name; the buffer is left as an empty
  // string.
  EXPECT_EQ(UtilProcessGetCurrentPath(tiny, sizeof tiny), -1);  // a cut path is no path
  EXPECT_EQ(tiny[0], '\0');

  char folder[256], image[256];
  ASSERT_EQ(UtilProcessGetAbsolutePathAndImage(folder, image), 0);
  EXPECT_EQ(std::string(image), "tavrel_os_tests");
  EXPECT_EQ(std::string(folder) + "/" + image, std::string(path));
  // The folder may be left out, but not both outputs.
  EXPECT_EQ(UtilProcessGetAbsolutePathAndImage(nullptr, image), 0);
  EXPECT_EQ(UtilProcessGetAbsolutePathAndImage(nullptr, nullptr), -1);
}

TEST(UtilDll, LibrariesLoadByAbsolutePathWithTheProgramFolderAsFallback) {
  platform::testing::TestEnvironment env;
  UtilDll library;
  UtilDllInit(&library);
  ASSERT_EQ(UtilDllOpen(&library, "tavrel_os_testlib.so", VELTRANE_TEST_DIR), 0);
  // The refused second open leaves the first library loaded: the symbols below still come from it.
  EXPECT_EQ(UtilDllOpen(&library, "tavrel_os_testlib.so", VELTRANE_TEST_DIR), -1);  // one at a time
  void* add = nullptr;
  ASSERT_EQ(UtilDllLoadSymbol(&library, "tavrelTestAdd", &add), 0);
  EXPECT_EQ(reinterpret_cast<int (*)(int, int)>(add)(2, 3), 5);
  uint32_t word = 0;
  uint16_t half = 0;
  // The _32 and _16 forms copy the value stored at the symbol, where the plain form gives its
  // address.
  EXPECT_EQ(UtilDllLoadSymbol_32(&library, "tavrelTestWord", &word), 0);
  EXPECT_EQ(word, 0xC0FFEE11u);
  EXPECT_EQ(UtilDllLoadSymbol_16(&library, "tavrelTestHalf", &half), 0);
  EXPECT_EQ(half, 0xBEEF);
  EXPECT_EQ(UtilDllLoadSymbol(&library, "missing", &add), -1);

  // Not in the folder given: the program's own folder (where the library is) is next.
  UtilDll fallback;
  UtilDllInit(&fallback);
  EXPECT_EQ(UtilDllOpen(&fallback, "tavrel_os_testlib.so", env.folder().c_str()), 0);
  UtilDll refused;
  UtilDllInit(&refused);
  EXPECT_EQ(UtilDllOpen(&refused, "tavrel_os_testlib.so", std::string(250, 'x').c_str()), -1);  // too long
  EXPECT_EQ(UtilDllOpen(&refused, "tavrel_os_testlib.so", ""), -1);
  EXPECT_EQ(UtilDllOpen(&refused, "../tests/tavrel_os_testlib.so", VELTRANE_TEST_DIR), -1);
  EXPECT_EQ(UtilDllOpen(&refused, "libc.so.6", env.folder().c_str()), -2);  // never the system search
  // No open succeeded on this record, so there is nothing to search for the symbol.
  EXPECT_EQ(UtilDllLoadSymbol(&refused, "tavrelTestAdd", &add), -1);
}

}  // namespace
