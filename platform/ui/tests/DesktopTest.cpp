// The desktop the placement and focus tests stand on: under the window manager, a window's
// frame is read back as Qt places it, a move of the frame lands where it was asked, and a key
// typed through the X server reaches the window the manager activated.

#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"

#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using platform::ui::testing::Desktop;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::TestApplication;
using platform::ui::testing::ToString;
using platform::ui::testing::WaitFor;

// Runs between two checks of a waiting condition; without it Qt would not handle the events that
// the condition depends on. One call spends at most about 20 ms on them.
void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

// Uses the frame, not the client area, so that the result can be compared with the outer
// rectangles asked of the window manager.
ScreenRect QtOuter(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  return {frame.x(), frame.y(), frame.width(), frame.height()};
}

TEST(DesktopTest, FrameIsReadAndMovedAsQtSeesIt) {
  TestApplication();
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  QWidget window;
  window.setWindowTitle("desktop frame");
  window.resize(400, 300);
  window.show();
  const auto id = window.winId();
  ASSERT_TRUE(WaitFor([&] { return desktop.Framed(id); }, 60000, Pump));
  EXPECT_GT(desktop.Extents(id).top, desktop.Extents(id).bottom) << "a title bar above the client";
  EXPECT_EQ(desktop.WindowTitled("desktop frame"), id);

  // Both place and size change from one target to the next, and the second puts the frame in the
  // corner at 0, 0.
  for (const ScreenRect target : {ScreenRect{300, 150, 520, 410}, ScreenRect{0, 0, 450, 330}}) {
    ASSERT_TRUE(desktop.MoveOuterUntilThere(id, target, 60000, Pump))
        << "asked " << ToString(target) << ", X has " << ToString(desktop.OuterRect(id));
    // X can have the new frame before Qt has handled the events that report it, so Qt's view gets
    // a wait of its own.
    ASSERT_TRUE(WaitFor([&] { return QtOuter(window) == target; }, 60000, Pump))
        << "asked " << ToString(target) << ", Qt has " << ToString(QtOuter(window));
  }
}

TEST(DesktopTest, TypedKeyReachesTheActivatedWindow) {
  TestApplication();
  Desktop desktop;
  // With a second window on the desktop, the keys reach the dialog only if activating it worked.
  QWidget other;
  other.setWindowTitle("desktop other");
  other.resize(200, 100);
  other.show();
  QDialog dialog;
  dialog.setWindowTitle("desktop keys");
  auto* edit = new QLineEdit(&dialog);
  (new QVBoxLayout(&dialog))->addWidget(edit);
  dialog.show();
  ASSERT_TRUE(WaitFor([&] { return desktop.Framed(dialog.winId()) && desktop.Framed(other.winId()); }, 60000,
                      Pump));
  ASSERT_TRUE(desktop.ActivateUntilActive(dialog.winId(), 60000, Pump));
  // Being active is not enough: characters typed before the edit has the focus would not arrive in
  // it.
  ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }, 60000, Pump));
  desktop.TypeText("-45");
  ASSERT_TRUE(WaitFor([&] { return edit->text() == "-45"; }, 60000, Pump)) << edit->text().toStdString();
  // The line edit leaves Escape to the dialog, which QDialog answers by rejecting and hiding
  // itself.
  desktop.TypeKey("Escape");
  EXPECT_TRUE(WaitFor([&] { return !dialog.isVisible(); }, 60000, Pump));
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
