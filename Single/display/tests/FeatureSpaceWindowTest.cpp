// The feature-space control on the offscreen platform (no OpenGL context): keys, mouse
// presses, points, boundaries through the listener, clustering on the render thread,
// and the help window.

#include "Single/display/CDlgGLOptions.h"
#include "Single/display/tests/FeatureSpaceTestHost.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include <random>

namespace display {
namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;
using testing::FeatureSpace;
using testing::SphereRecord;

// GoogleTest builds a new fixture for each test, so env is made afresh every time, before SetUp
// runs.
class FeatureSpaceWindow : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
  platform::testing::TestEnvironment env;
};

TEST_F(FeatureSpaceWindow, KeysSwitchViewFlagsToolsAndPointSize) {
  FeatureSpace fs;
  ASSERT_TRUE(fs.created);
  COpenGLControl& c = fs.control;
  const auto before = c.GetViewFlags();
  EXPECT_FALSE(before.grid);
  EXPECT_TRUE(before.spheres);
  EXPECT_EQ(before.tool, 1);
  // G turns the grid on and S turns the spheres off, each from its starting value; E picks tool 2
  // instead of flipping a flag.
  for (int key : {Qt::Key_G, Qt::Key_B, Qt::Key_N, Qt::Key_S, Qt::Key_V, Qt::Key_C, Qt::Key_E}) c.OnFeatureKey(key, false, false);
  auto f = c.GetViewFlags();
  EXPECT_TRUE(f.grid && f.basis && f.secondOverlay);
  EXPECT_FALSE(f.boundaries || f.noiseBoundary || f.spheres);
  EXPECT_EQ(f.tool, 2);
  // Had the repeat counted, the grid would be off again.
  c.OnFeatureKey(Qt::Key_G, false, true);  // auto-repeat: nothing
  EXPECT_TRUE(c.GetViewFlags().grid);
  c.OnFeatureKey(Qt::Key_R, false, false);
  EXPECT_EQ(c.GetViewFlags().tool, 3);
  c.OnFeatureKey(Qt::Key_Q, false, false);
  EXPECT_EQ(c.GetViewFlags().tool, 0);
  c.OnFeatureKey(Qt::Key_9, false, false);
  EXPECT_FLOAT_EQ(c.GetViewFlags().orbitSpeed, 0.1f);

  // 5 x 1.5^5 = 37.97; once more would be 56.95, held at 50.
  for (int i = 0; i < 6; ++i) c.OnFeatureKey(Qt::Key_Plus, false, false);
  EXPECT_DOUBLE_EQ(c.GetViewFlags().pointSize, 50.0);
  // The size stops at 0.01 and never reaches 0, however many presses follow.
  for (int i = 0; i < 30; ++i) c.OnFeatureKey(Qt::Key_Minus, false, false);
  EXPECT_DOUBLE_EQ(c.GetViewFlags().pointSize, 0.01);

  c.OnFeatureKey(Qt::Key_D, false, false);  // the hidden gate needs both buttons held
  EXPECT_FALSE(c.GetViewFlags().hiddenGate);
  c.OnLButtonDown(0, CPoint(5, 5));
  c.OnRButtonDown(0, CPoint(5, 5));
  c.OnFeatureKey(Qt::Key_D, false, false);
  c.OnFeatureKey(Qt::Key_S, false, false);
  // While both buttons are held, S belongs to the gate. The spheres were already off, and an
  // ordinary S would have turned them back on, so finding them off shows that the key did not
  // reach that switch.
  EXPECT_TRUE(c.GetViewFlags().reclassify);
  EXPECT_FALSE(c.GetViewFlags().spheres);
}

