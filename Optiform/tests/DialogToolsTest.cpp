// The display dialog base: bars, menu, view flags, channel stepping and the channel
// selection broadcast, read back from the global ring of a real instance.

#include "Optiform/CDialogTools.h"
#include "Optiform/OptiformResource.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzMessageRecords.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTest>

#include <cstring>
#include <string>

namespace optiform_test {
namespace {

using namespace optiform;

constexpr UINT ID_INDICATOR_UNIT = 41104;
constexpr UINT ID_INDICATOR_HOOP = 41105;
// The separator stands first, so pane 0 is the stretching one and the two ids become panes 1 and
// 2. The array travels as a bare pointer, so the count of 3 passed with it must match its length.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_UNIT, ID_INDICATOR_HOOP};

const DialogTemplate kDisplayTemplate{4100, "Display", 300, 200, {}};

// Turns the callbacks of the base into records. ChannelChanged appends to changed; the other
// notifications append a line to hooks, in call order, so a test can compare a whole sequence at
// once.
class CDisplayDlg : public CDialogTools {
 public:
  // The button flags are set before Create runs. everyButton decides only the N-Trode and
  // classification buttons; the other five are on in both cases.
  CDisplayDlg(const UINT* indicators, int count, bool everyButton)
      : CDialogTools(kDisplayTemplate, nullptr, indicators, count) {
    m_wndToolBar.m_bShowNTrodeProperties = m_wndToolBar.m_bShowClassification = everyButton;
    m_wndToolBar.m_bShowChannelProperties = m_wndToolBar.m_bShowPersist = m_wndToolBar.m_bShowToolTip = 1;
    m_wndToolBar.m_bShowContinuous = m_wndToolBar.m_bShowBroadcast = 1;
  }
  std::vector<std::string> hooks;
  std::vector<uint64_t> changed;

