// The main window's pieces that need no window: the rate chart's pixels, the status
// text, colours, folders and the notice's log line.

#include "NexoraSim/ColourTable.h"
#include "NexoraSim/DlgDataLost.h"
#include "platform/kernel/FolderPath.h"
#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/ProgramLog.h"
#include "NexoraSim/RateChart.h"
#include "NexoraSim/StatusText.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace nexora {
namespace {

using platform::CreateDirectoryPath;
using platform::kFolderErrorCannotCreate;
using platform::kFolderErrorNotAFolder;
using platform::LastFolderError;

// The load is scaled onto height - 1 steps counted up from the bottom row: 32000 of 64000 in 49
// rows is 24 steps above row 48, so row 24. A full scale of 0 must give -1 instead of a division,
// and the largest 32-bit load must not wrap round into a visible row.
TEST(RateChart, DotRowPutsFullScaleOnTheTopRowAndDropsLargerLoads) {
  struct Case {
    uint32_t load, fullScale;
    int height, row;
  } cases[] = {
      {64000, 64000, 48, 0},  // full scale: top row
      {66000, 64000, 48, -1}, // above the chart: no dot
      {0, 64000, 48, 47},     // nothing: bottom row
      {32000, 64000, 49, 24},
      {5, 0, 48, -1},         // no scale yet
      {0xFFFFFFFF, 2000, 48, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RateChartBitmap::DotRow(c.load, c.fullScale, c.height), c.row) << c.load << "/" << c.fullScale;
}

TEST(RateChart, ColumnsScrollLeftWithGridDotsAndSecondMarks) {
  RateChartBitmap chart;
  chart.Resize(5, 40);
  // The last argument sets the two columns apart: 10 gives a column with grid dots, 100 a grey
  // one.
  chart.AddSample(40000, 64000, 10);  // an ordinary column
  chart.AddSample(0, 64000, 100);     // once a second: all grey
  // Each column is drawn at the right edge and scrolled: the ordinary one is now at
  // x = 2, the second mark at x = 3 (and still at the edge).
  const int x = 2;
  // By the scale tested above, 40000 of 64000 in 40 rows lies near row 15, clear of the grid rows
  // 29, 19 and 9 checked below, so dot and grid can't hide each other.
  const int dot = RateChartBitmap::DotRow(40000, 64000, 40);
  EXPECT_EQ(chart.Pixel(x, dot), kChartDot);
  for (int y : {40 - 1 - 10, 40 - 1 - 20, 40 - 1 - 30}) EXPECT_EQ(chart.Pixel(x, y), kChartGrid) << y;
  EXPECT_EQ(chart.Pixel(x, 1), kChartBackground);
  EXPECT_EQ(chart.Pixel(3, 1), kChartGrid);
  EXPECT_EQ(chart.Pixel(3, 39), kChartDot);  // the load 0 dot on the grey column
  // Two samples have not scrolled as far as the left edge, so column 0 is still empty.
  EXPECT_EQ(chart.Pixel(0, 5), kChartBackground);
}

// The instruments are named after the word "Running", before any suffix such as " - Recording".
// With several kinds allowed, each 256 counts as a hub and 28 as the NSP, so {28, 256, 256} gives
// "Zephon NSP+2 Hubs". A text about connecting stays as it is, even with 3 opened.
TEST(StatusText, RunningIsRewrittenByTheInstrumentsThatRun) {
  struct Case {
    const char* text;
    bool multi;
    std::vector<uint32_t> counts;
    uint32_t opened;
    const char* expected;
  } cases[] = {
      {"Running", false, {596}, 1, "Running"},
      {"Running - Recording", false, {596}, 2, "Running 2 NSP's - Recording"},
      {"Running", true, {28}, 1, "Running Zephon NSP"},
      {"Running", true, {28, 256, 256}, 3, "Running Zephon NSP+2 Hubs"},
      {"Running", true, {256, 256}, 2, "Running Zephon 2 Hubs"},
      {"Connecting Inst 1...", true, {28}, 3, "Connecting Inst 1..."},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeStatusText(c.text, c.multi, c.counts, c.opened), c.expected);
}

// The hex text has red first, while a COLORREF keeps red in its lowest byte; 0xFF3399, with three
// different parts, would show a swap. Text that can't be read gives mid grey: a part above 255, a
// missing part, or a capital X in the prefix.
TEST(ColourTable, TextsBecomeWindowsColourValues) {
  struct Case {
    const char* text;
    COLORREF colour;
  } cases[] = {
      {"0x00FF00", RGB(0, 255, 0)}, {"0xFF3399", RGB(0xFF, 0x33, 0x99)}, {"255,0,0", RGB(255, 0, 0)},
      {"300,0,0", RGB(128, 128, 128)}, {"255,0", RGB(128, 128, 128)}, {"0X00FF00", RGB(128, 128, 128)},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColor(c.text), c.colour) << c.text;
}

// A missing path and a plain file both give false.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What follows the last separator is taken as a file name and isn't created, so a folder path has
// to end in a separator. The dot in "logs.old" doesn't make it a file, and backslashes separate
// folders too.
TEST(CreateDirectoryPath, MakesTheFolderOfAFileOrOfAFolderPath) {
  platform::testing::TestEnvironment env;
  const std::string root = env.rootFolder();
  struct Case {
    std::string path;
    std::string folder;     // exists afterwards
    std::string notFolder;  // does not
  } cases[] = {
      {root + "/Veltrane/Log/", root + "/Veltrane/Log", ""},
      {root + "/a/Log/LogFile.log", root + "/a/Log", root + "/a/Log/LogFile.log"},
      {root + "/b/logs.old/LogFile.log", root + "/b/logs.old", root + "/b/logs.old/LogFile.log"},
      {root + "\\c\\d\\", root + "/c/d", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateDirectoryPath(c.path), 0) << c.path;
    EXPECT_TRUE(IsFolder(c.folder)) << c.folder;
    if (!c.notFolder.empty()) {
      EXPECT_FALSE(IsFolder(c.notFolder)) << c.notFolder;
    }
  }
  // A plain file standing where a folder is needed makes the call fail with 1, whether it is the
  // last part of the path or one in the middle.
  std::ofstream(root + "/plain") << "x";
  EXPECT_EQ(CreateDirectoryPath(root + "/plain/"), 1);
  EXPECT_EQ(LastFolderError(), kFolderErrorNotAFolder);
  EXPECT_EQ(CreateDirectoryPath(root + "/plain/sub/file.log"), 1);
}

TEST(DataLostNotice, LogLineByKind) {
  const std::time_t when = 1700000000;
  // Built with the program's own time formatting, so the expected text holds in every time zone.
  const std::string stamp = LogTimeStamp(when, " \t") + "DlgDataLost: ";
  struct Case {
    uint32_t kind, instrument, lost;
    std::string text;
  } cases[] = {
      {0, 1, 0, "The Link between the PC and the NSP appears to have been broken."},
      {1, 1, 0, "Data sent to the NSP was not acknowledged."},
      {2, 1, 0x7FFFFFFF, "Not all data sent from NSP or Hub 1 was received. missing SysProtocol packet."},
      {2, 3, 17, "Not all data sent from NSP or Hub 3 was received. 17 packet discrepancy."},
      {3, 1, 0, "NSP Internal log error generated."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CDlgDataLost::FormatLogLine(c.kind, c.instrument, c.lost, when), stamp + c.text + "\r\n");
  // A kind outside 0 to 3 gives no log line at all.
  EXPECT_EQ(CDlgDataLost::FormatLogLine(4, 1, 0, when), "");
  EXPECT_EQ(CDlgDataLost::CommentText(0), "Data Loss. Information Possibly Lost On The NSP!");
  EXPECT_EQ(CDlgDataLost::CommentText(12), "Data Loss, 12 packet discrepancy.");
}

// The instance number appears in the text for result 26. Result 3 has no text of its own and is
// quoted by its number, and the event signal text of result 20 carries neither number nor padding.
TEST(InstanceCreation, ErrorTextsFitTheirBox) {
  struct Case {
    int result;
    unsigned instance;
    std::string text;
  } cases[] = {
      {26, 2, "Cannot open instance 2                   "},
      {14, 0, "Receive buffer handle: 0                   "},
      {19, 0, "Shared spike cache buffer handle: 0                   "},
      {20, 0, "Couldn't create shared event signal."},
      {3, 0, "Unknown qzopen error: 3                   "},
      {18, 0, std::string("Shared pc status buffer handle: 0                   ").substr(0, 55)},
  };
  for (const Case& c : cases) EXPECT_EQ(CNexoraDlg::OpenErrorText(c.result, c.instance), c.text);
}

}  // namespace
}  // namespace nexora
