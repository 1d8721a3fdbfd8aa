/*
 * Posts messages to this process's own endpoint and keeps window titles in a table, checking who
 * gets a message and which windows can be found. A handle carries the process id, which decides
 * where a message goes and whether a table entry still counts. Short-lived programs supply the ids
 * of ended processes. The table is a file in the runtime folder that exists only while a live
 * window needs it.
 */
#include "platform/kernel/Names.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using platform::WindowHandle;

// The process id fills the upper 32 bits and the window number the lower: process 1000 with window
// 5 gives 0x3E800000005. The cast has to come before the shift, since a pid_t is too narrow to be
// shifted by 32.
WindowHandle OwnWindow(std::uint32_t number) { return (WindowHandle(getpid()) << 32) | number; }

class WindowMessages : public ::testing::Test {
 protected:
  platform::testing::TestEnvironment env;
};

TEST_F(WindowMessages, AMessageFromTheSameUserIsDeliveredWhole) {
  platform::WindowMessageEndpoint endpoint;
  ASSERT_TRUE(endpoint.Open());
  ASSERT_TRUE(platform::PostWindowMessage(OwnWindow(5), 1124, 0x40200000u, -7));
  std::vector<platform::WindowMessage> got;
  EXPECT_EQ(endpoint.Receive([&](const platform::WindowMessage& m) { got.push_back(m); }), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].windowNumber, 5u);
  EXPECT_EQ(got[0].message, 1124u);
  EXPECT_EQ(got[0].wParam, 0x40200000u);
  // A negative value shows that the sign survives the trip.
  EXPECT_EQ(got[0].lParam, -7);
}

TEST_F(WindowMessages, AMessageFromAnotherUserIsDropped) {
  platform::WindowMessageEndpoint endpoint;
  ASSERT_TRUE(endpoint.Open());
  endpoint.SetExpectedUserForTesting(getuid() + 1);  // so our own posts look foreign
  ASSERT_TRUE(platform::PostWindowMessage(OwnWindow(5), 1124, 1, 2));
  int delivered = 0;
  // The post itself succeeded: the message is dropped on receipt, and the sender is not told.
  EXPECT_EQ(endpoint.Receive([&](const platform::WindowMessage&) { ++delivered; }), 0);
  EXPECT_EQ(delivered, 0);
}

TEST_F(WindowMessages, PostingToAProcessThatDoesNotListenFails) {
  // No endpoint is opened in this test, so the post has nobody to reach and must say so.
  EXPECT_FALSE(platform::PostWindowMessage(OwnWindow(1), 1124, 0, 0));
}

TEST_F(WindowMessages, TheTableFindsTitlesOfLiveProcessesOnly) {
  ASSERT_TRUE(platform::RegisterTopLevelWindow(OwnWindow(1), "Digital Filter Editor"));
  ASSERT_TRUE(platform::RegisterTopLevelWindow(OwnWindow(2), "Nexora"));
  EXPECT_EQ(platform::FindTopLevelWindow("digital filter EDITOR"), OwnWindow(1));
  // Registering a handle again replaces its title, so the old one is no longer found.
  ASSERT_TRUE(platform::RegisterTopLevelWindow(OwnWindow(1), "Digital Filter Editor*"));
  EXPECT_FALSE(platform::FindTopLevelWindow("Digital Filter Editor"));
  EXPECT_EQ(platform::FindTopLevelWindow("Digital Filter Editor*"), OwnWindow(1));
  platform::UnregisterTopLevelWindow(OwnWindow(2));
  EXPECT_FALSE(platform::FindTopLevelWindow("Nexora"));

  // A window of a process that has ended is not found.
  auto ended = platform::SpawnProgram("/bin/true", {"true"});
  ASSERT_TRUE(ended);
  const pid_t pid = ended->Pid();
  // Waiting makes sure the process has ended and been reaped before its id is used. Registering it
  // still succeeds; the entry is left out when windows are looked up or listed.
  ended->Wait();
  ASSERT_TRUE(platform::RegisterTopLevelWindow((WindowHandle(pid) << 32) | 1, "Gone"));
  EXPECT_FALSE(platform::FindTopLevelWindow("Gone"));
  // Only window 1 remains: window 2 was unregistered and the ended process's entry does not count.
  EXPECT_EQ(platform::ListTopLevelWindows().size(), 1u);
}

// The table goes with the last window (an entry of an ended process does not keep it);
// looking for windows does not make it again, the next window does.
TEST_F(WindowMessages, TheTableGoesWithTheLastWindowAndComesWithTheNext) {
  const std::filesystem::path table = platform::RuntimeFolder() + "/" + platform::ObjectNamespace() + ".windows";
  auto ended = platform::SpawnProgram("/bin/true", {"true"});
  ASSERT_TRUE(ended);
  ended->Wait();
  ASSERT_TRUE(platform::RegisterTopLevelWindow((WindowHandle(ended->Pid()) << 32) | 1, "Gone"));
  ASSERT_TRUE(platform::RegisterTopLevelWindow(OwnWindow(1), "First"));
  ASSERT_TRUE(platform::RegisterTopLevelWindow(OwnWindow(2), "Second"));
  platform::UnregisterTopLevelWindow(OwnWindow(1));
  EXPECT_TRUE(std::filesystem::exists(table));
  platform::UnregisterTopLevelWindow(OwnWindow(2));
  EXPECT_FALSE(std::filesystem::exists(table));
  EXPECT_TRUE(platform::ListTopLevelWindows().empty());
  EXPECT_FALSE(platform::FindTopLevelWindow("Second"));
  // Neither the listing nor the search above may bring the file back.
  EXPECT_FALSE(std::filesystem::exists(table));

  ASSERT_TRUE(platform::RegisterTopLevelWindow(OwnWindow(3), "Third"));
  EXPECT_EQ(platform::FindTopLevelWindow("Third"), OwnWindow(3));
  platform::UnregisterTopLevelWindow(OwnWindow(3));
  EXPECT_FALSE(std::filesystem::exists(table));
}

}  // namespace
