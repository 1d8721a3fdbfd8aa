// The critical-load line and where it goes.
#include "Raster/core/CriticalLoadLog.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace raster {
namespace {

// std::tm counts years from 1900 and months from 0, so 126 and 11 give December 2026. In the
// paths, backslashes become slashes, a missing separator is added, and a name ending in .log is
// taken as the file itself.
TEST(RasterCriticalLoad, LineAndPath) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 13;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(CriticalLoadLine(t), "12/13/2026\t03:04:05\tRaster: Load Level became critical!\r\n");
  EXPECT_EQ(CriticalLoadLogPath("C:\\Veltrane\\Log\\"), "C:/Veltrane/Log/RasterLogFile.log");
  EXPECT_EQ(CriticalLoadLogPath("/var/log/suite"), "/var/log/suite/RasterLogFile.log");
  EXPECT_EQ(CriticalLoadLogPath("/var/log/suite.log"), "/var/log/suite.log");
}

// Neither a nor b exists at the first call; the second call must add to the file, not replace it.
TEST(RasterCriticalLoad, AppendsCreatingFolders) {
  platform::testing::TestEnvironment env;
  const std::string path = env.rootFolder() + "/a/b/raster.log";
  EXPECT_TRUE(AppendCriticalLoad(path, "one\r\n"));
  EXPECT_TRUE(AppendCriticalLoad(path, "two\r\n"));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "one\r\ntwo\r\n");
}

}  // namespace
}  // namespace raster
