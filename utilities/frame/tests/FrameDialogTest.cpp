// The frame's dialog offscreen on a real instance this test created: the opening steps,
// the drain, the closings (each saves the place, frees the workspace entry and joins the
// data thread) and a question asked with the data held.

#include "utilities/frame/tests/ProbeDialog.h"

#include "instlib/app/DlgAbout.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzLib.h"
#include "instlib/qzXmtRing.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Registry.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using platform::ui::testing::PumpUntil;
using utilities::testing::WorkspaceEntriesOf;

const std::string kWindowKey = "Software\\Veltrane\\FrameProbe\\Window";

// Runs the event loop for a while (for what must not happen meanwhile).
void PumpFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class FrameDialogTest : public ::testing::Test {
 protected:
  FrameDialogTest() {
    platform::ui::testing::TestApplication();
    app.SetArguments({"FrameProbe"});
    app.InitApp("FrameProbe");
  }
  ~FrameDialogTest() override {
    if (dialog.GetWidget()) dialog.DestroyWindow();
  }
  // A packet reaches the dialog the program's way: ring, tick, data thread, WM_USER.
  bool Delivered(uint16_t chid) {
    instance.Inject(instlib::testing::MakePacket(chid, 1, 1));
    return PumpUntil([&] {
      instance.Tick();
      return !dialog.received.empty() && dialog.received.back() == chid;
    });
  }
  std::optional<uint32_t> Stored(const char* value) { return user.QueryDword(kWindowKey, value); }

  instlib::testing::TestInstance instance;
  COvoApp app;
  platform::ui::testing::MessageBoxRecorder boxes;
  CProbeDialog dialog;
  platform::RegistryTree user = platform::RegistryTree::CurrentUser();
};

TEST_F(FrameDialogTest, OpensWithTheAboutEntryTheDataThreadAndAWorkspaceEntry) {
  ASSERT_TRUE(dialog.Create());
  CMenu* system = dialog.GetSystemMenu(FALSE);
  ASSERT_TRUE(system);
  const int last = system->GetMenuItemCount() - 1;
  ASSERT_GE(last, 1);
  EXPECT_EQ(system->GetMenuItemID(last - 1), 0u) << "a separator before it";
  EXPECT_EQ(system->GetMenuItemID(last), IDM_ABOUT_ENTRY);
  CString text;
  system->GetMenuString(IDM_ABOUT_ENTRY, text, MF_BYCOMMAND);
  EXPECT_EQ(text, "&About Probe...");

  EXPECT_TRUE(dialog.DataThreadRuns());
  EXPECT_TRUE(Delivered(7));
  ASSERT_THAT(WorkspaceEntriesOf(12), ElementsAre(dialog.WorkspaceEntryNumber()));
  uint32_t channel = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  qzGetWorkspaceWindow(qzGetStatusBuffer(0), dialog.WorkspaceEntryNumber(), nullptr, &channel, &left, &top, &right,
                       &bottom);
  CRect place;
  dialog.GetWindowRect(&place);
  EXPECT_EQ(channel, uint32_t(-1));
  EXPECT_EQ(CRect(left, top, right, bottom), place);
  // Nothing was saved: the dialog stays where it opened, and nothing is written yet.
  EXPECT_FALSE(Stored("Show"));
}

TEST_F(FrameDialogTest, EveryPacketOfEachTickReachesTheProgramInOrder) {
  ASSERT_TRUE(dialog.Create());
  for (uint16_t chid : {3, 4, 5, 0x8000, 6}) instance.Inject(instlib::testing::MakePacket(chid, 1, 2));
  ASSERT_TRUE(PumpUntil([&] {
    instance.Tick();
    return dialog.received.size() >= 5;
  }));
  EXPECT_THAT(dialog.received, ElementsAre(3, 4, 5, 0x8000, 6));
}

TEST_F(FrameDialogTest, OpensWhereItWasLeft) {
  user.SetDword(kWindowKey, "Show", SW_SHOWNORMAL);
  user.SetDword(kWindowKey, "Left", 140);
  user.SetDword(kWindowKey, "Top", 90);
  ASSERT_TRUE(dialog.Create());
  CRect place;
  dialog.GetWindowRect(&place);
  EXPECT_EQ(place.TopLeft(), CPoint(140, 90));
}

