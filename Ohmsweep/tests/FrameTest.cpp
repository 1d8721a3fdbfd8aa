// The impedance program's main window offscreen on a test instance of 96 front-end
// channels: the grid's tool bar with hold, the load-level tool bar, the Edit menu's bad
// channels, the selection keys, the stored "Selection", View > Status Bar, and values
// that fit their cells at the window's first size. No start-up wizard runs: the tests
// drive the window themselves.

#include "ChannelGrid/tests/GridTesting.h"
#include "Ohmsweep/MainFrame.h"
#include "Optiform/CDlgMindaraSession.h"
#include "Optiform/testing/SessionDialogResponder.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzPacket.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Registry.h"
#include "platform/ui/testing/UiTest.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using platform::ui::testing::PumpUntil;

constexpr const char* kGeneral = "Software\\Veltrane\\Ohmsweep\\General";

// Closes a wizard page that opens while it lives, so that a test reports the page
// instead of waiting on it.
struct WizardGuard {
  WizardGuard() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        opened = true;
        modal->close();
      }
    });
    timer.start(100);
  }
  bool opened = false;
  QTimer timer;
};

class OhmsweepFrameTest : public ::testing::Test {
 protected:
  OhmsweepFrameTest() {
    platform::ui::testing::TestApplication();
    grid::testing::FillFrontEndChannels(instance, 1, 96);
    app.SetArguments({"Ohmsweep"});
    app.InitApp("Ohmsweep");
  }
  ~OhmsweepFrameTest() override { Close(); }

