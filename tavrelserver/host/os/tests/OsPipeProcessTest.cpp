// Pipes and child processes of the operating-system layer, with a real second program.

#include "tavrelserver/host/os/tests/OsTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <numeric>

namespace {

using ostest::ReadOutput;
using ostest::StartHelper;
using ostest::WaitForExit;

// Runs the layer's child processes and pipes against a real helper program. A process record goes
// through redirection, creation, reading its output and checking until its end, after which it can
// start another process. The pipe tests use named pipes between two processes, and unnamed ones
// whose two ends both stay in this process. Pipe calls share their results: 0 for done, 1 for
// nothing to read yet, 2 for a write kept pending and a negative value for failure.
constexpr uint32_t kMessage = 512;

TEST(UtilProcess, ExitCodesAndKillReadBackThroughTheCheck) {
  static UtilProcess process;
  ASSERT_TRUE(StartHelper(&process, {"exit", "3"}));
  EXPECT_EQ(WaitForExit(&process), 3);
  int code = -5;
  // The check that finds the process ended also returns -2, together with the exit code; that is
  // how WaitForExit gets it.
  EXPECT_EQ(UtilProcessCheck(&process, &code), -2);  // nothing held any more
  EXPECT_EQ(process.pid, 0);

  ASSERT_TRUE(StartHelper(&process, {"sleep"}));
  EXPECT_EQ(UtilProcessCheck(&process, &code), 0);
  EXPECT_EQ(UtilProcessKill(&process), 0);
  // An end by signal reads as 128 plus the signal's number: SIGKILL is 9, so 137.
  EXPECT_EQ(WaitForExit(&process), 128 + 9);
  EXPECT_EQ(UtilProcessKill(&process), 0);  // none held
}

TEST(UtilProcess, StandardStreamsAreRedirected) {
  static UtilProcess process;
  ASSERT_TRUE(StartHelper(&process, {"echo"}, true));
  // The count goes in as the number of bytes to write: "hello" and its newline make 6.
  uint32_t count = 6;
  ASSERT_EQ(UtilProcessStdWrite(&process, "hello\n", &count), 0);
  EXPECT_EQ(ReadOutput(&process), "hello\n");
  // The helper echoes until its input ends; with this end left open WaitForExit would poll until
  // its limit.
  UtilPipeClose(&process.std[0]);  // end of its input
  EXPECT_EQ(WaitForExit(&process), 0);
  EXPECT_EQ(UtilProcessStdWrite(&process, "x", &count), -1);  // no process any more

  // Errors where the output goes: "2 into 1".
  UtilProcessInit(&process);
  ASSERT_EQ(UtilProcessStdRedirect(&process, 1, -1), 0);
  // A third argument of -1 asks for a new pipe, while 1 sends the stream where stream 1 goes.
  // Stream 1 is therefore set up first.
  ASSERT_EQ(UtilProcessStdRedirect(&process, 2, 1), 0);
  EXPECT_EQ(UtilProcessStdRedirect(&process, 1, -1), -1);  // already open
  EXPECT_EQ(UtilProcessStdRedirect(&process, 0, 1), -1);   // input only from a new pipe
  EXPECT_EQ(UtilProcessStdRedirect(&process, 3, -1), -1);
  const char* argv[] = {ostest::kHelper.c_str(), "stderr", "to the output\n", nullptr};
  ASSERT_EQ(UtilProcessCreateWithArgs(&process, nullptr, argv, nullptr), 0);
  EXPECT_EQ(ReadOutput(&process), "to the output\n");
  EXPECT_EQ(WaitForExit(&process), 0);
  EXPECT_EQ(UtilProcessStdRead(&process, 3, nullptr, &count), -1);
}

TEST(UtilProcess, OnlyAbsolutePathsStartAndCommandsKeepQuotedBlanks) {
  static UtilProcess process;
  UtilProcessInit(&process);
  const char* relative[] = {"tavrel_os_helper", "exit", "0", nullptr};
  // With no separate path given, a bare program name is refused rather than looked up in the
  // search path.
  EXPECT_EQ(UtilProcessCreateWithArgs(&process, nullptr, relative, nullptr), -1);
  EXPECT_EQ(UtilProcessCreateWithArgs(&process, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(UtilProcessCreateFromCommand(&process, "tavrel_os_helper exit 7"), -1);

  UtilProcessStdRedirect(&process, 1, -1);
  UtilProcessStdRedirect(&process, 2, 1);
  const std::string command = "\"" + ostest::kHelper + "\" stderr \"two words\"";
  ASSERT_EQ(UtilProcessCreateFromCommand(&process, command.c_str()), 0);
  // The helper writes no newline here, so the read waits for the last word instead. Both words
  // arriving shows that the quotes kept the blank inside one argument.
  EXPECT_EQ(ReadOutput(&process, "words"), "two words");
  EXPECT_EQ(WaitForExit(&process), 0);
  // The record is used again without another Init, as its last process has ended.
  ASSERT_EQ(UtilProcessCreateFromCommand(&process, (ostest::kHelper + " exit 7").c_str()), 0);
  EXPECT_EQ(WaitForExit(&process), 7);
}

TEST(UtilProcess, ParseCommandSplitsAtBlanksOutsideQuotes) {
  struct Case {
    const char* text;
    int result;
    std::vector<std::string> arguments;
  };
  // In the third case a backslash keeps the blank, giving "a b" as one argument, and keeps the
  // quotes as characters of the next. An empty pair of quotes still counts as an argument, whereas
  // empty or blank text gives -1 and a count of 0.
  const Case cases[] = {
      {"a \"b c\" d", 0, {"a", "b c", "d"}},
      {"  one\ttwo  ", 0, {"one", "two"}},
      {"a\\ b \\\"q\\\"", 0, {"a b", "\"q\""}},
      {"x \"\" y", 0, {"x", "", "y"}},
      {"pre\"fix suf\"fix", 0, {"prefix suffix"}},
      {"", -1, {}},
      {"   ", -1, {}},
  };
  for (const Case& c : cases) {
    // A writable copy, terminator included, because the parser takes a mutable text and string
    // literals must not be written to.
    std::vector<char> text(c.text, c.text + strlen(c.text) + 1);
    int count = -1;
    EXPECT_EQ(UtilProcessParseCommand(text.data(), &count, nullptr, 0), c.result) << c.text;
    EXPECT_STREQ(text.data(), c.text);  // counting leaves the text alone
    EXPECT_EQ(count, int(c.arguments.size())) << c.text;
    std::vector<char*> argv(8, nullptr);
    // Counting first and filling second on the same text must agree.
    EXPECT_EQ(UtilProcessParseCommand(text.data(), &count, argv.data(), 8), c.result) << c.text;
    for (size_t k = 0; k < c.arguments.size(); ++k) EXPECT_EQ(argv[k], c.arguments[k]) << c.text;
  }
  char text[] = "a b c";
  int count = 0;
  char* two[2];
  EXPECT_EQ(UtilProcessParseCommand(text, &count, two, 2), -1);  // no room for the third
  EXPECT_EQ(UtilProcessParseCommand(nullptr, &count, nullptr, 0), -1);
}

class UtilPipeTest : public ::testing::Test {
 protected:
  platform::testing::TestEnvironment env;
};

TEST_F(UtilPipeTest, NamedPipesCarryMessagesBothWaysBetweenProcesses) {
  // Server to helper: 40 messages, far more than the pipe holds, so writes wait.
  static UtilPipe down, up;
  ASSERT_EQ(UtilPipeInit(&down, false, false, "tavrel_down", true), 0);
  ASSERT_EQ(UtilPipeCreate(&down), 0);
  static UtilProcess reader;
  ASSERT_TRUE(StartHelper(&reader, {"fifo-read", "tavrel_down", "40"}));
  uint8_t message[kMessage];
  for (int k = 0; k < 40; ++k) {
    memset(message, k, sizeof message);
    ASSERT_EQ(UtilPipeWriteRetry(&down, message, kMessage, 20000, 1), 0) << k;
  }
  EXPECT_EQ(WaitForExit(&reader), 0);

  // Helper to server.
  ASSERT_EQ(UtilPipeInit(&up, false, true, "tavrel_up", false), 0);
  ASSERT_EQ(UtilPipeCreate(&up), 0);
  uint32_t count = kMessage;
  // A pipe that no writer has opened yet reads as empty, not as failed; the -1 comes only after a
  // writer has been there and left.
  EXPECT_EQ(UtilPipeRead(&up, message, &count), 1);  // nobody has written yet
  EXPECT_EQ(count, 0u);
  static UtilProcess writer;
  ASSERT_TRUE(StartHelper(&writer, {"fifo-write", "tavrel_up", "20"}));
  std::vector<uint8_t> received;
  // Reads may return any part of the data, so bytes are collected until 20 x 512 = 10240 are
  // there. The loop limit keeps a silent writer from hanging the test.
  for (int k = 0; k < 20000 && received.size() < 20 * kMessage; ++k) {
    count = kMessage;
    const int result = UtilPipeRead(&up, message, &count);
    ASSERT_GE(result, 0);
    if (result == 0) received.insert(received.end(), message, message + count);
    else UtilSleep(1);
  }
  ASSERT_EQ(received.size(), 20 * kMessage);
  // Each byte must carry the number of its message: byte 1024 is the first of message 2.
  for (size_t k = 0; k < received.size(); ++k) ASSERT_EQ(received[k], uint8_t(k / kMessage)) << k;
  // The writer's end is certainly closed once it has exited; before that the next read could still
  // give 1.
  EXPECT_EQ(WaitForExit(&writer), 0);
  count = kMessage;
  EXPECT_EQ(UtilPipeRead(&up, message, &count), -1);  // the writer has gone

  EXPECT_EQ(UtilPipeClose(&down), 0);
  EXPECT_EQ(UtilPipeClose(&up), 0);
  EXPECT_EQ(UtilPipeCreate(&down), 0);  // closing removed the name
  UtilPipeClose(&down);
}

TEST_F(UtilPipeTest, ANamedPipeHasOneInstanceAndNamesArePlain) {
  static UtilPipe first, second;
  UtilPipeInit(&first, false, false, "tavrel_one", false);
  UtilPipeInit(&second, false, false, "tavrel_one", false);
  ASSERT_EQ(UtilPipeCreate(&first), 0);
  EXPECT_EQ(UtilPipeCreate(&second), -1);
  EXPECT_EQ(UtilPipeCreate(&first), -1);  // already open
  UtilPipeClose(&first);

  for (const char* name : {"../escape", "a/b", ".."}) {
    // Init's result is not looked at: the refusal has to come from Create and Open.
    UtilPipeInit(&first, false, false, name, false);
    EXPECT_EQ(UtilPipeCreate(&first), -1) << name;
    EXPECT_EQ(UtilPipeOpen(&first), -1) << name;
  }
  UtilPipeInit(&first, true, true, "tavrel_missing", true);
  EXPECT_EQ(UtilPipeOpen(&first), -1);  // existing pipes only
}

// Fills the write end until the pipe holds no more: the next write is kept pending.
uint32_t FillUntilPending(UtilPipe* pipe, std::vector<uint8_t>* sent) {
  uint8_t message[kMessage];
  for (uint32_t k = 0;; ++k) {
    // Byte values follow the position in the whole stream, modulo 256, so the received bytes can
    // be compared with `sent`.
    for (uint32_t i = 0; i < kMessage; ++i) message[i] = uint8_t(sent->size() + i);
    uint32_t count = kMessage;
    const int result = UtilPipeWrite(pipe, message, &count);
    // Recorded before the result is looked at: a message answered with 2 is kept by the pipe
    // record and still comes out later, so it belongs to what was sent.
    sent->insert(sent->end(), message, message + kMessage);
    // Returns how many messages went in whole before the pending one.
    if (result == 2) return k;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count, kMessage);
  }
}

std::vector<uint8_t> Drain(UtilPipe* pipe) {
  std::vector<uint8_t> got;
  uint8_t buffer[4096];
  uint32_t count = sizeof buffer;
  // Stops at an empty pipe (1) as well as at a failure (-1); the caller gets what was read until
  // then.
  while (UtilPipeRead(pipe, buffer, &count) == 0) {
    got.insert(got.end(), buffer, buffer + count);
    // The read overwrites the count with the bytes it got, so the buffer's full size has to be put
    // back each time.
    count = sizeof buffer;
  }
  return got;
}

TEST_F(UtilPipeTest, APendingWriteKeepsLaterWritesInOrderAndLosesNothing) {
  static UtilPipe pipe;
  // One thread plays both sides here, so a blocking end would hang the test as soon as the pipe
  // was full or empty.
  UtilPipeInit(&pipe, false, false, nullptr, false);  // both sides non-blocking
  ASSERT_EQ(UtilPipeCreate(&pipe), 0);
  uint32_t count = 0;
  EXPECT_EQ(UtilPipeRead(&pipe, nullptr, &count), 1);  // empty: 1, count 0

  std::vector<uint8_t> sent;
  FillUntilPending(&pipe, &sent);
  EXPECT_TRUE(pipe.pending);
  uint8_t later[kMessage];
  std::iota(later, later + kMessage, uint8_t(sent.size()));
  count = kMessage;
  EXPECT_EQ(UtilPipeWrite(&pipe, later, &count), 2);  // behind the pending one, not lost
  sent.insert(sent.end(), later, later + kMessage);
  // A size of 0 adds no data; the call only tries to move what is pending, and -2 says that it
  // could not.
  EXPECT_EQ(UtilPipeWriteRetry(&pipe, later, 0, 0, 0), -2);  // still pending, no retries

  // Makes room in the pipe, so that the next write can push the kept messages in ahead of its own.
  std::vector<uint8_t> got = Drain(&pipe);
  std::iota(later, later + kMessage, uint8_t(sent.size()));
  count = kMessage;
  EXPECT_EQ(UtilPipeWrite(&pipe, later, &count), 0);  // the queue went first, then this one
  EXPECT_EQ(count, kMessage);
  EXPECT_FALSE(pipe.pending);
  sent.insert(sent.end(), later, later + kMessage);
  const std::vector<uint8_t> rest = Drain(&pipe);
  got.insert(got.end(), rest.begin(), rest.end());
  // Both drains put together must equal everything sent, byte for byte, including the two messages
  // that were answered with 2.
  EXPECT_EQ(got, sent);
  UtilPipeClose(&pipe);
}

TEST_F(UtilPipeTest, AGoneReaderFailsTheWriteWithoutEndingTheProcess) {
  static UtilPipe pipe;
  UtilPipeInit(&pipe, true, true, nullptr, false);
  ASSERT_EQ(UtilPipeCreate(&pipe), 0);
  close(pipe.readEnd);
  // Marks the end as gone, so that UtilPipeClose does not get a descriptor number that the system
  // may have given out again.
  pipe.readEnd = -1;
  uint32_t count = 4;
  EXPECT_EQ(UtilPipeWrite(&pipe, "lost", &count), -1);  // EPIPE, and no SIGPIPE
  UtilPipeClose(&pipe);

  UtilPipeInit(&pipe, false, false, nullptr, false);
  ASSERT_EQ(UtilPipeCreate(&pipe), 0);
  close(pipe.writeEnd);
  pipe.writeEnd = -1;
  count = 4;
  char buffer[4];
  EXPECT_EQ(UtilPipeRead(&pipe, buffer, &count), -1);  // the writer has gone
  EXPECT_EQ(UtilPipeWrite(&pipe, "x", &count), -1);     // no write end
  UtilPipeClose(&pipe);
}

TEST_F(UtilPipeTest, AChildInheritsNoneOfTheServersPipeEnds) {
  static UtilPipe named, anonymous;
  UtilPipeInit(&named, false, false, "tavrel_private", true);
  UtilPipeInit(&anonymous, true, true, nullptr, false);
  ASSERT_EQ(UtilPipeCreate(&named), 0);
  ASSERT_EQ(UtilPipeCreate(&anonymous), 0);
  static UtilProcess child;
  ASSERT_TRUE(StartHelper(&child, {"fds"}));
  // The parent's end of the child's output pipe is noted while the process is held; the child must
  // not have inherited that one either.
  const int output = child.std[1].readEnd;
  std::string inherited = ReadOutput(&child);
  // Turns the final newline into a blank, so that the last number also stands between blanks. The
  // search for " 7 " then finds only a whole 7, not the one in 17.
  inherited.back() = ' ';
  EXPECT_EQ(WaitForExit(&child), 0);
  for (int fd : {named.readEnd, named.writeEnd, anonymous.readEnd, anonymous.writeEnd, output})
    if (fd > 2) {
      EXPECT_EQ(inherited.find(" " + std::to_string(fd) + " "), std::string::npos) << fd << ":" << inherited;
    }
  UtilPipeClose(&named);
  UtilPipeClose(&anonymous);
}

}  // namespace
