// The n-trode dialog (which front ends of its processor an n-trode holds, and its label)
// and the unit mapping dialog (what each sorted unit of a channel becomes), driven by
// control id and read back from the requests they queue.

#include "Optiform/CDlgNtrodeGroupings.h"
#include "Optiform/CDlgUnitMapping.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzChannels.h"
#include "instlib/qzRecordText.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cstring>

namespace optiform_test {
namespace {

using N = CDlgNtrodeGroupings;
using U = CDlgUnitMapping;
using platform::ui::testing::MessageBoxRecorder;
using Texts = std::vector<std::string>;

// A site is a channel's zero-based number on its processor, while system channels count from 1
// across processors. Processor 1 takes 1 to 8, so site 3 of processor 2 is system channel 8 + 3 +
// 1 = 12.
class NtrodeDialogsTest : public OptiformWorld {
 protected:
  // The base fixture must run first: it creates the instance that cfg and status point into and
  // adds far1 and far2. Afterwards those two belong to n-trode 7 and far4 to n-trode 9, which
  // leaves far3 as the one free front end of processor 2.
  void SetUp() override {
    OptiformWorld::SetUp();
    // Processor 2 gets four front ends (system channels 9 to 12).
    AddProcessor(2, "Test Processor Two", 4);
    const uint32_t frontEnd = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP | qzCHAN_FRONTEND;
    AddChannel(11, 2, 3, 1, 3, "far3", frontEnd);
    AddChannel(12, 2, 4, 1, 4, "far4", frontEnd);
    status->counts.total = 12;
    AddNTrode(7, 2, "tetrode", {0, 1});
    AddNTrode(9, 2, "other", {3});  // far4 belongs elsewhere
  }
  // Writes both sides of a membership: the record lists the sites, and each site's channel names
  // the n-trode in spkgroup. A second call for the same n-trode replaces the record but leaves
  // spkgroup on sites no longer listed, so a test that drops a site clears it itself.
  void AddNTrode(uint32_t ntrode, uint32_t proc, const char* label, std::vector<uint16_t> sites) {
    qzPKT_NTRODEINFO& r = cfg->ntrodeinfo[ntrode - 1];
    std::memset(&r, 0, sizeof r);
    r.header.chid = qzCHID_CONFIG;
    r.header.type = qzTYPE_NTRODEINFO_REPORT;
    r.header.dlen = (sizeof r - qzPKT_HEADER_SIZE) / 4;
    r.header.instrument = uint8_t(proc - 1);
    r.ntrode = ntrode;
    qzSetFieldText(r.label, label);
    // Ellipses the operator drew, in every feature space.
    auto* bytes = reinterpret_cast<uint8_t*>(r.ellipses);
    // The pattern depends on position and n-trode number (7, 14, 21 and on for n-trode 7, wrapping
    // at 256), so a zeroed or shifted copy fails the byte comparison.
    for (size_t i = 0; i < sizeof r.ellipses; ++i) bytes[i] = uint8_t(i * 7 + ntrode);
    r.featurespace = 3;
    r.site = uint16_t(sites.size());
    const uint32_t offset = proc == 2 ? 8 : 0;
    for (size_t i = 0; i < sites.size(); ++i) {
      r.chan[i] = sites[i];
      Chan(offset + sites[i] + 1).spkgroup = ntrode;
    }
  }

  static QListWidget* List(CDialog& dialog, int id) {
    return qobject_cast<QListWidget*>(dialog.GetDlgItem(id)->GetWidget());
  }
  static Texts TextsOf(QListWidget* list) {
    Texts texts;
    for (int row = 0; row < list->count(); ++row) texts.push_back(list->item(row)->text().toStdString());
    return texts;
  }
  // visualItemRect is in viewport coordinates and the viewport receives the mouse, so the click
  // goes there and not to the list itself. The row has to be in view.
  static void ClickRow(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(row)).center());
  }
  static bool Enabled(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE; }