  CMainFrame& Open() {
    frame = std::make_unique<CMainFrame>(app, ohmsweep::RunWords{});
    EXPECT_TRUE(frame->CreateFrame());
    View().KillTimer(kTimerStart);  // no start-up wizard
    frame->ShowWindow(SW_SHOW);
    instance.DrainLocal();
    return *frame;
  }
  void Close() {
    if (!frame || !frame->IsWindow()) return;
    View().StopDataThread();
    frame->DestroyWindow();
  }
  CViewOhmsweep& View() { return *frame->GetView(); }
  void Command(UINT id) { frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // Impedances in kOhm of channels 1.. (0: not measured).
  void SetImpedances(const std::vector<double>& impedances) {
    for (uint32_t c = 1; c <= 96; ++c)
      View().Session().Measurement().Cell(c)->SetValues(0.0, c <= impedances.size() ? impedances[c - 1] : 100.0);
  }
  // The channels whose spike extraction went off in the channel packets sent since the last call.
  std::vector<uint32_t> ExtractionSwitchedOff() {
    std::vector<uint32_t> channels;
    for (const auto& packet : instance.DrainGlobal()) {
      const auto* record = reinterpret_cast<const qzPKT_CHANINFO*>(packet.data());
      if (record->header.type == qzTYPE_CHANINFO_SPIKE_SET && (record->spkopts & qzSPKOPT_EXTRACT) == 0)
        channels.push_back(record->chan);
    }
    return channels;
  }

  instlib::testing::TestInstance instance;
  COvoApp app;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(OhmsweepFrameTest, TheToolBarIsTheGridsWithHoldFirst) {
  CMainFrame& main = Open();
  CToolBar& bar = main.GetToolBar();
  const std::vector<UINT> expected = {grid::ID_HOLD,
                                      0,
                                      grid::ID_LOAD_MAPFILE_TOOL,
                                      grid::ID_LOAD_DEFAULT_MAPFILE_TOOL,
                                      grid::ID_MAPFILE_INFO_TOOL,
                                      grid::ID_TITLE_LARGER,
                                      grid::ID_TITLE_SMALLER,
                                      0,
                                      grid::ID_REFRESH_SCREEN,
                                      0,
                                      grid::ID_MAGNIFY_TOOL,
                                      0,
                                      grid::ID_BROADCAST_SELECTION_TOOL};
  ASSERT_EQ(bar.GetCount(), int(expected.size()));
  for (int i = 0; i < bar.GetCount(); ++i) EXPECT_EQ(bar.GetItemID(i), expected[size_t(i)]) << i;

  // Hold is reached from the bar and the button shows it.
  Command(grid::ID_HOLD);
  EXPECT_TRUE(View().hold);
  EXPECT_TRUE(bar.GetToolBarCtrl().IsButtonChecked(grid::ID_HOLD));
  Command(grid::ID_HOLD);
  EXPECT_FALSE(View().hold);
  EXPECT_FALSE(bar.GetToolBarCtrl().IsButtonChecked(grid::ID_HOLD));
}

TEST_F(OhmsweepFrameTest, TheStatusToolBarShowsTheHighestLoadLevel) {
  CMainFrame& main = Open();
  CStatusToolbar reference;
  ASSERT_TRUE(reference.CreateEx(&main));
  ASSERT_TRUE(main.LevelBar().IsWindow());
  EXPECT_TRUE(main.LevelBar().IsWindowVisible());
  // Beside the main tool bar, on its row.
  CRect tools, level;
  main.GetToolBar().GetWindowRect(&tools);
  main.LevelBar().GetWindowRect(&level);
  EXPECT_EQ(level.top, tools.top);
  EXPECT_GE(level.left, tools.right);
  for (unsigned level : {2u, 0u, 3u}) {
    View().ReportLoadLevel(level);
    reference.Update(qzLevelOfConcern(level));
    EXPECT_EQ(main.LevelBar().GetButton().GetIcon(), reference.GetButton().GetIcon()) << level;
  }
  reference.DestroyWindow();
}

TEST_F(OhmsweepFrameTest, TheEditMenuSelectsAndDisablesTheChannelsOutOfRange) {
  CMainFrame& main = Open();
  CMenu* edit = main.GetMenu().GetSubMenu(1);
  ASSERT_TRUE(edit);
  ASSERT_EQ(edit->GetMenuItemCount(), 3);
  EXPECT_EQ(edit->GetMenuItemID(0), UINT(grid::ID_EDIT_SELECT_ALL));
  EXPECT_EQ(edit->GetMenuItemID(1), ID_SELECT_BAD);
  EXPECT_EQ(edit->GetMenuItemID(2), ID_DISABLE_BAD);

  // The headstage limits are 15 and 800 kOhm, both strict; channel 5 is not measured.
  SetImpedances({5.0, 2500.0, 15.0, 800.0, 0.0, 801.0});
  Command(ID_SELECT_BAD);
  EXPECT_EQ(View().model().SelectedChannels(), (std::vector<uint32_t>{1, 2, 6}));
  EXPECT_TRUE(View().Cell(1)->selected);
  EXPECT_EQ(instance.DrainLocal().size(), 1u) << "the selection is shared";

  // Selection off: Select Bad does nothing, Disable Bad still disables.
  Command(grid::ID_CHANNEL_SELECTION);
  Command(ID_SELECT_BAD);
  EXPECT_TRUE(View().model().SelectedChannels().empty());
  instance.DrainGlobal();
  Command(ID_DISABLE_BAD);
  EXPECT_EQ(ExtractionSwitchedOff(), (std::vector<uint32_t>{1, 2, 6}));

  // Closing puts the configuration back and then disables them again.
  View().Session().TakeFirstSnapshot();
  QTimer pressNext;
  QObject::connect(&pressNext, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget())
      if (CWnd* sheet = CWnd::FromWidget(modal))
        if (CWnd* next = sheet->GetDlgItem(ID_WIZNEXT); next && next->GetWidget()->isVisible())
          sheet->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZNEXT, BN_CLICKED), 0);
  });
  pressNext.start(50);
  instance.DrainGlobal();
  ASSERT_TRUE(View().QueryClose());
  pressNext.stop();
  const std::vector<uint32_t> off = ExtractionSwitchedOff();
  ASSERT_GE(off.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(off.end() - 3, off.end()), (std::vector<uint32_t>{1, 2, 6}))
      << "after the restore's records";
}

