// Both watches' dialogs on a real X display under a window manager after a value arrived,
// written to PNGs with their frames (build/tests/screenshots/linewarden.png and
// pinwarden.png): every text shows whole, the caption in the title bar among them.

#include "utilities/inputwatch/InputWatchDlg.h"

#include "instlib/app/OvoApp.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/SmallInstrument.h"
#include "platform/ui/testing/TextFits.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The ASSERT_ macros return from the function they stand in, so this helper has to return void,
// and a failure ends only the helper; both tests call it last.
void Shoot(const InputWatchProgram& watch, uint32_t value, const char* hex, const char* file) {
  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument(instance);
  const uint32_t serial = instrument.AddSerialInput();
  const uint32_t parallel = instrument.AddDigitalInput();
  COvoApp app;
  app.SetArguments({watch.program.name});
  app.InitApp(watch.program.name);
  CqzDlg dialog(watch);
  ASSERT_TRUE(dialog.Create());
  // Channels are numbered in the order they were added, so serial is 1 and parallel is 2; the
  // value goes to the one of the kind this watch shows.
  instance.Inject(utilities::testing::InputValue(watch.input == inputwatch::WatchedInput::Serial ? serial : parallel,
                                                 value));
  // Waiting for the exact digits, not just for a change, keeps the picture from being taken with
  // the placeholder still showing.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] {
    instance.Tick();
    CString text;
    dialog.GetDlgItemText(IDC_HEX_TEXT, text);
    return text == hex;
  }));
  platform::ui::testing::Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  const auto window = platform::ui::testing::XWindow(dialog.GetWidget()->winId());
  ASSERT_TRUE(platform::ui::testing::WaitFor([&] { return desktop.Framed(window); }, 60000,
                                             [] { QCoreApplication::processEvents(); }));
  QTest::qWait(200);  // let the window manager draw the frame
  const platform::ui::testing::ScreenRect outer = desktop.OuterRect(window);
  // Window 0 grabs from the whole screen, cut to the outer rectangle; a grab of the dialog's own
  // window would lack the frame, which the window manager draws outside it.
  const QImage shot =
      QGuiApplication::primaryScreen()->grabWindow(0, outer.left, outer.top, outer.width, outer.height).toImage();
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  const QString png = QString(VELTRANE_TEST_DIR "/screenshots/") + file;
  // Saved ahead of the text checks, so the picture exists when one of them fails.
  ASSERT_TRUE(shot.save(png, "PNG"));
  platform::ui::testing::ExpectTextsFit(dialog.GetWidget());
  // Reading the file back shows that it decodes to the full picture; an unreadable one would load
  // as an empty image.
  ASSERT_EQ(QImage(png).size(), shot.size());
  EXPECT_GT(outer.width, dialog.GetWidget()->width()) << "a frame round the dialog";
  // The bit pattern fits its place.
  auto* bits = dynamic_cast<QLabel*>(dialog.GetDlgItem(IDC_BIT_TEXT)->GetWidget());
  EXPECT_LE(bits->fontMetrics().horizontalAdvance(bits->text()), bits->width());
  dialog.DestroyWindow();
}

TEST(InputWatchScreenshot, LinewardenAfterAByte) {
  // Must come before Shoot, since Qt widgets need an application object.
  platform::ui::testing::TestApplication();
  Shoot(kLinewardenProgram, 0x5A, "5A", "linewarden.png");
}

TEST(InputWatchScreenshot, PinwardenAfterAWord) {
  platform::ui::testing::TestApplication();
  Shoot(kPinwardenProgram, 0xE9F0, "E9F0", "pinwarden.png");
}

}  // namespace
