// A Connect's attempt on the scripted library, also under ThreadSanitizer: cancelled with
// its thread held at each step of the library's open, or right after its start many times
// over, Cancel returns at once and the attempt ends soon, saying so once, with its instance
// closed; one that answered first leaves its connection to the caller; attempts on one
// instance take turns.
#include "Plugrunner/core/ConnectAttempt.h"
#include "Plugrunner/sdk/testing/ScriptedSdk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using plugrunner::ConnectAttempt;
using qzsdk::OpenStep;
using qzsdk::testing::ScriptedSdk;
using Results = std::vector<qzSdkResult>;

// What an attempt said at its end.
class Ending {
 public:
  ConnectAttempt::Ended Told() {
    return [this](qzSdkResult result) {
      {
        std::lock_guard lock(m_lock);
        m_results.push_back(result);
      }
      m_told.notify_all();
    };
  }
  // The results told, once there has been one (or after a minute, none).
  Results Await() {
    std::unique_lock lock(m_lock);
    m_told.wait_for(lock, std::chrono::minutes(1), [this] { return !m_results.empty(); });
    return m_results;
  }
  Results SoFar() {
    std::lock_guard lock(m_lock);
    return m_results;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_told;
  Results m_results;
};

bool Eventually(const std::function<bool()>& condition) {
  for (int waited = 0; !condition() && waited < 60000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

// Nothing open and no open under way on the instance.
void ExpectClosed(const ScriptedSdk& sdk) {
  EXPECT_EQ(sdk.Connections(), 0);
  EXPECT_EQ(sdk.OpensWaiting(), 0);
  EXPECT_EQ(qzSdkClose(0), QZSDK_ALREADY_CLOSED);
}

TEST(ConnectAttempt, CancelledWhileHeldAtEachStepItEndsWithItsInstanceClosed) {
  ScriptedSdk sdk;
  struct Point {
    const char* where;
    std::function<void()> hold;
    std::function<bool()> held;
    std::function<void()> letGo;
    bool endedByAClose;
  };
  const auto atStep = [&](const char* where, OpenStep step) {
    return Point{where, [&sdk, step] { sdk.HoldNextOpenAt(step, std::chrono::seconds(20)); },
                 [&sdk] { return sdk.OpenHeld(); }, [&sdk] { sdk.LetOpenGo(); }, false};
  };
  const std::vector<Point> points{
      atStep("called, the instance not taken up", OpenStep::Called),
      atStep("the instance taken up, its connection not asked", OpenStep::TakenUp),
      {"the connection waiting for the instrument", [&] { sdk.HoldOpens(); }, [&] { return sdk.OpensWaiting() == 1; },
       [&] { sdk.ReleaseOpens(); }, true},
      atStep("answered, the instance not updated", OpenStep::Answered),
      atStep("the instance open, the open returning", OpenStep::Returning),
  };
  for (const Point& point : points) {
    SCOPED_TRACE(point.where);
    Ending ending;
    point.hold();
    ConnectAttempt attempt(0, ending.Told());
    ASSERT_TRUE(attempt.Start());
    ASSERT_TRUE(Eventually(point.held));
    EXPECT_TRUE(attempt.Cancel());
    if (!point.endedByAClose) {
      EXPECT_TRUE(point.held()) << "Cancel waited for the attempt's thread";
    }
    EXPECT_FALSE(attempt.Result());
    point.letGo();
    EXPECT_EQ(ending.Await(), Results{QZSDK_CLOSED});
    EXPECT_TRUE(attempt.Done());
    EXPECT_TRUE(Eventually([&] { return attempt.Over(); }));
    ExpectClosed(sdk);
  }
}

TEST(ConnectAttempt, OneThatAnsweredBeforeTheCancelLeavesItsConnectionToTheCaller) {
  ScriptedSdk sdk;
  Ending ending;
  ConnectAttempt attempt(0, ending.Told());
  ASSERT_TRUE(attempt.Start());
  EXPECT_EQ(ending.Await(), Results{QZSDK_SUCCESS});
  EXPECT_FALSE(attempt.Cancel());
  EXPECT_EQ(attempt.Result(), QZSDK_SUCCESS);
  EXPECT_EQ(sdk.Connections(), 1);
  EXPECT_EQ(qzSdkClose(0), QZSDK_SUCCESS);
}

// Cancelled as soon as it has started, by a thread that does not wait: before its open
// began, while it ran, or too late. However the two met, the attempt ends, says so once, and
// the instance is closed once the caller has closed what a too late cancel left to it.
TEST(ConnectAttempt, CancelledRightAfterItsStartItEndsEveryTime) {
  ScriptedSdk sdk;
  int tooLate = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    Ending ending;
    bool cancelled = false;
    {
      ConnectAttempt attempt(0, ending.Told());
      ASSERT_TRUE(attempt.Start());
      cancelled = attempt.Cancel();
      if (!cancelled) {
        ++tooLate;
        ASSERT_EQ(attempt.Result(), QZSDK_SUCCESS);
        EXPECT_EQ(qzSdkClose(0), QZSDK_SUCCESS);
      }
    }  // the destructor waits for the threads
    ASSERT_EQ(ending.SoFar(), Results{cancelled ? QZSDK_CLOSED : QZSDK_SUCCESS});
    ASSERT_EQ(sdk.Connections(), 0);
    ASSERT_EQ(qzSdkClose(0), QZSDK_ALREADY_CLOSED);
  }
  std::printf("%d of 300 cancels came after the open had answered\n", tooLate);
}

// While a cancelled attempt still holds the instance, the next one waits for it to end and
// then connects, never meeting its closes; one cancelled while it waits opens nothing and is
// done with the instance at once, whenever its thread comes to see the cancel.
TEST(ConnectAttempt, AttemptsOnOneInstanceTakeTurns) {
  ScriptedSdk sdk;
  Ending first, second, third;
  sdk.HoldNextOpenAt(OpenStep::TakenUp, std::chrono::seconds(20));
  ConnectAttempt cancelled(0, first.Told());
  ASSERT_TRUE(cancelled.Start());
  ASSERT_TRUE(Eventually([&] { return sdk.OpenHeld(); }));
  cancelled.Cancel();
  ConnectAttempt waiting(0, second.Told());
  ConnectAttempt connecting(0, third.Told());
  ASSERT_TRUE(waiting.Start());
  ASSERT_TRUE(connecting.Start());
  EXPECT_TRUE(waiting.Cancel());
  EXPECT_TRUE(waiting.Done()) << "one cancelled before its open began was taken as holding the instance";
  EXPECT_TRUE(second.SoFar().empty() || second.SoFar() == Results{QZSDK_CLOSED});
  EXPECT_TRUE(third.SoFar().empty()) << "an attempt opened while another held the instance";
  sdk.LetOpenGo();
  EXPECT_EQ(first.Await(), Results{QZSDK_CLOSED});
  EXPECT_EQ(second.Await(), Results{QZSDK_CLOSED});
  EXPECT_EQ(third.Await(), Results{QZSDK_SUCCESS});
  EXPECT_EQ(sdk.Connections(), 1);
  std::vector<std::string> calls = sdk.Calls();
  if (calls.size() > 1 && calls[1] == "close 0") calls.erase(calls.begin() + 1);  // the first connected, then closed
  EXPECT_EQ(calls, (std::vector<std::string>{"open 0", "open 0"}));
  EXPECT_EQ(qzSdkClose(0), QZSDK_SUCCESS);
}

}  // namespace