// On a research cart an attended run is archived too, once the session is named; the
// operator who cancels the dialog gets no archive.
TEST_F(OhmsweepFrameTest, AnAttendedRunOnAResearchCartAsksForTheSessionAndArchives) {
  platform::RegistryTree(instance.environment().machineConfigFolder(), false)
      .SetString("Software\\Veltrane\\GlobalSettings", "CartType", "MINDARA");
  Open();
  SetImpedances({5.0, 250.0});
  const std::string archives = instance.environment().rootFolder() + "/data.archives";
  const auto archived = [&] {
    if (!std::filesystem::exists(archives)) return false;
    for (const auto& file : std::filesystem::recursive_directory_iterator(archives))
      if (file.path().filename().string().find(".TD1.txt") != std::string::npos) return true;
    return false;
  };
  bool cancel = true;
  optiform::testing::SessionDialogResponder answer([&](CDlgMindaraSession& session) {
    optiform::testing::SessionDialogResponder::Type(session, "P7", "C2");
    return !cancel;
  });
  View().ArchiveAttendedRun();
  EXPECT_EQ(answer.asked, 1);
  EXPECT_FALSE(archived());
  cancel = false;
  View().ArchiveAttendedRun();
  answer.Stop();
  EXPECT_EQ(answer.asked, 2);
  EXPECT_TRUE(archived());
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryString("Software\\Veltrane\\GlobalSettings", "PatientId"),
            std::optional<std::string>("P7"));
}

// The grid's context menu, opened again and again: the window stays as it was, and Magnify
// chosen there reaches the grid through the frame, whose tool bar shows it as it does for
// its own button.
TEST_F(OhmsweepFrameTest, TheContextMenusMagnifyShowsOnTheToolBarAndTheWindowStays) {
  CMainFrame& main = Open();
  platform::ui::testing::DeliverPostedMessages();
  const std::string before = platform::ui::testing::Arrangement(main.GetWidget());
  for (bool magnified : {true, false, true}) {
    SCOPED_TRACE(magnified ? "magnified" : "not magnified");
    int untracked = 0;
    const auto magnify = [](const CMenu&) { return UINT(grid::ID_MAGNIFY); };
    EXPECT_EQ(platform::ui::testing::RightClick(View().GetWidget(), QPoint(20, 20), magnify, &untracked), 1);
    EXPECT_EQ(untracked, 0) << "a menu shown past the responder";
    platform::ui::testing::DeliverPostedMessages();
    EXPECT_EQ(View().magnify, magnified);
    EXPECT_EQ(main.GetToolBar().GetToolBarCtrl().IsButtonChecked(grid::ID_MAGNIFY_TOOL), magnified);
    EXPECT_EQ(platform::ui::testing::Arrangement(main.GetWidget()), before);
  }
}

TEST_F(OhmsweepFrameTest, TheSelectionKeysReachTheGridFromTheFrame) {
  Open();
  QTest::mouseClick(View().Cell(9)->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_EQ(View().model().SelectedChannels(), std::vector<uint32_t>{10});
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : View().GetWidget();
  QTest::keyClick(target, Qt::Key_Right);
  EXPECT_EQ(View().model().SelectedChannels(), std::vector<uint32_t>{11});
  QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(View().model().SelectedChannels().size(), 96u);
}

TEST_F(OhmsweepFrameTest, SelectionIsOnOnlyWhenStoredAsOneAndIsKeptOnExit) {
  struct Case {
    const char* name;
    std::optional<uint32_t> stored;
    bool on;
  };
  const Case cases[] = {{"none stored", std::nullopt, true}, {"1", 1u, true}, {"0", 0u, false}, {"2", 2u, false}};
  const auto user = platform::RegistryTree::CurrentUser();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user.Delete(kGeneral, "Selection");
    if (c.stored) user.SetDword(kGeneral, "Selection", *c.stored);
    Open();
    EXPECT_EQ(View().model().selectionOn, c.on);
    if (!c.on) {
      EXPECT_TRUE(View().model().SelectedChannels().empty());
    }
    Close();
    EXPECT_EQ(user.QueryDword(kGeneral, "Selection"), std::optional<uint32_t>(c.on ? 1u : 0u));
  }
  // Switched off by the operator: kept off.
  user.Delete(kGeneral, "Selection");
  Open();
  ASSERT_TRUE(View().model().selectionOn);
  Command(grid::ID_CHANNEL_SELECTION);
  Close();
  EXPECT_EQ(user.QueryDword(kGeneral, "Selection"), std::optional<uint32_t>(0u));
}

