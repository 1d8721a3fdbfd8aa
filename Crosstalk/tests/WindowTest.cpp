// The crosstalk program's window offscreen on a test instance: the recording check and
// its Stop Recording request, a whole attended run with its colours and summary, the
// selection and disabling commands and their re-application, closing while recording,
// the restore before closing, and a collection that never completes.

#include "Crosstalk/CrosstalkResource.h"
#include "ChannelGrid/testing/ProgramEnding.h"
#include "Crosstalk/tests/CrosstalkWorld.h"
#include "Optiform/CDlgMindaraSession.h"
#include "Optiform/testing/SessionDialogResponder.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/testing/PlacementTesting.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace crosstalk {
namespace {

using instlib::testing::Packet;
using platform::ui::testing::PumpUntil;
using testing::CrosstalkWorld;

std::vector<uint32_t> SpikeSetChannels(const std::vector<Packet>& packets, bool extractionOff) {
  std::vector<uint32_t> channels;
  for (const Packet& packet : packets) {
    const auto* record = reinterpret_cast<const qzPKT_CHANINFO*>(packet.data());
    if (record->header.type == qzTYPE_CHANINFO_SPIKE_SET &&
        ((record->spkopts & qzSPKOPT_EXTRACT) == 0) == extractionOff)
      channels.push_back(record->chan);
  }
  return channels;
}

CPoint CellCentre(CViewCrosstalk& view, uint32_t channel) {
  CRect rect;
  view.Cell(channel - 1)->GetWindowRect(&rect);
  return CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

TEST(CrosstalkWindow, StartingWhileRecordingWaitsAndStopRecordingAsksEveryRunningInstrument) {
  CrosstalkWorld world;
  world.SetRecording(true);
  world.Open();
  ASSERT_TRUE(PumpUntil([&] { return world.PageIs(PageKind::Recording); }));
  CWizardPage& page = *world.Page();
  EXPECT_NE(page.GetDlgItem(IDC_WIZARD_MESSAGE)->GetWindowText().Find("currently recording"), -1);
  EXPECT_EQ(page.GetDlgItem(IDC_WIZARD_BUTTON)->GetWindowText(), CString("Stop Recording"));
  world.instance.DrainGlobal();
  page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WIZARD_BUTTON, BN_CLICKED), 0);
  std::vector<Packet> sent = world.instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 1u);
  const auto* request = reinterpret_cast<const qzPKT_FILECFG*>(sent[0].data());
  EXPECT_EQ(request->header.type, qzTYPE_FILECFG_SET);
  EXPECT_EQ(request->header.dlen, 196);
  EXPECT_EQ(request->header.instrument, 0);
  EXPECT_EQ(request->options, 0u);
  EXPECT_EQ(request->recording, 0u);
  // Closing while a recording runs closes at once: nothing restored.
  EXPECT_TRUE(world.View().QueryClose());
  world.SetRecording(false);
  EXPECT_TRUE(PumpUntil([&] { return world.PageIs(PageKind::Collect); }, 10000));
}

