// The channel tool bar, the load-level tool bar with its legend and the coloured status
// bar, on real widgets offscreen beside a real instance.

#include "Optiform/CChannelToolbar.h"
#include "Optiform/CColoredStatusBar.h"
#include "Optiform/CStatusToolbar.h"
#include "Optiform/Optiform.h"
#include "Optiform/OptiformResource.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzChanRecord.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace optiform_test {
namespace {

using namespace optiform;

// Places the channel tool bar, the status tool bar and the status bar on a host dialog, then
// checks them through their calls, their widgets and the pixels they paint. The channel bar's show
// flags are set before CreateEx, which builds the buttons from them; rows are added after that,
// and changes of the selection refresh the Back and Next buttons. The host records the commands it
// receives, which shows what a bar tells its owner. Tests that need painting, focus or mouse
// clicks show the host first.
const DialogTemplate kHostTemplate{950, "Host", 300, 150, {}};

// The colours of the load levels 0 to 3, as the status button shows them.
const QRgb kLevelColours[4] = {qRgb(0, 170, 0), qRgb(230, 200, 0), qRgb(255, 128, 0), qRgb(220, 0, 0)};

class ToolbarsTest : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    ASSERT_TRUE(host.Create());
  }
  // The bar's items: command ids, 0 for a separator.
  static std::vector<UINT> Items(const CToolBar& bar) {
    std::vector<UINT> items;
    for (int i = 0; i < bar.GetCount(); ++i) {
      UINT id = 0, style = 0;
      int image = 0;
      bar.GetButtonInfo(i, id, style, image);
      // The combo box slot is listed under its id even if it has the separator style; other
      // separators become 0.
      items.push_back((style & TBBS_SEPARATOR) && id != ID_NTRODE_SELECTION ? 0 : id);
    }
    return items;
  }
  static QComboBox* Combo(CChannelToolbar& bar) { return static_cast<QComboBox*>(bar.GetComboBox().GetWidget()); }
  platform::ui::testing::CommandRecordingDialog host{kHostTemplate};
};

TEST_F(ToolbarsTest, TheShowFlagsDecideTheButtonsAndTheirGroupsKeepTheirSeparators) {
  CChannelToolbar none;
  ASSERT_TRUE(none.CreateEx(&host));
  // The three separators stay even when the groups between them are empty.
  EXPECT_EQ(Items(none), (std::vector<UINT>{ID_NTRODE_SELECTION, ID_BACK, ID_NEXT, 0, 0, 0}));

  CChannelToolbar all;
  // The flags must be set before CreateEx, since the buttons are made there.
  all.m_bShowNTrodeProperties = all.m_bShowChannelProperties = all.m_bShowPersist = all.m_bShowToolTip = 1;
  all.m_bShowContinuous = all.m_bShowClassification = all.m_bShowProperties = all.m_bShowBroadcast = 1;
  ASSERT_TRUE(all.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(), AFX_IDW_TOOLBAR + 1));
  EXPECT_EQ(Items(all), (std::vector<UINT>{ID_NTRODE_SELECTION, ID_BACK, ID_NEXT, ID_NTRODE_PROPERTIES,
                                           ID_CHANNEL_PROPERTIES, 0, ID_PERSIST, 0, ID_VIEW_TOOLTIP, ID_VIEW_CONTINUOUS,
                                           ID_VIEW_CLASSIFICATION, ID_HIDE_PROPERTIES, 0, ID_BROADCAST}));
  struct Expected {
    UINT id;
    int image;
    UINT style;
  };
  // The toggles start checked, while the buttons that just run a command have the plain style.
  for (const Expected& e :
       {Expected{ID_NTRODE_PROPERTIES, 3, TBBS_BUTTON}, Expected{ID_CHANNEL_PROPERTIES, 4, TBBS_BUTTON},
        Expected{ID_PERSIST, 5, TBBS_CHECKBOX | TBBS_CHECKED},
        Expected{ID_VIEW_TOOLTIP, 6, TBBS_CHECKBOX | TBBS_CHECKED},
        Expected{ID_VIEW_CONTINUOUS, 7, TBBS_CHECKBOX | TBBS_CHECKED},
        Expected{ID_VIEW_CLASSIFICATION, 8, TBBS_CHECKBOX | TBBS_CHECKED},
        Expected{ID_HIDE_PROPERTIES, 9, TBBS_CHECKBOX | TBBS_CHECKED}, Expected{ID_BROADCAST, 10, TBBS_BUTTON}}) {
    UINT id = 0, style = 0;
    // Starts at -1, which matches none of the expected images, so a call that left it unset would
    // be noticed.
    int image = -1;
    all.GetButtonInfo(all.CommandToIndex(e.id), id, style, image);
    EXPECT_EQ(image, e.image) << e.id;
    EXPECT_EQ(style, e.style) << e.id;
  }
  // The combo box sits over its slot, 150 pixels at 96 dots per inch.
  CRect slot;
  all.GetItemRect(0, &slot);
  // The width scales with the screen: at 120 dots per inch it is 150 * 120 / 96 = 187, rounded
  // down.
  EXPECT_EQ(slot.Width(), 150 * all.GetWidget()->logicalDpiX() / 96);
  EXPECT_EQ(all.GetComboBox().GetWidget()->geometry().left(), slot.left);
  EXPECT_EQ(all.GetComboBox().GetDlgCtrlID(), int(ID_NTRODE_SELECTION));

  all.ViewPersist(0);
  all.EnableChannelProperties(0);
  // ViewPersist changes the check mark alone; the button can still be pressed.
  EXPECT_FALSE(all.GetToolBarCtrl().IsButtonChecked(ID_PERSIST));
  EXPECT_TRUE(all.GetToolBarCtrl().IsButtonEnabled(ID_PERSIST));
  EXPECT_FALSE(all.GetToolBarCtrl().IsButtonEnabled(ID_CHANNEL_PROPERTIES));
  EXPECT_FALSE(all.GetToolBarCtrl().IsButtonEnabled(ID_BROADCAST));
}

