// The general channel, comment and session dialogs.

#include "Optiform/CDlgComment.h"
#include "Optiform/CDlgGeneral.h"
#include "Optiform/CDlgMindaraSession.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzMessageRecords.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace optiform_test {
namespace {

class SmallDialogsTest : public OptiformWorld {
 protected:
  // The comment packets sent so far.
  std::vector<qzPKT_COMMENT> SentComments() {
    // The copy is bounded by both the record and the packet, whose size counts 4-byte words. The
    // record starts zeroed, so what a short packet does not carry reads as zero. Taking the
    // packets also empties the list, which lets the tests with several rows count each row's
    // comments alone.
    std::vector<qzPKT_COMMENT> comments;
    for (const Packet& packet : TakeSent()) {
      EXPECT_EQ(instlib::testing::Header(packet)->type, qzTYPE_COMMENT_SET);
      qzPKT_COMMENT comment{};
      std::memcpy(&comment, packet.data(), std::min(sizeof comment, packet.size() * 4));
      comments.push_back(comment);
    }
    return comments;
  }
  static QPlainTextEdit* Editor(CDialog& dialog) {
    return qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(CDlgComment::kCommentEditId)->GetWidget());
  }
};

TEST_F(SmallDialogsTest, GeneralDialogShowsWhereItsChannelsSit) {
  struct Row {
    std::vector<int> channels;
    const char* location;
  };
  // The text gets wider as the channels have less in common: one channel shows bank and pin, two
  // on a bank drop the pin, and channels 1 and 3 show just the amplifier. Adding channel 4 to
  // those two leaves only the processor's name.
  for (const Row& row : {Row{{1}, "Bank: A   Pin: 5"}, Row{{1, 2}, "Bank: A "}, Row{{1, 3}, "Front End Amplifier"},
                         Row{{4, 1, 3}, "NSP: Test Processor One"}, Row{{9, 1}, "Front End Amplifier"}}) {
    CDlgGeneral dialog(nullptr, row.channels);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(std::string(dialog.GetDlgItem(CDlgGeneral::kLocationId)->GetWindowText()), row.location);
  }
}

TEST_F(SmallDialogsTest, GeneralDialogSendsTheLabelButNotTheEnabledBox) {
  CDlgGeneral dialog(nullptr, {2});
  ASSERT_TRUE(dialog.Create());
  auto* label = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CCtrlManyChanListenerDialog::kLabelEditId)->GetWidget());
  EXPECT_EQ(label->text().toStdString(), "elec2");
  // A click on the box alone gives Apply nothing to send. The check comes before the label is
  // edited, so that a request caused by the box could not hide behind the label's.
  QTest::mouseClick(dialog.GetDlgItem(CDlgGeneral::kEnabledId)->GetWidget(), Qt::LeftButton);
  QTest::mouseClick(dialog.GetDlgItem(CDlgGeneral::kApplyId)->GetWidget(), Qt::LeftButton);
  EXPECT_TRUE(TakeSent().empty());

  label->setFocus();
  label->selectAll();
  QTest::keyClicks(label, "a label longer than sixteen");
  QTest::mouseClick(dialog.GetDlgItem(CDlgGeneral::kApplyId)->GetWidget(), Qt::LeftButton);
  const std::vector<Packet> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  const auto* request = reinterpret_cast<const qzPKT_CHANINFO*>(sent[0].data());
  EXPECT_EQ(request->header.type, 0xC1);
  EXPECT_EQ(request->chan, 2u);
  // The label field has 16 bytes and the last is kept for the ending null, so 15 characters
  // remain, the last of them a blank. strnlen keeps the read inside the field even if that null
  // were absent.
  EXPECT_EQ(std::string(request->label, strnlen(request->label, 16)), "a label longer ");
  EXPECT_TRUE(dialog.IsWindowVisible());  // Apply leaves the dialog open
}

