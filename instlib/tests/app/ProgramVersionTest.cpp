// Every program of the suite that shows the about box carries the project's version in its
// program file: the suite release's major and minor and a build number, which the box shows
// after the program's name.

#include "instlib/app/DlgAbout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(ProgramVersion, EveryProgramFileCarriesTheProjectsVersion) {
  int major = 0, minor = 0, build = 0, releaseMajor = 0, releaseMinor = 0;
  ASSERT_EQ(std::sscanf(VELTRANE_TEST_PROJECT_VERSION, "%d.%d.%d", &major, &minor, &build), 3);
  ASSERT_EQ(std::sscanf(kSuiteRelease, "%d.%d", &releaseMajor, &releaseMinor), 2);
  EXPECT_EQ(major, releaseMajor);
  EXPECT_EQ(minor, releaseMinor);
  EXPECT_GT(build, 0) << "a build number the about box can show";
  for (const char* program : {"Nexora", "File", "Single", "NTrode", "Oscilloscope", "Raster", "Panel", "Heatgrid",
                              "Ohmsweep", "Crosstalk", "Clarimeter", "Modulation", "Rigtree", "Levelgate", "Pinwriter",
                              "Linewarden", "Pinwarden", "TavrelGUI", "Plugrunner"}) {
    const CFileVersion version((std::string(VELTRANE_BIN_DIR) + "/" + program).c_str());
    EXPECT_TRUE(version.m_bValid) << program;
    EXPECT_EQ(version.m_nMajor, major) << program;
    EXPECT_EQ(version.m_nMinor, minor) << program;
    EXPECT_EQ(version.m_nBuild, build) << program;
  }
}

}  // namespace
