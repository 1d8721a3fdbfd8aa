// The output window's text: one line per message, its own breaks kept, cut to the last
// 250 lines before each new message; mode 6 records are not shown.
#include "Plugrunner/core/OutputLog.h"

#include "instlib/qzRecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(OutputLog, EachMessageStartsALineAndItsEndingBreaksGo) {
  plugrunner::OutputLog log;
  log.Append("first\r\n");
  log.Append("two\nlines\n\n");
  EXPECT_EQ(log.Text(), "\nfirst\ntwo\nlines");
  log.Clear();
  EXPECT_EQ(log.Text(), "");
}

TEST(OutputLog, BeforeEachMessageTheWindowIsCutToItsLast250Lines) {
  plugrunner::OutputLog log;
  for (int k = 1; k <= 300; ++k) log.Append("message " + std::to_string(k));
  // 250 lines are kept, then the newest message adds its own.
  EXPECT_EQ(log.LineCount(), 251u);
  EXPECT_EQ(log.Text().substr(0, log.Text().find('\n')), "message 50");
  EXPECT_EQ(log.Text().substr(log.Text().rfind('\n') + 1), "message 300");
}

TEST(LogRecordText, IsBoundedByItsFieldAndHidesMode6) {
  qzPKT_LOG log{};
  log.mode = 2;
  std::memset(log.desc, 'a', sizeof log.desc);  // no NUL in the field
  EXPECT_EQ(plugrunner::LogRecordText(&log), std::string(sizeof log.desc, 'a'));
  log.mode = 6;
  EXPECT_EQ(plugrunner::LogRecordText(&log), std::nullopt);
}

}  // namespace
