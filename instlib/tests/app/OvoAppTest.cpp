#include "instlib/app/OvoApp.h"
#include "instlib/app/RegistryValues.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

using Args = std::vector<std::string>;

TEST(OvoApp, TheInstanceComesOnlyFromItsOwnArgument) {
  struct Case {
    Args args;
    std::optional<int> instance;
  };
  const std::vector<Case> cases = {
      {{"--instance", "2"}, 2},
      {{"--Instance", "3"}, 3},
      {{"--INSTANCE=1"}, 1},
      {{"--instance"}, std::nullopt},
      {{"--instance", "x"}, std::nullopt},
      {{"--instance", "1", "--instance", "3"}, 3},
      {{"--instance=1", "2"}, 1},
      {{"--instance", "-1"}, std::nullopt},
      {{"--instance", "4"}, std::nullopt},
      {{"--instance", "99999999999999999999"}, std::nullopt},
      {{"--instances", "2"}, std::nullopt},
      {{"--comment", "see --instance 2"}, std::nullopt},
      {{"--start", "--comment", "--instance=3 please"}, std::nullopt},
  };
  for (const Case& c : cases) {
    Args argv{"/opt/suite/File"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(ParseInstanceArgument(argv), c.instance) << ::testing::PrintToString(c.args);
  }
}

// A client started with an instance number it cannot use must not run on instance 0
// (attaching to, and sending into, another instance): it says why and ends with a
// non-zero status.
TEST(OvoApp, AnInstanceNumberOutside0To3RefusesTheStart) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  for (const Args& args : {Args{"--instance", "5"}, Args{"--instance=-1"}, Args{"--instance", "two"},
                           Args{"--instance", "1", "--instance", "9"}, Args{"--instance"}}) {
    platform::ui::testing::MessageBoxRecorder boxes;
    COvoApp app;
    Args argv{"File"};
    argv.insert(argv.end(), args.begin(), args.end());
    app.SetArguments(argv);
    EXPECT_FALSE(app.InitApp("File")) << ::testing::PrintToString(args);
    EXPECT_EQ(app.ExitInstance(), COvoApp::kExitStartRefused) << ::testing::PrintToString(args);
    ASSERT_EQ(boxes.boxes.size(), 1u) << ::testing::PrintToString(args);
    EXPECT_NE(boxes.boxes[0].text.find("must be 0, 1, 2 or 3"), std::string::npos) << boxes.boxes[0].text;
  }
  COvoApp fine;
  fine.SetArguments({"File", "--instance", "3"});
  EXPECT_TRUE(fine.InitApp("File"));
  EXPECT_EQ(fine.ExitInstance(), 0);
}

TEST(OvoApp, SectionMutexAndNameFormsFollowTheInstance) {
  platform::testing::TestEnvironment env;
  COvoApp app;
  app.SetArguments({"Nexora", "--instance", "3"});
  ASSERT_TRUE(app.InitApp("Nexora"));
  CString out;
  EXPECT_EQ(app.GetInstance(), 3);
  EXPECT_EQ(app.GetInstanceSection(out, "Window"), "Window\\Instance3");
  EXPECT_EQ(app.GetAppMutexName(out), "qzNexoraAppMutex3");
  EXPECT_EQ(app.GetAppMutexName(out, 0), "qzNexoraAppMutex");
  EXPECT_EQ(app.GetAppName(out), "Nexora");

  COvoApp unnamed;
  unnamed.SetArguments({"x"});
  unnamed.InitApp(nullptr);
  EXPECT_EQ(unnamed.GetAppName(out), "Ovo");
  EXPECT_EQ(unnamed.GetInstanceSection(out, "Window"), "Window");
}

