// The listener-dialog framework against a real instance: packets injected into the
// receive ring reach the dialogs' handlers through the monitor thread and the pump.

#include "Optiform/CCtrlManyChanListenerDialog.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzRings.h"
#include "platform/kernel/Atomics.h"
#include "platform/ui/testing/UiTest.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <dlfcn.h>

#include <chrono>
#include <climits>
#include <cstring>

namespace optiform_test {
namespace {

// Runs the listener-dialog base class on injected packets, using a subclass that notes which
// handlers ran and how many reports each data message covered. Reports travel inwards from Send
// through the receive ring to the ProcessPkt handlers, while TakeSent collects what OK and Apply
// send the other way. Handling happens while the test thread pumps messages, so tests wait for a
// counter or a text before comparing. The last test leaves out the main program to show what a
// dialog does without one.
constexpr int kCheckId = 1001;
constexpr int kComboId = 1002;
constexpr int kTextId = 1003;

// The label edit starts read-only here, and the dialog makes it writable when it has a single
// channel. Ids 1001 to 1003 serve the keep operations, and 900 is Apply.
const DialogTemplate kTestTemplate{4000, "Listener", 200, 120, {
    {kCheckId, ControlKind::ThreeStateBox, "Check", 5, 5, 60, 10},
    {kComboId, ControlKind::ComboBox, "", 5, 20, 60, 60},
    {kTextId, ControlKind::Edit, "", 5, 40, 60, 14},
    {CCtrlManyChanListenerDialog::kLabelEditId, ControlKind::Edit, "", 70, 40, 60, 14, ES_READONLY},
    {CCtrlManyChanListenerDialog::kEditButtonId, ControlKind::PushButton, "Edit", 135, 40, 40, 14},
    {IDOK, ControlKind::DefPushButton, "OK", 5, 100, 40, 14},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 50, 100, 40, 14},
    {900, ControlKind::PushButton, "Apply", 95, 100, 40, 14},
}};

// Records which handlers ran, in order, and how many packets each data message handled.
class RecordingDialog : public CCtrlManyChanListenerDialog {
 public:
  explicit RecordingDialog(std::vector<int> channels) : CCtrlManyChanListenerDialog(kTestTemplate, nullptr, channels) {}

  std::vector<std::string> calls;
  std::vector<int> batches;
  // Running totals that the tests wait on; the batch sizes are differences of configReports.
  int configReports = 0;
  int filterReports = 0;
  // The result of Validate: 0 lets OK go on, 1 holds it back.
  int refuse = 0;

  void ProcessPktConfig(const qzPKT_CHANINFO& packet) override {
    // Counted before the packet is passed on, so that the base class still does its own handling.
    ++configReports;
    CCtrlManyChanListenerDialog::ProcessPktConfig(packet);
  }
  void ProcessPktFilterRep() override { ++filterReports; }
  int Validate() override { return refuse; }

  void ProcessPktAinpAmpRej(const qzPKT_CHANINFO&) override { calls.push_back("AmpRej"); }
  void ProcessPktLabel(const qzPKT_CHANINFO& p) override {
    calls.push_back("Label");
    // Passed on, unlike the other part handlers, because the base class puts the reported label
    // into the edit.
    CCtrlManyChanListenerDialog::ProcessPktLabel(p);
  }
  void ProcessPktAinpSampling(const qzPKT_CHANINFO&) override { calls.push_back("Sampling"); }
  void ProcessPktAinp(const qzPKT_CHANINFO&) override { calls.push_back("Ainp"); }
  void ProcessPktAinpSpikeOptions(const qzPKT_CHANINFO&) override { calls.push_back("SpikeOptions"); }
  void ProcessPktAinpThreshVal(const qzPKT_CHANINFO&) override { calls.push_back("ThreshVal"); }
  void ProcessPktScaling(const qzPKT_CHANINFO&) override { calls.push_back("Scaling"); }
  void ProcessPktAOut(const qzPKT_CHANINFO&) override { calls.push_back("AOut"); }
  void ProcessPktDinp(const qzPKT_CHANINFO&) override { calls.push_back("Dinp"); }
  void ProcessPktDoutp(const qzPKT_CHANINFO&) override { calls.push_back("Doutp"); }

  QWidget* Item(int id) const { return GetDlgItem(id)->GetWidget(); }