TEST(CrosstalkWindow, AnAttendedRunColoursTheCellsWritesTheSummaryAndStaysOpen) {
  CrosstalkWorld world;
  world.Open();
  world.Collect();
  ASSERT_TRUE(world.RunEnded());
  CViewCrosstalk& view = world.View();
  EXPECT_EQ(view.Measurement().CellAt(0)->Class(), kClassStrong);
  EXPECT_EQ(view.Measurement().CellAt(4)->State(), kHasCrosstalk);
  EXPECT_EQ(view.Measurement().CellAt(1)->State(), kNoCrosstalk);
  EXPECT_NE(world.Summary().find("Of the 8 channels tested, 2 have crosstalk which is 25.00%."), std::string::npos)
      << world.Summary();
  EXPECT_NE(world.Summary().find("The following channels have crosstalk:\r\n    1 5 "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(world.env.rootFolder() + "/Diagnostics")) << "attended: no diagnostics report";
  EXPECT_TRUE(world.frame->IsWindow());

  // Red for Strong, green for a measured cell without crosstalk.
  for (auto [channel, colour] : {std::pair{1u, 0x0000FFu}, std::pair{2u, 0x00FF00u}}) {
    grid::GridCell& cell = *view.Cell(channel - 1);
    cell.UpdateWindow();
    const QImage image = cell.GetPaintedImage();
    const CRect& content = cell.ContentRect();
    EXPECT_EQ(image.pixel((content.left + content.right) / 2, (content.top + content.bottom) / 2) | 0xFF000000u,
              qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)))
        << channel;
  }
  EXPECT_EQ(ResultColour(kNotMeasured, kClassNone), 0x282828u);
  EXPECT_EQ(ResultColour(kHasCrosstalk, kClassWeak), 0x00FFFFu);
  EXPECT_EQ(ResultColour(kHasCrosstalk, kClassModerate), 0x00A5FFu);

  // The report lists the pair under both channels.
  const std::string path = world.env.rootFolder() + "/saved.txt";
  ASSERT_TRUE(view.SaveValues(path));
  std::ifstream in(path);
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(report.find("              p1c1\t              p1c5\t     Strong\n"), std::string::npos) << report;
  EXPECT_NE(report.find("              p1c5\t              p1c1\t     Strong\n"), std::string::npos) << report;
  // Every measured cell has its line, also those without crosstalk, in channel order.
  std::vector<std::string> labels;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);)
    if (line.find_first_not_of(' ') != std::string::npos && line[line.find_first_not_of(' ')] != '*' &&
        line.substr(0, 18) != std::string(18, ' '))
      labels.push_back(line.substr(0, 18));
  ASSERT_EQ(labels.size(), 8u) << report;
  for (uint32_t channel = 1; channel <= 8; ++channel)
    EXPECT_EQ(labels[channel - 1], std::string(14, ' ') + "p1c" + std::to_string(channel)) << report;
  EXPECT_NE(report.find("              p1c2\t                 -\t       None\n"), std::string::npos) << report;
}

// On a research cart an attended run asks for the missing patient identifier and cable
// serial number, keeps them and archives its report; a name unfit for a folder is
// refused by the dialog until the operator gives a fit one.
TEST(CrosstalkWindow, AnAttendedRunOnAResearchCartAsksForTheSessionAndArchives) {
  CrosstalkWorld world;
  const auto user = platform::RegistryTree::CurrentUser();
  platform::RegistryTree(world.instance.environment().machineConfigFolder(), false)
      .SetString("Software\\Veltrane\\GlobalSettings", "CartType", "Mindara");
  user.SetString("Software\\Veltrane\\GlobalSettings", "PatientId", "P7");
  const std::string archives = world.instance.environment().rootFolder() + "/data.archives";
  const auto archived = [&] {
    if (!std::filesystem::exists(archives)) return false;
    for (const auto& file : std::filesystem::recursive_directory_iterator(archives)) {
      const std::string name = file.path().filename().string();
      if (name.rfind("P7.C2.", 0) == 0 && name.find(".xtalk.txt") != std::string::npos) return true;
    }
    return false;
  };
  platform::ui::testing::MessageBoxRecorder boxes;
  std::vector<std::string> asked;
  bool cancel = false;
  optiform::testing::SessionDialogResponder answer([&](CDlgMindaraSession& session) {
    asked.push_back(optiform::testing::SessionDialogResponder::PatientId(session));
    // First an unfit serial (refused, the dialog stays), then a fit one.
    optiform::testing::SessionDialogResponder::Type(session, nullptr, asked.size() == 1 ? "../C2" : "C2");
    return !cancel;
  });
  world.Open();
  world.Collect();
  // The run's outputs come after its wizard page has gone.
  ASSERT_TRUE(PumpUntil([&] { return archived(); }, 60000));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "P7") << "the dialog opens with the stored values";
  EXPECT_EQ(boxes.boxes.size(), 1u) << "the unfit serial was refused";
  EXPECT_EQ(user.QueryString("Software\\Veltrane\\GlobalSettings", "CableSN"), std::optional<std::string>("C2"));

  // Cancelled: no archive and nothing stored.
  user.SetString("Software\\Veltrane\\GlobalSettings", "CableSN", "");
  std::filesystem::remove_all(archives);
  cancel = true;
  asked.clear();
  ASSERT_TRUE(world.RunEnded());
  world.View().SendMessage(WM_COMMAND, MAKEWPARAM(ID_RUN, 0), 0);
  world.Collect();
  ASSERT_TRUE(PumpUntil([&] { return !asked.empty() && !world.Page(); }, 60000));
  answer.Stop();
  EXPECT_FALSE(std::filesystem::exists(archives));
  EXPECT_EQ(user.QueryString("Software\\Veltrane\\GlobalSettings", "CableSN"), std::optional<std::string>(""));
}