TEST_F(SmallDialogsTest, ModelessCommentSendsTheTextWithTheTimeItOpenedAndGoes) {
  SetSpikeLength(48);
  // This packet moves the processor's time to 1000 before the dialog is built. The later one at
  // 5000 arrives before OK, so the comment can only carry 1000 if the dialog took the time when it
  // opened.
  Send(instlib::testing::MakePacket(qzCHID_CONFIG, 0x01, 1, {}, 1000));
  auto* dialog = new CDlgComment(nullptr, "", 0, -1, -1);
  ASSERT_TRUE(dialog->CreateModeless(nullptr));
  // The test never deletes the dialog: it goes by itself after OK. The QPointer turns null when
  // the window is destroyed, which gives the loop below something to wait for without touching
  // `dialog` again.
  QPointer<QWidget> window = dialog->GetWidget();
  Send(instlib::testing::MakePacket(qzCHID_CONFIG, 0x01, 1, {}, 5000));  // later than the opening

  QPlainTextEdit* editor = Editor(*dialog);
  QTest::keyClicks(editor, "first line");
  // Ctrl+Enter breaks the line, while Enter alone would already send the comment. The blanks typed
  // after "second" are trimmed before sending.
  QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClicks(editor, "second   ");
  QTest::keyClick(editor, Qt::Key_Return);  // Enter presses OK
  ASSERT_TRUE(PumpUntil([&] { return window.isNull(); }));

  const std::vector<qzPKT_COMMENT> comments = SentComments();
  ASSERT_EQ(comments.size(), 1u);
  const qzPKT_COMMENT& comment = comments[0];
  const uint64_t opened = comment.timeStarted;  // a packed field: read it by value
  EXPECT_EQ(opened, 1000u);
  EXPECT_EQ(comment.charset, 0);
  EXPECT_EQ(comment.rgba, 0u);
  EXPECT_STREQ(comment.comment, "first line\nsecond");
  // The text has 10 + 1 + 6 = 17 characters. (17 + 4) >> 2 = 5 words hold it with its ending null,
  // and 4 more are added for the rest of the record, which makes 9.
  EXPECT_EQ(comment.header.dlen, ((17 + 4) >> 2) + 4);
}

TEST_F(SmallDialogsTest, AnEmptyLineEndsTheCommentAndBlanksSendNothing) {
  struct Row {
    const char* typed;
    const char* sent;  // null: nothing
  };
  for (const Row& row : {Row{"note", "note"}, Row{"   ", nullptr}}) {
    SCOPED_TRACE(row.typed);
    CDlgComment dialog(nullptr, "", 0, -1, -1);
    ASSERT_TRUE(dialog.Create());
    QPlainTextEdit* editor = Editor(dialog);
    QTest::keyClicks(editor, row.typed);
    // The first Ctrl+Enter opens an empty line and the dialog stays. The second, pressed on that
    // empty line, closes it as OK does. Blanks alone close the dialog too but leave nothing to
    // send.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(dialog.IsWindowVisible());
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(dialog.IsWindowVisible());
    const std::vector<qzPKT_COMMENT> comments = SentComments();
    if (!row.sent) {
      EXPECT_TRUE(comments.empty());
      continue;
    }
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_STREQ(comments[0].comment, row.sent);
  }
}

TEST_F(SmallDialogsTest, CommentTextIsHeldToWhatThePacketCarries) {
  struct Row {
    uint32_t spikeLength;  // 0: no system record
    size_t limit;
  };
  // The limit is twice the spike length but at most 127 bytes: 48 gives 96, while 128 would give
  // 256 and is held to 127. Without a system record the limit is 127 as well.
  for (const Row& row : {Row{48, 96}, Row{128, 127}, Row{0, 127}}) {
    SCOPED_TRACE(row.spikeLength);
    // The rows share one configuration, so the last row has to clear the record that the earlier
    // ones filled in.
    if (row.spikeLength) SetSpikeLength(row.spikeLength);
    else std::memset(&cfg->sysinfo, 0, sizeof cfg->sysinfo);
    CDlgComment dialog(nullptr, "", 0, -1, -1);
    ASSERT_TRUE(dialog.Create());
    QPlainTextEdit* editor = Editor(dialog);
    QTest::keyClicks(editor, QString(200, 'x'));
    EXPECT_EQ(size_t(editor->toPlainText().size()), row.limit);
    // A character of two bytes is never cut in half.
    editor->setPlainText(QString(int(row.limit) - 1, 'y') + QString::fromUtf8("\xc3\xa9"));
    // The last character needs two bytes where one is left. For a limit of 96 that is 95 + 2 = 97,
    // so the whole character is dropped and 95 bytes stay.
    EXPECT_EQ(editor->toPlainText().toUtf8().size(), int(row.limit) - 1);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    const std::vector<qzPKT_COMMENT> comments = SentComments();
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(strnlen(comments[0].comment, sizeof comments[0].comment), row.limit - 1);
  }
}