TEST_F(ToolbarsTest, RowsSelectionAndStepsFollowTheirRulesAndRefreshBackAndNext) {
  CChannelToolbar bar;
  bar.m_bShowNTrodeProperties = 1;
  ASSERT_TRUE(bar.CreateEx(&host));
  CToolBarCtrl& buttons = bar.GetToolBarCtrl();
  // All bits set stands for "no channel", since 0 is valid item data, as the first row below
  // shows.
  EXPECT_EQ(bar.GetSelectedChannel(), uint64_t(-1));
  EXPECT_EQ(bar.GetSelectedChannelName(), "");
  EXPECT_EQ(bar.AddChannel("first"), 0);  // item data -1: the row's index
  EXPECT_EQ(bar.AddChannel("second", 0x100000007ull), 1);
  EXPECT_EQ(bar.AddChannel("third", 42), 2);
  EXPECT_EQ(bar.GetComboBox().GetItemData(0), 0u);
  EXPECT_FALSE(buttons.IsButtonEnabled(ID_NEXT));  // nothing selected yet

  // Returns the item data of the chosen row, which for this row is 0, its index.
  EXPECT_EQ(bar.SelectChannel(0), 0u);
  EXPECT_FALSE(buttons.IsButtonEnabled(ID_BACK));
  EXPECT_TRUE(buttons.IsButtonEnabled(ID_NEXT));
  EXPECT_TRUE(buttons.IsButtonEnabled(ID_NTRODE_PROPERTIES));
  // The rows are 0 to 2, so 3 and -1 are refused and the selection stays on row 0.
  EXPECT_EQ(bar.SelectChannel(3), uint64_t(-1));
  EXPECT_EQ(bar.SelectChannel(-1), uint64_t(-1));
  EXPECT_EQ(bar.GetComboBox().GetCurSel(), 0);

  bar.IncrementChannel();
  // Item data 0x100000007 keeps its low half, 7.
  EXPECT_EQ(bar.GetSelectedChannel(), 7u);  // the low 32 bits of the item data
  EXPECT_EQ(bar.GetSelectedChannelName(), "second");
  bar.IncrementChannel();
  bar.IncrementChannel();  // stays on the last row
  EXPECT_EQ(bar.GetSelectedChannel(), 42u);
  EXPECT_TRUE(buttons.IsButtonEnabled(ID_BACK));
  EXPECT_FALSE(buttons.IsButtonEnabled(ID_NEXT));

  // No row has this item data: the failure is reported by the result, and the selection does not
  // move.
  EXPECT_EQ(bar.SelectItemData(99), uint64_t(-1));
  EXPECT_EQ(bar.GetSelectedChannel(), 42u);  // kept
  EXPECT_EQ(bar.SelectItemData(7), 7u);
  bar.DecrementChannel();
  // From row 1 the first step reaches row 0; this second one stays there instead of wrapping
  // round.
  bar.DecrementChannel();
  EXPECT_EQ(bar.GetSelectedChannel(), 0u);

  bar.ClearChannels();
  // Without a selection there is no channel whose properties could be opened.
  EXPECT_FALSE(buttons.IsButtonEnabled(ID_NTRODE_PROPERTIES));
  bar.IncrementChannel();  // nothing to step to
  // After clearing, the rows count from 0 again.
  EXPECT_EQ(bar.AddChannel("only", 5), 0);
  bar.IncrementChannel();  // no selection: the first row
  EXPECT_EQ(bar.GetSelectedChannel(), 5u);
  // With a single row both directions are closed.
  EXPECT_FALSE(buttons.IsButtonEnabled(ID_BACK));
  EXPECT_FALSE(buttons.IsButtonEnabled(ID_NEXT));
}

