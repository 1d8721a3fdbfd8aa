// The recording window's dialogs on the offscreen platform: remote-control setup with its
// hexadecimal edits and bit form, the storage options' split calculator, the help box
// that sizes itself to its text, and the remote setup reached from the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "File/FileDialogs.h"
#include "File/FileDlg.h"
#include "File/FileResource.h"
#include "File/core/RecorderTexts.h"
#include "File/core/tests/RecorderTestSupport.h"
#include "platform/ui/testing/TextFits.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::TestApplication;

// The control must exist in the dialog. The cast is checked at run time, so a control backed by
// another widget class gives null rather than a wrong pointer.
template <typename T>
T* WidgetOf(CWnd& dialog, int id) {
  return dynamic_cast<T*>(dialog.GetDlgItem(id)->GetWidget());
}

// Chooses an entry of a drop-down as the operator would.
void Choose(CWnd& dialog, int id, int index) {
  auto* combo = WidgetOf<QComboBox>(dialog, id);
  combo->setCurrentIndex(index);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by hand
  // for handlers that listen to it.
  emit combo->activated(index);
}

std::string Text(CWnd& dialog, int id) { return dialog.GetDlgItem(id)->GetWindowText().c_str(); }

// The members are filled before Create, which shows them in the controls, and are read back at the
// end with UpdateData(TRUE). The arrays are indexed by rule: slot 0 is Start, 1 is Stop and 2 is
// Pause On, so the 00FF of slot 1 appears in the Stop mask.
TEST(FileDialogs, TheRemoteSetupTakesHexDigitsOnlyAndOffersTheBitForm) {
  TestApplication();
  CRemoteCtrlDlg dialog;
  dialog.m_strMask = {"0001", "00FF", "FFFF", "FFFF"};
  dialog.m_strValue = {"0001", "0041", "0000", "0000"};
  dialog.m_nMode = {filecore::kRemoteDigital, filecore::kRemoteSerial, 0, 0};
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Text(dialog, IDC_REMOTE_MASK_STOP), "00FF");
  auto* modes = WidgetOf<QComboBox>(dialog, IDC_REMOTE_MODE_START);
  ASSERT_EQ(modes->count(), 4);
  EXPECT_EQ(modes->itemText(3).toStdString(), "Digital Bit Input");
  EXPECT_FALSE(dialog.GetDlgItem(IDC_REMOTE_MASK_PAUSE_ON)->IsWindowEnabled());  // disabled rule

  // The hexadecimal edits drop every other character.
  auto* mask = WidgetOf<QLineEdit>(dialog, IDC_REMOTE_MASK_STOP);
  mask->clear();
  // The g and the hyphen are dropped and the case of the rest is kept, leaving 0A1f. Backspace has
  // to pass the same filter, or the operator could not correct an entry.
  QTest::keyClicks(mask, "g-0A1f");
  EXPECT_EQ(mask->text().toStdString(), "0A1f");
  QTest::keyClick(mask, Qt::Key_Backspace);
  EXPECT_EQ(mask->text().toStdString(), "0A1");

  // Pause On in the bit form: D3 High is mask and value 0008, Low leaves the value 0000;
  // choosing a mode turns remote control on.
  Choose(dialog, IDC_REMOTE_MODE_PAUSE_ON, filecore::kRemoteDigitalBit);
  EXPECT_TRUE(dialog.IsDlgButtonChecked(IDC_REMOTE_ENABLE));
  EXPECT_TRUE(dialog.GetDlgItem(IDC_REMOTE_BIT_PAUSE_ON)->IsWindowVisible());
  EXPECT_FALSE(dialog.GetDlgItem(IDC_REMOTE_MASK_PAUSE_ON)->IsWindowVisible());
  EXPECT_EQ(WidgetOf<QComboBox>(dialog, IDC_REMOTE_BIT_PAUSE_ON)->currentText().toStdString(), "D0");
  // Entry 3 stands for bit D3, and 1 << 3 is 8, hence the mask 0008. At level High the value
  // equals the mask.
  Choose(dialog, IDC_REMOTE_BIT_PAUSE_ON, 3);
  Choose(dialog, IDC_REMOTE_LEVEL_PAUSE_ON, 1);
  EXPECT_EQ(Text(dialog, IDC_REMOTE_MASK_PAUSE_ON), "0008");
  EXPECT_EQ(Text(dialog, IDC_REMOTE_VALUE_PAUSE_ON), "0008");
  Choose(dialog, IDC_REMOTE_LEVEL_PAUSE_ON, 0);
  EXPECT_EQ(Text(dialog, IDC_REMOTE_VALUE_PAUSE_ON), "0000");
  // The mask edit is hidden in the bit form but still holds the text the bit choice wrote, so the
  // transfer brings 0008 into the member.
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.m_nMode[2], filecore::kRemoteDigitalBit);
  EXPECT_EQ(std::string(dialog.m_strMask[2].c_str()), "0008");
  dialog.DestroyWindow();
}

