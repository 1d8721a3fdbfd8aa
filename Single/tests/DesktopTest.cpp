// Single on a desktop, beside the real main program in its own process: openbox frames and
// activates the windows, keys are typed through the X server into whatever has the focus,
// and the program is ended every way a user or the desktop ends it. What reached the
// instrument is read where every program reads it: the configuration image, and the
// instrument's reports in the receive ring.

#include "Single/DlgSingle.h"
#include "instlib/app/OvoApp.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>

namespace {

using platform::ui::testing::CentredOver;
using platform::ui::testing::Desktop;
using platform::ui::testing::HeldFor;
using platform::ui::testing::Inside;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::ToString;
using platform::ui::testing::XWindow;

constexpr uint32_t kChannel = 7;
constexpr const char* kTitle = "Single Neural Channel Configuration";
constexpr uint32_t kSingleKind = 3;

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

bool WaitFor(const std::function<bool()>& condition) { return platform::ui::testing::WaitFor(condition, 60000, Pump); }

// Every front end's record as the main program stores its instrument's reports.
std::vector<qzPKT_CHANINFO> Channels() {
  const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
  return std::vector<qzPKT_CHANINFO>(cfg->chaninfo, cfg->chaninfo + 512);
}

// The channels whose records differ, with their thresholds before and after (the header
// says only which report stored the record last, and when).
std::string Differences(const std::vector<qzPKT_CHANINFO>& before, const std::vector<qzPKT_CHANINFO>& after) {
  constexpr size_t kHeader = sizeof(qzPKT_HEADER);
  std::ostringstream out;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (std::memcmp(reinterpret_cast<const uint8_t*>(&before[i]) + kHeader,
                    reinterpret_cast<const uint8_t*>(&after[i]) + kHeader, sizeof before[i] - kHeader) != 0)
      out << "channel " << i + 1 << " (threshold " << before[i].spkthrlevel << " -> " << after[i].spkthrlevel << ") ";
  return out.str();
}

// The threshold reports of one channel of the first instrument as they pass in the
// receive ring, in order.
class ThresholdReports : public instlib::client::IPacketSink {
 public:
  explicit ThresholdReports(uint32_t channel) : channel_(channel) { qzResyncRecBuffer(0); }
  const std::vector<int32_t>& Levels() {
    const instlib::client::DrainResult result = reader_.Drain(*this);
    lost_ = lost_ || result.check == qzRESULT_OVERRUN;
    return levels_;
  }
  bool Lost() const { return lost_; }
  bool OnPacket(const qzPKT_HEADER& packet) override {
    if (packet.chid == 0x8000 && packet.type == qzTYPE_CHANINFO_THRESHOLD_REPORT && packet.instrument == 0 &&
        sizeof(qzPKT_HEADER) + 4u * packet.dlen >= sizeof(qzPKT_CHANINFO)) {
      const auto& report = reinterpret_cast<const qzPKT_CHANINFO&>(packet);
      if (report.chan == channel_) levels_.push_back(report.spkthrlevel);
    }
    return true;
  }

 private:
  uint32_t channel_;
  instlib::client::ReceiveRingReader reader_{
      {.budget = 1u << 30, .resyncAtCriticalLevel = false, .resyncWhenShort = false, .readOnAfterOverrun = true}};
  std::vector<int32_t> levels_;
  bool lost_ = false;
};

// Counts the previews of one channel of the first instrument that pass in the receive ring.
class PreviewCount : public instlib::client::IPacketSink {
 public:
  explicit PreviewCount(uint32_t channel) : channel_(channel) { qzResyncRecBuffer(0); }
  size_t Count() {
    reader_.Drain(*this);
    return count_;
  }
  bool OnPacket(const qzPKT_HEADER& packet) override {
    if (packet.type == qzTYPE_PREVIEW_REPORT && packet.instrument == 0 && packet.chid == (qzCHID_CONFIG | channel_))
      ++count_;
    return true;
  }

