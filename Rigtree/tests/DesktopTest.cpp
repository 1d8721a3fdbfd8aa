// The browser on a desktop, beside the real main program, as a user meets it on the first
// day: the front-end list, Ctrl+A, Alt+Enter opens the analog input properties of all 512
// channels, and the dialog is left with Escape or its Cancel button. Leaving it sends
// nothing, and the changes made afterwards take effect at once, as the configuration
// image shows.

#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using platform::ui::testing::Desktop;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::XWindow;

constexpr const char kWindowKey[] = "Software\\Veltrane\\Rigtree\\Window";
constexpr const char kPropertiesTitle[] = "Analog Input Properties";
// The dialog's Cancel button, in the dialog units of its template.
const CRect kCancelButton(358, 310, 358 + 50, 310 + 14);

// Reads what the main program publishes from the moment it is made, counting the
// sampling reports: each answers a sampling request some program sent.
class SamplingReports {
 public:
  SamplingReports() { qzResyncRecBuffer(0); }
  uint32_t Count() {
    unsigned level = 0;
    qzCheckRecBuffer(&level, nullptr, 0);
    while (const qzPKT_HEADER* packet = qzGetNextRecPacket(0))
      count_ += packet->chid == qzCHID_CONFIG && packet->type == qzTYPE_CHANINFO_SAMPLING_REPORT;
    return count_;
  }

 private:
  uint32_t count_ = 0;
};

// Waits up to `limitMs`, reading the receive ring meanwhile.
bool WaitReading(SamplingReports& reports, const std::function<bool()>& condition, int limitMs) {
  return platform::ui::testing::WaitFor(condition, limitMs, [&] { reports.Count(); });
}

XWindow WindowOf(const Desktop& desktop, pid_t pid, const std::string& title) {
  for (XWindow window : desktop.WindowsOf(pid))
    if (desktop.Title(window) == title && desktop.Viewable(window)) return window;
  return 0;
}

class RigtreeOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::testing::TestApplication();
    ASSERT_TRUE(desktop.WindowManagerRunning());
    auto registry = platform::RegistryTree::CurrentUser();
    registry.SetString(kWindowKey, "Selection", "Front End Amp");
    // The main program runs headless; the browser on the desktop.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    nexora = utilities::testing::StartMainProgram();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ASSERT_TRUE(nexora);
    rigtree = utilities::testing::StartProgram("Rigtree");
    ASSERT_TRUE(rigtree);
    ASSERT_TRUE(platform::ui::testing::WaitFor([&] {
      for (XWindow window : desktop.WindowsOf(rigtree->Pid()))
        if (desktop.Framed(window)) frame = window;
      return frame != 0;
    }));
  }
  void TearDown() override {
    if (nexora) utilities::testing::EndMainProgram(*nexora);
    if (rigtree) EXPECT_EQ(rigtree->Wait(), 0);
  }

  // Ctrl+A and Alt+Enter in the browser: the properties of every channel of the list.
  XWindow OpenPropertiesOfAll() {
    if (!desktop.ActivateUntilActive(frame)) return 0;
    desktop.TypeKey("a", {"Control_L"});
    desktop.TypeKey("Return", {"Alt_L"});
    XWindow dialog = 0;
    platform::ui::testing::WaitFor([&] {
      dialog = WindowOf(desktop, rigtree->Pid(), kPropertiesTitle);
      return dialog != 0 && desktop.Framed(dialog);
    });
    return dialog;
  }

  platform::testing::TestEnvironment env;
  Desktop desktop;
  std::unique_ptr<platform::ChildProcess> nexora;
  std::unique_ptr<platform::ChildProcess> rigtree;
  XWindow frame = 0;
};

TEST_F(RigtreeOnTheDesktop, LeavingThePropertiesOfAllChannelsSendsNothingAndLaterChangesTakeEffect) {
  SamplingReports reports;
  const auto gone = [&] { return WindowOf(desktop, rigtree->Pid(), kPropertiesTitle) == 0; };

  for (const char* way : {"Escape", "Cancel"}) {
    SCOPED_TRACE(way);
    const XWindow dialog = OpenPropertiesOfAll();
    ASSERT_NE(dialog, 0u);
    if (std::strcmp(way, "Escape") == 0) {
      ASSERT_TRUE(desktop.ActivateUntilActive(dialog));
      desktop.TypeKey("Escape");
      ASSERT_TRUE(WaitReading(reports, gone, 60000));
    } else {
      // Clicked again while the dialog shows: a click may land before the window manager has
      // put the dialog where it was looked up.
      const CRect button = MapDialogRect(kCancelButton);
      ASSERT_TRUE(platform::ui::testing::AskUntil(
          [&] {
            const ScreenRect client = desktop.ClientRect(dialog);
            if (!gone())
              desktop.Click(client.left + int(button.left + button.right) / 2,
                            client.top + int(button.top + button.bottom) / 2);
          },
          gone, 60000, [&] { reports.Count(); }));
    }

    // A label and a threshold (-50 uV on a front end: 32764 x -50 / 8191), as two programs
    // would send them now.
    const uint32_t chan = std::strcmp(way, "Escape") == 0 ? 1 : 2;
    char label[16] = {};
    std::snprintf(label, sizeof label, "after %s", way);
    ASSERT_EQ(qzSetChanLabel(chan, label, 0, nullptr, 0), 0);
    ASSERT_EQ(qzSetAinpSpikeThreshold(chan, -200, 0), 0);
    const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
    EXPECT_TRUE(WaitReading(
        reports,
        [&] {
          return std::strncmp(cfg->chaninfo[chan - 1].label, label, sizeof label) == 0 &&
                 cfg->chaninfo[chan - 1].spkthrlevel == -200;
        },
        60000))
        << "the changes were still waiting behind what the dialog sent";
    // Whatever the dialog sent was answered before them.
    EXPECT_EQ(reports.Count(), 0u) << "the dialog sent sampling requests nobody asked for";
  }
}

}  // namespace
