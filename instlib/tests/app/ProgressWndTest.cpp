/*
 * Checks the progress window from its percentage sum up to its behaviour beside an owner window.
 * The first test calls ProgressPercent alone; the others share a fixture that sets up a test
 * application, a separate environment and an application object before a window is made. Input
 * reaches the windows as Qt events, either posted and then handled by PumpMessages or sent
 * directly, and the tests read the outcome from Cancelled, the captions and the window places.
 * Saved positions go through the application's profile, so a test that writes X and Y must do so
 * before it creates the window that may read them.
 */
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
  // 600 in 0..1500 is 600 * 100 / 1500 = 40, and 150 in 100..200 is 50 * 100 / 100 = 50. An empty
  // range (10..10) and a reversed one (10..0) give 0 instead of a division by zero or a negative
  // share. The last two cases span 4294967295 steps, more than an int holds, so the differences
  // need a wider type.
  for (const Case& c : {Case{600, 0, 1500, 40}, Case{150, 100, 200, 50}, Case{5, 10, 10, 0}, Case{5, 10, 0, 0},
                        Case{INT_MAX, INT_MIN, INT_MAX, 100}, Case{0, INT_MIN, INT_MAX, 50}}) {
    EXPECT_EQ(ProgressPercent(c.pos, c.lower, c.upper), c.percent) << c.pos << " in " << c.lower << ".." << c.upper;
  }
}

class ProgressWindowTest : public ::testing::Test {
 protected:
  // The Qt application has to exist before a widget is created, and InitApp runs after the
  // arguments are set.
  void SetUp() override {
    platform::ui::testing::TestApplication();
    app.SetArguments({"Nexora"});
    app.InitApp("Nexora");
  }
  // Declared before app, so the environment is built first and is still there while app is
  // destroyed.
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
  // With both ends equal there is no span to take a share of, so even a position at the upper end
  // shows 0%.
  progress.SetRange(10, 10);
  progress.SetPos(10);
  EXPECT_EQ(progress.GetWindowText(), "Sorting [0%]");
}

TEST_F(ProgressWindowTest, EscapeCancelsOnlyWhenAskedAndTheButtonAlways) {
  CProgressWnd progress(nullptr, "Sorting");
  // A posted event belongs to Qt, which deletes it after delivery, and it waits in the queue until
  // PumpMessages runs. The first pump uses up this Escape without cancelling, so the second Escape
  // is a fresh one.
  QCoreApplication::postEvent(progress.GetWidget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  progress.PumpMessages(FALSE);
  EXPECT_FALSE(progress.Cancelled());
  QCoreApplication::postEvent(progress.GetWidget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  progress.PumpMessages(TRUE);
  EXPECT_TRUE(progress.Cancelled());
  EXPECT_FALSE(progress.IsWindowVisible());
  // Resets the flag, so that the next check can only be met by the button click.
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
  // Cancelling a pseudo-modal run destroys the window, whereas the window in the Escape test is
  // only hidden.
  EXPECT_FALSE(progress.IsWindow());
  EXPECT_TRUE(main.IsWindowEnabled());
  // The application outlives the local window, so the pointer is taken back before main is
  // destroyed.
  app.m_pMainWnd = nullptr;
}

TEST_F(ProgressWindowTest, ThePositionIsRememberedAndAPlaceOffTheScreenIsCentred) {
  {
    CProgressWnd progress(nullptr, "First");
    progress.SetWindowPos(nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  // Read only after the block has ended, when the first window is gone and its place must be
  // stored.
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
  // Compares centres with two pixels of play, because halving odd widths rounds.
  EXPECT_NEAR(rect.left + rect.Width() / 2, screen.center().x(), 2);
}

// A progress window that belongs to a window opens centred over it every time it shows, also
// after the window has moved, and a place saved while the window stood elsewhere is not taken.
TEST_F(ProgressWindowTest, OneThatBelongsToAWindowOpensOverItEveryTime) {
  // A saved place far from the owner: a window that took it would fail the centre checks below.
  app.WriteProfileInt("Settings", "X", 5);
  app.WriteProfileInt("Settings", "Y", 5);
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(100, 80, 700, 580), nullptr, 0));
  CProgressWnd progress(&owner, "Thresholding");
  const auto centreOf = [](const CWnd& window) {
    CRect rect;
    window.GetWindowRect(&rect);
    return QPoint(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
  };
  // Places the progress window can be centred over whole on the offscreen platform's 800 x 600.
  for (const CRect place : {CRect(50, 40, 450, 340), CRect(350, 250, 750, 550), CRect(10, 10, 410, 310)}) {
    SCOPED_TRACE(place.left);
    owner.MoveWindow(place);
    // The window is already showing after the first round, so it is hidden first to make each Show
    // a new opening.
    progress.Hide();
    progress.Show();
    const QPoint over = centreOf(owner), centre = centreOf(progress);
    EXPECT_NEAR(centre.x(), over.x(), 2);
    EXPECT_NEAR(centre.y(), over.y(), 2);
  }
}

// The window manager hands the keyboard to the progress window a moment after it shows: an
// Escape typed into its owner before then cancels the progress, and one typed there after the
// progress window has been active is the owner's.
TEST_F(ProgressWindowTest, AnEscapeIntoItsOwnerBeforeItWasActiveCancelsIt) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(100, 80, 700, 580), nullptr, 0));
  QWidget* inOwner = new QWidget(owner.GetWidget());
  CProgressWnd progress(&owner, "Thresholding");
  // Counts the Escapes that get as far as the owner's child widget. Returning false lets every
  // event pass on, so the counter changes nothing about who receives the key.
  struct OwnersEscapes : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) ++seen;
      return false;
    }
  } owners;
  inOwner->installEventFilter(&owners);
  const auto escapeIntoOwner = [&] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(inOwner, &escape);
  };

  escapeIntoOwner();
  EXPECT_EQ(owners.seen, 0) << "the owner took it";
  progress.PumpMessages(TRUE);
  EXPECT_TRUE(progress.Cancelled());

  progress.Clear();
  progress.Show();
  // Activation is sent by hand, so the test does not depend on when a window manager would give
  // it. From here on an Escape in the owner must count there and leave the progress alone.
  QEvent activated(QEvent::WindowActivate);
  QCoreApplication::sendEvent(progress.GetWidget(), &activated);
  escapeIntoOwner();
  EXPECT_EQ(owners.seen, 1);
  progress.PumpMessages(TRUE);
  EXPECT_FALSE(progress.Cancelled());

  progress.Hide();
  escapeIntoOwner();
  EXPECT_EQ(owners.seen, 2) << "a hidden progress window takes no key";
}

}  // namespace