 private:
  uint32_t channel_;
  instlib::client::ReceiveRingReader reader_{
      {.budget = 1u << 30, .resyncAtCriticalLevel = false, .resyncWhenShort = false, .readOnAfterOverrun = true}};
  size_t count_ = 0;
};

// The program's application, set up before its window is made.
struct SingleApp {
  SingleApp() {
    app.SetArguments({"Single"});
    app.InitApp("Single");
  }
  COvoApp app;
};
// A Single window of channel 7 in this process, as the program makes it.
struct SingleHere : SingleApp {
  CDlgSingle dialog{true, int(kChannel), 0};
};

// The cart type is the machine's: the program reads it from the machine-wide settings.
void SetCartType(const char* cartType) {
  platform::RegistryTree(platform::RegistryTree::LocalMachine().Folder(), false)
      .SetString("Software\\Veltrane\\GlobalSettings", "CartType", cartType);
}

class SingleOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::testing::TestApplication();
    ASSERT_TRUE(desktop.WindowManagerRunning());
    nexora = utilities::testing::StartMainProgram();
    ASSERT_TRUE(nexora);
    other = std::make_unique<QWidget>();
    other->setWindowTitle("another program");
    other->setGeometry(700, 600, 300, 200);
    other->show();
    ASSERT_TRUE(WaitFor([&] { return desktop.Framed(other->winId()); }));
  }
  void TearDown() override {
    if (heldWindowManager) kill(heldWindowManager, SIGCONT);
    if (stopped) kill(nexora->Pid(), SIGCONT);
    if (heldSingle && single) kill(single->Pid(), SIGCONT);
    if (single && single->IsRunning()) {
      kill(single->Pid(), SIGKILL);
      single->Wait();
    }
    if (nexora) utilities::testing::EndMainProgram(*nexora);
  }

  // `Single 7` as the desktop starts it, its window framed, registered and active.
  void StartSingle() {
    single = utilities::testing::StartProgram("Single", {std::to_string(kChannel)});
    ASSERT_TRUE(single);
    ASSERT_TRUE(WaitFor([&] {
      for (const XWindow w : desktop.WindowsOf(single->Pid()))
        if (desktop.Title(w) == kTitle && desktop.Framed(w)) window = w;
      return window != 0 && utilities::testing::WorkspaceEntriesOf(kSingleKind).size() == 1;
    }));
    Activate(window);
  }
  // Takes the focus of the program's window from its first control, the sorting method of
  // the configuration layout, to the threshold box, as a user tabs there: past "Line Noise
  // Cancellation", "Resort", "Extract Spikes" and the spike filter (the line-noise lists
  // are disabled while cancellation is off, and the hidden controls take no focus).
  void TabToTheThresholdBox() {
    Activate(window);
    for (int k = 0; k < 5; ++k) desktop.TypeKey("Tab");
  }
  void Activate(XWindow target) { ASSERT_TRUE(desktop.ActivateUntilActive(target, 60000, Pump)); }
  // Shows a window of this process and waits until the window manager has framed it. The
  // window reads what the main program publishes from then on, as the program, which
  // attaches as it starts, does: this process may have attached before the main program
  // published the configuration it asks for as it starts, whose noise boundary of the
  // shown channel makes the window load its channel again, which ends an RMS estimate under
  // way. Read late, as a loaded machine left it, it ended an estimate the test had just
  // begun. Once every request queued so far is answered, that configuration is behind.
  void ShowHere(CDlgSingle& dialog) {
    ASSERT_TRUE(utilities::testing::RequestsAnswered());
    ASSERT_EQ(qzResyncRecBuffer(0), qzRESULT_OK);
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitFor([&] { return desktop.Framed(dialog.GetWidget()->winId()); }));
  }
  void EndedCleanly() {
    ASSERT_TRUE(WaitFor([&] { return !single->IsRunning(); }));
    EXPECT_EQ(single->ExitCode(), 0);
    window = 0;
  }

  platform::testing::TestEnvironment env;
  Desktop desktop;
  std::unique_ptr<platform::ChildProcess> nexora;
  std::unique_ptr<platform::ChildProcess> single;
  XWindow window = 0;
  std::unique_ptr<QWidget> other;  // a window of another program
  bool stopped = false;            // the main program is held (SIGSTOP)
  bool heldSingle = false;         // Single is held (SIGSTOP)
  pid_t heldWindowManager = 0;     // the window manager, held (SIGSTOP)
};