TEST(OvoApp, SharedSettingsGetThePerInstanceSuffixOnlyWhereTheyShould) {
  platform::testing::TestEnvironment env;
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  const std::string global = "Software\\Veltrane\\GlobalSettings";
  ASSERT_TRUE(user.SetString(global, "FileUI", "common"));
  ASSERT_TRUE(user.SetString(global, "Log File Name\\Instance1", "/logs/NexoraLogFile-Instance1.log"));
  ASSERT_TRUE(user.SetString(global + "\\SpikeSorting\\Instance1", "NbrGroups", "four"));
  ASSERT_TRUE(user.SetDword(global + "\\SpikeSorting", "Mode", 9));

  COvoApp app;
  app.SetArguments({"Single", "--instance=1"});
  app.InitApp("Single");
  CString out;
  EXPECT_EQ(app.GetGlobalProfileString(out, "", "FileUI", "-"), "common");
  EXPECT_EQ(app.GetGlobalProfileString(out, "", "Log File Name", "-"), "/logs/NexoraLogFile-Instance1.log");
  EXPECT_EQ(app.GetGlobalProfileString(out, "SpikeSorting", "NbrGroups", "-"), "four");
  EXPECT_EQ(app.GetGlobalProfileInt("SpikeSorting", "Mode", 0), 9u);

  ASSERT_TRUE(app.WriteGlobalProfileString("", "Comment", "x"));
  EXPECT_EQ(user.QueryString(global, "comment\\instance1"), "x");
  ASSERT_TRUE(app.WriteGlobalProfileInt("", "Count", 5));
  EXPECT_EQ(user.QueryDword(global, "Count"), 5u);

  // The program's own profile and the registry-value classes see one store, in any case.
  ASSERT_TRUE(app.WriteProfileInt("Window", "Show", 3));
  CRegistryDword show("\\software\\veltrane\\SINGLE\\window\\SHOW", 0);
  EXPECT_EQ(show.GetValue(), 3u);
  CRegistryString title("Software\\Veltrane\\Single\\Options\\Title", "");
  title.SetValue("Spikes");
  EXPECT_EQ(app.GetProfileString("options", "title", ""), "Spikes");
}

