// The four instances: results for calls out of turn, an open that waits (the instance's
// other calls answer at once, a close ends it), and log callbacks from the connection's own
// thread, in order, never after a close or an unregistering returned.
#include "Plugrunner/sdk/testing/ScriptedSdk.h"

#include "instlib/qzRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using qzsdk::testing::ScriptedSdk;

const qzSdkConnection kWhere{51002, 51001, 0x800000, "", "", 0};

TEST(SdkInstances, CallsOutOfTurnGetTheirResults) {
  ScriptedSdk sdk;
  qzSdkVersion version{};
  uint32_t a = 0, b = 0;
  EXPECT_EQ(qzSdkGetVersion(0, &version), QZSDK_ALREADY_CLOSED);
  EXPECT_EQ(qzSdkGetType(0, &a, &b), QZSDK_CLOSED);
  EXPECT_EQ(qzSdkSystem(0, QZSDK_SYSTEM_RUN), QZSDK_CLOSED);
  EXPECT_EQ(qzSdkClose(0), QZSDK_ALREADY_CLOSED);
  EXPECT_EQ(qzSdkOpen(4, 0, &kWhere), QZSDK_INVALID_PARAM);
  EXPECT_EQ(qzSdkOpen(0, 0, nullptr), QZSDK_NULL_POINTER);

  ASSERT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_SUCCESS);
  EXPECT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_ALREADY_OPEN);
  EXPECT_EQ(qzSdkGetVersion(0, &version), QZSDK_SUCCESS);
  EXPECT_EQ(qzSdkGetVersion(1, &version), QZSDK_ALREADY_CLOSED);  // each instance on its own
  EXPECT_EQ(qzSdkGetSystemRunLevel(0, &a, nullptr, nullptr), QZSDK_SUCCESS);
  EXPECT_EQ(a, 30u);
  EXPECT_EQ(qzSdkSystem(0, qzSdkSystemType(1)), QZSDK_INVALID_PARAM);
  EXPECT_EQ(qzSdkRegisterCallback(0, 16, nullptr, nullptr), QZSDK_INVALID_CALLBACK_TYPE);

  qzSdkExtCmd command{};
  command.kind = 7;
  EXPECT_EQ(qzSdkExtDoCommand(0, &command), QZSDK_INVALID_PARAM);
  command.kind = QZSDK_EXT_COMMAND;
  std::memset(command.text, 'x', sizeof command.text);  // no room left for the NUL
  EXPECT_EQ(qzSdkExtDoCommand(0, &command), QZSDK_INVALID_PARAM);
  const std::string longComment(QZSDK_TEXT, 'c');
  EXPECT_EQ(qzSdkSetComment(0, 0, 0, longComment.c_str()), QZSDK_INVALID_COMMENT);
  EXPECT_EQ(sdk.Calls(), (std::vector<std::string>{"open 0"}));  // nothing refused reached the connection

  sdk.SetResult("open", QZSDK_TIMEOUT);
  EXPECT_EQ(qzSdkOpen(1, 0, &kWhere), QZSDK_TIMEOUT);
  EXPECT_EQ(qzSdkGetVersion(1, &version), QZSDK_ALREADY_CLOSED);
  EXPECT_EQ(qzSdkClose(0), QZSDK_SUCCESS);
}