TEST(CrosstalkWindow, TheStatusToolBarShowsTheHighestLoadLevel) {
  CrosstalkWorld world;
  CMainFrame& frame = world.Open();
  CStatusToolbar reference;
  ASSERT_TRUE(reference.CreateEx(&frame));
  CStatusToolbar& bar = frame.LevelBar();
  ASSERT_TRUE(bar.IsWindow());
  EXPECT_TRUE(bar.IsWindowVisible());
  // Beside the main tool bar, on its row.
  CRect tools, level;
  frame.GetToolBar().GetWindowRect(&tools);
  bar.GetWindowRect(&level);
  EXPECT_EQ(level.top, tools.top);
  EXPECT_GE(level.left, tools.right);
  for (unsigned level : {0u, 3u, 1u}) {
    world.View().ReportLoadLevel(level);
    reference.Update(qzLevelOfConcern(level));
    EXPECT_EQ(bar.GetButton().GetIcon(), reference.GetButton().GetIcon()) << level;
  }
  for (int pane = 0; pane < frame.GetStatusBar().GetCount(); ++pane)
    EXPECT_EQ(frame.GetStatusBar().GetPaneText(pane).Find("Load Level"), -1) << "the level is shown in its tool bar";
  reference.DestroyWindow();
}

// The grid's context menu, opened again and again: the window stays as it was, and Magnify
// chosen there reaches the grid through the frame, whose tool bar shows it as it does for
// its own button.
TEST(CrosstalkWindow, TheContextMenusMagnifyShowsOnTheToolBarAndTheWindowStays) {
  CrosstalkWorld world;
  CMainFrame& frame = world.Open();
  platform::ui::testing::DeliverPostedMessages();
  const std::string before = platform::ui::testing::Arrangement(frame.GetWidget());
  for (bool magnified : {true, false, true}) {
    SCOPED_TRACE(magnified ? "magnified" : "not magnified");
    int untracked = 0;
    const auto magnify = [](const CMenu&) { return UINT(grid::ID_MAGNIFY); };
    EXPECT_EQ(platform::ui::testing::RightClick(world.View().GetWidget(), QPoint(20, 20), magnify, &untracked), 1);
    EXPECT_EQ(untracked, 0) << "a menu shown past the responder";
    platform::ui::testing::DeliverPostedMessages();
    EXPECT_EQ(world.View().magnify, magnified);
    EXPECT_EQ(frame.GetToolBar().GetToolBarCtrl().IsButtonChecked(grid::ID_MAGNIFY_TOOL), magnified);
    EXPECT_EQ(platform::ui::testing::Arrangement(frame.GetWidget()), before);
  }
}

TEST(CrosstalkWindow, TheTitleGrowsWhateverTheCellWidth) {
  CrosstalkWorld world;
  CMainFrame& frame = world.Open();
  frame.MoveWindow(0, 0, 200, 300);  // four columns of cells 50 pixels wide
  ASSERT_LT(world.View().CellRect(1).Width(), 57);
  for (int level = 1; level <= 6; ++level) {
    world.View().SendMessage(WM_COMMAND, grid::ID_TITLE_LARGER);
    EXPECT_EQ(world.View().labelFontLevel, level);
  }
}

