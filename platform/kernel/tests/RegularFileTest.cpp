/*
 * Runs ReadRegularFile over a table of paths and checks the text and error code for each. Every
 * read goes through a helper that fails the test if the call waits for a writer.
 */
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/testing/Fifo.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace platform {
namespace {

TEST(RegularFile, OnlyARegularFileIsReadAndNothingWaits) {
  testing::TestEnvironment env;
  const std::string folder = env.folder();
  std::ofstream(folder + "/plain.txt") << "abcdef";
  // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang here.
  ASSERT_TRUE(testing::MakeFifo(folder + "/fifo"));
  struct Case {
    const char* name;
    std::string path;
    std::size_t limit;
    std::optional<std::string> text;
    int error;
  };
  const Case cases[] = {
      {"a regular file", folder + "/plain.txt", 100, "abcdef", 0},
      {"cut at the limit", folder + "/plain.txt", 4, "abcd", 0},
      {"a FIFO", folder + "/fifo", 100, std::nullopt, kNotARegularFile},
      {"a folder", folder, 100, std::nullopt, kNotARegularFile},
      {"a device", "/dev/zero", 100, std::nullopt, kNotARegularFile},
      {"missing", folder + "/missing.txt", 100, std::nullopt, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from a value no row expects shows that the call sets the error itself, even to 0 on
    // success.
    int error = 12345;
    std::optional<std::string> text;
    ASSERT_TRUE(testing::ReturnsWithoutAWriter(c.path, [&] { text = ReadRegularFile(c.path, c.limit, &error); }));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(ReadErrorText(kNotARegularFile), "not a regular file");
  EXPECT_EQ(ReadErrorText(ENOENT), "No such file or directory");
}

}  // namespace
}  // namespace platform