TEST_F(FrameDialogTest, TheMainProgramsEndClosesSavesAndFreesTheEntry) {
  CRect moved;
  QTimer::singleShot(0, [&] {
    dialog.SetWindowPos(nullptr, 210, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.GetWindowRect(&moved);
    ASSERT_THAT(WorkspaceEntriesOf(12), ::testing::SizeIs(1));
    dialog.PostMessage(WM_USER, qzRESULT_NO_MAIN_PROGRAM);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(dialog.DataThreadRuns()) << "joined before the program detaches";
  EXPECT_THAT(WorkspaceEntriesOf(12), IsEmpty());
  EXPECT_EQ(Stored("Show"), uint32_t(SW_SHOWNORMAL));
  EXPECT_EQ(Stored("Left"), uint32_t(moved.left));
  EXPECT_EQ(Stored("Top"), uint32_t(moved.top));
  EXPECT_EQ(Stored("Right"), uint32_t(moved.right));
  EXPECT_EQ(Stored("Bottom"), uint32_t(moved.bottom));
}

TEST_F(FrameDialogTest, EveryWayOfClosingSavesAndFreesTheEntry) {
  for (UINT closing : {UINT(WM_CLOSE), UINT(WM_COMMAND)}) {
    user.Delete(kWindowKey, "Show");
    CProbeDialog probe;
    QTimer::singleShot(0, [&] {
      ASSERT_THAT(WorkspaceEntriesOf(12), ::testing::SizeIs(1));
      probe.PostMessage(closing, closing == WM_COMMAND ? MAKEWPARAM(IDCANCEL, BN_CLICKED) : 0);
    });
    EXPECT_EQ(probe.DoModal(), IDCANCEL);
    EXPECT_FALSE(probe.DataThreadRuns());
    EXPECT_THAT(WorkspaceEntriesOf(12), IsEmpty()) << closing;
    EXPECT_TRUE(Stored("Show")) << closing;
  }
}

TEST_F(FrameDialogTest, AQuestionHoldsTheDataAndTheMainProgramsEndUntilAnswered) {
  ASSERT_TRUE(dialog.Create());
  ASSERT_TRUE(Delivered(1));
  const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
    instance.Inject(instlib::testing::MakePacket(2, 1, 1));
    instance.Tick();
    dialog.PostMessage(WM_USER, qzRESULT_NO_MAIN_PROGRAM);
    PumpFor(600);
    EXPECT_THAT(dialog.received, ElementsAre(1)) << "no packet inside the box";
    EXPECT_TRUE(dialog.IsWindowVisible()) << "and no closing";
    return IDOK;
  });
  EXPECT_EQ(dialog.Ask("Go on?"), IDOK);
  SetMessageBoxResponder(previous);
  EXPECT_FALSE(dialog.IsWindowVisible()) << "the main program's end, once answered";
}

// A request the instrument's queue has no room for is told to the operator: after a
// command at once, after a data message once that message is done.
TEST_F(FrameDialogTest, RequestsTheQueueCannotTakeAreToldOnceTheirMessageIsHandled) {
  ASSERT_TRUE(dialog.Create());
  ASSERT_TRUE(Delivered(1));
  // The consumer one word ahead of the writers: the queue is full.
  uint8_t* ring = instance.views().xmtGlobal;
  const uint32_t head = platform::LoadAcquire(platform::WordAt(ring, qzXMT_HEAD));
  platform::StoreRelease(platform::WordAt(ring, qzXMT_TAIL), head + 1);
  instlib::testing::Packet request = instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_COMMENT_SET, 1);

  ASSERT_EQ(qzSendPacket(instlib::testing::Header(request), 0), qzRESULT_RING_FULL);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "1 change could not be sent to the instrument: Nexora's queue of requests stayed full.\n\nIt has not "
            "taken effect. Please try again.");

  ASSERT_EQ(qzSendPacket(instlib::testing::Header(request), 0), qzRESULT_RING_FULL);
  ASSERT_EQ(qzSendPacket(instlib::testing::Header(request), 0), qzRESULT_RING_FULL);
  ASSERT_TRUE(Delivered(2));
  ASSERT_TRUE(PumpUntil([&] { return boxes.boxes.size() == 2; }));
  EXPECT_EQ(boxes.boxes[1].text.substr(0, 21), "2 changes could not b");
}

// The queue full from here on: the consumer one word ahead of the writers.
void HoldQueueFull(instlib::testing::TestInstance& instance) {
  uint8_t* ring = instance.views().xmtGlobal;
  const uint32_t head = platform::LoadAcquire(platform::WordAt(ring, qzXMT_HEAD));
  platform::StoreRelease(platform::WordAt(ring, qzXMT_TAIL), head + 1);
}

bool Refused() {
  instlib::testing::Packet request = instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_COMMENT_SET, 1);
  return qzSendPacket(instlib::testing::Header(request), 0) == qzRESULT_RING_FULL;
}