// The threshold box of channel 7 shows -127 digital units as -31 µV: Single opened and
// ended, each way a user or the desktop ends it, and another window taking the focus,
// leave every channel of the configuration image as it was.
TEST_F(SingleOnTheDesktop, OpenedAndEndedItLeavesEveryThresholdAsItWas) {
  struct Ending {
    const char* name;
    std::function<void()> end;
  };
  const Ending endings[] = {
      {"SIGTERM", [&] { kill(single->Pid(), SIGTERM); }},
      {"SIGINT", [&] { kill(single->Pid(), SIGINT); }},
      {"Alt+F4", [&] { desktop.TypeKey("F4", {"Alt_L"}); }},
      {"close box",
       [&] {
         ASSERT_TRUE(platform::ui::testing::AskUntil([&] { desktop.Close(window); },
                                                     [&] { return !single->IsRunning(); }, 60000, Pump, 10000));
       }},
      {"File > Exit",
       [&] {
         desktop.TypeKey("f", {"Alt_L"});
         desktop.TypeKey("x");
       }},
      {"another window takes the focus, then SIGTERM",
       [&] {
         Activate(other->winId());
         ASSERT_TRUE(utilities::testing::RequestsAnswered());
         kill(single->Pid(), SIGTERM);
       }},
  };
  const std::vector<qzPKT_CHANINFO> before = Channels();
  ASSERT_EQ(before[kChannel - 1].spkthrlevel, -127);
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    StartSingle();
    ending.end();
    EndedCleanly();
    ASSERT_TRUE(utilities::testing::RequestsAnswered());
    const std::vector<qzPKT_CHANINFO> after = Channels();
    EXPECT_EQ(Differences(before, after), "");
  }
}

// Typed into the threshold box, -45, -50 and -55 µV are applied by Return, keypad Enter
// and Tab, each sent once: the instrument reports each once, and neither another
// window taking the focus nor the end sends it again. In both layouts.
TEST_F(SingleOnTheDesktop, ATypedThresholdIsAppliedByEnterKeypadEnterAndTabAndSentOnce) {
  for (const char* cartType : {"Meridane", "Research"}) {
    SCOPED_TRACE(cartType);
    SetCartType(cartType);
    ThresholdReports reports(kChannel);
    StartSingle();
    // The compact layout's first focus is the threshold box; the configuration layout's is
    // the sorting method.
    if (std::strcmp(cartType, "Research") == 0) {
      ASSERT_NO_FATAL_FAILURE(TabToTheThresholdBox());
    }
    struct Step {
      const char* typed;
      const char* key;
      int32_t level;
    };
    std::vector<int32_t> sent;
    for (const Step step : {Step{"-45", "Return", -180}, Step{"-50", "KP_Enter", -200}, Step{"-55", "Tab", -220}}) {
      SCOPED_TRACE(step.key);
      desktop.TypeKey("End");
      for (int k = 0; k < 6; ++k) desktop.TypeKey("BackSpace");
      desktop.TypeText(step.typed);
      desktop.TypeKey(step.key);
      sent.push_back(step.level);
      ASSERT_TRUE(WaitFor([&] { return reports.Levels().size() >= sent.size(); }));
      ASSERT_TRUE(utilities::testing::RequestsAnswered());
      EXPECT_EQ(reports.Levels(), sent);
      int32_t level = 0;
      qzGetAinpSpikeThreshold(kChannel, &level);
      EXPECT_EQ(level, step.level);
    }
    Activate(other->winId());
    ASSERT_TRUE(utilities::testing::RequestsAnswered());
    EXPECT_EQ(reports.Levels(), sent) << "a focus change sends nothing";
    kill(single->Pid(), SIGTERM);
    EndedCleanly();
    ASSERT_TRUE(utilities::testing::RequestsAnswered());
    EXPECT_EQ(reports.Levels(), sent) << "the end sends nothing";
    EXPECT_FALSE(reports.Lost());
    ASSERT_EQ(qzSetAinpSpikeThreshold(kChannel, -127), qzRESULT_OK);
    ASSERT_TRUE(utilities::testing::RequestsAnswered());
  }
}