TEST_F(FeatureSpaceWindow, DigitKeysDeleteAndCtrlPressReachTheListener) {
  FeatureSpace fs;
  COpenGLControl& c = fs.control;
  // A digit key reports a definition but selects nothing, which is why the Delete after it has no
  // unit to send.
  c.OnFeatureKey(Qt::Key_3, false, false);
  c.OnFeatureKey(Qt::Key_Delete, false, false);  // nothing selected: no delete
  c.SetSelectedUnit(4);
  c.OnFeatureKey(Qt::Key_Delete, false, false);
  // Delete left unit 4 selected, so 0 still has a unit to define before the selection moves to
  // noise.
  c.OnFeatureKey(Qt::Key_0, false, false);  // noise selected, unit 4 defined again
  EXPECT_EQ(c.GetSelectedUnit(), 0);
  // Pressing 0 with noise already selected clears the selection.
  c.OnFeatureKey(Qt::Key_0, false, false);
  EXPECT_EQ(c.GetSelectedUnit(), -1);
  c.OnFeatureKey(Qt::Key_1, true, false);  // the keypad's 1 is not bound
  EXPECT_EQ(fs.listener.Calls(), (std::vector<std::string>{"define 3", "delete 4", "define 4"}));

  // CTRL and a left press with no selection in the owner: no lasso.
  fs.listener.ClearCalls();
  c.OnLButtonDown(MK_CONTROL, CPoint(20, 20));
  EXPECT_EQ(c.GetViewFlags().activeHandle, 0);
  EXPECT_FALSE(c.GetViewFlags().lasso);
  c.OnLButtonUp(MK_CONTROL, CPoint(20, 20));
  // The press takes its selection from the owner: the control had none of its own and ends up with
  // unit 2.
  fs.listener.SetSelected(2);
  c.OnLButtonDown(MK_CONTROL, CPoint(20, 20));
  EXPECT_EQ(c.GetViewFlags().activeHandle, 1);
  EXPECT_TRUE(c.GetViewFlags().lasso);
  EXPECT_EQ(c.GetSelectedUnit(), 2);
  c.OnLButtonUp(MK_CONTROL, CPoint(20, 20));
  EXPECT_EQ(c.GetViewFlags().activeHandle, 0);
  // The press that started no lasso still reports an activation, and a lasso released without a
  // move stores no boundary.
  EXPECT_EQ(fs.listener.Calls(), (std::vector<std::string>{"activate", "activate"}));
}

TEST_F(FeatureSpaceWindow, ZKeyFitsByTheSideOfCtrlOrShift) {
  FeatureSpace fs;
  COpenGLControl& c = fs.control;
  // The view may still be moving after creation; distances are only comparable once it rests.
  PumpUntil([&] { return !c.GetViewFlags().moving; });
  // The two points lie 40 apart, so a close fit brings the eye far nearer than its home distance
  // of 400 x sqrt(2), about 566.
  for (float x : {-20.0f, 20.0f}) {
    const float p[3] = {x, 0, 0};
    c.AddPoint(p, 1);
  }
  float eye[3];
  auto distanceAfter = [&](COpenGLControl::Modifiers m) {
    c.SetModifiersForTesting(m);
    c.OnFeatureKey(Qt::Key_Z, false, false);
    PumpUntil([&] { return !c.GetViewFlags().moving; });  // the move runs on the window timer
    c.GetEye(eye);
    return Length(Vec3::From(eye));
  };
  const float home = Length(Vec3{0, -400, 400});
  // The points would fit from much closer, yet with left CTRL the eye stays at the home distance.
  EXPECT_NEAR(distanceAfter({true, false, false, false}), home, 1.0f);   // left CTRL: never closer
  EXPECT_LT(distanceAfter({false, true, false, false}), 100.0f);         // right CTRL: exact
  EXPECT_NEAR(distanceAfter({false, false, false, false}), home, 1.0f);  // plain Z: reset
}

TEST_F(FeatureSpaceWindow, PointsLoadTheBoundariesOnceAndAreClassified) {
  FeatureSpace fs;
  // The radius is 10: (1, 1, 1) lies about 1.7 from the centre and is inside, (500, 0, 0) is far
  // outside.
  fs.listener.SetRecord(2, SphereRecord(0, 0, 0, 10));
  COpenGLControl& c = fs.control;
  const float inside[3] = {1, 1, 1}, outside[3] = {500, 0, 0};
  c.AddPoint(outside, 255);
  c.AddPoint(inside, 3);
  // Nothing here asked for a load, so adding points fetched the record.
  EXPECT_EQ(c.GetBoundary(2).m_valid, 1);
  // Mode 1: a point keeps its unit unless a boundary says otherwise.
  c.ClassifyPoints();
  ASSERT_EQ(c.UnitPoints().size(), 1u);
  // Added as unit 3, the point takes unit 2 from the boundary around it, while the point at 500
  // stays noise.
  EXPECT_EQ(c.UnitPoints()[0].unit, 2u);
  EXPECT_EQ(c.NoisePoints().size(), 1u);
  // Mode 2: the noise point outside every boundary becomes unclassified.
  c.SetClassificationMode(kClassifyOnly);
  c.ClassifyPoints();
  // The former noise point joins the one already among the unit points, which makes two.
  EXPECT_EQ(c.UnitPoints().size(), 2u);
  EXPECT_TRUE(c.NoisePoints().empty());
  // The owner's later records change nothing until it asks for a load.
  fs.listener.SetRecord(2, qzMANUALUNITMAPPING{});
  // The control works on its own copy, so another point doesn't fetch the emptied record.
  c.AddPoint(inside, 1);
  EXPECT_EQ(c.GetBoundary(2).m_valid, 1);
  c.LoadUnitBoundaries();
  EXPECT_EQ(c.GetBoundary(2).m_valid, 0);
}