// While the mouse button is held (a drag goes on, sending as it goes) nothing is told, not
// even after a command; the first message once it is let go tells all of it in one box,
// and the dialog shows the instrument's values again with it.
TEST_F(FrameDialogTest, NothingIsToldWhileTheMouseButtonIsHeldAndTheInstrumentsValuesShowWithTheBox) {
  ASSERT_TRUE(dialog.Create());
  dialog.ShowWindow(SW_SHOW);
  ASSERT_TRUE(Delivered(1));
  QWindow* window = dialog.GetWidget()->windowHandle();
  ASSERT_TRUE(window);
  HoldQueueFull(instance);

  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  ASSERT_TRUE(Refused());
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED));
  ASSERT_TRUE(Refused());
  ASSERT_TRUE(Delivered(2));
  PumpFor(300);
  EXPECT_THAT(boxes.boxes, IsEmpty());
  EXPECT_EQ(dialog.storedValuesShown, 0);

  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  ASSERT_TRUE(Delivered(3));
  ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
  EXPECT_EQ(boxes.boxes[0].text, UnsentRequestsText(2));
  EXPECT_EQ(dialog.storedValuesShown, 1);
  PumpFor(300);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

// A slider's thumb in the dialog's corner as the operator drags it: a step message to the
// dialog at each move, and the last as the button is let go.
class SliderThumb : public QWidget {
 public:
  explicit SliderThumb(CWnd& dialog) : QWidget(dialog.GetWidget()), dialog_(dialog) {
    setGeometry(0, 0, 12, 12);
    show();
  }
  int steps = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override {}
  void mouseMoveEvent(QMouseEvent*) override { Step(TB_THUMBTRACK); }
  void mouseReleaseEvent(QMouseEvent*) override { Step(TB_ENDTRACK); }

 private:
  void Step(UINT code) {
    ++steps;
    dialog_.SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0));
  }
  CWnd& dialog_;
};

// Only the operator's changes are told, each once however many requests it needs: the
// preview requests the dialog sends as it reads its packets are no change and nothing is
// told of them; a command whose handling sends three requests the full queue refuses is
// one change, and so is a drag whose every step sends, up to the step sent at the release.
TEST_F(FrameDialogTest, EachChangeIsToldOnceHoweverManyRequestsItNeedsAndPreviewRequestsNever) {
  ASSERT_TRUE(dialog.Create());
  dialog.ShowWindow(SW_SHOW);
  ASSERT_TRUE(Delivered(1));
  instance.SetInstrumentState(1, 3);
  HoldQueueFull(instance);

  dialog.sendsOnPacket = [] { EXPECT_EQ(qzRequestPreview(0, 0x83, 0), qzRESULT_RING_FULL); };
  ASSERT_TRUE(Delivered(2));
  ASSERT_TRUE(Delivered(3));
  PumpFor(300);
  ASSERT_EQ(boxes.boxes.size(), 0u) << boxes.boxes.front().text;

  dialog.sendsOnCommand = [] {
    for (int request = 0; request < 3; ++request) EXPECT_TRUE(Refused());
  };
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, UnsentRequestsText(1));
  EXPECT_EQ(dialog.storedValuesShown, 1);

  SliderThumb thumb(dialog);
  QWindow* window = dialog.GetWidget()->windowHandle();
  ASSERT_TRUE(window);
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  for (int y = 5; y <= 7; ++y) QTest::mouseMove(window, QPoint(4, y));
  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(4, 7));
  ASSERT_EQ(thumb.steps, 4);
  ASSERT_TRUE(PumpUntil([&] { return boxes.boxes.size() == 2; }));
  EXPECT_EQ(boxes.boxes[1].text, UnsentRequestsText(1));
  PumpFor(300);
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

// A run nobody attends (a background start) tells its log alone: no box waits for an
// answer, after a command or a data message, and the dialog still shows the instrument's
// values again.
TEST_F(FrameDialogTest, ARunNobodyAttendsTellsItsLogAloneAndNeverWaitsOnABox) {
  ASSERT_TRUE(dialog.Create());
  ASSERT_TRUE(Delivered(1));
  HoldQueueFull(instance);
  // What the run's log says of changes that did not go out.
  struct UnattendedRun {
    UnattendedRun() {
      previous = platform::SetLogSink([this](platform::LogLevel, const std::string& line) {
        if (line.find("could not be sent to the instrument") != std::string::npos) told.push_back(line);
      });
      TellUnsentRequestsInLogOnly();
    }
    ~UnattendedRun() {
      TellUnsentRequestsInLogOnly(false);
      platform::SetLogSink(previous);
    }
    platform::LogSink previous;
    std::vector<std::string> told;
  } run;
  const std::vector<std::string>& told = run.told;

  ASSERT_TRUE(Refused());
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED));
  ASSERT_TRUE(Refused());
  ASSERT_TRUE(Refused());
  ASSERT_TRUE(Delivered(2));
  ASSERT_TRUE(PumpUntil([&] { return told.size() == 2; }));
  EXPECT_THAT(boxes.boxes, IsEmpty());
  EXPECT_NE(told[0].find(UnsentRequestsText(1)), std::string::npos) << told[0];
  EXPECT_NE(told[1].find(UnsentRequestsText(2)), std::string::npos) << told[1];
  EXPECT_EQ(dialog.storedValuesShown, 2);
}

}  // namespace