TEST_F(ToolbarsTest, TypingInTheFocusedComboSelectsTheRowThatStartsWithItAndTellsTheOwner) {
  CChannelToolbar bar;
  ASSERT_TRUE(bar.CreateEx(&host));
  bar.AddChannel("alpha", 1);
  bar.AddChannel("beta", 2);
  bar.SelectChannel(0);
  host.GetWidget()->show();
  QApplication::setActiveWindow(host.GetWidget());
  // Qt gives keyboard focus to a widget only in the active window, so the test waits for the
  // activation before setting it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.GetWidget()));
  QComboBox* combo = Combo(bar);
  combo->setFocus();
  QTest::keyClicks(combo, "b");
  EXPECT_EQ(bar.GetSelectedChannel(), 2u);
  // Exactly one notice: the earlier SelectChannel call from code sent none, the user's typing did.
  EXPECT_EQ(host.commands, (std::vector<std::pair<UINT, WORD>>{{ID_NTRODE_SELECTION, CBN_SELCHANGE}}));
  // Typed right after, the search text is "bx": no row starts with it.
  QTest::keyClicks(combo, "x");
  EXPECT_EQ(bar.GetSelectedChannel(), 2u);
  // The selection did not change, so the owner is not told again.
  EXPECT_EQ(host.commands.size(), 1u);
}

TEST_F(ToolbarsTest, EachChannelGetsThePictureOfItsSpikesContinuousStreamAndNTrode) {
  const Optiform attach;  // the library's build of the instrument library reads the records
  CChannelToolbar bar;
  ASSERT_TRUE(bar.CreateEx(&host));
  // Image-list positions: 180, 179, 182, 184, 185, 183, 194, 191, 193, 192.
  struct Row {
    bool spikes, continuous, ntrode;
    int image;
  };
  // The eight combinations of the three properties, each with a picture of its own.
  for (const Row& row : {Row{true, true, false, 2}, Row{true, true, true, 6}, Row{true, false, false, 4},
                         Row{true, false, true, 8}, Row{false, true, false, 3}, Row{false, true, true, 7},
                         Row{false, false, false, 5}, Row{false, false, true, 9}}) {
    qzPKT_CHANINFO& chan = Chan(1);
    // Both capabilities stay set throughout, so the picture depends on the options and groups
    // below.
    chan.ainpcaps = qzAINP_SPIKES | qzAINP_SAMPLING;
    chan.spkopts = row.spikes ? qzSPKOPT_EXTRACT : 0;
    chan.smpgroup = row.continuous ? 5 : 0;
    chan.spkgroup = row.ntrode ? 3 : 0;
    EXPECT_EQ(bar.ChannelIconIndex(1), row.image) << row.spikes << row.continuous << row.ntrode;
  }
  // Channel 0 gets the picture of a channel with neither spikes, continuous stream nor n-trode.
  EXPECT_EQ(bar.ChannelIconIndex(0), 5);
  // The low half of this number is 1. Had it been cut to 32 bits, channel 1 would have answered
  // with picture 9, left from the last row of the loop.
  EXPECT_EQ(bar.ChannelIconIndex(0x100000001ull), 5);  // no such channel
  const int row = bar.AddChannel("elec1", 1);
  // Channel 1 still has the settings of the last row, an n-trode alone, hence 9.
  EXPECT_EQ(bar.GetComboBox().GetItemImage(row), 9);
  // The third argument overrides the channel's own picture with image 1.
  EXPECT_EQ(bar.GetComboBox().GetItemImage(bar.AddChannel("dimmed", 2, 1)), 1);
  EXPECT_FALSE(Combo(bar)->itemIcon(row).isNull());
}

