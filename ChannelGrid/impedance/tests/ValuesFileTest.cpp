// The values file as written (golden texts of both methods) and as the grid programs
// read it back.

#include "ChannelGrid/impedance/ValuesFile.h"
#include "platform/kernel/testing/Fifo.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace impedance {
namespace {

// `tm_year` counts from 1900 and `tm_mon` from 0, so month 2 is March. A one-digit day and hour
// together with one-digit minutes and seconds let the golden texts pin both paddings: " 7" and "
// 9" get a blank, "05" and "03" a zero.
std::tm When() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  return t;
}

// One header for every layout, so that only the two flags decide which of its numbers reach the
// text. In the golden texts the first three calibration values come back as m, expected and b.
// `referenceRms` is set in every case but is written only as the patient ground line, when cable
// and RMS column are both on.
ValuesFileHeader Header(bool patientCable, bool displayRms) {
  ValuesFileHeader header;
  header.patientCable = patientCable;
  header.displayRms = displayRms;
  header.calibration = {5.4, 4460.0, 34.0, 50.0, 800.0};
  header.referenceRms = 4355.0;
  header.written = When();
  return header;
}

// The comment lines every layout begins with. Any change of wording or spacing here must be
// matched by the writer, since the golden tests compare the text byte by byte.
constexpr const char* kIntro =
    "* Ohmsweep measurements\n"
    "* Impedance values are estimates and may be affected by noise.\n"
    "*  7 March 2026  9:05:03\n"
    "*\n";

// Labels are right-aligned to 18 characters and values to 9: "chan1" gets 13 blanks, "elec-2" 12,
// "250 kOhm" one, and "<= 15kOhm" fills its column exactly.
TEST(ValuesFile, HeadstageGolden) {
  const std::string text = ValuesFileText(Header(false, false), {{"chan1", "250 kOhm"}, {"elec-2", "<= 15kOhm"}});
  EXPECT_EQ(text, std::string(kIntro) +
                      "*\n"
                      "*             Chan\tImpedance\n"
                      "******************\t*********\n"
                      "             chan1\t 250 kOhm\n"
                      "            elec-2\t<= 15kOhm\n");
}

// With the RMS column a row's value brings its own tab between RMS and impedance. At 17 characters
// it is past the 9 of the padding, so it is written as it stands.
TEST(ValuesFile, PatientCableWithAndWithoutRmsColumn) {
  const std::vector<ValuesFileRow> rows = {{"chan1", "23.00 uV\t161 kOhm"}};
  EXPECT_EQ(ValuesFileText(Header(true, true), rows), std::string(kIntro) +
                                                          "* m = 5.40\n"
                                                          "* expected = 4460.00\n"
                                                          "* b = 34.00\n"
                                                          "* patient ground rms = 4355.00\n"
                                                          "*\n"
                                                          "*             Chan\t RMS\tImpedance\n"
                                                          "******************\t******************\t******************\n"
                                                          "             chan1\t23.00 uV\t161 kOhm\n");
  // Without the RMS column a cable file has neither the ground line nor a column heading: the
  // first channel follows the line for b directly. The 8-character "161 kOhm" is padded to 9
  // again.
  EXPECT_EQ(ValuesFileText(Header(true, false), {{"chan1", "161 kOhm"}}), std::string(kIntro) +
                                                                             "* m = 5.40\n"
                                                                             "* expected = 4460.00\n"
                                                                             "* b = 34.00\n"
                                                                             "             chan1\t 161 kOhm\n");
}

// The rows hold one value each in all four layouts, so the cells must read back the same whatever
// comment lines stand above them. A cell text is the rest of the line from the tab on, padding
// included: "17 kOhm" comes back with two blanks before it.
TEST(ValuesFile, WrittenFilesReadBackCellByCellForEveryLayout) {
  platform::testing::TestEnvironment env;
  const std::vector<ValuesFileRow> rows = {{"chan1", "250 kOhm"}, {"chan2", "<= 15kOhm"}, {"chan3", "17 kOhm"}};
  for (bool patientCable : {false, true}) {
    for (bool displayRms : {false, true}) {
      const std::string path = env.folder() + "/values.txt";
      ASSERT_TRUE(WriteValuesFile(path, ValuesFileText(Header(patientCable, displayRms), rows)));
      const ValuesFileContent content = ReadValuesFile(path);
      ASSERT_EQ(content.result, ValuesFileContent::kRead);
      ASSERT_EQ(content.cellTexts.size(), 3u) << patientCable << displayRms;
      EXPECT_EQ(content.cellTexts[0], "\t 250 kOhm\n");
      EXPECT_EQ(content.cellTexts[1], "\t<= 15kOhm\n");
      EXPECT_EQ(content.cellTexts[2], "\t  17 kOhm\n");
    }
  }
}