  // The base initialises first and InitMenu is called from here, so a test can read GetDialogMenu
  // as soon as Create returns.
  BOOL OnInitDialog() override {
    CDialogTools::OnInitDialog();
    InitMenu();
    return TRUE;
  }
  void ChannelChanged(uint64_t channel) override { changed.push_back(channel); }
  void ChannelProperties() override { hooks.push_back("ChannelProperties"); }
  void NTrodeProperties() override { hooks.push_back("NTrodeProperties"); }
  // The flag is read inside the callback, so the line shows its value at the time of the call:
  // "OnCheckPersist 1" after a click that started from 0 proves that the flip comes before the
  // hook.
  void OnCheckPersist() override { hooks.push_back("OnCheckPersist " + std::to_string(m_bPersist)); }
  void ShowToolbar(int shown) override { hooks.push_back("ShowToolbar " + std::to_string(shown)); }
  void ShowToolTip(int shown) override { hooks.push_back("ShowToolTip " + std::to_string(shown)); }
  void ShowContinuous() override { hooks.push_back("ShowContinuous " + std::to_string(m_bShowContinuous)); }
};

class DialogToolsTest : public OptiformWorld {
 protected:
  void Click(CDialogTools& dialog, UINT id) {
    // An ASSERT in a void helper leaves only the helper, so after a missing button the calling
    // test still goes on.
    QWidget* button = dialog.GetToolbar().GetButtonWidget(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Sends the command straight to the dialog with notification code 0, past the toolbar widget, so
  // it serves key ids such as ID_NEXT_KEY as well as button ids.
  void Command(CDialogTools& dialog, UINT id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // popup is a zero-based position in the menu bar. A checked item gets the suffix " *", so one
  // string comparison covers both text and check mark.
  static std::vector<std::string> MenuTexts(CMenu& menu, int popup) {
    std::vector<std::string> texts;
    for (QAction* action : menu.GetSubMenu(popup)->GetQMenu()->actions())
      texts.push_back(action->text().toStdString() + (action->isChecked() ? " *" : ""));
    return texts;
  }
  std::vector<qzPKT_CHAN_SELECTION> SentSelections() {
    std::vector<qzPKT_CHAN_SELECTION> selections;
    for (const Packet& packet : TakeSent()) {
      qzPKT_CHAN_SELECTION selection{};
      EXPECT_EQ(packet.size() * 4, sizeof selection);
      // The packet is counted in 32-bit words, hence the factor 4. EXPECT lets the loop go on
      // after a wrong size, so the copy is limited to the smaller of the two sizes and can't
      // overrun either side.
      std::memcpy(&selection, packet.data(), std::min(sizeof selection, packet.size() * 4));
      selections.push_back(selection);
    }
    return selections;
  }
};

TEST_F(DialogToolsTest, TheBarsSitAlongTheEdgesAndTheStatusPanesTakeMessagesWithinTheirCount) {
  CDisplayDlg dialog(kIndicators, 3, true);
  ASSERT_TRUE(dialog.Create());
  const QRect client = dialog.GetWidget()->rect();
  const QRect bar = dialog.GetToolbar().GetWidget()->geometry();
  const QRect status = dialog.GetStatusBar().GetWidget()->geometry();
  EXPECT_GT(bar.top(), 0);  // under the menu bar
  EXPECT_EQ(bar.width(), client.width());
  EXPECT_EQ(status.bottom(), client.bottom());
  EXPECT_EQ(status.width(), client.width());
  EXPECT_EQ(dialog.GetStatusBar().GetPaneStyle(0), SBPS_STRETCH);

  dialog.DisplayMessage("Unit 2", 1);
  dialog.DisplayMessage("", 2);
  // Three panes make 0 to 2 the valid indexes; 3 and -1 must be dropped without touching the texts
  // of panes 1 and 2.
  dialog.DisplayMessage("beyond", 3);
  dialog.DisplayMessage("before", -1);
  EXPECT_EQ(dialog.GetStatusBar().GetPaneText(1), "Unit 2");
  EXPECT_EQ(dialog.GetStatusBar().GetPaneText(2), " ");

  CDisplayDlg bare(nullptr, 0, true);
  ASSERT_TRUE(bare.Create());
  EXPECT_EQ(bare.GetStatusBar().GetWidget(), nullptr);
  bare.DisplayMessage("nowhere", 0);  // no status bar: nothing happens
}

TEST_F(DialogToolsTest, StepsReportTheSelectedRowAndNextAtTheLastRowReportsItAgain) {
  CDisplayDlg dialog(kIndicators, 3, true);
  ASSERT_TRUE(dialog.Create());
  CChannelToolbar& bar = dialog.GetToolbar();
  bar.AddChannel("elec1", 1);
  bar.AddChannel("elec2", 2);
  bar.AddChannel("elec3", 3);
  bar.SelectChannel(2);
  // SelectChannel itself adds nothing to changed. From channel 2, Next gives 3 and the key command
  // at the last row gives 3 again; then Back, Back and Next give 2, 1 and 2.
  Command(dialog, ID_NEXT);
  Command(dialog, ID_NEXT_KEY);
  EXPECT_EQ(dialog.changed, (std::vector<uint64_t>{3, 3}));
  Click(dialog, ID_BACK);
  Command(dialog, ID_BACK_KEY);
  Click(dialog, ID_NEXT);
  EXPECT_EQ(dialog.changed, (std::vector<uint64_t>{3, 3, 2, 1, 2}));
  // The operator's pick in the combo box.
  auto* combo = static_cast<QComboBox*>(bar.GetComboBox().GetWidget());
  combo->setCurrentIndex(0);
  // setCurrentIndex alone does not emit activated, which Qt reserves for the user's choice, so the
  // signal is raised by hand.
  combo->activated(0);
  EXPECT_EQ(dialog.changed.back(), 1u);
  EXPECT_FALSE(bar.GetToolBarCtrl().IsButtonEnabled(ID_BACK));
}

TEST_F(DialogToolsTest, TheMenuKeepsOnlyTheItemsOfTheButtonsAndChecksTheViewFlags) {
  CDisplayDlg without(nullptr, 0, false);
  ASSERT_TRUE(without.Create());
  EXPECT_EQ(without.GetMenu(), &without.GetDialogMenu());
  EXPECT_EQ(MenuTexts(without.GetDialogMenu(), 1), (std::vector<std::string>{"Channel Properties..."}));
  std::vector<std::string> view = MenuTexts(without.GetDialogMenu(), 2);
  EXPECT_EQ(view.size(), 4u);
  EXPECT_EQ(std::count(view.begin(), view.end(), "Classification"), 0);

  CDisplayDlg every(nullptr, 0, true);
  ASSERT_TRUE(every.Create());
  EXPECT_EQ(MenuTexts(every.GetDialogMenu(), 1),
            (std::vector<std::string>{"N-Trode Properties...", "Channel Properties..."}));
  every.m_bShowContinuous = 0;
  every.m_bShowStatusBar = 0;
  // The flags were written directly and the popup is never opened here, so aboutToShow is raised
  // by hand to let the check marks follow them.
  every.GetDialogMenu().GetSubMenu(2)->GetQMenu()->aboutToShow();
  EXPECT_EQ(MenuTexts(every.GetDialogMenu(), 2),
            (std::vector<std::string>{"&Toolbar *", "&Status Bar", "Tool Tip *", "Continuous", "Classification *"}));
  EXPECT_EQ(MenuTexts(every.GetDialogMenu(), 3), (std::vector<std::string>{"&About Tessaly Suite"}));
}

TEST_F(DialogToolsTest, ViewCommandsFlipTheirFlagsShowTheButtonsAndCallTheHooks) {
  CDisplayDlg dialog(kIndicators, 3, true);
  ASSERT_TRUE(dialog.Create());
  CToolBarCtrl& buttons = dialog.GetToolbar().GetToolBarCtrl();
  // A known start, so that the click must give 1; setting it this way leaves no entry in hooks.
  dialog.SetPersist(0);
  Click(dialog, ID_PERSIST);
  EXPECT_EQ(dialog.GetPersist(), 1);
  EXPECT_TRUE(buttons.IsButtonChecked(ID_PERSIST));
  Click(dialog, ID_VIEW_TOOLTIP);
  EXPECT_EQ(dialog.GetShowToolTip(), 0);
  EXPECT_FALSE(buttons.IsButtonChecked(ID_VIEW_TOOLTIP));
  dialog.GetDialogMenu().Choose(ID_VIEW_CONTINUOUS);
  EXPECT_FALSE(buttons.IsButtonChecked(ID_VIEW_CONTINUOUS));
  Click(dialog, ID_CHANNEL_PROPERTIES);
  Click(dialog, ID_NTRODE_PROPERTIES);
  dialog.GetDialogMenu().Choose(ID_VIEW_TOOLBAR);
  dialog.GetDialogMenu().Choose(ID_VIEW_STATUS_BAR);
  // Seven commands leave six entries: the status bar command hides its bar without calling a
  // recorded hook.
  EXPECT_EQ(dialog.hooks, (std::vector<std::string>{"OnCheckPersist 1", "ShowToolTip 0", "ShowContinuous 0",
                                                    "ChannelProperties", "NTrodeProperties", "ShowToolbar 0"}));
  EXPECT_TRUE(dialog.GetToolbar().GetWidget()->isHidden());
  EXPECT_TRUE(dialog.GetStatusBar().GetWidget()->isHidden());
  EXPECT_EQ(dialog.GetShowToolbar(), 0);
  EXPECT_EQ(dialog.GetShowStatusBar(), 0);
  dialog.SetShowToolbar(1);
  EXPECT_FALSE(dialog.GetToolbar().GetWidget()->isHidden());
  EXPECT_EQ(dialog.hooks.back(), "ShowToolbar 1");
}

TEST_F(DialogToolsTest, TheBroadcastSendsTheChannelAsTheSelectionOfItsProcessor) {
  CDisplayDlg dialog(kIndicators, 3, true);
  ASSERT_TRUE(dialog.Create());
  ASSERT_TRUE(Optiform::IsAttached());
  struct Row {
    int channel;
    uint8_t instrument;
  };
  for (const Row& row : {Row{1, 0}, Row{9, 1}}) {
    dialog.m_nChannel = row.channel;
    Click(dialog, ID_BROADCAST);
    const std::vector<qzPKT_CHAN_SELECTION> sent = SentSelections();
    ASSERT_EQ(sent.size(), 1u) << row.channel;
    const qzPKT_CHAN_SELECTION& selection = sent[0];
    EXPECT_EQ(selection.header.chid, qzCHID_CONFIG);
    EXPECT_EQ(selection.header.type, qzTYPE_CHAN_SELECTION);
    EXPECT_EQ(selection.header.dlen, 503);
    EXPECT_EQ(selection.header.instrument, row.instrument);
    // Channels count from 1 and the packet from 0: channel 9 gives focus 8, instrument 1 and
    // 0xFFFF in selected[8] alone.
    EXPECT_EQ(selection.focus, uint32_t(row.channel - 1));
    for (uint32_t entry = 0; entry < qzMAX_SELECTION_CHANS; ++entry)
      ASSERT_EQ(selection.selected[entry], entry == uint32_t(row.channel - 1) ? 0xFFFF : 0) << entry;
  }
  // A channel that was never set, or one past the system's channels, sends nothing.
  for (int channel : {0, -3, 597}) {
    dialog.m_nChannel = channel;
    Click(dialog, ID_BROADCAST);
    EXPECT_TRUE(SentSelections().empty()) << channel;
  }
}

}  // namespace
}  // namespace optiform_test