  // (system channel, n-trode) of each membership request, in order.
  static std::vector<std::pair<uint32_t, uint32_t>> Memberships(const std::vector<Packet>& sent) {
    std::vector<std::pair<uint32_t, uint32_t>> requests;
    // A request carries the channel's number on its processor and a zero-based instrument:
    // instrument 1 with channel 2 becomes system channel 10.
    for (const qzPKT_CHANINFO& r : ChanRequests(sent, qzTYPE_CHANINFO_NTRODE_GROUP_SET))
      requests.emplace_back(qzGetSystemChan(r.header.instrument + 1u, r.chan), r.spkgroup);
    return requests;
  }
};

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The single-site buttons need a selected row, which a freshly opened dialog lacks; the buttons
// for all rows need something to move. far4 is not offered because its channel is already in
// n-trode 9.
TEST_F(NtrodeDialogsTest, OpensWithTheSitesOfItsProcessorAndOnlyTheFreeElectrodes) {
  CDlgNtrodeGroupings dialog(nullptr, 7);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(std::string(dialog.GetDlgItem(N::kNumberId)->GetWindowText()), "7");
  EXPECT_EQ(std::string(dialog.GetDlgItem(N::kLabelId)->GetWindowText()), "tetrode");
  // Sites 0 and 1 of processor 2 are processor 1's eight channels on.
  EXPECT_EQ(TextsOf(List(dialog, N::kAssignedId)), (Texts{"far1", "far2"}));
  EXPECT_EQ(TextsOf(List(dialog, N::kAvailableId)), Texts{"far3"});
  EXPECT_FALSE(Enabled(dialog, N::kAddSiteId));
  EXPECT_TRUE(Enabled(dialog, N::kAddAllId));
  EXPECT_FALSE(Enabled(dialog, N::kRemSiteId));
  EXPECT_TRUE(Enabled(dialog, N::kRemAllId));
  EXPECT_TRUE(TakeSent().empty());
}

// The two lists follow different rules: an assigned electrode is appended, and a returned one goes
// back to its place in channel order. Each step starts from the lists the previous one left, so
// changing a move shifts the rows clicked after it.
TEST_F(NtrodeDialogsTest, MovesKeepTheChannelOrder) {
  AddNTrode(7, 2, "tetrode", {1});
  // The fixture put far1 in n-trode 7 and the new record no longer lists it; without this line its
  // channel would still count as taken.
  Chan(9).spkgroup = 0;
  CDlgNtrodeGroupings dialog(nullptr, 7);
  ASSERT_TRUE(dialog.Create());
  QListWidget* available = List(dialog, N::kAvailableId);
  QListWidget* assigned = List(dialog, N::kAssignedId);
  ASSERT_EQ(TextsOf(available), (Texts{"far1", "far3"}));
  // Two available and one assigned: both move, three sites.
  ClickItem(dialog, N::kAddAllId);
  EXPECT_EQ(TextsOf(assigned), (Texts{"far2", "far1", "far3"}));
  EXPECT_TRUE(TextsOf(available).empty());
  EXPECT_FALSE(Enabled(dialog, N::kAddAllId));

  // The highest channel goes back to the end, a lower one before the higher ones.
  ClickRow(assigned, 2);
  ClickItem(dialog, N::kRemSiteId);
  EXPECT_EQ(TextsOf(available), Texts{"far3"});
  ClickRow(assigned, 1);
  ClickItem(dialog, N::kRemSiteId);
  EXPECT_EQ(TextsOf(available), (Texts{"far1", "far3"}));
  ClickRow(available, 1);
  QTest::mouseDClick(available->viewport(), Qt::LeftButton, Qt::NoModifier,
                     available->visualItemRect(available->item(1)).center());
  EXPECT_EQ(TextsOf(assigned), (Texts{"far2", "far3"}));
  ClickItem(dialog, N::kRemAllId);
  EXPECT_EQ(TextsOf(available), (Texts{"far1", "far2", "far3"}));
  EXPECT_FALSE(Enabled(dialog, N::kRemAllId));

  // "->>" starts at the selected entry and goes on with the one that takes its place.
  ClickRow(available, 1);
  // far2 leaves row 1, far3 moves up into that row and leaves next, and far1 from above the
  // selection goes last.
  ClickItem(dialog, N::kAddAllId);
  EXPECT_EQ(TextsOf(assigned), (Texts{"far2", "far3", "far1"}));
  ClickItem(dialog, N::kRemSiteId);  // nothing selected: nothing moves
  EXPECT_EQ(TextsOf(assigned).size(), 3u);
}