TEST(CrosstalkWindow, SelectionAndDisablingCommands) {
  CrosstalkWorld world;
  world.Open();
  world.Collect();
  ASSERT_TRUE(world.RunEnded());
  CViewCrosstalk& view = world.View();
  auto command = [&](UINT id) { view.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); };

  command(ID_SELECT_BAD);
  EXPECT_EQ(view.model().SelectedChannels(), (std::vector<uint32_t>{1, 5}));
  // Select Correlated on a cell without pairs selects that cell only.
  view.BuildContextMenu(CellCentre(view, 2));
  command(ID_SELECT_CORRELATED);
  EXPECT_EQ(view.model().SelectedChannels(), std::vector<uint32_t>{2});
  view.BuildContextMenu(CellCentre(view, 5));
  command(ID_SELECT_CORRELATED);
  EXPECT_EQ(view.model().SelectedChannels(), (std::vector<uint32_t>{1, 5}));

  // Selection off: Select Bad and Select All do nothing; Disable Bad still works.
  command(grid::ID_CHANNEL_SELECTION);
  ASSERT_FALSE(view.model().selectionOn);
  command(ID_SELECT_BAD);
  command(grid::ID_EDIT_SELECT_ALL);
  EXPECT_TRUE(view.model().SelectedChannels().empty());
  world.instance.DrainGlobal();
  command(ID_DISABLE_BAD);
  EXPECT_EQ(SpikeSetChannels(world.instance.DrainGlobal(), true), (std::vector<uint32_t>{1, 5}));

  // Disable Correlated records only channels whose extraction was on.
  world.instruments.Chan(5).spkopts &= ~qzSPKOPT_EXTRACT;
  view.BuildContextMenu(CellCentre(view, 1));
  command(ID_DISABLE_CORRELATED);
  EXPECT_EQ(view.DisabledChannels(), std::vector<uint32_t>{0});
  EXPECT_EQ(SpikeSetChannels(world.instance.DrainGlobal(), true), (std::vector<uint32_t>{1, 5}));
  // Re-applied after a restore: the bad channels again, then the recorded ones.
  view.ReapplyDisabling();
  EXPECT_EQ(SpikeSetChannels(world.instance.DrainGlobal(), true), (std::vector<uint32_t>{1, 5, 1}));
}

TEST(CrosstalkWindow, ClosingRestoresTheSettingsFirstAndACancelledRestoreStaysOpen) {
  CrosstalkWorld world;
  world.Open();
  world.Collect();
  ASSERT_TRUE(world.RunEnded());
  world.instance.DrainGlobal();
  world.frame->SendMessage(WM_CLOSE);
  ASSERT_TRUE(world.PageIs(PageKind::Restore));
  // The restoring packets went out when the page opened: every channel record.
  EXPECT_EQ(world.instance.DrainGlobal().size(), 8u + 1u);
  world.Page()->OnCancel();
  ASSERT_TRUE(PumpUntil([&] { return !world.Page(); }));
  EXPECT_TRUE(world.frame->IsWindow());
  // The second close shows the restore page again: ten ticks of 200 ms, each armed once the
  // last is handled, so on a busy machine every tick's lateness adds to the two seconds
  // (14 s was seen with the test starved of its core). The wait is as generous as the others.
  world.frame->SendMessage(WM_CLOSE);
  ASSERT_TRUE(PumpUntil([&] { return !world.frame->IsWindow(); }));
}

TEST(CrosstalkWindow, ABackgroundCollectionThatNeverCompletesEndsAsFailed) {
  CrosstalkWorld world;
  world.Open(true);
  ASSERT_TRUE(PumpUntil([&] { return world.PageIs(PageKind::Collect); }, 10000));
  world.View().passTimeLimitMs = 2000;
  EXPECT_TRUE(world.Page()->GetWidget()->testAttribute(Qt::WA_DontShowOnScreen)) << "the page never reaches the screen";
  ASSERT_TRUE(PumpUntil([&] { return !world.frame->IsWindow(); }, 30000)) << "ends by itself, after the restore";
  EXPECT_NE(world.Summary().find("could not run: the instruments did not deliver the samples within 2 seconds"),
            std::string::npos)
      << world.Summary();
  EXPECT_TRUE(world.View().Failed()) << "the program ends with the status of a failed run";
  EXPECT_EQ(world.View().FinishBackgroundRun(),
            "The Crosstalk tool could not run: the instruments did not deliver the samples within 2 seconds.");
}