TEST_F(SmallDialogsTest, CommentOpensWhereItIsAskedToAndRunsModally) {
  CDlgComment placed(nullptr, "", 0, 30, 40);
  ASSERT_TRUE(placed.Create());
  EXPECT_EQ(placed.GetWidget()->pos(), QPoint(30, 40));
  // Only a point with both coordinates at least 0 moves the dialog.
  CDlgComment unplaced(nullptr, "", 0, -1, -1);
  ASSERT_TRUE(unplaced.Create());
  CDlgComment halfPlaced(nullptr, "", 0, -1, 40);
  ASSERT_TRUE(halfPlaced.Create());
  EXPECT_EQ(halfPlaced.GetWidget()->pos(), unplaced.GetWidget()->pos());

  CDlgComment modal(nullptr, "preset", 0, -1, -1);
  // DoModal does not return until the dialog ends, so the key press must be queued first. The
  // timer fires once the modal loop runs, and Enter then ends that loop with IDOK.
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(Editor(modal)->toPlainText().toStdString(), "preset");
    QTest::keyClick(Editor(modal), Qt::Key_Return);
  });
  EXPECT_EQ(modal.DoModal(), IDOK);
  const std::vector<qzPKT_COMMENT> comments = SentComments();
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_STREQ(comments[0].comment, "preset");
}

TEST_F(SmallDialogsTest, SessionDialogRefusesEmptyAndUnsafeFields) {
  struct Row {
    const char* patient;
    const char* cable;
    const char* box;  // null: accepted
  };
  // Each refused row breaks one rule, so the box text shows which check spoke and which field it
  // names. The last row shows that a single dot is allowed: only two in a row are refused.
  const Row rows[] = {
      {"", "SN-1", "Enter data into both fields"},
      {"P-17", "", "Enter data into both fields"},
      {"..up", "SN-1", "The Patient ID names the session folder, so it may not contain \"..\"."},
      {"a/b", "SN-1", "The Patient ID names the session folder, so it may not contain \\ or /."},
      {"P-17", "x\\y", "The Cable S/N names the session folder, so it may not contain \\ or /."},
      {"P\t17", "SN-1", "The Patient ID names the session folder, so it may not contain control characters."},
      {"P-17.2", "SN-1", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.patient);
    // A new recorder for each row makes the count of boxes start at 0, so one refusal must show
    // exactly one box.
    platform::ui::testing::MessageBoxRecorder boxes;
    CDlgMindaraSession dialog(nullptr);
    dialog.m_strPatientId = row.patient;
    dialog.m_strCableSN = row.cable;
    ASSERT_TRUE(dialog.Create());
    QTest::mouseClick(dialog.GetDlgItem(IDOK)->GetWidget(), Qt::LeftButton);
    if (!row.box) {
      EXPECT_TRUE(boxes.boxes.empty());
      EXPECT_FALSE(dialog.IsWindowVisible());
      EXPECT_EQ(std::string(dialog.m_strPatientId), row.patient);
      continue;
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, row.box);
    // A refusal leaves the dialog open, so the operator can correct the field. Only the accepted
    // row above closes it.
    EXPECT_TRUE(dialog.IsWindowVisible());
  }
}

}  // namespace
}  // namespace optiform_test