TEST_F(FeatureSpaceWindow, DeletingUnitThreeSendsAllFiveRecords) {
  FeatureSpace fs;
  for (int u = 1; u <= 5; ++u) fs.listener.SetRecord(u, SphereRecord(int16_t(100 * u), 0, 0, 10));
  fs.control.LoadUnitBoundaries();
  fs.control.DeleteUnitBoundary(3);
  fs.control.DeleteUnitBoundary(6);  // no such unit: nothing
  // One call carries all five records; deleting unit 6 adds none.
  EXPECT_EQ(fs.listener.Calls(), (std::vector<std::string>{"set units"}));
  EXPECT_EQ(fs.listener.Record(3).valid, 0u);
  // Deleting clears the valid flag only: the centre stays at 3 x 100.
  EXPECT_EQ(fs.listener.Record(3).center[0], 300);
  for (int u : {1, 2, 4, 5}) EXPECT_EQ(fs.listener.Record(u).valid, 1u) << u;
}

TEST_F(FeatureSpaceWindow, ANoiseBoundaryTheOwnerDoesNotGiveStaysInvalid) {
  FeatureSpace fs;
  fs.control.LoadNoiseBoundary();
  EXPECT_EQ(fs.control.GetBoundary(0).m_valid, 0);
  // Saving an invalid boundary sends nothing, so the owner's values aren't overwritten.
  fs.control.SaveNoiseBoundary();
  EXPECT_FALSE(fs.listener.Called("set noise"));
  fs.listener.noiseGiven = true;
  const float given[4][3] = {{1, 2, 3}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
  // Row 0 is the centre and rows 1 to 3 are the axes, in the order in which GetNoiseBoundary hands
  // them out.
  std::copy(&given[0][0], &given[0][0] + 12, &fs.listener.noise[0][0]);
  fs.control.LoadNoiseBoundary();
  EXPECT_EQ(fs.control.GetBoundary(0).m_valid, 1);
  qzMANUALUNITMAPPING record{};
  // A value other than 0, to show that the load overwrites phi.
  record.phi = 5;
  fs.control.LoadNoiseBoundary(&record);
  EXPECT_EQ(record.valid, 1u);
  EXPECT_EQ(record.center[2], 3);
  EXPECT_EQ(record.axes[0][0], 10);
  EXPECT_EQ(record.phi, 0);
}

TEST_F(FeatureSpaceWindow, ClusteringOnTheRenderThreadFillsUnitsOrRefuses) {
  FeatureSpace fs;
  // All five units start valid and far from the points to come, so a unit cleared by the
  // clustering can be told from one that was never set.
  for (int u = 1; u <= 5; ++u) fs.listener.SetRecord(u, SphereRecord(int16_t(500 + 10 * u), 0, 0, 5));
  COpenGLControl& c = fs.control;
  std::mt19937 random(11);
  std::normal_distribution<float> jitter(0.0f, 4.0f);
  ClusterParameters p;
  p.groupCount = 2;
  p.minimumGroupSize = 5;
  c.SetClusterParameters(p);
  c.RunClustering(kClusterKMeans);  // no points yet: nothing
  // The request is carried out on the render thread, so the refusal only shows up after pumping.
  ASSERT_TRUE(PumpUntil([&] { return fs.host.panes[1] == "Not enough points to cluster"; }));
  EXPECT_FALSE(fs.listener.Called("set units"));
  for (int i = 0; i < 80; ++i) {
    // Two groups of 40 around x = 100 and x = -100; a spread of 4 keeps them well apart.
    const float pos[3] = {(i % 2 ? 100.0f : -100.0f) + jitter(random), jitter(random), jitter(random)};
    c.AddPoint(pos, 0);
  }

  c.RunClustering(kClusterKMeans);
  ASSERT_TRUE(PumpUntil([&] { return fs.listener.Called("set units"); }));
  EXPECT_EQ(fs.listener.Record(1).valid, 1u);
  EXPECT_EQ(fs.listener.Record(2).valid, 1u);
  // Two groups fill units 1 and 2, and the units left over are made invalid.
  for (int u = 3; u <= 5; ++u) EXPECT_EQ(fs.listener.Record(u).valid, 0u) << u;
  // Which group becomes unit 1 is left open; the two centres must only lie on opposite sides of 0.
  EXPECT_NE(fs.listener.Record(1).center[0] > 0, fs.listener.Record(2).center[0] > 0);

  fs.listener.ClearCalls();
  p.groupCount = 6;  // more groups than units: never clears the units
  c.SetClusterParameters(p);
  c.RunClustering(kClusterKMeans);
  // Waiting for the message comes first: checked at once, the missing call would prove nothing, as
  // the render thread might not have got to the request.
  ASSERT_TRUE(PumpUntil([&] { return fs.host.panes[1] == "Clustering needs 1 to 5 groups"; }));
  EXPECT_FALSE(fs.listener.Called("set units"));
}

TEST_F(FeatureSpaceWindow, TheRenderThreadStartsWhenTheControlIsFirstShownAndOnlyOnce) {
  testing::CTestHost host;
  ASSERT_TRUE(host.CreateEx(0, "Host", WS_POPUP, CRect(0, 0, 320, 320), nullptr, 0));  // not shown yet
  COpenGLControl shownWithHost, hidden;
  ASSERT_TRUE(shownWithHost.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 150), &host, 1200));
  ASSERT_TRUE(hidden.CreateEx(0, nullptr, WS_CHILD, CRect(160, 10, 310, 150), &host, 1201));
  hidden.ShowWindow(SW_HIDE);  // as a layout hides the plots it does not use
  shownWithHost.Redraw(0);
  // Its own visible style isn't enough: with the host hidden, even a redraw makes no render
  // window.
  EXPECT_EQ(shownWithHost.RenderWindow(), nullptr);

  // Made while the host is shown, before its window maps.
  host.ShowWindow(SW_SHOW);
  // The render window exists as soon as ShowWindow returns, but its thread starts later and has to
  // be waited for.
  EXPECT_NE(shownWithHost.RenderWindow(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return shownWithHost.RenderThreadRunning(); }));
  // The condition never holds, so this pumps for the full 100 ms and gives the hidden control time
  // to start a thread if it were going to.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(hidden.RenderWindow(), nullptr);

  platform::gl::RenderThreadWindow* window = shownWithHost.RenderWindow();
  host.ShowWindow(SW_HIDE);
  host.ShowWindow(SW_SHOW);
  // The same pointer shows that hiding and showing the host kept the render window instead of
  // making a second one.
  EXPECT_EQ(shownWithHost.RenderWindow(), window);
  EXPECT_TRUE(shownWithHost.RenderThreadRunning());

  hidden.ShowWindow(SW_SHOW);
  EXPECT_TRUE(PumpUntil([&] { return hidden.RenderThreadRunning(); }));
}

