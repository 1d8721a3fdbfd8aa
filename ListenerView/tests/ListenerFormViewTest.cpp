// A probe view derived from the listener form view, in a plain frame, on a real test
// instance: packets injected as the main program's pump would reach their handlers
// through the data thread's messages; the main program's end closes the frame; the
// sizing list steps its font.

#include "ListenerView/ListenerFormView.h"
#include "ListenerView/SizingListCtrl.h"
#include "instlib/qzRings.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"
#include "platform/ui/testing/UiTest.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using instlib::testing::MakePacket;
using platform::ui::testing::PumpUntil;

class ProbeView : public CListenerFormView {
 public:
  ProbeView() : CListenerFormView(101) {}
  void ProcessPktHeartbeat(const qzPKT_HEADER*) override { seen.push_back("heartbeat"); }
  void ProcessPktSpike(const qzPKT_HEADER* p) override { seen.push_back("spike " + std::to_string(p->chid)); }
  void ProcessPktChanSelection(const qzPKT_HEADER*) override { seen.push_back("selection"); }
  std::vector<std::string> seen;
};

using Frame = platform::ui::testing::CloseRecordingFrame;

TEST(ListenerFormView, DataMessagesDrainTheRingIntoTheHandlersAndTheMainProgramsEndClosesTheFrame) {
  platform::ui::testing::TestApplication();
  instlib::testing::TestInstance instance;
  reinterpret_cast<qzSTATUSBUFF*>(instance.views().status)->counts.total = 4;
  Frame frame;
  ASSERT_TRUE(frame.CreateEx(0, "probe", WS_CAPTION | WS_THICKFRAME, CRect(0, 0, 200, 100), nullptr, 0));
  ProbeView view;
  ASSERT_TRUE(view.CreateView(&frame));
  EXPECT_EQ(view.GetDlgCtrlID(), int(AFX_IDW_PANE_FIRST));
  view.OnInitialUpdate();
  EXPECT_TRUE(view.MonitorRunning());

  instance.Inject(MakePacket(0x8000, 0, 0));
  instance.Inject(MakePacket(4, 1, 2));
  instance.Inject(MakePacket(5, 1, 2));  // beyond the four channels
  instance.Inject(MakePacket(0x8000, 0x62, 2));
  // Ticked at every look, as the main program ticks: a tick that comes while a quiet quarter
  // second's message waits is not reported.
  ASSERT_TRUE(PumpUntil([&] {
    instance.Tick();
    return view.seen.size() == 3;
  }));
  EXPECT_EQ(view.seen, (std::vector<std::string>{"heartbeat", "spike 4", "selection"}));

  // The main program goes: the thread stops and the frame is closed.
  view.SendMessage(WM_USER, qzRESULT_NO_MAIN_PROGRAM, 0);
  EXPECT_FALSE(view.MonitorRunning());
  ASSERT_TRUE(PumpUntil([&] { return frame.closed; }));
}

TEST(SizingListCtrl, TheFontStepsByThreePointsFromEightAndAHalf) {
  platform::ui::testing::TestApplication();
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, "list", WS_CAPTION, CRect(0, 0, 200, 100), nullptr, 0));
  CSizingListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 100), &parent, 1001));
  const double before = list.GetWidget()->font().pointSizeF();
  list.DecreaseFont();
  EXPECT_EQ(list.GetFontSize(), 55);
  EXPECT_NEAR(list.GetWidget()->font().pointSizeF(), 5.5, 0.01);
  EXPECT_EQ(list.GetWidget()->font().family(), "Arial");
  list.DecreaseFont();
  list.DecreaseFont();
  EXPECT_EQ(list.GetFontSize(), 20);
  list.IncreaseFont();
  EXPECT_EQ(list.GetFontSize(), 50);
  EXPECT_NE(before, 0.0);
  parent.DestroyWindow();
}

const DialogTemplate kProbeForm{102, "", 120, 60, {
    {1000, ControlKind::CheckBox, "Trace 1", 4, 4, 40, 10},
    {1001, ControlKind::ComboBox, "", 50, 4, 60, 60},
    {1002, ControlKind::Custom, "", 4, 20, 100, 30, 0, true},
}};

class FormProbe : public CListenerFormView {
 public:
  FormProbe() : CListenerFormView(kProbeForm) {}
};

TEST(ListenerFormView, AFormViewLaysOutItsTemplatesControlsInsideItself) {
  platform::ui::testing::TestApplication();
  instlib::testing::TestInstance instance;
  Frame frame;
  ASSERT_TRUE(frame.CreateEx(0, "probe", WS_CAPTION | WS_THICKFRAME, CRect(0, 0, 300, 200), nullptr, 0));
  FormProbe view;
  ASSERT_TRUE(view.CreateView(&frame));
  EXPECT_EQ(view.GetTemplateId(), 102u);
  CWnd* box = view.GetDlgItem(1000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetWindowText(), "Trace 1");
  EXPECT_EQ(box->GetParent(), &view);
  ASSERT_NE(dynamic_cast<CComboBox*>(view.GetDlgItem(1001)), nullptr);
  CWnd* hidden = view.GetDlgItem(1002);
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->IsWindowVisible());
  view.CheckDlgButton(1000, BST_CHECKED);
  EXPECT_EQ(view.IsDlgButtonChecked(1000), BST_CHECKED);
}

}  // namespace