TEST_F(ToolbarsTest, TheBarNamesItsButtonsAndTheComboInItsTips) {
  CChannelToolbar bar;
  bar.m_bShowBroadcast = 1;
  ASSERT_TRUE(bar.CreateEx(&host));
  EXPECT_EQ(bar.GetToolTipText(ID_BROADCAST), "Send Channel Selections to All PCs on Instrument Network");
  EXPECT_EQ(bar.GetToolTipText(ID_NTRODE_SELECTION), "N-Trode Selection");
  // An id that names no button gives an empty tip.
  EXPECT_EQ(bar.GetToolTipText(0), "");
}

TEST_F(ToolbarsTest, TheStatusButtonShowsEachLoadLevelInItsColourAndIgnoresOthers) {
  CStatusToolbar bar;
  ASSERT_TRUE(bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS));
  host.GetWidget()->show();
  QWidget* button = bar.GetButton().GetWidget();
  EXPECT_EQ(bar.GetButton().GetDlgCtrlID(), int(ID_LEVEL_OF_CRITICALITY));
  // Samples the centre of the button as painted, which lies inside the coloured picture.
  const auto middle = [&] {
    const QImage painted = button->grab().toImage();
    return painted.pixel(painted.width() / 2, painted.height() / 2);
  };
  EXPECT_EQ(middle(), kLevelColours[0]);  // level 0 at the start
  // Jumps up and down rather than in steps, and ends on 3 so that the ignored level below has a
  // known colour to leave in place.
  for (unsigned level : {3u, 1u, 2u, 0u, 3u}) {
    bar.Update(qzLevelOfConcern(level));
    EXPECT_EQ(middle(), kLevelColours[level]) << level;
  }
  // One past the last level, so the colour of level 3 must remain.
  bar.Update(qzLevelOfConcern(4));
  EXPECT_EQ(middle(), kLevelColours[3]);
  EXPECT_EQ(bar.GetToolTipText(ID_LEVEL_OF_CRITICALITY), "Level of Criticality...");
}

// The hosts pass the level every second: a level shown already leaves the button's picture as
// it is. Each picture given anew was drawn and kept anew in the toolkit's picture cache, and an
// idle program's memory rose at every second.
TEST_F(ToolbarsTest, TheStatusButtonKeepsItsPictureWhileTheLevelStays) {
  CStatusToolbar bar;
  ASSERT_TRUE(bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS));
  host.GetWidget()->show();
  auto* button = dynamic_cast<QAbstractButton*>(bar.GetButton().GetWidget());
  ASSERT_NE(button, nullptr);
  for (unsigned level : {0u, 2u}) {
    bar.Update(qzLevelOfConcern(level));
    // A QIcon gets a new cache key when it is replaced or altered, so an equal key means that the
    // button kept its icon.
    const qint64 shown = button->icon().cacheKey();
    for (int second = 0; second < 5; ++second) {
      bar.Update(qzLevelOfConcern(level));
      // Forces a paint in each round, so that drawing is covered as well as updating.
      button->grab();
      EXPECT_EQ(button->icon().cacheKey(), shown) << "level " << level << ", second " << second;
    }
  }
}

