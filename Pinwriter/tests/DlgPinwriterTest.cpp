// "Digital Outputs" offscreen on a real instance this test created, driven by control id,
// its switches read back from the global transmit ring.

#include "Pinwriter/DlgPinwriter.h"

#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"
#include "utilities/testing/SmallInstrument.h"

#include <QAbstractButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using utilities::testing::OutputRequest;

class PinwriterDialogTest : public ::testing::Test {
 protected:
  PinwriterDialogTest() {
    platform::ui::testing::TestApplication();
    app.SetArguments({"Pinwriter"});
    app.InitApp(kPinwriterProgram.name);
    instrument.AddFrontEnd();
    first = uint16_t(instrument.AddDigitalOutput());
    instrument.AddSerialInput();
    second = uint16_t(instrument.AddDigitalOutput());
  }
  ~PinwriterDialogTest() override {
    if (dialog.GetWidget()) dialog.DestroyWindow();
  }
  void Click(int id) {
    QTest::mouseClick(dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id)->GetWidget()), Qt::LeftButton);
  }
  std::vector<OutputRequest> Sent() { return utilities::testing::OutputRequests(instance.DrainGlobal()); }

  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument{instance};
  COvoApp app;
  CDlgPinwriter dialog;
  uint16_t first = 0, second = 0;
};

TEST_F(PinwriterDialogTest, OpeningSwitchesEveryExistingOutputOff) {
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.GetWindowText(), "Digital Outputs");
  EXPECT_THAT(Sent(), ElementsAre(OutputRequest{first, 0}, OutputRequest{second, 0}));
  for (int output = 1; output <= 4; ++output) {
    EXPECT_FALSE(dialog.IsDlgButtonChecked(OnRadioOf(output))) << output;
    EXPECT_TRUE(dialog.IsDlgButtonChecked(OffRadioOf(output))) << output;
  }
  EXPECT_EQ(dialog.WorkspaceEntryNumber(), 1u);
  CString caption;
  dialog.GetDlgItem(IDC_OUTPUT1_ON)->GetWindowText(caption);
  EXPECT_EQ(caption, "On");
}

TEST_F(PinwriterDialogTest, EachClickSendsOneSwitch) {
  ASSERT_TRUE(dialog.Create());
  Sent();
  Click(OnRadioOf(2));
  Click(OnRadioOf(2));  // already selected: sent again
  Click(OnRadioOf(1));
  Click(OffRadioOf(2));
  EXPECT_THAT(Sent(), ElementsAre(OutputRequest{second, 1}, OutputRequest{second, 1}, OutputRequest{first, 1},
                                  OutputRequest{second, 0}));
  // Each output keeps its own pair.
  EXPECT_TRUE(dialog.IsDlgButtonChecked(OnRadioOf(1)));
  EXPECT_TRUE(dialog.IsDlgButtonChecked(OffRadioOf(2)));
  // Outputs 3 and 4 do not exist on this instrument: their radios send nothing.
  Click(OnRadioOf(3));
  Click(OnRadioOf(4));
  EXPECT_TRUE(dialog.IsDlgButtonChecked(OnRadioOf(3)));
  EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(PinwriterDialogTest, PacketsAreDrainedUnread) {
  ASSERT_TRUE(dialog.Create());
  Sent();
  for (int k = 0; k < 50; ++k) instance.Inject(utilities::testing::InputValue(first, 1));
  // Ticked at every look, as the main program ticks: a tick that comes while a quiet quarter
  // second's message waits is not reported.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] {
    instance.Tick();
    unsigned level = 0, pending = 1;
    return qzCheckRecBuffer(&level, &pending, 0) == qzRESULT_OK && pending == 0;
  }));
  EXPECT_THAT(Sent(), IsEmpty());
}

}  // namespace
