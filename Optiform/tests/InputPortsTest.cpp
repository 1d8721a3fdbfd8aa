// The digital and serial input dialogs: the function list by capability, the options read
// back and written for the first channel, and the serial switch with its label.

#include "Optiform/CDlgDigIn.h"
#include "Optiform/CDlgSerial.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzChannels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstring>

namespace optiform_test {
namespace {

// Opens the digital-input and serial dialogs on channel records that the tests fill in directly,
// then checks the function or switch shown and the requests sent. Capability bits decide which
// functions are offered, and option bits decide which one is shown. SentOptions takes the waiting
// requests, so an empty result means that nothing was sent since the previous look.
class InputPortsTest : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    const uint32_t dinp = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DINP;
    AddChannel(6, 1, 6, 6, 2, "serial1", dinp);
    Chan(6).dinpcaps = 0x01;  // a serial input
    AddChannel(7, 1, 7, 6, 3, "din2", dinp);
    status->counts.total = 10;
  }
  // (channel, options, end-of-packet character) of each digital-input request.
  std::vector<std::array<uint32_t, 3>> SentOptions() {
    std::vector<std::array<uint32_t, 3>> sent;
    // A request names its channel within a processor, and the header counts processors from 0
    // while qzGetSystemChan takes them from 1.
    for (const qzPKT_CHANINFO& r : ChanRequests(TakeSent(), qzTYPE_CHANINFO_DINP_SET))
      sent.push_back({qzGetSystemChan(r.header.instrument + 1u, r.chan), r.dinpopts, r.eopchar});
    return sent;
  }
};

using Options = std::vector<std::array<uint32_t, 3>>;

TEST_F(InputPortsTest, FunctionListFollowsTheStrobeCapability) {
  Chan(5).dinpcaps = 0;
  CDlgDigIn plain(nullptr, {5});
  ASSERT_TRUE(plain.Create());
  EXPECT_EQ(ComboRows(plain, CDlgDigIn::kFunctionId),
            (std::vector<std::string>{"<disabled>", "16-bit on bit changes", "16-bit on rising edge",
                                      "16-bit on falling edge"}));
  // Bit 0x2000 adds four rows, and the word strobe takes index 1, where the plain list has "16-bit
  // on bit changes". A row index therefore means nothing without the channel's capabilities.
  Chan(5).dinpcaps = 0x2000;
  CDlgDigIn strobed(nullptr, {5});
  ASSERT_TRUE(strobed.Create());
  EXPECT_EQ(ComboRows(strobed, CDlgDigIn::kFunctionId).size(), 8u);
  EXPECT_EQ(ComboRows(strobed, CDlgDigIn::kFunctionId)[1], "16-bit on word strobe");
}

