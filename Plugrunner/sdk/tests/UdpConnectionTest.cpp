// The UDP connection with the real processor emulator on loopback: open waits for the
// system report (also one that comes late) and a close ends that wait, run levels, commands
// echoed back as log records, comments, refusals.
#include "Plugrunner/sdk/qzsdk.h"
#include "Plugrunner/sdk/testing/EmulatorDoor.h"
#include "Plugrunner/sdk/testing/EmulatorOnLoopback.h"

#include "instlib/qzRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

const qzSdkConnection kWhere{51002, 51001, 0x800000, "", "", 0};

struct Logs {
  std::mutex lock;
  std::vector<std::pair<uint16_t, std::string>> records;
  static void Callback(uint32_t, uint32_t, const void* data, void* user) {
    auto* self = static_cast<Logs*>(user);
    qzPKT_LOG log;
    std::memcpy(&log, data, sizeof log);
    std::lock_guard hold(self->lock);
    self->records.emplace_back(log.mode, std::string(log.desc, strnlen(log.desc, sizeof log.desc)));
  }
  bool WaitFor(uint16_t mode, const std::string& text) {
    for (int waited = 0; waited < tavreltest::kLimitMs; waited += 10) {
      {
        std::lock_guard hold(lock);
        for (const auto& record : records)
          if (record.first == mode && record.second == text) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

bool WaitForRunLevel(uint32_t level) {
  for (int waited = 0; waited < tavreltest::kLimitMs; waited += 10) {
    uint32_t now = 0;
    if (qzSdkGetSystemRunLevel(0, &now, nullptr, nullptr) == QZSDK_SUCCESS && now == level) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(UdpConnection, WithNobodyServingOpenTimesOut) {
  platform::testing::TestEnvironment env;
  qzsdk::testing::EmulatorOnLoopback nobody(env, {}, false);
  EXPECT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_TIMEOUT);
  qzSdkVersion version{};
  EXPECT_EQ(qzSdkGetVersion(0, &version), QZSDK_ALREADY_CLOSED);
}

// An emulator that hears the open only after a second of it, as a loaded machine's may
// answer that late: the open waits for it as long as a link may stay silent, and connects.
TEST(UdpConnection, OpenWaitsForAnEmulatorThatAnswersLate) {
  platform::testing::TestEnvironment env;
  qzsdk::testing::EmulatorOnLoopback emulator(env);
  ASSERT_TRUE(emulator.Started()) << emulator.Output();
  qzsdk::testing::EmulatorDoor door(4);  // a second of the open's own clock
  ASSERT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_SUCCESS) << "the open asked " << door.Asks() << " times";
  EXPECT_GT(door.Asks(), 4);
  uint32_t level = 0;
  EXPECT_EQ(qzSdkGetSystemRunLevel(0, &level, nullptr, nullptr), QZSDK_SUCCESS);
  EXPECT_EQ(level, qzRUNLEVEL_STARTUP);
  EXPECT_EQ(qzSdkClose(0), QZSDK_SUCCESS);
}

// A close from another thread while the open waits for an emulator that does not answer
// ends the open: it says it was closed, and the port is free when the close returns. An
// open that the machine let run out before the close reached it is tried again.
TEST(UdpConnection, ACloseEndsAWaitingOpenAndFreesItsPortBeforeItReturns) {
  platform::testing::TestEnvironment env;
  qzsdk::testing::EmulatorOnLoopback emulator(env);
  ASSERT_TRUE(emulator.Started()) << emulator.Output();
  qzsdk::testing::EmulatorDoor door;  // held: the emulator never hears the open
  for (int attempt = 0; attempt < 5; ++attempt) {
    constexpr qzSdkResult kWaiting = 1000;
    std::atomic<qzSdkResult> opened{kWaiting};
    const int asksBefore = door.Asks();
    std::thread opener([&] { opened = qzSdkOpen(0, 0, &kWhere); });
    for (int waited = 0; door.Asks() == asksBefore && opened == kWaiting && waited < tavreltest::kLimitMs;
         waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const qzSdkResult closed = qzSdkClose(0);
    const bool portFree = emulator.ReceivePortFree();
    opener.join();
    if (opened == QZSDK_TIMEOUT) continue;
    EXPECT_EQ(closed, QZSDK_SUCCESS);
    EXPECT_EQ(opened, QZSDK_CLOSED);
    EXPECT_TRUE(portFree) << "the close returned before the open gave its socket back";
    qzSdkVersion version{};
    EXPECT_EQ(qzSdkGetVersion(0, &version), QZSDK_ALREADY_CLOSED);
    EXPECT_EQ(qzSdkClose(0), QZSDK_ALREADY_CLOSED);
    // The instance opens again, and connects once the emulator hears it.
    door.Open();
    EXPECT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_SUCCESS);
    EXPECT_EQ(qzSdkClose(0), QZSDK_SUCCESS);
    return;
  }
  FAIL() << "every open ran out before the close reached it";
}

TEST(UdpConnection, DrivesTheEmulatorAndHearsItsLog) {
  platform::testing::TestEnvironment env;
  qzsdk::testing::EmulatorOnLoopback emulator(env, {"--allow-upload", "127.0.0.1"});
  ASSERT_TRUE(emulator.Started()) << emulator.Output();
  ASSERT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_SUCCESS);
  EXPECT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_ALREADY_OPEN);
  Logs logs;
  ASSERT_EQ(qzSdkRegisterCallback(0, QZSDK_CALLBACK_LOG, &Logs::Callback, &logs), QZSDK_SUCCESS);
  uint32_t level = 0;
  ASSERT_EQ(qzSdkGetSystemRunLevel(0, &level, nullptr, nullptr), QZSDK_SUCCESS);
  EXPECT_EQ(level, qzRUNLEVEL_STARTUP);
  qzSdkVersion version{};
  ASSERT_EQ(qzSdkGetVersion(0, &version), QZSDK_SUCCESS);
  uint32_t connType = 0, instrType = 0;
  ASSERT_EQ(qzSdkGetType(0, &connType, &instrType), QZSDK_SUCCESS);
  EXPECT_EQ(connType, QZSDK_CONN_UDP);

  EXPECT_EQ(qzSdkSystem(0, QZSDK_SYSTEM_STANDBY), QZSDK_SUCCESS);
  EXPECT_TRUE(WaitForRunLevel(30));

  // A command goes out as a log request, and the emulator's echo reaches the callback.
  qzSdkExtCmd command{};
  command.kind = QZSDK_EXT_COMMAND;
  std::snprintf(command.text, sizeof command.text, "ls -l");
  EXPECT_EQ(qzSdkExtDoCommand(0, &command), QZSDK_SUCCESS);
  EXPECT_TRUE(logs.WaitFor(2, "ls -l"));
  EXPECT_EQ(qzSdkSetComment(0, 0xFF, 0, "a note"), QZSDK_SUCCESS);

  // A reboot is never turned into a remote request.
  command.kind = QZSDK_EXT_REBOOT;
  command.text[0] = '\0';
  EXPECT_EQ(qzSdkExtDoCommand(0, &command), QZSDK_NOT_IMPLEMENTED);

  // An upload in standby lands in the emulator's upload folder.
  const std::string source = env.folder() + "/fir.c";
  std::string content;
  for (int k = 0; k < 300; ++k) content += "int tap" + std::to_string(k) + " = " + std::to_string(k) + ";\n";
  std::ofstream(source) << content;
  command.kind = QZSDK_EXT_UPLOAD;
  std::snprintf(command.text, sizeof command.text, "%s", source.c_str());
  EXPECT_EQ(qzSdkExtDoCommand(0, &command), QZSDK_SUCCESS);
  EXPECT_EQ(tavreltest::ReadFile(env.rootFolder() + "/upload/fir.c"), content);
  std::snprintf(command.text, sizeof command.text, "%s", (env.folder() + "/missing.c").c_str());
  EXPECT_EQ(qzSdkExtDoCommand(0, &command), QZSDK_CANNOT_OPEN_FILE);

  EXPECT_EQ(qzSdkSystem(0, QZSDK_SYSTEM_RUN), QZSDK_SUCCESS);
  EXPECT_TRUE(WaitForRunLevel(50));
  EXPECT_EQ(qzSdkClose(0), QZSDK_SUCCESS);
}

}  // namespace