TEST(OvoApp, CartTypeComesFromTheMachineTreeWhenItFits) {
  platform::testing::TestEnvironment env;
  const std::string machine = env.folder() + "/machine";
  setenv("VELTRANE_MACHINE_CONFIG", machine.c_str(), 1);
  const platform::RegistryTree writer(machine, false);
  const std::string key = "Software\\Veltrane\\GlobalSettings";
  COvoApp app;
  app.SetArguments({"Nexora", "--instance", "2"});
  app.InitApp("Nexora");
  // Also in the user tree, where it must not be read from.
  ASSERT_TRUE(platform::RegistryTree::CurrentUser().SetString(key, "CartType", "user-tree"));

  struct Case {
    std::uint32_t type;
    std::string bytes;  // as stored
    const char* expected;
  };
  const std::string fifteen = "ABCDEFGHIJKLMNO";
  const std::vector<Case> cases = {
      {platform::kRegSz, std::string("MERIDANE\0", 9), "MERIDANE"},
      {platform::kRegExpandSz, fifteen + '\0', fifteen.c_str()},
      {platform::kRegSz, fifteen + "P" + '\0', "default"},
      {platform::kRegSz, std::string("\0", 1), "default"},
      {platform::kRegSz, "NOTERMINATED", "default"},
      {platform::kRegDword, std::string("\1\0\0\0", 4), "default"},
  };
  CString out;
  EXPECT_EQ(app.GetGlobalProfileString(out, "", "CartType", "default"), "default");  // absent
  for (const Case& c : cases) {
    ASSERT_TRUE(writer.Set(key, "CartType", c.type, c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(app.GetGlobalProfileString(out, "", "CartType", "default"), c.expected) << c.bytes;
  }
  unsetenv("VELTRANE_MACHINE_CONFIG");
}

// An application of the given arguments (the first names the program) with a captioned
// top-level window at (300, 300), 200 x 100, to place.
struct PlacedWindow {
  explicit PlacedWindow(std::vector<std::string> arguments) {
    const std::string name = arguments.front();
    app.SetArguments(std::move(arguments));
    app.InitApp(name.c_str());
    created = window.CreateEx(0, name.c_str(), WS_POPUP | WS_CAPTION, CRect(300, 300, 500, 400), nullptr, 0);
  }
  // The widget application comes first, before the environment, the application and the window.
  const bool widgets = (platform::ui::testing::TestApplication(), true);
  platform::testing::TestEnvironment env;
  COvoApp app;
  CWnd window;
  bool created = false;
};

// A saved frame comes back whole on today's work areas, moved no further than it must, past
// whichever edge it lay: a frame's corner outside the work area is no reason to move it to the
// area's corner.
TEST(OvoApp, ASavedFrameComesBackWholeOnTheWorkAreasMovedNoFurtherThanItMust) {
  const std::vector<MonitorInfo> monitors = {
      {CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true},
      {CRect(1920, 0, 3200, 1024), CRect(1920, 30, 3200, 1024), false},
  };
  struct Case {
    CPoint saved;
    CPoint expected;
  };
  // A frame 200 x 100.
  for (const Case& c : {Case{{100, 200}, {100, 200}},     // still there
                        Case{{2000, 100}, {2000, 130}},   // work area below a top panel
                        Case{{5000, 300}, {3000, 330}},   // right monitor gone: onto its nearest
                        Case{{-1500, 400}, {0, 400}},     // left monitor gone
                        Case{{-200, 30}, {0, 30}},        // past the left edge
                        Case{{30, -150}, {30, 0}},        // past the top edge
                        Case{{1800, 1000}, {1720, 940}},  // past the right and bottom edges
                        Case{{300, 1500}, {300, 940}},    // wholly below the work area
                        Case{{1800, 500}, {1800, 500}},   // across both monitors, whole
                        Case{{1910, 1035}, {1920, 924}},  // below both: onto the nearer
                        Case{{1919, 1050}, {1920, 924}}}) {
    EXPECT_EQ(RestoredWindowCorner(CRect(c.saved.x, c.saved.y, c.saved.x + 200, c.saved.y + 100), monitors), c.expected)
        << c.saved.x << "," << c.saved.y;
  }
  // Larger than the work area: its top-left corner in it, as near as it was.
  EXPECT_EQ(RestoredWindowCorner(CRect(-100, 200, 2900, 1400), monitors), CPoint(0, 0));
  EXPECT_EQ(RestoredWindowCorner(CRect(300, -50, 500, 1950), monitors), CPoint(300, 0));
  EXPECT_FALSE(RestoredWindowCorner(CRect(0, 0, 10, 10), {}));
}

TEST(OvoApp, TheMainWindowIsRestoredWhereItWasSaved) {
  PlacedWindow placed({"Raster", "--instance", "1"});
  ASSERT_TRUE(placed.created);
  COvoApp& app = placed.app;
  CWnd& window = placed.window;
  RestoreWindowPosition(&window);  // never saved: stays
  EXPECT_EQ(window.GetWidget()->pos(), QPoint(300, 300));
  EXPECT_EQ(app.m_nCmdShow, SW_SHOWNORMAL);

  app.WriteProfileInt("Window\\Instance1", "Show", SW_SHOWMAXIMIZED);
  app.WriteProfileInt("Window\\Instance1", "Left", 40);
  app.WriteProfileInt("Window\\Instance1", "Top", 50);
  RestoreWindowPosition(&window);
  EXPECT_EQ(app.m_nCmdShow, SW_SHOWMAXIMIZED);
  const MonitorInfo primary = EnumMonitors().front();
  EXPECT_EQ(window.GetWidget()->pos(),
            QPoint(40 + primary.rcWork.left - primary.rcMonitor.left, 50 + primary.rcWork.top - primary.rcMonitor.top));
}

TEST(OvoApp, WithoutAMonitorToCheckTheSavedPlaceTheWindowStaysAndSaysSo) {
  PlacedWindow placed({"File"});
  ASSERT_TRUE(placed.created);
  COvoApp& app = placed.app;
  CWnd& window = placed.window;
  app.WriteProfileInt("Window", "Show", SW_SHOWNORMAL);
  app.WriteProfileInt("Window", "Left", 40);
  std::vector<std::string> boxes;
  const MessageBoxResponder before = SetMessageBoxResponder([&](const MessageBoxRequest& box) {
    boxes.push_back(box.text);
    return IDOK;
  });
  RestoreWindowPosition(&window, -1, {});
  SetMessageBoxResponder(before);
  EXPECT_EQ(boxes, std::vector<std::string>{"GetMonitorInfo failed"});
  EXPECT_EQ(window.GetWidget()->pos(), QPoint(300, 300));
}

TEST(OvoApp, TheSavedPlaceComesBackAndNoSavedPlaceCanMeanTheWorkAreasCorner) {
  PlacedWindow placed({"TavrelGUI"});
  ASSERT_TRUE(placed.created);
  COvoApp& app = placed.app;
  CWnd& window = placed.window;
  const MonitorInfo primary = EnumMonitors().front();
  // Nothing saved, but a show command to use then: the work area's top-left corner.
  RestoreWindowPosition(&window, SW_HIDE);
  EXPECT_EQ(window.GetWidget()->pos(), QPoint(primary.rcWork.left, primary.rcWork.top));
  EXPECT_EQ(app.m_nCmdShow, SW_SHOWNORMAL);  // a hidden program could not be closed

  window.MoveWindow(120, 90, 200, 100);
  SaveWindowPosition(&window);
  EXPECT_EQ(app.GetProfileInt("Window", "Show", -1), UINT(SW_SHOWNORMAL));
  EXPECT_EQ(int(app.GetProfileInt("Window", "Right", 0)) - int(app.GetProfileInt("Window", "Left", 0)),
            window.GetWidget()->frameGeometry().width());
  window.MoveWindow(0, 0, 200, 100);
  RestoreWindowPosition(&window, SW_HIDE);
  EXPECT_EQ(window.GetWidget()->pos(), QPoint(120, 90));
}

// A program that keeps its window's size gets the saved size back with the corner; the
// others keep the size they have; a window made at a fixed size keeps it either way.
TEST(OvoApp, RestoreWindowPlacementBringsTheSavedSizeBackWithTheCorner) {
  PlacedWindow placed({"Single"});
  ASSERT_TRUE(placed.created);
  CWnd& window = placed.window;
  const std::vector<MonitorInfo> monitors = {{CRect(0, 0, 1920, 1080), CRect(0, 30, 1920, 1080), true}};
  window.MoveWindow(120, 60, 640, 480);
  SaveWindowPosition(&window);
  struct Case {
    const char* name;
    void (*restore)(CWnd*, int, const std::vector<MonitorInfo>&);
    bool fixed;
    QSize size;
  } cases[] = {
      {"corner only", &RestoreWindowPosition, false, QSize(200, 100)},
      {"corner and size", &RestoreWindowPlacement, false, QSize(640, 480)},
      {"fixed size", &RestoreWindowPlacement, true, QSize(200, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.GetWidget()->setMinimumSize(0, 0);
    window.GetWidget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.MoveWindow(0, 0, 200, 100);
    if (c.fixed) window.GetWidget()->setFixedSize(200, 100);
    c.restore(&window, -1, monitors);
    EXPECT_EQ(window.GetWidget()->pos(), QPoint(120, 90)) << "the work area starts 30 below the monitor";
    EXPECT_EQ(window.GetWidget()->size(), c.size);
  }
}

// A window saved maximised that gets its saved size back is shown maximised, however its
// program shows it (a dialog shows itself, not with the application's show command), and
// goes back to the saved rectangle; one of fixed size, or placed by its corner alone, is
// shown as its program shows it.
TEST(OvoApp, AWindowSavedMaximisedThatKeepsItsSizeIsShownMaximised) {
  PlacedWindow placed({"Plugrunner"});
  ASSERT_TRUE(placed.created);
  COvoApp& app = placed.app;
  const std::vector<MonitorInfo> monitors = {{CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1080), true}};
  const CRect saved(120, 90, 760, 570);
  app.WriteProfileInt("Window", "Show", SW_SHOWMAXIMIZED);
  app.WriteProfileInt("Window", "Left", saved.left);
  app.WriteProfileInt("Window", "Right", saved.right);
  app.WriteProfileInt("Window", "Top", saved.top);
  app.WriteProfileInt("Window", "Bottom", saved.bottom);
  struct Case {
    const char* name;
    void (*restore)(CWnd*, int, const std::vector<MonitorInfo>&);
    bool fixed;
    bool maximised;
  } cases[] = {
      {"place and size", &RestoreWindowPlacement, false, true},
      {"fixed size", &RestoreWindowPlacement, true, false},
      {"corner only", &RestoreWindowPosition, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, "Plugrunner", WS_OVERLAPPEDWINDOW, CRect(300, 300, 500, 400), nullptr, 0));
    if (c.fixed) window.GetWidget()->setFixedSize(200, 100);
    c.restore(&window, -1, monitors);
    window.GetWidget()->show();
    EXPECT_EQ(bool(window.IsZoomed()), c.maximised);
    if (!c.maximised) continue;
    WINDOWPLACEMENT placement;
    window.GetWindowPlacement(&placement);
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
    EXPECT_EQ(placement.rcNormalPosition, saved);
  }
}

// A frame ended maximised keeps the rectangle it goes back to: saved with the maximised
// state, and given back with it.
TEST(OvoApp, AFrameSavedMaximisedKeepsTheRectangleItGoesBackTo) {
  PlacedWindow placed({"Raster"});
  ASSERT_TRUE(placed.created);
  COvoApp& app = placed.app;
  CWnd& frame = placed.window;
  const CRect normal(120, 90, 760, 570);
  frame.SetWindowRect(normal);
  frame.ShowWindow(SW_SHOWMAXIMIZED);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] {
    CRect now;
    frame.GetWindowRect(&now);
    return frame.IsZoomed() && now != normal;
  }));
  SaveWindowPosition(&frame);
  const MonitorInfo primary = EnumMonitors().front();
  CRect saved(int(app.GetProfileInt("Window", "Left", 0)), int(app.GetProfileInt("Window", "Top", 0)),
              int(app.GetProfileInt("Window", "Right", 0)), int(app.GetProfileInt("Window", "Bottom", 0)));
  saved.OffsetRect(primary.rcWork.left - primary.rcMonitor.left, primary.rcWork.top - primary.rcMonitor.top);
  EXPECT_EQ(app.GetProfileInt("Window", "Show", 0), UINT(SW_SHOWMAXIMIZED));
  EXPECT_EQ(saved, normal);

  CWnd again;
  ASSERT_TRUE(again.CreateEx(0, "Raster", WS_OVERLAPPEDWINDOW, CRect(300, 300, 500, 400), nullptr, 0));
  RestoreFramePlacement(&again, {});
  EXPECT_EQ(app.m_nCmdShow, SW_SHOWMAXIMIZED);
  WINDOWPLACEMENT placement;
  again.GetWindowPlacement(&placement);
  EXPECT_EQ(placement.rcNormalPosition, normal);
}

