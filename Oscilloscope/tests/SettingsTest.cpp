// The oscilloscope's settings kept per instance in the profile and in .ocf files: a
// reopened window comes back as it was left; Save writes the file's exact bytes and Open
// puts them back; a file that is no configuration is refused with a box, changing nothing.

#include "Oscilloscope/tests/ScopeWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace scope::testing {
namespace {

oscilloscope::CNonLinearSlider& TimeBase(ScopeWorld& world) {
  return *dynamic_cast<oscilloscope::CNonLinearSlider*>(world.View().GetDlgItem(IDC_MS_PER_DIV));
}

void SetTimeBase(ScopeWorld& world, float ms) {
  TimeBase(world).SetValues(ms, 1000.0f, 0.1f);
  QCoreApplication::processEvents();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Answers the next file dialogs with `path`.
class FileAnswer {
 public:
  explicit FileAnswer(std::string path) {
    previous_ = SetFileDialogResponder([path](const FileDialogRequest& request) -> std::optional<std::string> {
      EXPECT_EQ(request.filter, "Oscilloscope Configuration File (*.ocf)|*.ocf||");
      return path;
    });
  }
  ~FileAnswer() { SetFileDialogResponder(previous_); }

 private:
  FileDialogResponder previous_;
};

TEST(OscilloscopeSettings, AReopenedWindowComesBackAsItWasLeft) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  SetTimeBase(world, 500.0f);
  ASSERT_FLOAT_EQ(world.View().MsPerDivision(), 500.0f);
  world.ShowTraceTwo();
  world.View().ChannelCombo(1).SetCurSel(3);
  world.View().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHANNEL2, CBN_SELCHANGE), 0);
  ASSERT_EQ(world.View().TraceState(1).channel, 4u);

  ASSERT_TRUE(world.Reopen());
  EXPECT_FLOAT_EQ(world.View().MsPerDivision(), 500.0f);
  EXPECT_TRUE(world.View().TraceState(1).shown);
  EXPECT_EQ(world.View().TraceState(1).channel, 4u);
  EXPECT_TRUE(world.View().TraceState(0).shown);
}

TEST(OscilloscopeSettings, SaveWritesTheFilesBytesAndOpenPutsThemBack) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  const std::string chosen = world.instance.environment().folder() + "/setup";
  {
    FileAnswer answer(chosen);
    world.Command(ID_FILE_SAVE);
  }
  const std::string saved = ReadFile(chosen + ".ocf");
  ASSERT_FALSE(saved.empty()) << "\".ocf\" appended to a name without it";
  EXPECT_EQ(saved, oscilloscope::FormatOcf(world.View().CollectSettings()));
  EXPECT_EQ(saved.rfind("<Oscilloscope>\r\n", 0), 0u);

  SetTimeBase(world, 200.0f);
  world.Click(IDC_FREQUENCY);
  ASSERT_TRUE(world.View().FrequencyMode());
  {
    FileAnswer answer(chosen + ".ocf");
    world.Command(ID_FILE_OPEN);
  }
  EXPECT_FLOAT_EQ(world.View().MsPerDivision(), 1000.0f);
  EXPECT_FALSE(world.View().FrequencyMode());
}

// A file opened while paused may bring frequency mode with it; Play still goes live.
TEST(OscilloscopeSettings, PlayLeavesTheHistoryAfterAFileBroughtFrequencyMode) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  const std::string path = world.instance.environment().folder() + "/spectra.ocf";
  world.Click(IDC_FREQUENCY);
  ASSERT_TRUE(world.View().FrequencyMode());
  {
    FileAnswer answer(path);
    world.Command(ID_FILE_SAVE);
  }
  world.Click(IDC_TIME);
  world.FeedFrontEnd(30000 + 30000, [](int i) { return int16_t(i % 100); });  // a second after the first
  ASSERT_GT(world.View().Engine().Acquisition().HistoryTicks(), 0);
  world.Command(ID_PAUSE);
  ASSERT_TRUE(world.View().HistoryShown());
  {
    FileAnswer answer(path);
    world.Command(ID_FILE_OPEN);
  }
  ASSERT_TRUE(world.View().FrequencyMode());
  // A resize meanwhile leaves the spectra's step as it is: no time history is drawn.
  const int height = world.Display().Height();
  world.frame->MoveWindow(0, 0, 1200, 660);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return world.Display().Height() != height; }));
  EXPECT_FLOAT_EQ(world.View().Engine().Acquisition().History(0).TicksPerStep(), float(kPowerBins));

  world.Command(ID_PLAY);
  EXPECT_FALSE(world.View().HistoryShown());
  EXPECT_EQ(world.frame->PlayText(), "Play");
  EXPECT_EQ(world.frame->StateText(), "Online");
  EXPECT_TRUE(world.View().GetDlgItem(IDC_TIME)->IsWindowEnabled());
}

TEST(OscilloscopeSettings, AFileThatIsNoConfigurationIsRefusedAndChangesNothing) {
  ScopeWorld world;
  ASSERT_TRUE(world.Open());
  SetTimeBase(world, 200.0f);
  const std::string path = world.instance.environment().folder() + "/broken.ocf";
  std::ofstream(path) << "this is not a configuration";
  platform::ui::testing::MessageBoxRecorder boxes;
  {
    FileAnswer answer(path);
    world.Command(ID_FILE_OPEN);
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_FLOAT_EQ(world.View().MsPerDivision(), 200.0f);
  EXPECT_TRUE(world.View().TraceState(0).shown);
  EXPECT_FALSE(world.View().TraceState(1).shown);
}

}  // namespace
}  // namespace scope::testing
