// The threshold program beside the real main program running headless on its simulated
// instrument, whose analog inputs preview with energy 100 (a noise RMS of 10): the
// program file started as the desktop starts it, and the dialog, in this test's process,
// attached to the main program's instance, setting every threshold through the main
// program's pump and simulated instrument, and handing its multiplier to the main window.

#include "Levelgate/DlgLevelgate.h"

#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::SizeIs;
using platform::ui::testing::PumpUntil;
using utilities::testing::WaitFor;
using utilities::testing::WorkspaceEntriesOf;

constexpr uint32_t kLevelgateKind = 6;

// Every analog input's threshold as the main program stores its instrument's reports.
std::vector<int32_t> AnalogInputThresholds() {
  std::vector<int32_t> levels;
  const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
  for (uint32_t channel = 1; channel <= qzGetTotalChanCount(); ++channel)
    if (qzIsChanAinp(channel)) levels.push_back(cfg->chaninfo[channel - 1].spkthrlevel);
  return levels;
}

bool AllAre(const std::vector<int32_t>& levels, int32_t level) {
  return !levels.empty() && std::all_of(levels.begin(), levels.end(), [&](int32_t l) { return l == level; });
}

TEST(LevelgateProgram, RunsBesideTheMainProgramAndClosesWithIt) {
  platform::testing::TestEnvironment env;
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  // Several copies may run.
  auto first = utilities::testing::StartProgram("Levelgate");
  auto second = utilities::testing::StartProgram("Levelgate");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(WaitFor([] { return WorkspaceEntriesOf(kLevelgateKind).size() == 2; }));
  EXPECT_TRUE(platform::FindTopLevelWindow("Thresholding"));
  EXPECT_TRUE(first->IsRunning());
  EXPECT_TRUE(second->IsRunning());

  utilities::testing::EndMainProgram(*nexora);
  EXPECT_EQ(first->Wait(), 0);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_TRUE(platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Levelgate\\Window", "Show"));
}

class LevelgateBesideNexora : public ::testing::Test {
 protected:
  LevelgateBesideNexora() {
    platform::ui::testing::TestApplication();
    app.SetArguments({"Levelgate"});
    app.InitApp("Levelgate");
  }
  void SetUp() override {
    nexora = utilities::testing::StartMainProgram();
    ASSERT_TRUE(nexora);
  }
  void TearDown() override {
    if (dialog && dialog->GetWidget()) dialog->DestroyWindow();
    dialog.reset();
    if (nexora) utilities::testing::EndMainProgram(*nexora);
  }
  void Open() {
    dialog = std::make_unique<CDlgLevelgate>();
    ASSERT_TRUE(dialog->Create());
  }
  template <typename Widget>
  Widget* Control(int id) {
    return dynamic_cast<Widget*>(dialog->GetDlgItem(id)->GetWidget());
  }
  void Click(int id) { QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton); }

  platform::testing::TestEnvironment env;
  COvoApp app;
  platform::ui::testing::MessageBoxRecorder boxes{{IDYES, IDYES}};
  std::unique_ptr<platform::ChildProcess> nexora;
  std::unique_ptr<CDlgLevelgate> dialog;
};

TEST_F(LevelgateBesideNexora, TheMultiplierTypedReachesTheMainProgramAndSetsEveryThreshold) {
  Open();
  EXPECT_THAT(WorkspaceEntriesOf(kLevelgateKind), SizeIs(1));
  QLineEdit* multiplier = Control<QLineEdit>(IDC_MULTIPLIER);
  multiplier->setFocus();
  multiplier->selectAll();
  QTest::keyClicks(multiplier, "-5");
  // Message 1124 crossed to the main program's window, which keeps it in the image.
  ASSERT_TRUE(PumpUntil([] { return qzGetRmsMultiplier() == -5.0f; }, 30000));

  Click(IDC_SET_ALL);
  ASSERT_TRUE(PumpUntil([&] { return !dialog->IsWindowVisible(); }, 60000))
      << "the collection ends once every analog input sent 100 previews";
  // -5 x 10 on every analog input, as the simulated instrument reports them back.
  ASSERT_TRUE(PumpUntil([] { return AllAre(AnalogInputThresholds(), -50); }, 30000));
  EXPECT_THAT(AnalogInputThresholds(), SizeIs(528));
  EXPECT_EQ(boxes.boxes.size(), 1u) << "every channel had a signal";
}

TEST_F(LevelgateBesideNexora, TheFixedModeSetsEveryThresholdInItsChannelsUnits) {
  Open();
  Click(IDC_VALUE_MODE);
  Click(IDC_SET_ALL);
  EXPECT_FALSE(dialog->IsWindowVisible());
  // -65 µV on a front end (8191 µV full scale), -65 mV on an analog-input module
  // channel (5000 mV).
  ASSERT_TRUE(PumpUntil([] {
    const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
    return cfg->chaninfo[0].spkthrlevel == -260 && cfg->chaninfo[511].spkthrlevel == -260 &&
           cfg->chaninfo[512].spkthrlevel == -425 && cfg->chaninfo[527].spkthrlevel == -425;
  }, 30000));
}

// Letters in the box of either mode: Set All Thresholds says the box holds no number and
// sets nothing (read as 0 they would make every channel detect all the time).
TEST_F(LevelgateBesideNexora, ABoxThatHoldsNoNumberSetsNoThreshold) {
  struct Case {
    int mode;
    int box;
    const char* refusal;
  };
  const float multiplier = qzGetRmsMultiplier();
  const std::vector<int32_t> before = AnalogInputThresholds();
  for (const Case c :
       {Case{IDC_VALUE_MODE, IDC_VALUE, kNotAValueText}, Case{IDC_RMS_MODE, IDC_MULTIPLIER, kNotAMultiplierText}}) {
    SCOPED_TRACE(c.refusal);
    boxes.boxes.clear();
    Open();
    Click(c.mode);
    QLineEdit* edit = Control<QLineEdit>(c.box);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "abc");
    Click(IDC_SET_ALL);
    ASSERT_EQ(boxes.boxes.size(), 1u) << "no question whether to set every channel";
    EXPECT_EQ(boxes.boxes[0].text, c.refusal);
    EXPECT_EQ(boxes.boxes[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_FALSE(dialog->Collection().IsCollecting());
    ASSERT_TRUE(utilities::testing::RequestsAnswered());
    EXPECT_EQ(AnalogInputThresholds(), before);
    EXPECT_EQ(qzGetRmsMultiplier(), multiplier);
    dialog->DestroyWindow();
  }
}

}  // namespace