TEST_F(FeatureSpaceWindow, DestroyingTheWindowEndsTheRenderThread) {
  FeatureSpace fs;
  ASSERT_TRUE(PumpUntil([&] { return fs.control.RenderThreadRunning(); }));
  // Leaves redraw requests outstanding when the window goes.
  for (int i = 0; i < 50; ++i) fs.control.Redraw(0);
  fs.control.DestroyWindow();
  // Checked without pumping, so the thread must have ended by the time DestroyWindow returns.
  EXPECT_FALSE(fs.control.RenderThreadRunning());
}

TEST_F(FeatureSpaceWindow, OneHelpWindowAtATimeWithTheOwnersText) {
  FeatureSpace fs;
  CDlgGLOptions* first = CDlgGLOptions::Open(&fs.host, kFeatureSpaceHelpText);
  ASSERT_NE(first, nullptr);
  // While a help window is open, Open returns that one and ignores the new text, as the check
  // below shows.
  EXPECT_EQ(CDlgGLOptions::Open(&fs.host, "other"), first);
  CString text;
  first->GetDlgItem(CDlgGLOptions::IDC_HELP_TEXT)->GetWindowText(text);
  EXPECT_EQ(std::string(text), kFeatureSpaceHelpText);
  first->SendMessage(WM_COMMAND, IDOK, 0);
  // Closing finishes in the message loop; a second window can be opened only once Instance() is
  // null.
  ASSERT_TRUE(PumpUntil([] { return CDlgGLOptions::Instance() == nullptr; }));
  CDlgGLOptions* second = CDlgGLOptions::Open(&fs.host, kFeatureSpaceHelpText);
  ASSERT_NE(second, nullptr);
  second->GetDlgItem(CDlgGLOptions::IDC_HELP_TEXT)->GetWindowText(text);
  EXPECT_EQ(std::string(text), kFeatureSpaceHelpText);
  // Cancel has to clear the instance just as OK did.
  second->SendMessage(WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(PumpUntil([] { return CDlgGLOptions::Instance() == nullptr; }));
}

}  // namespace
}  // namespace display
