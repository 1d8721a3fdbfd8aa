// "Digital Outputs" on a real X display with output 2 switched on, written to a PNG
// (build/tests/screenshots/pinwriter.png).

#include "Pinwriter/DlgPinwriter.h"

#include "instlib/app/OvoApp.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/SmallInstrument.h"
#include "platform/ui/testing/TextFits.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Opens the dialog with all four outputs present, clicks On of output 2, saves the picture and
// then checks the texts, the file, the requests and the radios' places.
TEST(PinwriterScreenshot, FourOutputsWithTheSecondOn) {
  platform::ui::testing::TestApplication();
  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument(instance);
  for (int k = 0; k < 4; ++k) instrument.AddDigitalOutput();
  COvoApp app;
  app.SetArguments({"Pinwriter"});
  app.InitApp(kPinwriterProgram.name);

  CDlgPinwriter dialog;
  ASSERT_TRUE(dialog.Create());
  QTest::mouseClick(dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(OnRadioOf(2))->GetWidget()), Qt::LeftButton);
  QTest::qWait(200);  // let the window manager settle the frame

  const QImage shot = dialog.GetWidget()->grab().toImage();
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  const QString png = VELTRANE_TEST_DIR "/screenshots/pinwriter.png";
  ASSERT_TRUE(shot.save(png, "PNG"));
  platform::ui::testing::ExpectTextsFit(dialog.GetWidget());
  // Reading the file back shows that a whole picture was written, not just that save returned
  // true.
  ASSERT_EQ(QImage(png).size(), shot.size());
  // Four Off switches from the opening and one On from the click.
  EXPECT_EQ(utilities::testing::OutputRequests(instance.DrainGlobal()).size(), 5u);
  // Every radio lies inside the dialog.
  for (int id = IDC_OUTPUT1_ON; id <= IDC_OUTPUT4_OFF; ++id) {
    CRect place;
    dialog.GetDlgItem(id)->GetWindowRect(&place);
    // GetWindowRect answers in screen coordinates, hence the conversion. Right and bottom lie one
    // past the last pixel, so 1 is taken off below: a radio ending at 100 in a client area 100
    // wide is tested at 99.
    CPoint corner = place.BottomRight();
    dialog.ScreenToClient(&corner);
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_TRUE(client.PtInRect(CPoint(corner.x - 1, corner.y - 1))) << id;
  }
  dialog.DestroyWindow();
}

}  // namespace