 protected:
  // Counts what each data message handled, around the framework's own pump.
  LRESULT CountedUser(WPARAM code, LPARAM lParam) {
    const int before = configReports;
    const LRESULT result = OnUser(code, lParam);
    // Code 0 is the data message. Other codes go through OnUser as well but leave no batch entry.
    if (code == 0) batches.push_back(configReports - before);
    return result;
  }
  DECLARE_MESSAGE_MAP()
};

// The derived class's map is searched before the base class's, so this entry takes WM_USER over.
// That is why CountedUser has to call OnUser itself.
BEGIN_MESSAGE_MAP(RecordingDialog, CCtrlManyChanListenerDialog)
  ON_MESSAGE(WM_USER, &RecordingDialog::CountedUser)
END_MESSAGE_MAP()

class ListenerDialogTest : public OptiformWorld {};

TEST_F(ListenerDialogTest, BurstIsReadAtMost5000PacketsPerSignal) {
  RecordingDialog dialog({1});
  ASSERT_TRUE(dialog.Create());
  const Packet label = ChanReport(1, 0x41);
  for (int i = 0; i < 12000; ++i) Send(label);
  ASSERT_TRUE(TickUntil([&] { return dialog.configReports == 12000; }));
  // All 12000 reports are sent before the first pump, so the reading limit alone splits them. A
  // data message that found nothing would add a 0 here and fail the comparison.
  EXPECT_EQ(dialog.batches, (std::vector<int>{5000, 5000, 2000}));
}

struct FanOutRow {
  uint32_t chan;
  uint16_t type;
  uint16_t dlen;  // 0: the whole record
  std::vector<std::string> calls;
};

TEST_F(ListenerDialogTest, ChannelReportsFanOutToTheHandlersOfTheirPart) {
  // Type 0x40 reports the whole channel and runs nine handlers in this fixed order; the narrower
  // types run one or none of the recorded ones. No row expects "AmpRej", which leaves it free to
  // serve as the marker.
  const std::vector<FanOutRow> rows = {
      {1, 0x40, 0, {"Label", "Sampling", "SpikeOptions", "ThreshVal", "Scaling", "Ainp", "AOut", "Dinp", "Doutp"}},
      {1, 0x41, 0, {"Label"}},
      {2, 0x43, 0, {"Doutp"}},
      {1, 0x46, 0, {}},
      {1, 0x4B, 0, {}},
      {2, 0x4F, 0, {"SpikeOptions"}},
      {3, 0x41, 0, {}},    // not listed
      {9, 0x41, 0, {}},    // local channel 1 of processor 2 is channel 9, not 1
      {1, 0x41, 126, {}},  // shorter than the record: not handed on
  };
  RecordingDialog dialog({1, 2});
  ASSERT_TRUE(dialog.Create());
  for (const FanOutRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "chan " << row.chan << " type 0x" << std::hex << row.type);
    dialog.calls.clear();
    Packet packet = ChanReport(row.chan, row.type);
    if (row.dlen) {
      // The length field and the packet itself are shortened together, to 4 + 126 = 130 words, so
      // the packet is consistent and is dropped for its length alone.
      instlib::testing::Header(packet)->dlen = row.dlen;
      packet.resize(4 + row.dlen);
    }
    Send(packet);
    Send(ChanReport(2, 0x4E));  // a marker that the row has been handled
    // Rows with an empty list give nothing of their own to wait for. Once the marker is last in
    // the list, whatever stands before it came from the row.
    ASSERT_TRUE(TickUntil([&] { return !dialog.calls.empty() && dialog.calls.back() == "AmpRej"; }));
    dialog.calls.pop_back();
    EXPECT_EQ(dialog.calls, row.calls);
  }
}

TEST_F(ListenerDialogTest, EveryOpenDialogSeesReportsAndTheFilterBroadcast) {
  RecordingDialog outer({1});
  ASSERT_TRUE(outer.Create());
  RecordingDialog inner({1});
  ASSERT_TRUE(inner.Create());
  Send(instlib::testing::MakePacket(qzCHID_CONFIG, 0x23, 30));
  Send(ChanReport(1, 0x41));
  ASSERT_TRUE(TickUntil([&] { return outer.filterReports == 1 && inner.filterReports == 1; }));
  // Whichever pump read the label report, both dialogs handled it.
  ASSERT_TRUE(PumpUntil([&] { return outer.configReports == 1 && inner.configReports == 1; }));

  // SendMessage returns after the command has been handled, so the state can be checked at once.
  inner.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  EXPECT_FALSE(inner.IsListening());
  Send(instlib::testing::MakePacket(qzCHID_CONFIG, 0x23, 30));
  ASSERT_TRUE(TickUntil([&] { return outer.filterReports == 2; }));
  // The outer dialog's second count proves that the broadcast was delivered, so the inner one's
  // unchanged 1 means it no longer listens.
  EXPECT_EQ(inner.filterReports, 1);
}

