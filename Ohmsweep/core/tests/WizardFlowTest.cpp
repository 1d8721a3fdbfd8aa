// The wizard pages driven by a fake clock and a scripted view. The clock can keep the
// window thread busy after each timer, as a flood of packets does, so that checks come
// late: limits still count real time.

#include "Ohmsweep/core/WizardFlow.h"

#include "ChannelGrid/impedance/ImpedanceMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace ohmsweep {
namespace {

class FakeSheet : public IWizardSheet {
 public:
  std::map<uint32_t, uint64_t> due;  // timer id -> time it fires
  uint64_t now = 0;
  std::string text;
  uint32_t buttons = 99;
  int next = 0, finish = 0, progressMax = -1, progress = -1;
  bool stopShown = false, arrayShown = false;
  std::string failed;
  bool ended = false;
  uint64_t busy = 0;  // ms the window thread stays busy after each timer

  void SetText(const std::string& t) override { text = t; }
  void SetButtons(uint32_t b) override { buttons = b; }
  void PressNext() override { ++next, ended = true; }
  void PressFinish() override { ++finish, ended = true; }
  void ShowProgress(int m) override { progressMax = m; }
  void SetProgress(int p) override { progress = p; }
  void ShowStopRecording() override { stopShown = true; }
  void ShowArrayFields() override { arrayShown = true; }
  void SetTimer(uint32_t id, uint32_t ms) override { due[id] = now + ms; }
  void KillTimer(uint32_t id) override { due.erase(id); }
  void EndFailed(const std::string& why) override { failed = why, ended = true; }

  // Runs the clock until the page ends or `limit` ms have passed. A timer due while the
  // thread is busy fires once it is free.
  void Run(WizardPage& page, uint64_t limit) {
    const uint64_t end = now + limit;
    while (!ended && !due.empty()) {
      auto first = due.begin();
      for (auto it = due.begin(); it != due.end(); ++it)
        if (it->second < first->second) first = it;
      const uint64_t at = std::max(now, first->second);
      if (at > end) break;
      now = at;
      page.OnTimer(first->first);
      now += busy;
    }
    if (!ended) now = std::max(now, end);
  }
};

class ScriptedView : public IWizardView {
 public:
  bool recording = false;
  int stops = 0, firstTaken = 0, secondTaken = 0, firstRestored = 0, secondRestored = 0, computed = 0;
  std::vector<uint32_t> prepared;
  std::deque<double> rms;  // what each measurement gives, in order
  std::vector<uint32_t> measured;
  double reference = 0.0;
  uint32_t state = impedance::kIdle;
  int collectionsUntilReady = 0;  // how many polls a collection takes
  int polls = 0;
  bool passMeasured = false;
  bool anyMeasured = true;
  int passesLeft = 0;  // further passes there are channels for
  int passesPrepared = 0;
  bool cancelled = false;
  int operatorAbsent = 0;

