// The analog input dialog beside the real main program, started as the desktop starts it:
// changes its request queue cannot take are told to the operator, and once there is room
// again the same changes reach the instrument and come back in the configuration image.

#include "Optiform/CDlgAnalogInManual.h"
#include "Optiform/Optiform.h"
#include "instlib/qzLib.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using D = CDlgAnalogInCommon;
using platform::ui::testing::PumpUntil;

class AnalogInBesideNexora : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::testing::TestApplication();
    nexora = utilities::testing::StartMainProgram();
    ASSERT_TRUE(nexora);
    Optiform::Initialize(0);
  }
  void TearDown() override {
    if (dialog && dialog->GetWidget()) dialog->DestroyWindow();
    dialog.reset();
    Optiform::Detach();
    if (nexora) utilities::testing::EndMainProgram(*nexora);
  }

  void Type(int id, const char* text) {
    auto* edit = qobject_cast<QLineEdit*>(dialog->GetDlgItem(id)->GetWidget());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
  void Click(int id) {
    QWidget* button = dialog->GetDlgItem(id)->GetWidget();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  }
  static bool Gains(int32_t gain) {
    const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
    return cfg->chaninfo[0].scalin.anagain == gain && cfg->chaninfo[1].scalin.anagain == gain;
  }

  platform::testing::TestEnvironment env;
  platform::ui::testing::MessageBoxRecorder boxes;
  std::unique_ptr<platform::ChildProcess> nexora;
  std::unique_ptr<CDlgAnalogInManual> dialog;
};

TEST_F(AnalogInBesideNexora, ChangesTheRequestQueueCannotTakeAreToldAndGoOutWithRoomAgain) {
  dialog = std::make_unique<CDlgAnalogInManual>(nullptr, 0, std::vector<int>{1, 2});
  ASSERT_TRUE(dialog->Create());
  Type(D::kGainId, "2");

  {
    utilities::testing::RequestQueueHeldFull full(*nexora);
    ASSERT_TRUE(full.Held());
    Click(D::kApplyId);
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "1 change could not be sent to the instrument: Nexora's queue of requests stayed full.\n\nIt has not "
            "taken effect. Please try again.");  // one gain typed: the scaling and the rejection of both channels
  EXPECT_TRUE(Gains(1));

  Type(D::kGainId, "2");
  Click(IDOK);
  EXPECT_TRUE(PumpUntil([] { return Gains(2); }, 30000));
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

}  // namespace