// The rate is given in kB a second and the size in MB: 60 s * 2048 / 1024 = 120 MB. The size
// follows the seconds as they are typed, while the way back from size to time goes through the
// button.
TEST(FileDialogs, TheStorageOptionsWorkOutTheSizeAndTimeOfAPiece) {
  TestApplication();
  filecore::FileSettings settings;
  settings.fileSplitInterval = 60;
  TrainOptsDlg dialog(settings, 2048, false);  // 2 MB a second
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Text(dialog, IDC_SPLIT_MEGABYTES), "120");
  EXPECT_FALSE(dialog.GetDlgItem(IDC_DISABLE_RAW)->IsWindowVisible());
  auto* seconds = WidgetOf<QLineEdit>(dialog, IDC_SPLIT_SECONDS);
  seconds->clear();
  QTest::keyClicks(seconds, "600");
  EXPECT_EQ(Text(dialog, IDC_SPLIT_MEGABYTES), "1200");
  // 10 MB * 1024 / 2048 kB a second gives 5 seconds.
  dialog.SetDlgItemText(IDC_SPLIT_MEGABYTES, "10");
  QTest::mouseClick(WidgetOf<QWidget>(dialog, IDC_CALCULATE_TIME), Qt::LeftButton);
  EXPECT_EQ(Text(dialog, IDC_SPLIT_SECONDS), "5");
  dialog.CheckDlgButton(IDC_REMOVE_NOISE, BST_CHECKED);
  // The split time and the check box reach Settings() through this transfer, so it comes before
  // they are read.
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.Settings().fileSplitInterval, 5u);
  EXPECT_TRUE(dialog.Settings().removeNoise);
  dialog.DestroyWindow();

  // Without a measured rate the time is the size in kB.
  TrainOptsDlg idle(settings, 0, true);
  ASSERT_TRUE(idle.Create());
  EXPECT_TRUE(idle.GetDlgItem(IDC_DISABLE_RAW)->IsWindowVisible());
  // 3 MB is 3 * 1024 = 3072 kB, and that number appears as the seconds.
  idle.SetDlgItemText(IDC_SPLIT_MEGABYTES, "3");
  QTest::mouseClick(WidgetOf<QWidget>(idle, IDC_CALCULATE_TIME), Qt::LeftButton);
  EXPECT_EQ(Text(idle, IDC_SPLIT_SECONDS), "3072");
  idle.DestroyWindow();
}

