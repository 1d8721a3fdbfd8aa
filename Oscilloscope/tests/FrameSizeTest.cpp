// The window size an .ocf file keeps, under a window manager, where the frame and title bar
// lie round the client: the size saved is the frame's outer one and a file puts back exactly
// that, however often the file is opened and saved again; a size too small for the window,
// or none at all, gives the smallest window that shows the whole trigger panel.

#include "Oscilloscope/tests/ScopeWorld.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/testing/Desktop.h"

#include <gtest/gtest.h>

#include <fstream>

namespace scope::testing {
namespace {

using platform::ui::testing::Desktop;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::ToString;

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

bool WaitFor(const std::function<bool()>& condition) { return platform::ui::testing::WaitFor(condition, 60000, Pump); }

// Answers the next file dialog with `path`.
class FileAnswer {
 public:
  explicit FileAnswer(std::string path) {
    previous_ = SetFileDialogResponder([path](const FileDialogRequest&) -> std::optional<std::string> { return path; });
  }
  ~FileAnswer() { SetFileDialogResponder(previous_); }

 private:
  FileDialogResponder previous_;
};

class OscilloscopeFrameSize : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.WindowManagerRunning());
    ASSERT_TRUE(world.Open());
    window = world.frame->GetWidget()->winId();
    ASSERT_TRUE(WaitFor([&] { return desktop.Framed(window) && XMatchesQt(); }));
    path = world.instance.environment().folder() + "/frame.ocf";
  }

  // What the window manager shows is what the window knows of itself.
  bool XMatchesQt() const {
    const QRect frame = world.frame->GetWidget()->frameGeometry();
    return desktop.OuterRect(window) == ScreenRect{frame.x(), frame.y(), frame.width(), frame.height()};
  }

  void WriteSize(int width, int height) {
    oscilloscope::ScopeSettings settings = world.View().CollectSettings();
    settings.frameWidth = width;
    settings.frameHeight = height;
    std::ofstream(path, std::ios::binary) << oscilloscope::FormatOcf(settings);
  }
  void Open() {
    FileAnswer answer(path);
    world.Command(ID_FILE_OPEN);
  }
  void Save() {
    FileAnswer answer(path);
    world.Command(ID_FILE_SAVE);
  }
  oscilloscope::ScopeSettings Saved() const {
    oscilloscope::ScopeSettings settings;
    std::string error;
    EXPECT_TRUE(oscilloscope::LoadOcfFile(path, settings, error)) << error;
    return settings;
  }
  // The window's outer size once the window manager and the window agree on it.
  bool SizeIs(int width, int height) const {
    const ScreenRect frame = desktop.OuterRect(window);
    return frame.width == width && frame.height == height && XMatchesQt();
  }

  ScopeWorld world;
  Desktop desktop;
  platform::ui::testing::XWindow window = 0;
  std::string path;
};

TEST_F(OscilloscopeFrameSize, AFileOpenedAndSavedAgainKeepsTheWindowsSize) {
  WriteSize(1150, 800);
  for (int round = 1; round <= 3; ++round) {
    Open();
    ASSERT_TRUE(WaitFor([&] { return SizeIs(1150, 800); }))
        << "round " << round << ": the window is " << ToString(desktop.OuterRect(window));
    Save();
    const oscilloscope::ScopeSettings saved = Saved();
    EXPECT_EQ(saved.frameWidth, 1150) << "round " << round;
    EXPECT_EQ(saved.frameHeight, 800) << "round " << round;
  }
}

TEST_F(OscilloscopeFrameSize, ASizeTooSmallGivesTheSmallestWindowThatShowsTheTriggerPanel) {
  for (const auto& [width, height] : {std::pair{10, -5}, std::pair{0, 0}, std::pair{-300, 150}}) {
    WriteSize(1150, 800);
    Open();
    ASSERT_TRUE(WaitFor([&] { return SizeIs(1150, 800); }));
    WriteSize(width, height);
    Open();
    // The window shrinks as far as it may.
    ASSERT_TRUE(WaitFor([&] {
      const ScreenRect frame = desktop.OuterRect(window);
      return frame.width < 1150 && frame.height < 800 && XMatchesQt();
    })) << width
        << " x " << height << ": the window is " << ToString(desktop.OuterRect(window));
    // Every row of the trigger panel lies in the window, above the status bar.
    CRect client;
    world.frame->GetClientRect(&client);
    const CRect panel = ChildRect(*world.frame, *world.View().GetDlgItem(IDC_TRIGGER_GROUP));
    const CRect delay = ChildRect(*world.frame, *world.View().GetDlgItem(IDC_TRIGGER_DELAY));
    const CRect view = ChildRect(*world.frame, world.View());
    EXPECT_LE(panel.bottom, view.bottom) << width << " x " << height;
    EXPECT_LE(delay.bottom, view.bottom) << width << " x " << height;
    EXPECT_LE(view.bottom, client.bottom) << width << " x " << height;
    EXPECT_LE(panel.right, client.right) << width << " x " << height;
  }
  ScopeWorld::Save(world.frame->GetWidget()->grab().toImage(), "oscilloscope_smallest.png");
}

}  // namespace
}  // namespace scope::testing
