#include "instlib/app/OvoApp.h"
#include "instlib/app/ProgressWnd.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <climits>

namespace {

TEST(ProgressWindow, PercentCountsFromTheLowerEnd) {
  struct Case {
    int pos, lower, upper, percent;
  };
  for (const Case& c : {Case{600, 0, 1500, 40}, Case{150, 100, 200, 50}, Case{5, 10, 10, 0}, Case{5, 10, 0, 0},
                        Case{INT_MAX, INT_MIN, INT_MAX, 100}, Case{0, INT_MIN, INT_MAX, 50}}) {
    EXPECT_EQ(ProgressPercent(c.pos, c.lower, c.upper), c.percent) << c.pos << " in " << c.lower << ".." << c.upper;
  }
}

class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::testing::TestApplication();
    app.SetArguments({"Nexora"});
    app.InitApp("Nexora");
  }
  platform::testing::TestEnvironment env;
  COvoApp app;
};

TEST_F(ProgressWindowTest, TheCaptionShowsTheTitleAndPercentage) {
  CProgressWnd progress(nullptr, "Sorting");
  progress.SetRange(0, 1500);
  progress.SetPos(600);
  EXPECT_EQ(progress.GetWindowText(), "Sorting [40%]");
  progress.SetText("%d of %d units", 3, 7);
  EXPECT_EQ(progress.GetDlgItem(CProgressWnd::kTextId)->GetWindowText(), "3 of 7 units");
  progress.SetRange(10, 10);
  progress.SetPos(10);
  EXPECT_EQ(progress.GetWindowText(), "Sorting [0%]");
}

TEST_F(ProgressWindowTest, EscapeCancelsOnlyWhenAskedAndTheButtonAlways) {
  CProgressWnd progress(nullptr, "Sorting");
  QCoreApplication::postEvent(progress.GetWidget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  progress.PumpMessages(FALSE);
  EXPECT_FALSE(progress.Cancelled());
  QCoreApplication::postEvent(progress.GetWidget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  progress.PumpMessages(TRUE);
  EXPECT_TRUE(progress.Cancelled());
  EXPECT_FALSE(progress.IsWindowVisible());
  progress.Clear();
  EXPECT_FALSE(progress.Cancelled());

  QTest::mouseClick(progress.GetDlgItem(CProgressWnd::kCancelId)->GetWidget(), Qt::LeftButton);
  EXPECT_TRUE(progress.Cancelled());
}

TEST_F(ProgressWindowTest, APseudoModalRunDisablesTheMainWindowUntilCancelled) {
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, "Nexora", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  app.m_pMainWnd = &main;
  CProgressWnd progress;
  ASSERT_TRUE(progress.BeginModal("Loading"));
  EXPECT_FALSE(main.IsWindowEnabled());
  QTest::mouseClick(progress.GetDlgItem(CProgressWnd::kCancelId)->GetWidget(), Qt::LeftButton);
  EXPECT_TRUE(progress.Cancelled());
  EXPECT_FALSE(progress.IsWindow());
  EXPECT_TRUE(main.IsWindowEnabled());
  app.m_pMainWnd = nullptr;
}

TEST_F(ProgressWindowTest, ThePositionIsRememberedAndAPlaceOffTheScreenIsCentred) {
  {
    CProgressWnd progress(nullptr, "First");
    progress.SetWindowPos(nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  EXPECT_EQ(app.GetProfileInt("Settings", "X", -1), 40u);
  EXPECT_EQ(app.GetProfileInt("Settings", "Y", -1), 60u);
  {
    CProgressWnd again(nullptr, "Again");
    EXPECT_EQ(again.GetWidget()->pos(), QPoint(40, 60));
  }
  app.WriteProfileInt("Settings", "X", 100000);
  CProgressWnd centred(nullptr, "Centred");
  EXPECT_NE(centred.GetWidget()->pos().x(), 100000);
  CRect rect;
  centred.GetWindowRect(&rect);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_NEAR(rect.left + rect.Width() / 2, screen.center().x(), 2);
}

}  // namespace