// OK sends the memberships even when nothing changed: both old sites are released to group 0, then
// the listed sites are set to 7. The releases have to come first, or they would undo the new
// assignment.
TEST_F(NtrodeDialogsTest, OkWithTheSameSitesKeepsTheEllipsesByteForByte) {
  const qzPKT_NTRODEINFO stored = cfg->ntrodeinfo[6];
  CDlgNtrodeGroupings dialog(nullptr, 7);
  ASSERT_TRUE(dialog.Create());
  ClickItem(dialog, IDOK);
  const auto sent = TakeSent();
  EXPECT_EQ(Memberships(sent), (Pairs{{9, 0}, {10, 0}, {9, 7}, {10, 7}}));
  const auto records = Requests<qzPKT_NTRODEINFO>(sent, qzTYPE_NTRODEINFO_SET);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].header.instrument, 1);
  EXPECT_EQ(records[0].ntrode, 7u);
  EXPECT_EQ(std::string(qzFieldText(records[0].label)), "tetrode");
  EXPECT_EQ(std::memcmp(records[0].ellipses, stored.ellipses, sizeof stored.ellipses), 0);
  EXPECT_EQ(records[0].featurespace, 3);
  EXPECT_FALSE(dialog.IsListening());
}

// Two electrodes are assigned and three are free, so "->>" has to stop at four sites with far5
// left over. The changed set of sites is what sends the ellipses and the feature space back to
// zero; with an unchanged set they are kept.
TEST_F(NtrodeDialogsTest, NewSitesResetTheEllipsesAtMostFourSitesAndTheLabelIsBoundedByItsField) {
  AddProcessor(2, "Test Processor Two", 5);
  AddChannel(13, 2, 5, 1, 5, "far5", Chan(9).chancaps);
  status->counts.total = 13;
  // far4 is freed through its channel alone, while the record of n-trode 9 goes on listing its
  // site. The lists expected below count on spkgroup deciding which electrodes are free.
  Chan(12).spkgroup = 0;
  CDlgNtrodeGroupings dialog(nullptr, 7);
  ASSERT_TRUE(dialog.Create());
  auto* label = qobject_cast<QLineEdit*>(dialog.GetDlgItem(N::kLabelId)->GetWidget());
  label->selectAll();
  QTest::keyClicks(label, "a-very-long-label-of-twenty");
  EXPECT_EQ(label->text().toStdString(), "a-very-long-lab");
  ClickItem(dialog, N::kAddAllId);
  EXPECT_EQ(TextsOf(List(dialog, N::kAssignedId)), (Texts{"far1", "far2", "far3", "far4"}));
  EXPECT_EQ(TextsOf(List(dialog, N::kAvailableId)), Texts{"far5"});
  EXPECT_FALSE(Enabled(dialog, N::kAddAllId));
  ClickItem(dialog, N::kApplyId);
  const auto sent = TakeSent();
  // Two releases for the old sites, then one request for each of the four new ones. far3 and far4
  // were in no group, so they get no release.
  EXPECT_EQ(Memberships(sent), (Pairs{{9, 0}, {10, 0}, {9, 7}, {10, 7}, {11, 7}, {12, 7}}));
  const auto records = Requests<qzPKT_NTRODEINFO>(sent, qzTYPE_NTRODEINFO_SET);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::string(qzFieldText(records[0].label)), "a-very-long-lab");
  const qzMANUALUNITMAPPING none[qzMAX_FEATURE_SPACES][qzMAX_UNITS] = {};
  EXPECT_EQ(std::memcmp(records[0].ellipses, none, sizeof none), 0);
  EXPECT_EQ(records[0].featurespace, 0);
  EXPECT_TRUE(dialog.IsListening());  // Apply keeps the dialog open
}

// One site is refused but none is accepted: with a single site OK shows the message, sends nothing
// and stays open, while with an empty list it sends the releases and the record and closes. Both
// steps use the same dialog, so a refused OK must leave it usable.
TEST_F(NtrodeDialogsTest, OneSiteIsRefusedAndNoSitesEmptiesTheNTrode) {
  MessageBoxRecorder boxes;
  CDlgNtrodeGroupings dialog(nullptr, 7);
  ASSERT_TRUE(dialog.Create());
  QListWidget* assigned = List(dialog, N::kAssignedId);
  ClickRow(assigned, 0);
  ClickItem(dialog, N::kRemSiteId);
  ClickItem(dialog, IDOK);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "N-Trodes must have at least 2 channels");
  EXPECT_TRUE(dialog.IsListening());
  EXPECT_TRUE(TakeSent().empty());

  ClickItem(dialog, N::kRemAllId);
  ClickItem(dialog, IDOK);
  const auto sent = TakeSent();
  EXPECT_EQ(Memberships(sent), (Pairs{{9, 0}, {10, 0}}));
  const auto records = Requests<qzPKT_NTRODEINFO>(sent, qzTYPE_NTRODEINFO_SET);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::string(qzFieldText(records[0].label)), "tetrode");
  EXPECT_FALSE(dialog.IsListening());
}