  bool IsRecording() override { return recording; }
  void OperatorDidNotAnswer() override { ++operatorAbsent; }
  void StopRecording() override { ++stops; }
  void TakeFirstSnapshot() override { ++firstTaken; }
  void TakeSecondSnapshot() override { ++secondTaken; }
  void RestoreFirstSnapshot() override { ++firstRestored; }
  void RestoreSecondSnapshot() override { ++secondRestored; }
  void PrepareChannels(uint32_t c) override { prepared.push_back(c); }
  bool PrepareNextPass() override {
    if (passesLeft == 0) return false;
    --passesLeft, ++passesPrepared;
    return true;
  }
  double MeasureChannelRms(uint32_t c) override {
    measured.push_back(c);
    const double r = rms.empty() ? 0.0 : rms.front();
    if (!rms.empty()) rms.pop_front();
    if (c == 125) reference = r;
    return r;
  }
  void ComputeImpedances() override { ++computed; }
  uint32_t MeasurementState() const override {
    return const_cast<ScriptedView*>(this)->polls++ >= collectionsUntilReady ? impedance::kIdle : state;
  }
  void SetMeasurementState(uint32_t s) override { state = s, polls = 0; }
  bool PassMeasured() const override { return passMeasured; }
  bool AnyChannelMeasured() const override { return anyMeasured; }
  void SetCancelled() override { cancelled = true; }
  uint32_t ReferenceChannel() const override { return 125; }
  uint32_t SecondReferenceChannel() const override { return 123; }
  double MeasuredReferenceRms() const override { return reference; }
  double SwitchThreshold() const override { return 3000.0; }
  double ReferenceFraction() const override { return 0.95; }
};

TEST(OhmsweepWizard, RecordingPageFinishesAtOnceOrPollsEverySecond) {
  FakeSheet sheet;
  ScriptedView view;
  WizardPage page(kPageRecording, sheet, view);
  page.OnSetActive();
  EXPECT_TRUE(sheet.stopShown);
  EXPECT_EQ(sheet.text, PageText(kPageRecording));
  sheet.Run(page, 10);
  EXPECT_EQ(sheet.finish, 1);
  EXPECT_EQ(sheet.now, 1u);

  FakeSheet busy;
  view.recording = true;
  WizardPage waiting(kPageRecording, busy, view);
  waiting.OnSetActive();
  waiting.OnStopRecording();
  waiting.OnStopRecording();
  EXPECT_EQ(view.stops, 2);
  busy.Run(waiting, 5000);
  EXPECT_EQ(busy.finish, 0);
  EXPECT_EQ(busy.due.at(kTimerRecording), 5001u);
  view.recording = false;
  busy.Run(waiting, 1000);
  EXPECT_EQ(busy.finish, 1);
}

TEST(OhmsweepWizard, SwitchChecksAtExactlyTheThreshold) {
  FakeSheet sheet;
  ScriptedView view;
  view.rms = {1.5, 3000.0};
  WizardPage impedanceSwitch(kPageImpedanceSwitch, sheet, view);
  impedanceSwitch.OnSetActive();
  EXPECT_EQ(view.firstTaken, 1);
  EXPECT_EQ(view.secondTaken, 1);
  EXPECT_EQ(view.prepared, std::vector<uint32_t>{125});
  sheet.Run(impedanceSwitch, 400);
  EXPECT_EQ(sheet.next, 0);
  sheet.Run(impedanceSwitch, 10000);
  EXPECT_EQ(sheet.next, 1);  // 3000 passes the impedance-mode check
  EXPECT_EQ(view.firstRestored, 1);

  FakeSheet other;
  ScriptedView normal;
  normal.rms = {3000.0, 2999.0};
  WizardPage recordingSwitch(kPageRecordingSwitch, other, normal);
  recordingSwitch.OnSetActive();
  other.Run(recordingSwitch, 600);
  EXPECT_EQ(other.next, 0);  // 3000 is still impedance mode
  EXPECT_EQ(other.text, kSwitchToNormalText);
  other.Run(recordingSwitch, 10000);
  EXPECT_EQ(other.next, 1);
  EXPECT_EQ(normal.firstTaken, 0);
}

TEST(OhmsweepWizard, ReferenceCheckPassesAtExactlyTheFractionAndCancelRestores) {
  FakeSheet sheet;
  ScriptedView view;
  view.rms = {1000.0, 949.0, 950.0};
  WizardPage page(kPageReference, sheet, view);
  page.OnSetActive();
  sheet.Run(page, 60000);
  EXPECT_EQ(sheet.next, 1);
  EXPECT_EQ(view.measured, (std::vector<uint32_t>{125, 123, 123}));
  EXPECT_EQ(view.prepared, (std::vector<uint32_t>{125, 123}));

  FakeSheet cancelled;
  ScriptedView bad;
  WizardPage failing(kPageReference, cancelled, bad);
  failing.OnSetActive();
  failing.OnCancel();
  EXPECT_TRUE(bad.cancelled);
  EXPECT_EQ(bad.secondRestored, 1);
}

TEST(OhmsweepWizard, CollectRestoresComputesAndFinishesRestoreTakesTwoSeconds) {
  FakeSheet sheet;
  ScriptedView view;
  view.collectionsUntilReady = 5;
  WizardPage collect(kPageCollect, sheet, view);
  collect.OnSetActive();
  EXPECT_EQ(view.prepared, std::vector<uint32_t>{0});
  sheet.Run(collect, 60000);
  EXPECT_EQ(sheet.finish, 1);
  EXPECT_EQ(view.secondRestored, 1);
  EXPECT_EQ(view.computed, 1);

  FakeSheet restoreSheet;
  WizardPage restore(kPageRestore, restoreSheet, view);
  restore.OnSetActive();
  EXPECT_EQ(view.firstRestored, 1);
  restoreSheet.Run(restore, 60000);
  EXPECT_EQ(restoreSheet.finish, 1);
  EXPECT_EQ(restoreSheet.now, 2000u);
  EXPECT_EQ(restoreSheet.progress, 10);
}

TEST(OhmsweepWizard, HeadstageCollectionWaitsForEveryCellOrItsTime) {
  FakeSheet sheet;
  ScriptedView view;
  PageLimits limits;
  limits.headstageCollectMs = 10000;
  WizardPage page(kPageHeadstageCollect, sheet, view, limits);
  page.OnSetActive();
  EXPECT_EQ(view.state, impedance::kCollecting);
  sheet.Run(page, 3000);
  EXPECT_EQ(sheet.finish, 0);  // no cell measured yet: the page stays
  view.passMeasured = true;
  sheet.Run(page, 1000);
  EXPECT_EQ(sheet.finish, 1);

  FakeSheet slow;
  ScriptedView never;
  WizardPage limited(kPageHeadstageCollect, slow, never, limits);
  limited.OnSetActive();
  slow.Run(limited, 60000);
  EXPECT_EQ(slow.finish, 1);
  EXPECT_EQ(slow.now, 10000u);
}

// A sample group holds at most 272 channels: the collection goes on pass after pass.
// Each headstage pass ends when its channels are measured or at its limit, counted in
// real time even when the window thread answers the checks 1.8 s late (as a flood of
// packets once made it: 300 checks then took ten minutes, not one).
TEST(OhmsweepWizard, HeadstagePassesEndAtTheirLimitInRealTimeHoweverLateTheChecks) {
  FakeSheet sheet;
  sheet.busy = 1800;
  ScriptedView view;
  view.passesLeft = 1;
  PageLimits limits;
  WizardPage page(kPageHeadstageCollect, sheet, view, limits);
  page.OnSetActive();
  sheet.Run(page, 3600000);
  EXPECT_EQ(sheet.finish, 1);
  EXPECT_EQ(view.passesPrepared, 1);
  EXPECT_GE(sheet.now, 2u * limits.headstageCollectMs);
  EXPECT_LE(sheet.now, 2u * limits.headstageCollectMs + 6 * sheet.busy);

  // A pass whose channels are all measured goes on to the next at once.
  FakeSheet quick;
  ScriptedView measured;
  measured.passMeasured = true;
  measured.passesLeft = 2;
  WizardPage passes(kPageHeadstageCollect, quick, measured, limits);
  passes.OnSetActive();
  quick.Run(passes, 3600000);
  EXPECT_EQ(quick.finish, 1);
  EXPECT_EQ(measured.passesPrepared, 2);
  EXPECT_EQ(quick.now, 3u * WizardPage::kStep);
  EXPECT_EQ(quick.progressMax, int(limits.headstageCollectMs / WizardPage::kStep));
}

// Unattended, the headstage collection is ended by its own limit with what it measured,
// never failed by a watchdog shorter than that limit; a collection that measured
// nothing has failed, where nobody sees the empty grid.
TEST(OhmsweepWizard, AnUnattendedHeadstageCollectionEndsAtItsLimitAndFailsOnlyWhenNothingWasMeasured) {
  PageLimits limits;
  limits.unattended = true;
  limits.checkTimeoutMs = 5000;
  limits.headstageCollectMs = 10000;
  struct Case {
    bool unattended;
    bool anyMeasured;
    bool fails;
  };
  for (const Case& c : {Case{true, true, false}, Case{true, false, true}, Case{false, false, false}}) {
    SCOPED_TRACE(std::string(c.unattended ? "unattended" : "attended") + (c.anyMeasured ? ", measured" : ", none"));
    FakeSheet sheet;
    ScriptedView view;
    view.anyMeasured = c.anyMeasured;
    limits.unattended = c.unattended;
    WizardPage page(kPageHeadstageCollect, sheet, view, limits);
    page.OnSetActive();
    sheet.Run(page, 3600000);
    EXPECT_EQ(sheet.now, 10000u);
    EXPECT_EQ(sheet.finish, c.fails ? 0 : 1);
    EXPECT_EQ(sheet.failed, c.fails ? "no channel gave an impedance" : "");
    EXPECT_EQ(view.cancelled, c.fails);
  }
}

// The patient cable's collection computes each pass, sets the next up and restores the
// channels once, after the last; each pass is a check with its own watchdog.
TEST(OhmsweepWizard, ACollectionComputesEachPassAndRestoresOnceAfterTheLast) {
  FakeSheet sheet;
  ScriptedView view;
  view.collectionsUntilReady = 5;
  view.passesLeft = 2;
  PageLimits limits;
  limits.unattended = true;
  limits.checkTimeoutMs = 1500;  // one pass takes 1,200 ms, the three together 3,600
  WizardPage collect(kPageCollect, sheet, view, limits);
  collect.OnSetActive();
  sheet.Run(collect, 60000);
  EXPECT_EQ(sheet.failed, "");
  EXPECT_EQ(sheet.finish, 1);
  EXPECT_EQ(view.computed, 3);
  EXPECT_EQ(view.passesPrepared, 2);
  EXPECT_EQ(view.secondRestored, 1);
  EXPECT_EQ(view.prepared, std::vector<uint32_t>{0});
}

TEST(OhmsweepWizard, UnattendedChecksTimeOutAndFailTheRun) {
  FakeSheet sheet;
  ScriptedView view;
  view.rms = std::deque<double>(1000, 1.0);  // the switch never reaches impedance mode
  PageLimits limits;
  limits.unattended = true;
  limits.checkTimeoutMs = 5000;
  WizardPage page(kPageImpedanceSwitch, sheet, view, limits);
  page.OnSetActive();
  sheet.Run(page, 60000);
  EXPECT_EQ(sheet.next, 0);
  EXPECT_FALSE(sheet.failed.empty());
  EXPECT_EQ(sheet.now, 5000u);
  EXPECT_TRUE(view.cancelled);
  EXPECT_EQ(view.operatorAbsent, 0) << "a check waits for the instrument, not for its operator";

  FakeSheet attended;
  ScriptedView patient;
  patient.rms = std::deque<double>(1000, 1.0);
  WizardPage forever(kPageImpedanceSwitch, attended, patient);
  forever.OnSetActive();
  attended.Run(forever, 60000);
  EXPECT_TRUE(attended.failed.empty());  // an operator is there to cancel
  EXPECT_FALSE(attended.ended);
}

// A page unattended that waits for its operator ends by itself once its time is up: the
// run fails, naming the page by its first line (the reason stands in one line of the
// summary and the log), and the view learns that nobody is there.
TEST(OhmsweepWizard, UnattendedPromptsTimeOutAndTellThatNobodyAnswered) {
  for (uint32_t kind : {kPageHeadstageToImpedance, kPageHeadstageToNormal, kPageArrayInfo}) {
    SCOPED_TRACE(kind);
    FakeSheet sheet;
    ScriptedView view;
    PageLimits limits;
    limits.unattended = true;
    limits.operatorTimeoutMs = 7000;
    WizardPage page(kind, sheet, view, limits);
    page.OnSetActive();
    sheet.Run(page, 60000);
    EXPECT_EQ(sheet.now, 7000u);
    EXPECT_EQ(view.operatorAbsent, 1);
    EXPECT_TRUE(view.cancelled);
    const std::string text = PageText(kind);
    EXPECT_EQ(sheet.failed, "the page \"" + text.substr(0, text.find('\n')) + "\" timed out");
    EXPECT_EQ(sheet.failed.find('\n'), std::string::npos) << sheet.failed;
  }
}

TEST(OhmsweepWizard, PromptPagesOfferNextOrFinish) {
  for (uint32_t kind : {kPageHeadstageToImpedance, kPageHeadstageToNormal, kPageArrayInfo}) {
    FakeSheet sheet;
    ScriptedView view;
    WizardPage page(kind, sheet, view);
    page.OnSetActive();
    EXPECT_EQ(sheet.buttons, uint32_t(kButtonNext)) << kind << ": each of them says \"click Next\"";
    EXPECT_EQ(sheet.arrayShown, kind == kPageArrayInfo);
    EXPECT_EQ(view.firstTaken, kind == kPageHeadstageToImpedance ? 1 : 0);
  }
}

}  // namespace
}  // namespace ohmsweep