// A Single window of this process, its threshold box being typed in through the X server,
// while the threshold is changed from elsewhere (its own last report drained late looks
// the same): the report moves the slider but leaves the typed -55 in the box, and Tab then
// applies -55 µV. Once the user has left the box, the next report shows in it.
TEST_F(SingleOnTheDesktop, AReportWhileTheUserTypesLeavesTheTypedThresholdToBeApplied) {
  SingleHere here;
  CDlgSingle& dialog = here.dialog;
  ASSERT_NO_FATAL_FAILURE(ShowHere(dialog));
  Activate(dialog.GetWidget()->winId());
  CWnd* box = dialog.GetDlgItem(IDC_THRESHOLD);
  const auto boxText = [&] { return std::string(box->GetWindowText()); };
  auto* slider = static_cast<CSliderCtrl*>(dialog.GetDlgItem(IDC_THRESHOLD_SLIDER));
  // Clicked again while the box has not taken the focus: the click may land before the
  // window manager has put the window where Qt places the box.
  ASSERT_TRUE(platform::ui::testing::AskUntil(
      [&] {
        const QPoint inBox = box->GetWidget()->mapToGlobal(box->GetWidget()->rect().center());
        desktop.Click(inBox.x(), inBox.y());
      },
      [&] { return QApplication::focusWidget() == box->GetWidget(); }, 60000, Pump));
  ASSERT_EQ(boxText(), "-31");

  desktop.TypeKey("End");
  for (int k = 0; k < 6; ++k) desktop.TypeKey("BackSpace");
  desktop.TypeText("-55");
  ASSERT_TRUE(WaitFor([&] { return boxText() == "-55"; }));
  ASSERT_EQ(qzSetAinpSpikeThreshold(kChannel, -240), qzRESULT_OK);  // -60 µV
  ASSERT_TRUE(WaitFor([&] { return slider->GetPos() == 60; })) << "the report is shown";
  ASSERT_EQ(boxText(), "-55") << "the typed text stays";

  desktop.TypeKey("Tab");
  int32_t level = 0;
  ASSERT_TRUE(WaitFor([&] { return qzGetAinpSpikeThreshold(kChannel, &level) == 0 && level == -220; }))
      << "the level in force is " << level;
  ASSERT_TRUE(WaitFor([&] { return slider->GetPos() == 55; }));
  EXPECT_EQ(boxText(), "-55");

  ASSERT_EQ(qzSetAinpSpikeThreshold(kChannel, -127), qzRESULT_OK);
  EXPECT_TRUE(WaitFor([&] { return boxText() == "-31"; })) << boxText();
  dialog.DestroyWindow();
}

// Sees the first Esc typed into a window of this process, whether the estimate was
// collecting then and how many readings it held.
class EscWatch : public QObject {
 public:
  explicit EscWatch(CDlgSingle& dialog) : dialog_(dialog) { QCoreApplication::instance()->installEventFilter(this); }
  ~EscWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool seen = false;
  bool collecting = false;
  size_t readings = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!seen && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      seen = true;
      collecting = dialog_.Pump().RmsCollecting();
      readings = dialog_.Pump().RmsCollector().Count();
    }
    return false;
  }

 private:
  CDlgSingle& dialog_;
};