// The fixture adds no n-trode 20. A site number of 0 is a real one, the first channel of its
// processor, so empty entries taken for sites would show up here as a membership request for that
// channel.
TEST_F(NtrodeDialogsTest, AnAbsentNTrodeNeverTouchesAnotherChannel) {
  CDlgNtrodeGroupings dialog(nullptr, 20);
  ASSERT_TRUE(dialog.Create());
  EXPECT_TRUE(TextsOf(List(dialog, N::kAssignedId)).empty());
  ClickItem(dialog, IDOK);
  EXPECT_TRUE(Memberships(TakeSent()).empty());
}

TEST_F(NtrodeDialogsTest, RecordingLocksTheNTrode) {
  CDlgNtrodeGroupings dialog(nullptr, 7);
  ASSERT_TRUE(dialog.Create());
  // The single-site buttons are left out because they also depend on a selected row and would not
  // come back on when recording stops.
  const int locked[] = {N::kLabelId, N::kAvailableId, N::kAssignedId, N::kAddAllId, N::kRemAllId, N::kApplyId, IDOK};
  ReportRecording(qzFILECFG_RECORDING);
  // The lock takes effect when the dialog handles the report, so the test ticks until OK goes off
  // before it looks at the other controls.
  ASSERT_TRUE(TickUntil([&] { return !Enabled(dialog, IDOK); }));
  for (int id : locked) EXPECT_FALSE(Enabled(dialog, id)) << id;
  ReportRecording(qzFILECFG_STOPPED);
  ASSERT_TRUE(TickUntil([&] { return Enabled(dialog, IDOK); }));
  for (int id : locked) EXPECT_TRUE(Enabled(dialog, id)) << id;
  EXPECT_FALSE(Enabled(dialog, N::kAddSiteId));  // nothing selected
}

// ---- unit mapping ----

class UnitMappingTest : public OptiformWorld {
 protected:
  // nOverride counts units from 0 and the dialog shows them from 1, with 254 as noise: 0, 2, 254,
  // 4, 1 appear as 1, 3, Noise, 5, 2. The centers 100 to 104 let a test see that a request carries
  // the rest of each mapping along unchanged.
  void SetUp() override {
    OptiformWorld::SetUp();
    const int16_t overrides[5] = {0, 2, 254, 4, 1};
    for (int unit = 0; unit < 5; ++unit) {
      Chan(9).unitmapping[unit].nOverride = overrides[unit];
      Chan(9).unitmapping[unit].valid = 1;
      Chan(9).unitmapping[unit].center[0] = int16_t(100 + unit);
    }
  }
  static QTreeWidget* Rows(CDialog& dialog) { return qobject_cast<QTreeWidget*>(dialog.GetDlgItem(U::kListId)->GetWidget()); }
  static Texts Becomes(CDialog& dialog) {
    Texts texts;
    QTreeWidget* rows = Rows(dialog);
    for (int row = 0; row < rows->topLevelItemCount(); ++row) texts.push_back(rows->topLevelItem(row)->text(1).toStdString());
    return texts;
  }
  static void ClickRow(CDialog& dialog, int row) {
    QTreeWidget* rows = Rows(dialog);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rows->visualItemRect(rows->topLevelItem(row)).center());
  }
  static void Key(CDialog& dialog, Qt::Key key) { QTest::keyClick(Rows(dialog), key); }
  // The halves of the up-down are told apart by the direction of their arrows. If none matches,
  // nothing is clicked and the value stays as it was.
  static void Arrow(CDialog& dialog, Qt::ArrowType type) {
    for (QToolButton* button : dialog.GetDlgItem(U::kSpinId)->GetWidget()->findChildren<QToolButton*>())
      if (button->arrowType() == type) QTest::mouseClick(button, Qt::LeftButton);
  }
};