TEST_F(OhmsweepFrameTest, ViewStatusBarIsTickedWhileTheBarShows) {
  CMainFrame& main = Open();
  EXPECT_TRUE(main.GetStatusBar().IsWindowVisible());
  QAction* item = main.GetMenu().GetSubMenu(2)->GetQMenu()->actions().value(0);
  ASSERT_TRUE(item);
  ASSERT_EQ(item->text(), "&Status Bar");
  EXPECT_TRUE(item->isChecked());
  Command(ID_VIEW_STATUS_BAR);
  EXPECT_FALSE(main.GetStatusBar().IsWindowVisible());
  EXPECT_FALSE(item->isChecked());
}

// At the window's first size every value is drawn whole inside its cell: the edges of
// the value area stay the cell's background colour.
TEST_F(OhmsweepFrameTest, ValuesFitTheirCellsAtTheFirstWindowSize) {
  Open();
  SetImpedances({5.0, 2500.0, 123.0, 15.0, 799.0});
  View().RepositionCells();
  for (uint32_t channel = 1; channel <= 5; ++channel) {
    SCOPED_TRACE(channel);
    grid::GridCell& cell = *View().Cell(channel - 1);
    cell.UpdateWindow();
    const QImage image = cell.GetPaintedImage();
    const CRect& content = cell.ContentRect();
    ASSERT_GT(content.Width(), 8);
    const QRgb background = image.pixel(content.left, content.top);
    int inked = 0, onEdge = 0;
    for (int y = content.top; y < content.bottom; ++y) {
      for (int x = content.left; x < content.right; ++x) {
        if (image.pixel(x, y) == background) continue;
        ++inked;
        if (x == content.left || x == content.right - 1 || y == content.top || y == content.bottom - 1) ++onEdge;
      }
    }
    EXPECT_GT(inked, 0) << "a value is drawn";
    EXPECT_EQ(onEdge, 0) << "the value is cut at the edge of its cell";
  }
}

// A termination signal that is handled before the start-up timer fires: the start that
// follows opens no wizard (nobody would answer it, and the close would wait for it for
// good) and the program ends.
TEST_F(OhmsweepFrameTest, AProgramEndedBeforeItsStartOpensNoWizardAndCloses) {
  ohmsweep::RunWords background;
  background.background = true;
  frame = std::make_unique<CMainFrame>(app, background);
  ASSERT_TRUE(frame->CreateFrame());
  WizardGuard guard;
  View().Terminate();
  View().SendMessage(WM_TIMER, kTimerStart);  // the start-up timer comes first
  EXPECT_FALSE(guard.opened);
  EXPECT_TRUE(PumpUntil([&] { return !frame->IsWindow(); }, 30000));
}

// Unattended, a run that measured nothing has failed however it ended: its page timed
// out, or a termination signal ended it; the program's status will say so. An attended
// run, whose operator saw how it went, has not. Once the head-stage page has timed out,
// nobody is there: the close puts the channels back and asks nothing more (its closing
// page would have waited as long again for nobody).
TEST_F(OhmsweepFrameTest, AnUnattendedRunThatMeasuredNothingHasFailedHoweverItEnded) {
  struct Case {
    const char* name;
    bool background;
    bool endedFromOutside;
    bool failed;
  };
  for (const Case& c : {Case{"timed out", true, false, true}, Case{"ended by a signal", true, true, true},
                        Case{"attended", false, false, false}}) {
    SCOPED_TRACE(c.name);
    ohmsweep::RunWords words;
    words.background = c.background;
    frame = std::make_unique<CMainFrame>(app, words);
    ASSERT_TRUE(frame->CreateFrame());
    View().KillTimer(kTimerStart);
    View().limits.unattended = true;  // the head-stage page's operator never comes
    View().limits.operatorTimeoutMs = 300;
    QTimer signal;
    signal.setSingleShot(true);
    QObject::connect(&signal, &QTimer::timeout, [&] { View().Terminate(); });
    if (c.endedFromOutside) signal.start(50);
    View().RunMeasurementWizard();
    EXPECT_EQ(View().RunFailed(), c.failed);
    if (c.background && !c.endedFromOutside) {
      // The run closes its program: no closing page opens.
      WizardGuard guard;
      EXPECT_TRUE(PumpUntil([&] { return !frame->IsWindow(); }, 30000));
      EXPECT_FALSE(guard.opened) << "the closing page asked nobody";
    }
    Close();
  }
}

}  // namespace