TEST(FileDialogs, TheHelpBoxWrapsALongTextAndWithoutTextHoldsOnlyItsIconAndButton) {
  TestApplication();
  // The upper limit for the text's width scales with the screen, half of its usable width plus 100
  // pixels, so the test does not depend on one screen size.
  const int widest = QApplication::primaryScreen()->availableGeometry().width() / 2 + 100;
  CFileSpecInfoDlg help;
  help.SetTitle("File Type Information");
  help.SetIconByStyle(MB_ICONINFORMATION);
  help.SetIconByStyle(MB_ICONHAND);  // the first icon stays
  std::string longText = FileTypeHelpText(false);
  // Adds 660 characters, so that the text has to wrap whatever the help text's own length.
  for (int k = 0; k < 60; ++k) longText += " more words";
  help.SetText(longText);
  ASSERT_TRUE(help.Create());
  EXPECT_EQ(help.GetWindowText(), "File Type Information");
  ASSERT_NE(help.GetDlgItem(IDC_SPEC_TEXT), nullptr);
  const QWidget* text = help.GetDlgItem(IDC_SPEC_TEXT)->GetWidget();
  EXPECT_LE(text->width(), widest);
  EXPECT_GT(text->height(), 5 * text->fontMetrics().height());  // wrapped over many lines
  platform::ui::testing::ExpectTextsFit(help.GetWidget());
  const QWidget* ok = help.GetDlgItem(IDOK)->GetWidget();
  EXPECT_GE(ok->y(), text->y() + text->height());
  EXPECT_LE(ok->x() + ok->width(), help.GetWidget()->width());
  help.DestroyWindow();

  CFileSpecInfoDlg empty;
  empty.SetIconByStyle(MB_ICONQUESTION);
  ASSERT_TRUE(empty.Create());
  // With no text set the text control is not created at all, so looking it up gives null; the icon
  // is still there.
  EXPECT_EQ(empty.GetDlgItem(IDC_SPEC_TEXT), nullptr);
  ASSERT_NE(empty.GetDlgItem(IDC_SPEC_ICON), nullptr);
  EXPECT_LT(empty.GetWidget()->width(), 200);
  empty.DestroyWindow();
}

// The setup dialog is modal, so the click that opens it does not return until the dialog closes.
// The answers are therefore queued beforehand and run inside the dialog's own event loop.
TEST(FileDialogs, TheWindowsRemoteSetupSetsTheRulesAndWarnsWhenRemoteControlIsOff) {
  TestApplication();
  // Declared before the window so that it is destroyed after it.
  instlib::testing::TestInstance instance;
  filecore::testing::FillSmallInstrument(instance);
  filecore::FileSettings settings;
  settings.filePath = settings.folderPath = instance.environment().folder() + "/data";
  filecore::RecorderSetup setup;
  setup.layout = filecore::Layout::Sessions;
  setup.cartType = "research";
  CFileDlg window(setup, settings, filecore::FileCommandLine{});
  ASSERT_TRUE(window.Create(nullptr));
  std::string labels;
  bool answered = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<CRemoteCtrlDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
    // If another window or none is modal, answered stays false and the assertion after the click
    // reports it.
    if (!dialog) return;
    labels = Text(*dialog, IDC_REMOTE_LABEL_STOP) + "," + Text(*dialog, IDC_REMOTE_LABEL_PAUSE_OFF);
    Choose(*dialog, IDC_REMOTE_MODE_START, filecore::kRemoteDigital);
    dialog->SetDlgItemText(IDC_REMOTE_MASK_START, "1");
    dialog->SetDlgItemText(IDC_REMOTE_VALUE_START, "1");
    // This comes after the mode is chosen, because choosing a mode turns remote control on again.
    dialog->CheckDlgButton(IDC_REMOTE_ENABLE, BST_UNCHECKED);
    answered = true;
    // OK closes the dialog, which lets the mouse click below return.
    dialog->SendMessage(WM_COMMAND, IDOK);
  });
  // In place before the click, so that the warning raised on the way out is recorded.
  MessageBoxRecorder boxes;
  QTest::mouseClick(window.GetDlgItem(IDC_REMOTE_SETUP)->GetWidget(), Qt::LeftButton);
  ASSERT_TRUE(answered);
  EXPECT_EQ(labels, "New Session,Resume");
  // The rules are kept even though remote control is off: the Start rule has its mask and mode,
  // and only the enabled flag is false.
  const filecore::FileSettings kept = window.GetRecorder().CurrentSettings();
  EXPECT_EQ(kept.remote.start.mask, 1);
  EXPECT_EQ(kept.remote.start.mode, filecore::kRemoteDigital);
  EXPECT_FALSE(kept.remote.enabled);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, filecore::kRemoteDisabledText);
  window.EndRecorderWindow();
}

}  // namespace