// While an open waits for the instrument, the instance answers every other call at once as a
// closed one (another open: busy), and a close ends the wait: the open says it was closed
// and nothing stays open.
TEST(SdkInstances, WhileAnOpenWaitsTheInstanceAnswersAtOnceAndACloseEndsTheOpen) {
  ScriptedSdk sdk;
  sdk.HoldOpens();
  constexpr qzSdkResult kWaiting = 1000;
  std::atomic<qzSdkResult> opened{kWaiting};
  std::thread opener([&] { opened = qzSdkOpen(0, 0, &kWhere); });
  for (int waited = 0; sdk.OpensWaiting() == 0 && waited < 60000; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(sdk.OpensWaiting(), 1);

  qzSdkVersion version{};
  uint32_t level = 0;
  qzSdkExtCmd command{};
  EXPECT_EQ(qzSdkGetVersion(0, &version), QZSDK_ALREADY_CLOSED);
  EXPECT_EQ(qzSdkGetSystemRunLevel(0, &level, nullptr, nullptr), QZSDK_CLOSED);
  EXPECT_EQ(qzSdkExtDoCommand(0, &command), QZSDK_CLOSED);
  EXPECT_EQ(qzSdkRegisterCallback(0, QZSDK_CALLBACK_LOG, nullptr, nullptr), QZSDK_SUCCESS);
  EXPECT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_BUSY);
  EXPECT_EQ(qzSdkClose(1), QZSDK_ALREADY_CLOSED);
  EXPECT_EQ(opened, kWaiting);

  EXPECT_EQ(qzSdkClose(0), QZSDK_SUCCESS);
  EXPECT_EQ(sdk.OpensWaiting(), 0);
  opener.join();
  EXPECT_EQ(opened, QZSDK_CLOSED);
  EXPECT_EQ(qzSdkGetVersion(0, &version), QZSDK_ALREADY_CLOSED);
  EXPECT_EQ(qzSdkClose(0), QZSDK_ALREADY_CLOSED);
  EXPECT_EQ(sdk.Calls(), (std::vector<std::string>{"open 0"}));  // no connection was made

  sdk.ReleaseOpens();
  EXPECT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_SUCCESS);
  EXPECT_EQ(qzSdkClose(0), QZSDK_SUCCESS);
}

// Collects the texts a callback receives; `busy` slows each callback down.
struct Receiver {
  std::mutex lock;
  std::vector<std::string> texts;
  std::atomic<int> calls{0};
  std::atomic<bool> busy{false};

  static void Callback(uint32_t, uint32_t kind, const void* data, void* user) {
    auto* self = static_cast<Receiver*>(user);
    ASSERT_EQ(kind, QZSDK_CALLBACK_LOG);
    qzPKT_LOG log;
    std::memcpy(&log, data, sizeof log);
    {
      std::lock_guard hold(self->lock);
      self->texts.emplace_back(log.desc, strnlen(log.desc, sizeof log.desc));
    }
    self->calls.fetch_add(1);
    if (self->busy) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
};

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> texts;
  for (int k = 0; k < count; ++k) texts.push_back("line " + std::to_string(k));
  return texts;
}

TEST(SdkInstances, AThousandLogRecordsArriveInOrderOnTheConnectionsThread) {
  ScriptedSdk sdk;
  Receiver receiver;
  ASSERT_EQ(qzSdkOpen(1, 0, &kWhere), QZSDK_SUCCESS);
  ASSERT_EQ(qzSdkRegisterCallback(1, QZSDK_CALLBACK_LOG, &Receiver::Callback, &receiver), QZSDK_SUCCESS);
  ASSERT_TRUE(sdk.FireLogs(1, 2, Numbered(1000)));
  sdk.WaitFired(1);
  std::lock_guard hold(receiver.lock);
  EXPECT_EQ(receiver.texts, Numbered(1000));
}

TEST(SdkInstances, AfterACloseOrAnUnregisteringNoCallbackRuns) {
  ScriptedSdk sdk;
  for (bool byClose : {true, false}) {
    SCOPED_TRACE(byClose ? "close" : "unregister");
    Receiver receiver;
    receiver.busy = true;
    ASSERT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_SUCCESS);
    ASSERT_EQ(qzSdkRegisterCallback(0, QZSDK_CALLBACK_LOG, &Receiver::Callback, &receiver), QZSDK_SUCCESS);
    ASSERT_TRUE(sdk.FireLogs(0, 2, Numbered(100000)));
    while (receiver.calls < 10) std::this_thread::yield();
    // Returns although callbacks keep coming until it does.
    EXPECT_EQ(byClose ? qzSdkClose(0) : qzSdkRegisterCallback(0, QZSDK_CALLBACK_LOG, nullptr, nullptr), QZSDK_SUCCESS);
    const int after = receiver.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(receiver.calls, after);
    EXPECT_LT(after, 100000);
    qzSdkClose(0);
  }
}

}  // namespace