// The RMS estimate of a Single window in this process: its progress window activated by
// the window manager, Esc typed through the X server while the main program is held (so
// the key reaches the window between two readings, as a key typed during an estimate
// mostly does) cancels the estimate at the next preview, and no threshold is sent.
TEST_F(SingleOnTheDesktop, EscOnTheActiveProgressWindowCancelsTheRmsEstimate) {
  SingleHere here;
  CDlgSingle& dialog = here.dialog;
  ASSERT_NO_FATAL_FAILURE(ShowHere(dialog));

  // Held, the main program sends no new packets until it goes on.
  ASSERT_TRUE(utilities::testing::HoldStill(*nexora));
  stopped = true;
  const std::vector<qzPKT_CHANINFO> before = Channels();
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RMS_ESTIMATE, BN_CLICKED), 0);
  ASSERT_TRUE(dialog.Pump().RmsCollecting());
  CProgressWnd& progress = dialog.ProgressWindow();
  // Asked anew at each look: the window layer may give the window a new native window
  // while it is being shown.
  const auto progressWindow = [&] { return XWindow(progress.GetWidget()->winId()); };
  const XWindow first = progressWindow();
  ASSERT_TRUE(WaitFor([&] { return desktop.Framed(progressWindow()); }))
      << "first native window " << first << ", now " << progressWindow() << ": visible "
      << progress.IsWindowVisible() << ", viewable " << desktop.Viewable(progressWindow()) << ", framed "
      << desktop.HasExtents(progressWindow()) << ", managed windows " << desktop.ManagedWindows().size()
      << ", collecting " << dialog.Pump().RmsCollecting();
  // Active for the window manager and for Qt alike (the native window looked up at each ask):
  // a key typed before Qt has taken the activation in could go to the window that had the
  // focus before it.
  ASSERT_TRUE(platform::ui::testing::AskUntil([&] { desktop.Activate(progressWindow()); },
                                              [&] {
                                                return desktop.ActiveWindow() == progressWindow() &&
                                                       QApplication::activeWindow() == progress.GetWidget();
                                              },
                                              60000, Pump))
      << "active " << desktop.ActiveWindow() << ", the progress window " << progressWindow() << ", Qt's active window "
      << QApplication::activeWindow() << ": visible " << progress.IsWindowVisible() << ", collecting "
      << dialog.Pump().RmsCollecting();
  EscWatch esc(dialog);
  desktop.TypeKey("Escape");
  ASSERT_TRUE(WaitFor([&] { return esc.seen; }));
  EXPECT_TRUE(esc.collecting);

  ASSERT_EQ(kill(nexora->Pid(), SIGCONT), 0);
  stopped = false;
  ASSERT_TRUE(WaitFor([&] { return !dialog.Pump().RmsCollecting(); }));
  EXPECT_TRUE(progress.Cancelled());
  EXPECT_LE(dialog.Pump().RmsCollector().Count(), esc.readings + 1) << "stopped at the first preview after the key";
  EXPECT_FALSE(progress.IsWindowVisible());
  ASSERT_TRUE(utilities::testing::RequestsAnswered());
  EXPECT_EQ(Differences(before, Channels()), "") << "no threshold sent";
  dialog.DestroyWindow();
}

