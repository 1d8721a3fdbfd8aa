// The sorting phase's progress against a real instance's recording-block counter, with a
// window that records what it is told and a host that records the turns.
#include "NexoraSim/engine/SortingProgress.h"

#include <gtest/gtest.h>

#include "instlib/qzBuffers.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"

#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace nexora;

struct RecordingWindow : ISortingProgressWindow {
  bool exists = false, visible = false, cancelled = false;
  std::string text;
  int lower = -1, upper = -1, pos = -1;
  int creations = 0;

  bool Exists() const override { return exists; }
  void Create() override {
    exists = true;
    ++creations;
  }
  bool IsVisible() const override { return visible; }
  bool IsCancelled() const override { return cancelled; }
  void Clear() override {
    text.clear();
    pos = 0;
    cancelled = false;
  }
  void SetText(const std::string& t) override { text = t; }
  void SetRange(int l, int u) override {
    lower = l;
    upper = u;
  }
  void SetPos(int p) override { pos = p; }
  void Show() override { visible = true; }
  void Hide() override { visible = false; }
};

struct RecordingHost : ISortingProgressHost {
  int shown = 0, cancelOptions = 0, completed = 0;
  std::function<void()> duringCancelOptions;
  void SortingPhaseShown() override { ++shown; }
  void ShowCancelOptions() override {
    ++cancelOptions;
    if (duringCancelOptions) duringCancelOptions();
  }
  void SortingPhaseCompleted() override { ++completed; }
};

class SortingProgressTest : public ::testing::Test {
 protected:
  int32_t Block() { return qzGetRecordingBlock(qzGetStatusBuffer(instance.instance())); }
  static qzAdaptControl Timed(float timeOut, float elapsed) { return {2, timeOut, elapsed}; }

  instlib::testing::TestInstance instance;
  RecordingWindow window;
  RecordingHost host;
  SortingProgress progress{window, host, 0};
};

TEST_F(SortingProgressTest, APhaseIsShownCountedAndCompleted) {
  progress.m_bSortProgress = true;
  progress.OnStatus(Timed(2.5f, 0.0f));
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.upper, 1500);
  EXPECT_EQ(window.text, "Progress toward the completion of spike sorting.\nTotal completion time 2.5 minutes.");
  EXPECT_EQ(host.shown, 1);
  EXPECT_EQ(Block(), 1);

  progress.OnStatus(Timed(2.5f, 1.0f));
  EXPECT_EQ(window.pos, 600);
  progress.OnStatus(Timed(3.0f, 1.5f));  // the time-out grew
  EXPECT_EQ(window.upper, 1800);
  EXPECT_EQ(window.pos, 900);
  EXPECT_EQ(Block(), 1) << "the block is held once";

  progress.OnStatus(Timed(3.0f, 3.0f));
  EXPECT_FALSE(window.visible);
  EXPECT_EQ(host.completed, 1);
  EXPECT_TRUE(progress.m_bCrosstalkPending);
  EXPECT_EQ(Block(), 0);

  // Once hidden, a report past the time-out does nothing more.
  progress.OnStatus(Timed(3.0f, 3.5f));
  EXPECT_EQ(host.completed, 1);
  EXPECT_EQ(window.creations, 1);
}

TEST_F(SortingProgressTest, NothingHappensUnlessAllowedAndTimed) {
  progress.OnStatus(Timed(2.0f, 0.0f));  // not asked to show progress
  progress.m_bSortProgress = true;
  progress.OnStatus({1, 2.0f, 0.0f});    // continuous, not timed
  EXPECT_FALSE(window.exists);
  progress.OnStatus(Timed(2.0f, 2.0f));  // already over: created hidden, nothing else
  EXPECT_TRUE(window.exists);
  EXPECT_FALSE(window.visible);
  EXPECT_EQ(host.completed, 0);
  EXPECT_EQ(Block(), 0);
}

TEST_F(SortingProgressTest, CancelReleasesTheBlockAndOffersTheChoicesOnce) {
  progress.m_bSortProgress = true;
  progress.OnStatus(Timed(5.0f, 1.0f));
  ASSERT_EQ(Block(), 1);
  // Reports that come in while the choices are open leave the progress alone.
  host.duringCancelOptions = [&] {
    EXPECT_FALSE(progress.m_bProgressEnabled);
    progress.OnStatus(Timed(5.0f, 1.2f));
    EXPECT_FALSE(window.visible);
  };

  window.cancelled = true;
  progress.OnCancelRequested();
  EXPECT_EQ(host.cancelOptions, 1);
  EXPECT_FALSE(window.visible);
  EXPECT_FALSE(window.cancelled);
  EXPECT_EQ(Block(), 0);
  EXPECT_TRUE(progress.m_bProgressEnabled);
  EXPECT_TRUE(progress.m_bCrosstalkPending);

  // A cancel seen first by a status report goes the same way.
  host.duringCancelOptions = nullptr;
  progress.OnStatus(Timed(5.0f, 1.5f));
  ASSERT_EQ(Block(), 1);
  window.cancelled = true;
  progress.OnStatus(Timed(5.0f, 1.6f));
  EXPECT_EQ(host.cancelOptions, 2);
  EXPECT_EQ(Block(), 0);
}

TEST_F(SortingProgressTest, TheBlockIsReleasedWhenTheOwnerGoes) {
  {
    RecordingWindow w;
    RecordingHost h;
    SortingProgress p(w, h, 0);
    p.m_bSortProgress = true;
    p.OnStatus(Timed(5.0f, 0.0f));
    ASSERT_EQ(Block(), 1);
  }
  EXPECT_EQ(Block(), 0);
}

// Nothing may go on blocking recording once the phase is over, however it ended: its
// window closed by the close box before the last report, or the sorter put in another mode.
TEST_F(SortingProgressTest, TheBlockEndsWithThePhaseWhateverBecameOfItsWindow) {
  progress.m_bSortProgress = true;
  progress.OnStatus(Timed(2.0f, 0.5f));
  ASSERT_EQ(Block(), 1);
  window.exists = window.visible = false;  // the close box destroys the window
  progress.OnStatus(Timed(2.0f, 2.0f));
  EXPECT_EQ(Block(), 0);

  progress.OnStatus(Timed(4.0f, 0.5f));  // the next phase
  ASSERT_EQ(Block(), 1);
  ASSERT_TRUE(window.visible);
  progress.OnStatus({0, 4.0f, 0.6f});  // the sorter holds: no timed phase any more
  EXPECT_EQ(Block(), 0);
  EXPECT_FALSE(window.visible);
}

TEST(SortingProgressBar, MinutesBecomeBoundedTenthsOfASecond) {
  const struct {
    float minutes;
    int tenths;
  } cases[] = {
      {2.5f, 1500},
      {0.0f, 0},
      {-3.0f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 0},
      {1e30f, 600000000},
  };
  for (const auto& c : cases) EXPECT_EQ(TenthsOfSecond(c.minutes), c.tenths) << c.minutes;
}

}  // namespace