TEST_F(ToolbarsTest, TheStatusButtonOpensTheLegendOfTheLevels) {
  CStatusToolbar bar;
  ASSERT_TRUE(bar.CreateEx(&host));
  host.GetWidget()->show();
  QString title;
  QStringList texts;
  int icons = 0;
  // The click below does not return while the modal legend is open. The timer is therefore set
  // first, and its function runs inside the legend's own event loop.
  QTimer::singleShot(0, [&] {
    QWidget* legend = QApplication::activeModalWidget();
    ASSERT_NE(legend, nullptr);
    title = legend->windowTitle();
    for (QLabel* label : legend->findChildren<QLabel*>()) {
      // The legend has one kind of label for pictures and one for texts; a label without a pixmap
      // counts as text.
      if (!label->pixmap(Qt::ReturnByValue).isNull())
        ++icons;
      else
        texts << label->text();
    }
    // Closes the legend, which lets the mouse click return and the checks below run.
    CWnd::FromWidget(legend)->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  QTest::mouseClick(bar.GetButton().GetWidget(), Qt::LeftButton);
  EXPECT_EQ(title, "Level of Criticality");
  EXPECT_EQ(icons, 4);
  EXPECT_EQ(texts, (QStringList{"System load is low.", "System load is becoming noticable.",
                                "System load is high and all information is displayed.",
                                "System load is very high. All information is processed and saved to disk but some "
                                "is not displayed."}));
}

TEST_F(ToolbarsTest, AColouredPaneDrawsItsTextInItsColourAndOtherPanesAsUsual) {
  CColoredStatusBar status;
  ASSERT_TRUE(status.Create(&host));
  status.SetPaneTextColor(1, RGB(255, 0, 0));  // before the panes are made: kept
  const UINT indicators[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
  ASSERT_TRUE(status.SetIndicators(indicators, 3));
  // A fixed width leaves room for the texts, whose pixels are counted later.
  for (int pane = 0; pane < 3; ++pane) status.SetPaneInfo(pane, ID_SEPARATOR, SBPS_NORMAL, 80);
  status.SetPaneBkColor(1, RGB(0, 0, 255));  // kept, not painted
  status.SetPaneText(1, "Hoop 3");
  status.SetPaneColoredText(2, "plain");
  // Records run from 0 to 19, so 20 is the first index past the end.
  for (int pane : {-1, 20, 1000}) {  // outside the 20 records: ignored
    status.SetPaneTextColor(pane, RGB(0, 0, 255));
    status.SetPaneBkColor(pane, RGB(0, 0, 255));
    status.SetPaneText(pane, "x");
  }
  status.UpdateWindow();
  const QImage image = status.GetPaintedImage();
  const auto count = [&](int pane, auto wanted) {
    CRect place;
    status.GetItemRect(pane, &place);
    // Leaves out the pane's edge, so border pixels are not taken for dark text.
    place.DeflateRect(2, 2);  // inside the border
    int found = 0;
    for (int x = place.left; x < place.right; ++x)
      for (int y = place.top; y < place.bottom; ++y) found += wanted(QColor(image.pixel(x, y)));
    return found;
  };
  // Smoothed text blends into the ground: a pixel counts by the colour it leans to.
  const auto red = [](const QColor& c) { return c.red() > c.green() + 60 && c.red() > c.blue() + 60; };
  const auto blue = [](const QColor& c) { return c.blue() > c.red() + 60 && c.blue() > c.green() + 60; };
  // Looks for dark, nearly neutral text. Pure red has a value of 255 and so does not count as
  // dark.
  const auto dark = [](const QColor& c) { return c.value() < 150 && std::abs(c.red() - c.green()) < 30; };
  EXPECT_GT(count(1, red), 5);
  // The background colour set for this pane was blue; no blue pixel shows that it is not painted.
  EXPECT_EQ(count(1, blue), 0);
  // The text colour of pane 1 must not spill over into the next pane.
  EXPECT_EQ(count(2, red), 0);
  EXPECT_GT(count(2, dark), 5);
  EXPECT_EQ(status.GetPaneText(2), "plain");
}

}  // namespace
}  // namespace optiform_test