// The real Single with the RMS estimate (the configuration layout), its window moved each time
// to another place, its "Threshhold RMS x" pressed: the progress window opens centred over
// Single, whole on the screen, and becomes the active window with the focus, so that the keys
// typed go to it. Escape cancels the estimate and nothing else, typed once the window is
// active, as it shows, or before the window manager has taken it in (the manager is held still
// meanwhile, and the key goes to Single): Single stays, and no threshold is sent. The main
// program is held until the key is typed, so that the estimate takes at most a reading left
// in the ring, and the cancel waits for the next one. The window opened in the screen's
// corner and never active, and an Escape then ended Single.
TEST_F(SingleOnTheDesktop, TheRmsProgressWindowOpensOverSingleActiveAndEscapeCancelsOnlyTheEstimate) {
  SetCartType("Research");
  StartSingle();
  const auto handle = platform::FindTopLevelWindow(kTitle);
  ASSERT_TRUE(handle);
  const pid_t windowManager = desktop.WindowManagerPid();
  ASSERT_NE(windowManager, 0);
  const ScreenRect screen = desktop.Screen();
  const ScreenRect frame = desktop.OuterRect(window);
  enum class Escape { kOnceActive, kAsItShows, kBeforeTheWindowManager };
  struct Round {
    const char* what;
    ScreenRect place;  // Single's frame
    Escape escape;
  };
  const int right = screen.width - frame.width - 10, bottom = screen.height - frame.height - 10;
  // clang-format off
  const Round rounds[] = {
      // First, while the progress window has never shown: its caption gives a percentage once
      // it is shown.
      {"Escape before the window manager has taken it in, Single at the top right",
       {right, 10, frame.width, frame.height}, Escape::kBeforeTheWindowManager},
      {"Escape once it is active, Single at the bottom left",
       {10, bottom, frame.width, frame.height}, Escape::kOnceActive},
      {"Escape as it shows, Single at the bottom right",
       {right, bottom, frame.width, frame.height}, Escape::kAsItShows},
      {"Escape once it is active, Single at the top left",
       {10, 10, frame.width, frame.height}, Escape::kOnceActive},
  };
  // clang-format on
  // Shown, the progress window's caption gives a percentage (hidden again, it keeps it).
  const auto progressShown = [&] {
    XWindow found = 0;
    std::vector<XWindow> windows = desktop.WindowsOf(single->Pid());
    for (const XWindow w : desktop.UnmanagedWindowsOf(single->Pid())) windows.push_back(w);
    for (const XWindow w : windows)
      if (desktop.Title(w).rfind("Thresholding Current Channel [", 0) == 0) found = w;
    return found;
  };
  const auto allWindows = [&] {
    std::string all;
    for (const XWindow w : desktop.WindowsOf(single->Pid()))
      all += "'" + desktop.Title(w) + (desktop.Viewable(w) ? "' (viewable); " : "'; ");
    for (const XWindow w : desktop.UnmanagedWindowsOf(single->Pid())) all += "unmanaged '" + desktop.Title(w) + "'; ";
    return all;
  };
  const std::vector<qzPKT_CHANINFO> before = Channels();
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.what);
    ASSERT_TRUE(desktop.MoveOuterUntilThere(window, round.place, 60000, Pump)) << ToString(desktop.OuterRect(window));
    Activate(window);
    ASSERT_TRUE(utilities::testing::HoldStill(*nexora));
    stopped = true;
    XWindow progress = 0;
    if (round.escape == Escape::kBeforeTheWindowManager) {
      ASSERT_EQ(progressShown(), 0u) << "the progress window was shown before";
      ASSERT_TRUE(utilities::testing::HoldStill(windowManager));
      heldWindowManager = windowManager;
      ASSERT_TRUE(platform::PostWindowMessage(*handle, WM_COMMAND, MAKEWPARAM(IDC_RMS_ESTIMATE, BN_CLICKED), 0));
      ASSERT_TRUE(WaitFor([&] { return (progress = progressShown()) != 0; })) << allWindows();
      desktop.TypeKey("Escape");
      desktop.Sync();
      ASSERT_EQ(kill(windowManager, SIGCONT), 0);
      heldWindowManager = 0;
    } else {
      ASSERT_TRUE(platform::PostWindowMessage(*handle, WM_COMMAND, MAKEWPARAM(IDC_RMS_ESTIMATE, BN_CLICKED), 0));
      ASSERT_TRUE(WaitFor([&] { return (progress = progressShown()) != 0 && desktop.Viewable(progress); }))
          << "no progress window: " << allWindows();
    }
    if (round.escape == Escape::kAsItShows) desktop.TypeKey("Escape");

    if (round.escape == Escape::kOnceActive) {
      const ScreenRect over = desktop.OuterRect(window);
      const auto centred = [&] {
        const ScreenRect box = desktop.OuterRect(progress);
        const ScreenRect expected = CentredOver(over, box.width, box.height, screen);
        return desktop.Framed(progress) && std::abs(box.left - expected.left) <= 2 &&
               std::abs(box.top - expected.top) <= 2;
      };
      EXPECT_TRUE(WaitFor(HeldFor(centred, 600)))
          << "the progress window at " << ToString(desktop.OuterRect(progress)) << ", Single at " << ToString(over);
      EXPECT_TRUE(Inside(desktop.OuterRect(progress), screen)) << ToString(desktop.OuterRect(progress));
      EXPECT_TRUE(WaitFor([&] { return desktop.ActiveWindow() == progress && desktop.FocusWindow() == progress; }))
          << "active " << desktop.ActiveWindow() << ", focus " << desktop.FocusWindow() << ", the progress window "
          << progress << ", Single " << window;
      desktop.TypeKey("Escape");
    }

    ASSERT_EQ(kill(nexora->Pid(), SIGCONT), 0);
    stopped = false;
    ASSERT_TRUE(WaitFor([&] { return !desktop.Viewable(progress) || !single->IsRunning(); }));
    ASSERT_TRUE(single->IsRunning()) << "Escape ended Single";
    EXPECT_TRUE(desktop.Viewable(window));
    ASSERT_TRUE(utilities::testing::RequestsAnswered());
    EXPECT_EQ(Differences(before, Channels()), "") << "a threshold was sent";
  }
  kill(single->Pid(), SIGTERM);
  EndedCleanly();
}