// Unattended, nobody stops a recording that runs: the run waits for it an operator's time,
// then ends by itself without changing anything, says why and ends as a run that did not
// do its work.
TEST(CrosstalkWindow, ABackgroundRunWaitsForARecordingToStopOnlySoLong) {
  CrosstalkWorld world;
  world.SetRecording(true);
  world.Open(true);
  ASSERT_TRUE(PumpUntil([&] { return world.PageIs(PageKind::Recording); }));
  world.View().recordingWaitMs = 1500;
  world.instance.DrainGlobal();
  ASSERT_TRUE(PumpUntil([&] { return !world.frame->IsWindow(); }, 30000)) << "it waited on";
  EXPECT_TRUE(world.instance.DrainGlobal().empty()) << "it changed nothing";
  // As the program ends: the summary and the log say why, and so does its one line.
  EXPECT_EQ(world.View().FinishBackgroundRun(), "The Crosstalk tool could not run: the recording did not stop.");
  EXPECT_NE(world.Summary().find("could not run: the recording did not stop."), std::string::npos) << world.Summary();
}

// 280 channels, more than a sample group lists: three blocks (1-94, 95-187, 188-280)
// met in three passes. The first two passes complete, so block 1 has met every other
// block; the third never delivers. The run counts the 94 channels it measured, names
// the others in its summary, its log line and its report, and still ends by itself as a
// run that measured something.
TEST(CrosstalkWindow, ABackgroundRunWhoseLastPassNeverCompletesNamesTheChannelsItDidNotMeasure) {
  CrosstalkWorld world(280);
  platform::RegistryTree::CurrentUser().SetString(grid::testing::kGlobalSettings, "Log File Name",
                                                  "C:\\Veltrane\\Log\\xt.log");
  world.Open(true);
  ASSERT_TRUE(PumpUntil([&] { return world.PageIs(PageKind::Collect); }, 60000));
  ASSERT_EQ(world.View().Measurement().PassCount(), 3u);
  world.Collect();
  world.Collect();
  world.View().passTimeLimitMs = 2000;
  ASSERT_TRUE(PumpUntil([&] { return !world.frame->IsWindow(); }, 120000)) << "ends by itself, after the restore";
  EXPECT_FALSE(world.View().Failed());
  // It did not do all its work: the program ends non-zero and says so in one line.
  EXPECT_EQ(world.View().FinishBackgroundRun(),
            "The Crosstalk run is incomplete: 186 channels were not measured: 95-280.");

  const std::string summary = world.Summary();
  EXPECT_NE(summary.find("\r\n  Of the 94 channels tested, 2 have crosstalk which is 2.13%."
                         "\r\n  186 channels were not measured: 95-280."
                         "\r\n  The following channels have crosstalk:\r\n    1 5 "),
            std::string::npos)
      << summary;
  const std::string log = grid::testing::ReadFile(grid::testing::LogFile());
  EXPECT_NE(log.find("Crosstalk: pass 3 of 3: the instruments did not deliver the samples within 2 seconds\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("94 channels tested\t2 have crosstalk\t2.13% crosstalking.\t186 channels were not measured: "
                     "95-280.\r\n"),
            std::string::npos)
      << log;

  std::string report;
  for (const auto& file : std::filesystem::directory_iterator(world.instance.environment().rootFolder() + "/Diagnostics"))
    report = grid::testing::ReadFile(file.path());
  EXPECT_NE(report.find("              p1c5\t              p1c1\t     Strong\n"), std::string::npos) << report;
  EXPECT_NE(report.find("             p1c94\t                 -\t       None\n"), std::string::npos) << report;
  for (const char* label : {"p1c95", "p1c187", "p1c280"})
    EXPECT_NE(report.find(std::string(18 - strlen(label), ' ') + label + "\t                 -\tNot measured\n"),
              std::string::npos)
        << label << "\n"
        << report;
}

// Closed and made again, the frame comes back where it was and as large as it was.
TEST(CrosstalkWindow, TheFrameReopensWithItsSavedPlaceAndSize) {
  CrosstalkWorld world;
  COvoApp app;
  app.SetArguments({"Crosstalk"});
  app.InitApp("Crosstalk");
  world.Open();
  instlib::testing::ExpectReopenedInPlace(*world.frame, CRect(40, 30, 940, 680), [&]() -> CWnd* {
    world.frame->DestroyWindow();
    world.frame = std::make_unique<CMainFrame>(false);
    return world.frame->CreateFrame() ? world.frame.get() : nullptr;
  });
}

}  // namespace
}  // namespace crosstalk