TEST_F(InputPortsTest, StoredOptionsReadBackAsTheirFunctionByBitOrder) {
  Chan(5).dinpcaps = 0x2000;
  struct Row {
    uint32_t options;
    const char* function;
  };
  // Each value is 0x400 plus the bits of a function, and 0x400 alone reads as disabled. For
  // example, 0x20400 is 0x20000 for the rising edge plus 0x400.
  const Row rows[] = {
      {0x400, "<disabled>"},
      {0x1400, "16-bit on bit changes"},
      {0x3400, "16-bit on bit changes"},  // 0x1000 is tested before 0x2000
      {0x2400, "16-bit on word strobe"},
      {0x20400, "16-bit on rising edge"},
      {0x40400, "16-bit on falling edge"},
      {0x80400, "8-bit strobe / 8-bit bit changes"},
      {0x100400, "8-bit strobe / 8-bit bit rising edge"},
      {0x200400, "8-bit strobe / 8-bit bit falling edge"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    Chan(5).dinpopts = row.options;
    CDlgDigIn dialog(nullptr, {5});
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(ComboText(dialog, CDlgDigIn::kFunctionId), row.function);
  }
}

TEST_F(InputPortsTest, ApplySendsTheChosenFunctionForTheFirstChannelOnly) {
  Chan(5).dinpopts = 0x1400;
  Chan(5).eopchar = 13;
  CDlgDigIn dialog(nullptr, {5, 7});
  ASSERT_TRUE(dialog.Create());
  ClickItem(dialog, CDlgDigIn::kApplyId);
  EXPECT_TRUE(SentOptions().empty());  // nothing chosen, nothing sent

  PickComboRow(dialog.GetDlgItem(CDlgDigIn::kFunctionId), 2);  // "16-bit on rising edge"
  ClickItem(dialog, CDlgDigIn::kApplyId);
  // The old function bit 0x1000 is replaced, not added to, and the end character goes out as 0
  // although 13 is stored. Channel 7 is listed second and gets no request.
  EXPECT_EQ(SentOptions(), (Options{{5, 0x20400, 0}}));
  ClickItem(dialog, CDlgDigIn::kApplyId);
  EXPECT_TRUE(SentOptions().empty());  // sent once

  // A report shows the stored function again, over a pick not yet sent.
  PickComboRow(dialog.GetDlgItem(CDlgDigIn::kFunctionId), 0);
  // The record is changed before the report is built, so that the report carries the new options.
  Chan(5).dinpopts = 0x40400;
  Send(ChanReport(5, qzTYPE_CHANINFO_DINP_REPORT));
  ASSERT_TRUE(TickUntil([&] { return ComboText(dialog, CDlgDigIn::kFunctionId) == "16-bit on falling edge"; }));
  ClickItem(dialog, IDOK);
  // The earlier pick of row 0 still counts as a change to send, but the value comes from the
  // function now shown: 0x40400, not the 0x400 of "<disabled>".
  EXPECT_EQ(SentOptions(), (Options{{5, 0x40400, 0}}));
}

TEST_F(InputPortsTest, SerialSwitchKeepsTheOtherOptionBitsAndTheEndCharacter) {
  Chan(6).dinpopts = 0x0D01;
  Chan(6).eopchar = 13;
  CDlgSerial dialog(nullptr, {6});
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.IsDlgButtonChecked(CDlgSerial::kEnableId), unsigned(BST_CHECKED));
  EXPECT_FALSE(std::string(dialog.GetDlgItem(CDlgSerial::kLocationId)->GetWindowText()).empty());
  ClickItem(dialog, CDlgSerial::kApplyId);
  // The switch has not been touched, so Apply has nothing to send.
  EXPECT_TRUE(SentOptions().empty());

  ClickItem(dialog, CDlgSerial::kEnableId);
  ClickItem(dialog, CDlgSerial::kApplyId);
  // Switching off clears the low byte and keeps the high one: 0x0D01 becomes 0x0D00. Switching on
  // below fills the low byte, giving 0x0DFF and not the earlier 0x0D01.
  EXPECT_EQ(SentOptions(), (Options{{6, 0x0D00, 13}}));
  Chan(6).dinpopts = 0x0D00;
  ClickItem(dialog, CDlgSerial::kEnableId);
  ClickItem(dialog, IDOK);
  EXPECT_EQ(SentOptions(), (Options{{6, 0x0DFF, 13}}));
}

TEST_F(InputPortsTest, SerialLabelIsSentAsTypedThenWithoutItsBlanks) {
  CDlgSerial dialog(nullptr, {6});
  ASSERT_TRUE(dialog.Create());
  auto* label = qobject_cast<QLineEdit*>(Item(dialog, CCtrlManyChanListenerDialog::kLabelEditId));
  label->setFocus();
  // Selecting everything first makes the typed text replace the present label instead of joining
  // it.
  label->selectAll();
  QTest::keyClicks(label, "  in1  ");
  ClickItem(dialog, CDlgSerial::kApplyId);
  std::vector<std::string> labels;
  for (const qzPKT_CHANINFO& r : ChanRequests(TakeSent(), qzTYPE_CHANINFO_LABEL_SET)) {
    EXPECT_EQ(r.chan, 6u);
    EXPECT_EQ(r.userflags, 0u);
    labels.emplace_back(r.label, strnlen(r.label, sizeof r.label));
  }
  // One Apply makes two requests for the channel, and their order matters: the trimmed label comes
  // last.
  EXPECT_EQ(labels, (std::vector<std::string>{"  in1  ", "in1"}));
}

}  // namespace
}  // namespace optiform_test