// The channel lines start after the comment lines at the top, whatever the labels say: a
// channel labelled "Chan..." in a file without a column header, or a comment naming
// channels, never moves the texts onto other channels.
TEST(ValuesFile, ChannelLinesStartAfterTheTopComments) {
  // Two labels begin like the "Chan" of the column heading. A reader that looked for that word to
  // find the first channel would drop or shift cells here.
  const std::vector<ValuesFileRow> rows = {{"Chan1", "250 kOhm"}, {"elec2", "<= 15kOhm"}, {"Chan3", "17 kOhm"}};
  struct Case {
    const char* name;
    std::string text;
  };
  // The cases cover a heading with "Chan", no heading at all, and a comment that contains "Chan"
  // without being a heading.
  const Case cases[] = {
      {"headstage", ValuesFileText(Header(false, false), rows)},
      {"cable with rms",
       ValuesFileText(Header(true, true),
                      {{"Chan1", "1 uV\t250 kOhm"}, {"elec2", "2 uV\t<= 15kOhm"}, {"Chan3", "3 uV\t17 kOhm"}})},
      {"cable without header", ValuesFileText(Header(true, false), rows)},
      {"comment naming channels",
       "* Ohmsweep measurements\n* Channels of the left array\n*\n          Chan1\t 250 kOhm\n"
       "          elec2\t<= 15kOhm\n          Chan3\t  17 kOhm\n"},
  };
  for (const Case& c : cases) {
    const ValuesFileContent content = ParseValuesText(c.text);
    ASSERT_EQ(content.result, ValuesFileContent::kRead) << c.name;
    ASSERT_EQ(content.cellTexts.size(), 3u) << c.name;
    // Only a search for the value, because the RMS case has the RMS text in the cell as well and
    // the paddings differ.
    EXPECT_NE(content.cellTexts[0].find("250 kOhm"), std::string::npos) << c.name;
    EXPECT_NE(content.cellTexts[1].find("<= 15kOhm"), std::string::npos) << c.name;
    EXPECT_NE(content.cellTexts[2].find("17 kOhm"), std::string::npos) << c.name;
  }
}

TEST(ValuesFile, RefusedAndBoundedReads) {
  platform::testing::TestEnvironment env;
  EXPECT_EQ(ReadValuesFile(env.folder() + "/missing.txt").result, ValuesFileContent::kCannotOpen);
  // Only a regular file is read, and a FIFO never blocks.
  const std::string fifo = env.folder() + "/values.txt";
  ASSERT_TRUE(platform::testing::MakeFifo(fifo));
  for (const std::string& path : {fifo, env.folder()}) {
    // Preset to the opposite of what is expected, so that `kCannotOpen` below can only come from
    // the call itself.
    ValuesFileContent content;
    content.result = ValuesFileContent::kRead;
    // The FIFO is passed in both rounds, also when the folder is the path being read.
    ASSERT_TRUE(platform::testing::ReturnsWithoutAWriter(fifo, [&] { content = ReadValuesFile(path); })) << path;
    EXPECT_EQ(content.result, ValuesFileContent::kCannotOpen) << path;
  }
  // Starting with a comment line is not enough: the text has to be recognised as a values file,
  // and an empty one is not.
  EXPECT_EQ(ParseValuesText("* some other program\n*\nx\ty\n").result, ValuesFileContent::kNotValuesFile);
  EXPECT_EQ(ParseValuesText("").result, ValuesFileContent::kNotValuesFile);
  // A long line is cut at 79 characters; a line without a tab is taken whole; Windows
  // line ends are read too; no more cells than asked for.
  const std::string text = "* Ohmsweep measurements\r\n*\r\n*  Chan\tImpedance\r\n" + std::string(100, 'a') +
                           "\r\nno tab here\r\nx\t1\r\n";
  // The limit of 2 leaves out the third channel line, "x" with value 1.
  const ValuesFileContent content = ParseValuesText(text, 2);
  ASSERT_EQ(content.cellTexts.size(), 2u);
  // The 21 characters beyond the cut are dropped and do not become a cell of their own, as the
  // next cell is already the following line.
  EXPECT_EQ(content.cellTexts[0], std::string(79, 'a') + "\n");
  EXPECT_EQ(content.cellTexts[1], "no tab here\n");
}

TEST(ValuesFile, WriteToAFolderThatIsNotThereFails) {
  platform::testing::TestEnvironment env;
  // Here the file cannot even be created. `/dev/full` below does open, and fails only when data is
  // written to it, so success may be reported only once the text has really gone out.
  EXPECT_FALSE(WriteValuesFile(env.folder() + "/no/such/folder/values.txt", "x"));
  EXPECT_FALSE(WriteValuesFile("/dev/full", "x"));
}

}  // namespace
}  // namespace impedance
