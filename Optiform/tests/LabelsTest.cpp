// The label dialog: the prefix its channels share, the four numbering schemes read back
// from the label requests, the start number's refusal, and the Edit button of the
// dialogs with the shared channel label that opens it.

#include "Optiform/CDlgDigIn.h"
#include "Optiform/CDlgLabelOptions.h"
#include "Optiform/LabelNumbering.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzChannels.h"
#include "instlib/qzRecordText.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <map>

namespace optiform_test {
namespace labels_test {

using platform::ui::testing::MessageBoxRecorder;
namespace labels = optiform::labels;

// Checks label numbering first as plain functions and then through the label dialog. The functions
// find the prefix that labels share and join a prefix to a number within a 16-byte field. In the
// dialog tests, labels are written to the channel records, the dialog derives its prefix from them
// on opening, and the chosen scheme supplies the number for each channel. SentLabels reads the
// result back as system channel and text, taking the requests as it goes.
TEST(LabelNumbering, CommonPrefixOfTheChannelsLabels) {
  struct Row {
    std::vector<labels::ChannelLabel> channels;
    const char* prefix;
  };
  // A channel's own number is taken off the end of its label, along with zeros before it: "far129"
  // and "far0130" both leave "far". The remaining stems must be equal as a whole; otherwise the
  // prefix is empty.
  const Row rows[] = {
      {{{1, "chan1"}, {2, "chan2"}, {3, "chan3"}}, "chan"},
      {{{7, "elec7"}, {12, "elec12"}}, "elec"},
      {{{7, "ab7x"}, {12, "cd12"}}, ""},  // stems ab7 and cd
      {{{5, "ref017"}}, "ref017"},         // one channel: its whole label
      {{{129, "far129"}, {130, "far0130"}}, "far"},
      {{{129, "far129"}, {130, "near130"}}, ""},
      {{{3, "abc"}, {4, "abc"}}, "abc"},   // the numbers occur nowhere: stems unchanged
      {{}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prefix);
    EXPECT_EQ(labels::CommonPrefix(row.channels), row.prefix);
  }
}

TEST(LabelNumbering, NumbersAndTheirWidthsFitTheLabelField) {
  struct Row {
    std::string prefix;
    int64_t number;
    int width;
    const char* label;
  };
  // The width is the digit count of the argument: 3 + 1 = 4 has one digit, so no padding, while 99
  // + 1 = 100 has three, so 1 becomes 001. Width 0 means no padding. The field takes 16 bytes, so
  // a 15-byte prefix with 100 keeps just the 1. In the last row the literal is split because a hex
  // escape would otherwise swallow the 7.
  const Row rows[] = {
      {"chan", 1, labels::DecimalDigits(3 + 1), "chan1"},
      {"chan", 1, labels::DecimalDigits(99 + 1), "chan001"},
      {"chan", 99, labels::DecimalDigits(99 + 1), "chan099"},
      {"ref", 17, 0, "ref17"},
      {"ref", 0, 0, "ref0"},
      {"sixteen-chars-16", 100, 0, "sixteen-chars-16"},
      {"fifteen-chars15", 100, 0, "fifteen-chars151"},
      {"abcdefghijklmn\xc3\xa9", 5, 0, "abcdefghijklmn\xc3\xa9"},  // 16 bytes, the number cut off
      {"abcdefghijklmnop", 0, 0, "abcdefghijklmnop"},
      {"abcdefghijklm\xc3\xa9", 7, 0, "abcdefghijklm\xc3\xa9" "7"},  // 15 bytes + 1 digit
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(labels::NumberedLabel(row.prefix, row.number, row.width), row.label);
  }
  // The leading zero does not make the number octal, and a label without final digits counts as 0.
  EXPECT_EQ(labels::TrailingNumber("chan017"), 17);
  EXPECT_EQ(labels::TrailingNumber("hp"), 0);
  EXPECT_EQ(labels::TrailingNumber("99999999999999"), INT_MAX);  // held to int
  // Digits inside the label stay; just the run at its end goes.
  EXPECT_EQ(labels::WithoutTrailingDigits("a1b22"), "a1b");
}

class LabelsTest : public OptiformWorld {
 protected:
  void Label(uint32_t chan, const char* label) { qzSetFieldText(Chan(chan).label, label); }
  // Channel -> the label and user flags each label request carried, in sending order.
  std::vector<std::pair<uint32_t, std::string>> SentLabels(std::map<uint32_t, uint32_t>* flags = nullptr) {
    std::vector<std::pair<uint32_t, std::string>> sent;
    for (const qzPKT_CHANINFO& r : ChanRequests(TakeSent(), qzTYPE_CHANINFO_LABEL_SET)) {
      const uint32_t chan = qzGetSystemChan(r.header.instrument + 1u, r.chan);
      // A label of 16 bytes fills the field with no terminator, so the length is bounded by the
      // field's size.
      sent.emplace_back(chan, std::string(r.label, strnlen(r.label, sizeof r.label)));
      // The flags are gathered in the same pass because the requests are gone once taken.
      if (flags) (*flags)[chan] = r.userflags;
    }
    return sent;
  }
};

using Sent = std::vector<std::pair<uint32_t, std::string>>;

TEST_F(LabelsTest, SchemesSendOneLabelPerChannelWithItsOwnUserFlags) {
  Label(1, "chan1");
  Label(2, "chan2");
  Label(3, "chan3");
  // One channel alone gets flags, so a request that copied them from a neighbour, or dropped them,
  // would show.
  Chan(2).userflags = 0x55;
  struct Row {
    int radio;
    const char* prefix;  // null: the detected one
    Sent sent;
  };
  // The terminal numbers 5, 6 and 1 differ from the channel numbers 1, 2 and 3, so that row fails
  // if the scheme mixes the two up. The sequential row sets no prefix and keeps the detected
  // "chan".
  const Row rows[] = {
      {CDlgLabelOptions::kSequentialId, nullptr, {{1, "chan1"}, {2, "chan2"}, {3, "chan3"}}},
      {CDlgLabelOptions::kChanIdId, "e", {{1, "e1"}, {2, "e2"}, {3, "e3"}}},
      {CDlgLabelOptions::kTerminalId, "pin", {{1, "pin5"}, {2, "pin6"}, {3, "pin1"}}},
      {CDlgLabelOptions::kCurrentId, "ref", {{1, "ref1"}, {2, "ref2"}, {3, "ref3"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.radio);
    CDlgLabelOptions dialog(nullptr, {1, 2, 3});
    ASSERT_TRUE(dialog.Create());
    // Still "chan" in each round: the requests of the round before did not change the stored
    // labels.
    EXPECT_EQ(std::string(dialog.GetDlgItem(CDlgLabelOptions::kPrefixId)->GetWindowText()), "chan");
    EXPECT_FALSE(Item(dialog, CDlgLabelOptions::kStartId)->isEnabled());
    ClickItem(dialog, row.radio);
    EXPECT_EQ(Item(dialog, CDlgLabelOptions::kStartId)->isEnabled(), row.radio == CDlgLabelOptions::kSequentialId);
    if (row.prefix) TypeInto(dialog, CDlgLabelOptions::kPrefixId, row.prefix);
    ClickItem(dialog, IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible());
    std::map<uint32_t, uint32_t> flags;
    EXPECT_EQ(SentLabels(&flags), row.sent);
    EXPECT_EQ(flags[2], 0x55u);
    EXPECT_EQ(flags[1], 0u);
  }
}

TEST_F(LabelsTest, CurrentNumberingAndChannelIdsAcrossProcessors) {
  Label(1, "chan017");
  Label(2, "hp");
  CDlgLabelOptions current(nullptr, {1, 2});
  ASSERT_TRUE(current.Create());
  EXPECT_EQ(std::string(current.GetDlgItem(CDlgLabelOptions::kPrefixId)->GetWindowText()), "");
  TypeInto(current, CDlgLabelOptions::kPrefixId, "ref");
  ClickItem(current, CDlgLabelOptions::kApplyId);
  // The number is read from the end of the current label and written without padding: 017 gives
  // 17, and "hp" has none and gives 0.
  EXPECT_EQ(SentLabels(), (Sent{{1, "ref17"}, {2, "ref0"}}));
  EXPECT_TRUE(current.IsWindowVisible());  // Apply leaves it open

  Label(9, "far9");
  Label(10, "far10");
  CDlgLabelOptions ids(nullptr, {9, 10});
  ASSERT_TRUE(ids.Create());
  EXPECT_EQ(std::string(ids.GetDlgItem(CDlgLabelOptions::kPrefixId)->GetWindowText()), "far");
  ClickItem(ids, CDlgLabelOptions::kChanIdId);
  ClickItem(ids, IDOK);
  // The channel id is the system-wide number, 9 and 10, not the number within the second
  // processor. It is not padded either, although the two differ in length.
  EXPECT_EQ(SentLabels(), (Sent{{9, "far9"}, {10, "far10"}}));

  // A prefix that fills the field leaves no room for the number, and no terminator.
  CDlgLabelOptions full(nullptr, {9});
  ASSERT_TRUE(full.Create());
  TypeInto(full, CDlgLabelOptions::kPrefixId, "sixteen-chars-16 and more");  // the edit takes 16
  ClickItem(full, CDlgLabelOptions::kChanIdId);
  ClickItem(full, IDOK);
  EXPECT_EQ(SentLabels(), (Sent{{9, "sixteen-chars-16"}}));
}

TEST_F(LabelsTest, UntouchedOkSendsNothingAndABadStartNumberIsRefused) {
  Label(1, "chan1");
  Label(2, "chan2");
  {
    CDlgLabelOptions untouched(nullptr, {1, 2});
    ASSERT_TRUE(untouched.Create());
    // No scheme has been chosen, so OK closes the dialog without renaming anything.
    ClickItem(untouched, IDOK);
    EXPECT_FALSE(untouched.IsWindowVisible());
    EXPECT_TRUE(SentLabels().empty());
  }
  // Zero, text without a number, and 65536, one more than 16 bits can hold.
  for (const char* bad : {"0", "x", "65536"}) {
    SCOPED_TRACE(bad);
    MessageBoxRecorder boxes;
    CDlgLabelOptions dialog(nullptr, {1, 2});
    ASSERT_TRUE(dialog.Create());
    ClickItem(dialog, CDlgLabelOptions::kSequentialId);
    TypeInto(dialog, CDlgLabelOptions::kStartId, bad);
    ClickItem(dialog, CDlgLabelOptions::kApplyId);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(SentLabels().empty());
    // OK meets the same refusal as Apply: a second box, nothing sent, and the dialog stays open
    // for a correction.
    ClickItem(dialog, IDOK);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(SentLabels().empty());

    TypeInto(dialog, CDlgLabelOptions::kStartId, "9");
    ClickItem(dialog, CDlgLabelOptions::kApplyId);
    // Numbering two channels from 9 reaches 10, so both numbers take two digits and 9 becomes 09.
    EXPECT_EQ(SentLabels(), (Sent{{1, "chan09"}, {2, "chan10"}}));
    ClickItem(dialog, IDOK);  // the start number read back again: the same labels
    EXPECT_EQ(SentLabels(), (Sent{{1, "chan09"}, {2, "chan10"}}));
    EXPECT_EQ(boxes.boxes.size(), 2u);
  }
}

TEST_F(LabelsTest, EditButtonOpensTheLabelDialogForTheDialogsChannels) {
  Label(1, "chan1");
  Label(2, "chan2");
  CDlgDigIn owner(nullptr, {1, 2});
  ASSERT_TRUE(owner.Create());
  ASSERT_TRUE(Item(owner, CCtrlManyChanListenerDialog::kEditButtonId)->isVisible());
  bool seen = false;
  // The click below does not return until the label dialog closes, so the work inside it is queued
  // beforehand and runs from the modal dialog's own event loop.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->windowTitle().toStdString(), "Label Options");
    auto* labelDialog = dynamic_cast<CDialog*>(CWnd::FromWidget(modal));
    ASSERT_NE(labelDialog, nullptr);
    // Set after the assertions, because a failed ASSERT leaves just this lambda; the check on seen
    // after the click then reports it.
    seen = true;
    EXPECT_EQ(std::string(labelDialog->GetDlgItem(CDlgLabelOptions::kPrefixId)->GetWindowText()), "chan");
    ClickItem(*labelDialog, CDlgLabelOptions::kChanIdId);
    TypeInto(*labelDialog, CDlgLabelOptions::kPrefixId, "tet");
    ClickItem(*labelDialog, IDOK);
  });
  ClickItem(owner, CCtrlManyChanListenerDialog::kEditButtonId);
  EXPECT_TRUE(seen);
  // The label dialog received the owner's channels 1 and 2, and its requests went out while the
  // owner stayed open.
  EXPECT_EQ(SentLabels(), (Sent{{1, "tet1"}, {2, "tet2"}}));
  EXPECT_TRUE(owner.IsWindowVisible());
}

}  // namespace labels_test
}  // namespace optiform_test