TEST_F(ListenerDialogTest, ClosesWhenTheMainProgramGoes) {
  RecordingDialog dialog({1});
  ASSERT_TRUE(dialog.Create());
  ASSERT_TRUE(dialog.IsWindowVisible());
  const auto start = std::chrono::steady_clock::now();
  platform::StoreRelease(&cfg->running, 0);  // as the main program does when it closes
  ASSERT_TRUE(PumpUntil([&] { return !dialog.IsListening() && !dialog.IsWindowVisible(); }));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // The time is recorded, not checked, so a slow machine does not fail the test.
  RecordProperty("closed_after_ms", int(elapsed.count()));
}

TEST_F(ListenerDialogTest, OkValidatesBeforeAnythingIsSent) {
  RecordingDialog dialog({1});
  ASSERT_TRUE(dialog.Create());
  auto* label = qobject_cast<QLineEdit*>(dialog.Item(CCtrlManyChanListenerDialog::kLabelEditId));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text().toStdString(), "elec1");
  // Real key presses are used because typing is what makes the edit's text count as the operator's
  // own.
  label->setFocus();
  label->selectAll();
  QTest::keyClicks(label, "renamed");

  dialog.refuse = 1;
  // Apply sends without asking Validate; OK asks first.
  QTest::mouseClick(dialog.Item(900), Qt::LeftButton);
  EXPECT_EQ(TakeSent().size(), 1u);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_TRUE(dialog.IsListening());
  EXPECT_TRUE(dialog.IsWindowVisible());

  dialog.refuse = 0;
  // The label goes out a second time although Apply has already sent it: Apply does not clear the
  // edit's changed state.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  const std::vector<Packet> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  const auto* request = reinterpret_cast<const qzPKT_CHANINFO*>(sent[0].data());
  // 0xC1 is the label report's type 0x41 with bit 0x80 added.
  EXPECT_EQ(request->header.type, 0xC1);
  EXPECT_EQ(request->chan, 1u);
  EXPECT_STREQ(request->label, "renamed");
  EXPECT_FALSE(dialog.IsListening());
  EXPECT_FALSE(dialog.IsWindowVisible());
}

TEST_F(ListenerDialogTest, LabelEditFollowsReportsUntilTheOperatorTypes) {
  RecordingDialog single({1});
  ASSERT_TRUE(single.Create());
  RecordingDialog many({1, 2});
  ASSERT_TRUE(many.Create());
  auto* singleLabel = qobject_cast<QLineEdit*>(single.Item(CCtrlManyChanListenerDialog::kLabelEditId));
  auto* manyLabel = qobject_cast<QLineEdit*>(many.Item(CCtrlManyChanListenerDialog::kLabelEditId));
  EXPECT_FALSE(singleLabel->isReadOnly());
  // With one channel the label can be typed here, so the Edit button is hidden. With several
  // channels the edit is hidden instead.
  EXPECT_TRUE(single.Item(CCtrlManyChanListenerDialog::kEditButtonId)->isHidden());
  EXPECT_TRUE(manyLabel->isHidden());
  EXPECT_EQ(manyLabel->text().toStdString(), "");  // elec1 and elec2 differ

  std::strcpy(Chan(1).label, "fresh");
  Send(ChanReport(1, 0x41));
  ASSERT_TRUE(TickUntil([&] { return singleLabel->text() == "fresh"; }));

  singleLabel->setFocus();
  QTest::keyClick(singleLabel, Qt::Key_X);
  std::strcpy(Chan(1).label, "later");
  Send(ChanReport(1, 0x41));
  // The text is expected to stay as it is, so the wait is on the report count; otherwise the check
  // could run before the second report arrived.
  ASSERT_TRUE(TickUntil([&] { return single.configReports == 2; }));
  EXPECT_EQ(singleLabel->text().toStdString(), "freshx");
}