// Single's RMS estimate, its progress window up, and the program ended (SIGINT, SIGTERM)
// while it takes in readings: the readings let the program's messages through, and the
// close taken there ends the estimate. Single ends, and no threshold is sent, neither
// from the readings taken so far nor from those that follow. Single is held while the
// main program previews its channel, so that it has a backlog of readings to take in, and
// is ended once its progress window shows the first of them taken.
TEST_F(SingleOnTheDesktop, EndedDuringTheRmsEstimateItEndsAndSendsNoThreshold) {
  // The layout with the RMS estimate (the cart type is the machine's).
  SetCartType("Research");
  const std::vector<qzPKT_CHANINFO> before = Channels();
  // The signal lands inside a reading only at some rounds: the reading is short.
  for (int round = 0; round < 12; ++round) {
    const int signal = round % 2 == 0 ? SIGINT : SIGTERM;
    SCOPED_TRACE(std::string(strsignal(signal)) + ", round " + std::to_string(round));
    ThresholdReports reports(kChannel);
    StartSingle();
    const auto handle = platform::FindTopLevelWindow(kTitle);
    ASSERT_TRUE(handle);
    // Held, the main program sends no readings until Single is held in its turn.
    ASSERT_TRUE(utilities::testing::HoldStill(*nexora));
    stopped = true;
    ASSERT_TRUE(platform::PostWindowMessage(*handle, WM_COMMAND, MAKEWPARAM(IDC_RMS_ESTIMATE, BN_CLICKED), 0));
    XWindow progress = 0;
    ASSERT_TRUE(WaitFor([&] {
      for (const XWindow w : desktop.WindowsOf(single->Pid()))
        if (desktop.Title(w).rfind("Thresholding", 0) == 0 && desktop.Viewable(w)) progress = w;
      return progress != 0;
    })) << [&] {
      std::string all;
      for (const XWindow w : desktop.WindowsOf(single->Pid()))
        all += "'" + desktop.Title(w) + (desktop.Viewable(w) ? "' (viewable); " : "'; ");
      return all;
    }();

    ASSERT_TRUE(utilities::testing::HoldStill(*single));
    heldSingle = true;
    ASSERT_EQ(kill(nexora->Pid(), SIGCONT), 0);
    stopped = false;
    // Asked for again each second: one preview period lasts a second.
    PreviewCount previews(kChannel);
    ASSERT_TRUE(platform::ui::testing::AskUntil([&] { qzRequestPreview(kChannel, 0x83, 0); },
                                                [&] { return previews.Count() >= 100; }, 60000, Pump, 1000));
    const std::string shown = desktop.Title(progress);
    ASSERT_EQ(kill(single->Pid(), SIGCONT), 0);
    heldSingle = false;
    // No events of this process are taken in: the signal goes the moment the caption moves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (desktop.Title(progress) == shown && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_NE(desktop.Title(progress), shown);
    ASSERT_EQ(kill(single->Pid(), signal), 0);
    EndedCleanly();

    ASSERT_TRUE(utilities::testing::RequestsAnswered());
    EXPECT_EQ(reports.Levels(), std::vector<int32_t>{}) << "no threshold sent";
    EXPECT_FALSE(reports.Lost());
    EXPECT_EQ(Differences(before, Channels()), "");
  }
}

}  // namespace