TEST_F(UnitMappingTest, ShowsWhatEachUnitBecomes) {
  CDlgUnitMapping dialog(nullptr, 9);
  ASSERT_TRUE(dialog.Create());
  QTreeWidget* rows = Rows(dialog);
  ASSERT_EQ(rows->topLevelItemCount(), 5);
  EXPECT_EQ(rows->headerItem()->text(0).toStdString(), "Unit");
  EXPECT_EQ(rows->headerItem()->text(1).toStdString(), "Becomes");
  for (int row = 0; row < 5; ++row) EXPECT_EQ(rows->topLevelItem(row)->text(0).toStdString(), std::to_string(row + 1));
  EXPECT_EQ(Becomes(dialog), (Texts{"1", "3", "Noise", "5", "2"}));
  EXPECT_TRUE(rows->topLevelItem(0)->isSelected());
}

// The values run from 1 to 5 and then Noise, and neither the keys nor the up-down wrap round at
// the ends.
TEST_F(UnitMappingTest, ArrowKeysAndTheUpDownChangeTheSelectedRow) {
  CDlgUnitMapping dialog(nullptr, 9);
  ASSERT_TRUE(dialog.Create());
  ClickRow(dialog, 2);
  Key(dialog, Qt::Key_Left);  // Noise gives 5
  EXPECT_EQ(Becomes(dialog)[2], "5");
  Key(dialog, Qt::Key_Right);  // 5 gives Noise
  EXPECT_EQ(Becomes(dialog)[2], "Noise");
  Key(dialog, Qt::Key_Right);  // nothing beyond noise
  EXPECT_EQ(Becomes(dialog)[2], "Noise");
  ClickRow(dialog, 0);
  Key(dialog, Qt::Key_Left);  // nothing below 1
  EXPECT_EQ(Becomes(dialog)[0], "1");

  // The up-down lies over the selected row's "Becomes" cell and starts from its value.
  ClickRow(dialog, 3);
  CWnd* spin = dialog.GetDlgItem(U::kSpinId);
  QTreeWidget* rows = Rows(dialog);
  const QRect cell = rows->visualRect(rows->model()->index(3, 1));
  // The up-down's geometry is compared in the dialog's coordinates, while the cell's rectangle is
  // in the viewport's, so the corner is mapped first.
  const QPoint cellTopRight = rows->viewport()->mapTo(dialog.GetWidget(), cell.topRight());
  EXPECT_EQ(spin->GetWidget()->geometry().top(), cellTopRight.y());
  EXPECT_EQ(spin->GetWidget()->geometry().right(), cellTopRight.x());
  EXPECT_EQ(spin->GetWidget()->geometry().height(), cell.height());
  // The row starts at 5: up gives Noise, up again stays there, and the two steps down give 5 and
  // then 4.
  Arrow(dialog, Qt::UpArrow);
  EXPECT_EQ(Becomes(dialog)[3], "Noise");
  Arrow(dialog, Qt::UpArrow);  // the range ends at noise
  EXPECT_EQ(Becomes(dialog)[3], "Noise");
  Arrow(dialog, Qt::DownArrow);
  Arrow(dialog, Qt::DownArrow);
  EXPECT_EQ(Becomes(dialog)[3], "4");
  EXPECT_TRUE(TakeSent().empty());
}

// Two rows are edited, yet one request carries all five units. Unit 2 goes from override 2 to 254,
// and unit 3 from 254 to 4, which unit 4 has as well: two units may become the same one.
TEST_F(UnitMappingTest, OkSendsOnlyTheOverridesWithNoiseAs254) {
  CDlgUnitMapping dialog(nullptr, 9);
  ASSERT_TRUE(dialog.Create());
  ClickRow(dialog, 1);
  Key(dialog, Qt::Key_Right);
  Key(dialog, Qt::Key_Right);
  Key(dialog, Qt::Key_Right);  // 3 -> 4 -> 5 -> Noise
  ClickRow(dialog, 2);
  Key(dialog, Qt::Key_Left);  // Noise -> 5
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  const auto requests = ChanRequests(TakeSent(), qzTYPE_CHANINFO_UNITMAPPING_SET);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(qzGetSystemChan(requests[0].header.instrument + 1u, requests[0].chan), 9u);
  const int16_t expected[5] = {0, 254, 4, 4, 1};
  for (int unit = 0; unit < 5; ++unit) {
    EXPECT_EQ(requests[0].unitmapping[unit].nOverride, expected[unit]) << unit;
    EXPECT_EQ(requests[0].unitmapping[unit].valid, 1u);
    EXPECT_EQ(requests[0].unitmapping[unit].center[0], 100 + unit);
  }
}

}  // namespace
}  // namespace optiform_test