TEST_F(ListenerDialogTest, KeepOperationsKeepEachChannelsValueWhenTheControlHoldsNone) {
  RecordingDialog dialog({1, 2});
  ASSERT_TRUE(dialog.Create());
  struct TextRow {
    const char* text;
    int asInt;
    const char* asText;
  };
  // Just an empty or blank text keeps the old value. "12abc" is read up to its first non-digit,
  // "abc" gives 0 rather than the kept -1, and a number too large is held to INT_MAX. The text
  // form drops the blanks in front, as "  -7" shows.
  const TextRow rows[] = {
      {"", -1, "keep"},       {"   ", -1, "keep"},  {"12abc", 12, "12abc"}, {"  -7", -7, "-7"},
      {"abc", 0, "abc"},      {"99999999999", INT_MAX, "99999999999"},
  };
  for (const TextRow& row : rows) {
    SCOPED_TRACE(row.text);
    dialog.SetDlgItemText(kTextId, row.text);
    EXPECT_EQ(dialog.GetIntOrKeep(-1, kTextId), row.asInt);
    EXPECT_EQ(std::string(dialog.GetTextOrKeep("keep", kTextId)), row.asText);
  }

  // The third state stands for channels that differ, so the value passed in, 7, comes back
  // unchanged.
  for (auto [state, expected] : {std::pair{BST_UNCHECKED, 0}, {BST_CHECKED, 1}, {BST_INDETERMINATE, 7}}) {
    dialog.CheckDlgButton(kCheckId, state);
    EXPECT_EQ(dialog.GetCheckOrKeep(7, kCheckId), expected);
  }
  auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(kComboId));
  for (const char* text : {"zero", "one", "two"}) combo->AddString(text);
  // Adding rows selects none of them, so the 5 passed in is returned until SetCurSel picks a row.
  EXPECT_EQ(dialog.GetComboSelOrKeep(5, kComboId), 5);
  combo->SetCurSel(2);
  EXPECT_EQ(dialog.GetComboSelOrKeep(5, kComboId), 2);
}

TEST_F(ListenerDialogTest, AnEmptyChannelListOpensNothing) {
  RecordingDialog dialog({});
  // DoModal has to return at once here; a dialog that opened would hold the test in its own loop.
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_FALSE(dialog.IsListening());
}

TEST_F(ListenerDialogTest, HostAndLibraryKeepTheirOwnReaderPositions) {
  // The library's build of the instrument library is sealed inside it.
  void* library = dlopen("libOptiform.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_TRUE(library);
  EXPECT_EQ(dlsym(library, "qzOpen"), nullptr);
  EXPECT_EQ(dlsym(library, "qzGetNextRecPacket"), nullptr);
  dlclose(library);

  RecordingDialog dialog({1});
  ASSERT_TRUE(dialog.Create());
  // Moves the host's reader up to the newest packet, so that its pending count starts from zero
  // before the three reports.
  ASSERT_EQ(qzResyncRecBuffer(0), 0);
  for (int i = 0; i < 3; ++i) Send(ChanReport(1, 0x41));
  // The host reads two of the three packets with its own reader...
  ASSERT_NE(qzGetNextRecPacket(0), nullptr);
  ASSERT_NE(qzGetNextRecPacket(0), nullptr);
  // ...and the dialogs still read all three with theirs.
  ASSERT_TRUE(TickUntil([&] { return dialog.configReports == 3; }));
  unsigned level = 0, pending = 0;
  ASSERT_EQ(qzCheckRecBuffer(&level, &pending, 0), 0);
  // 3 sent less 2 read by the host leaves 1. Had the dialog's reading moved the same position,
  // nothing would be pending.
  EXPECT_EQ(pending, 1u);
}

TEST(ListenerAttachTest, AFailedAttachIsToldAndNoMonitorRuns) {
  // The shared fixture is not used, and the environment and the box recorder must both exist
  // before Initialize, which has nothing to attach to here.
  platform::testing::TestEnvironment environment;  // no main program in this namespace
  platform::ui::testing::TestApplication();
  platform::ui::testing::MessageBoxRecorder boxes;
  Optiform::Initialize(0);
  RecordingDialog dialog({1});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Unable to open the Nexora Application!");
  EXPECT_FALSE(Optiform::IsAttached());
  ASSERT_TRUE(dialog.Create());
  // IsListening tells that the dialog is open to reports, not that anything is attached to deliver
  // them.
  EXPECT_TRUE(dialog.IsListening());
  // The dialog still works as a dialog; it just hears nothing.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  EXPECT_FALSE(dialog.IsWindowVisible());
}

}  // namespace
}  // namespace optiform_test
