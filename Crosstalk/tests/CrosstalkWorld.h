#pragma once
// The crosstalk program's window on a test instance: one running instrument of
// front-end channels that can be sampled, the frame attended or in the background, and
// a collection fed straight into the view's measurement with channels 1 and 5 carrying
// the same signal.

#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "Crosstalk/MainFrame.h"
#include "Crosstalk/WizardPage.h"
#include "Crosstalk/core/tests/CrosstalkTesting.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace crosstalk::testing {

using platform::ui::testing::PumpUntil;

struct CrosstalkWorld {
  explicit CrosstalkWorld(uint32_t channels = 8) {
    platform::ui::testing::TestApplication();
    instruments.Add(1, channels, 0);
  }
  ~CrosstalkWorld() {
    if (frame && frame->IsWindow()) frame->DestroyWindow();
  }

  void SetRecording(bool on) {
    instruments.Cfg().fileinfo.header.chid = qzCHID_CONFIG;
    instruments.Cfg().fileinfo.options = on ? 2 : 0;
  }
  CMainFrame& Open(bool background = false) {
    frame = std::make_unique<CMainFrame>(background);
    frame->CreateFrame();
    frame->MoveWindow(0, 0, 640, 480);
    if (!background) frame->ShowWindow(SW_SHOW);
    return *frame;
  }
  CViewCrosstalk& View() { return *frame->GetView(); }
  CWizardPage* Page() { return View().Wizard(); }
  bool PageIs(PageKind kind) { return Page() && Page()->Kind() == kind; }

  // Waits until the collecting page collects (a pass of it), then feeds a whole record:
  // channels 1 and 5 share a signal, the others are noise of their own.
  void Collect() {
    ASSERT_TRUE(PumpUntil([&] { return PageIs(PageKind::Collect); }, 30000));
    CrosstalkMeasurement& m = View().Measurement();
    ASSERT_TRUE(PumpUntil([&] { return !m.CollectionFinished(); }, 60000));
    const std::vector<uint16_t> list = m.MeasuredList(1);
    instruments.SetGroup5(1, list);
    const auto report = instruments.Group5Report(1);  // the instrument's answer in the stream
    m.HandlePacket(report.data(), report.size());
    const auto common = Sum(Tone(750.0, 2000.0, 32010), Sum(Tone(2000.0, 2000.0, 32010), Noise(500.0, 32010, 5)));
    std::vector<std::vector<double>> own;
    for (size_t k = 0; k < list.size(); ++k) own.push_back(Noise(2000.0, 32010, unsigned(100 + k)));
    std::vector<int16_t> samples(list.size());
    crosstalk::testing::PacketClock clock;
    for (uint32_t j = 0; j < 32010 && !m.CollectionFinished(); ++j) {
      for (size_t k = 0; k < list.size(); ++k)
        samples[k] = int16_t(std::lround(list[k] == 1 || list[k] == 5 ? common[j] : own[k][j]));
      clock.Send(m, impedance::testing::GroupPacket(1, samples));
    }
    ASSERT_TRUE(m.CollectionFinished());
  }
  bool RunEnded() {
    return PumpUntil([&] { return !Page(); }, 60000);
  }

  std::string Summary() {
    const auto text =
        platform::RegistryTree::CurrentUser().QueryString("Software\\Veltrane\\GlobalSettings\\Summary", "Crosstalk");
    return text ? *text : "";
  }

  platform::testing::TestEnvironment env;
  instlib::testing::TestInstance instance;
  impedance::testing::StoredInstruments instruments{instance};
  std::unique_ptr<CMainFrame> frame;
};

}  // namespace crosstalk::testing