TEST(OvoApp, AFrameComesBackWithItsSizeFromItsSectionOrItsWorkspaceEntry) {
  PlacedWindow placed({"Oscilloscope"});
  ASSERT_TRUE(placed.created);
  COvoApp& app = placed.app;
  CWnd& frame = placed.window;
  const std::vector<MonitorInfo> monitors = {{CRect(0, 0, 1920, 1080), CRect(0, 30, 1920, 1080), true}};
  RestoreFramePlacement(&frame, {}, monitors);  // never saved: stays
  EXPECT_EQ(frame.GetWidget()->frameGeometry().size(), QSize(200, 100));

  frame.MoveWindow(120, 60, 640, 480);
  SaveWindowPosition(&frame);
  frame.MoveWindow(0, 0, 200, 100);
  RestoreFramePlacement(&frame, {}, monitors);
  CRect place;
  frame.GetWindowRect(&place);
  EXPECT_EQ(place.Width(), 640);
  EXPECT_EQ(place.Height(), 480);

  // A valid workspace entry wins, shifted into the monitor's work area like a saved place.
  app.WriteGlobalProfileInt("Workspace\\Workspace03", "Valid", 1);
  app.WriteGlobalProfileInt("Workspace\\Workspace03", "Left", 10);
  app.WriteGlobalProfileInt("Workspace\\Workspace03", "Top", 20);
  app.WriteGlobalProfileInt("Workspace\\Workspace03", "Right", 810);
  app.WriteGlobalProfileInt("Workspace\\Workspace03", "Bottom", 620);
  RestoreFramePlacement(&frame, {"Oscilloscope", "--workspace=3"}, monitors);
  frame.GetWindowRect(&place);
  EXPECT_EQ(place, CRect(10, 50, 810, 650));
}

}  // namespace
