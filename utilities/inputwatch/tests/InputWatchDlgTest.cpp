// Linewarden's and Pinwarden's dialog offscreen on a real instance this test created:
// placeholders, captions, and the texts after input packets arrive through the receive
// ring and the data thread.

#include "utilities/inputwatch/InputWatchDlg.h"

#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/SmallInstrument.h"

#include <gtest/gtest.h>

namespace {

using platform::ui::testing::PumpUntil;

class InputWatchDialogTest : public ::testing::Test {
 protected:
  InputWatchDialogTest() {
    platform::ui::testing::TestApplication();
    instrument.AddFrontEnd();
    serial = instrument.AddSerialInput();
    parallel = instrument.AddDigitalInput();
  }
  void Open(const InputWatchProgram& watch) {
    app.SetArguments({watch.program.name});
    app.InitApp(watch.program.name);
    dialog = std::make_unique<CqzDlg>(watch);
    ASSERT_TRUE(dialog->Create());
  }
  ~InputWatchDialogTest() override {
    if (dialog && dialog->GetWidget()) dialog->DestroyWindow();
  }
  std::string Text(int id) {
    CString text;
    dialog->GetDlgItemText(id, text);
    return text.c_str();
  }
  // Sends the packets, then a marker value on `marker`, and waits until the marker is
  // shown: everything before it has been handled.
  void Deliver(const std::vector<utilities::testing::Packet>& packets, uint32_t marker, const char* markerHex) {
    for (const auto& packet : packets) instance.Inject(packet);
    instance.Inject(utilities::testing::InputValue(marker, 0));
    ASSERT_TRUE(PumpUntil([&] {
      instance.Tick();
      return Text(IDC_HEX_TEXT) == markerHex;
    }));
  }

  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument{instance};
  COvoApp app;
  std::unique_ptr<CqzDlg> dialog;
  uint32_t serial = 0, parallel = 0;
};

TEST_F(InputWatchDialogTest, LinewardenShowsTheLastByteOfAnySerialInput) {
  Open(kLinewardenProgram);
  EXPECT_EQ(dialog->GetWindowText(), "Serial Input Value");
  EXPECT_EQ(Text(IDC_HEX_TEXT), "??");
  EXPECT_EQ(Text(IDC_BIT_TEXT), "???? ????");
  EXPECT_EQ(dialog->WorkspaceEntryNumber(), 1u);

  instance.Inject(utilities::testing::InputValue(parallel, 0x00FF));
  instance.Inject(utilities::testing::InputValue(serial, 0x0141));
  ASSERT_TRUE(PumpUntil([&] {
    instance.Tick();
    return Text(IDC_HEX_TEXT) != "??";
  }));
  EXPECT_EQ(Text(IDC_HEX_TEXT), "41");
  EXPECT_EQ(Text(IDC_BIT_TEXT), " 0100 0001");
}

TEST_F(InputWatchDialogTest, PinwardenShowsTheLastWordOfAnyParallelInput) {
  Open(kPinwardenProgram);
  EXPECT_EQ(dialog->GetWindowText(), "Digital Input Value");
  EXPECT_EQ(Text(IDC_HEX_TEXT), "????");
  EXPECT_EQ(Text(IDC_BIT_TEXT), "???? ???? ???? ????");

  instance.Inject(utilities::testing::InputValue(serial, 0x41));
  instance.Inject(utilities::testing::InputValue(parallel, 0x00FF));
  ASSERT_TRUE(PumpUntil([&] {
    instance.Tick();
    return Text(IDC_HEX_TEXT) != "????";
  }));
  EXPECT_EQ(Text(IDC_HEX_TEXT), "00FF");
  EXPECT_EQ(Text(IDC_BIT_TEXT), " 0000 0000 1111 1111");

  // Packets of no parallel input leave the texts as they are.
  Deliver({utilities::testing::InputValue(serial, 0x7777), instlib::testing::MakePacket(0, 1, 2, {0x1234}),
           instlib::testing::MakePacket(uint16_t(qzCHID_CONFIG | parallel), 2, 10, {0x4321}),
           utilities::testing::InputValue(parallel, 0x5555, 0)},
          parallel, "0000");
  EXPECT_EQ(Text(IDC_BIT_TEXT), " 0000 0000 0000 0000");
}

}  // namespace
