// The sample groups dialog: which analog inputs are members of which group, the moves
// and their refusals for raw channels, and the sampling requests of OK and Apply.

#include "Optiform/CDlgSampleGroups.h"
#include "Optiform/tests/OptiformWorld.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "instlib/qzChannels.h"
#include "instlib/qzRecordText.h"

#include <array>
#include <cstring>

namespace optiform_test {
namespace {

using platform::ui::testing::MessageBoxRecorder;

class SampleGroupsTest : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    GiveAnalogInputsTheirCapabilities();
    AddGroup(1, 1, "500 S/s");
    AddGroup(1, 2, "1 kS/s");
    AddGroup(1, 3, "unused", 0);  // unreadable: not listed
    AddGroup(1, 4, "raw");        // never listed
    AddGroup(1, 5, "30 kS/s");
    Sampling(1, 3, 2);
    Sampling(2, 7, 0, true);
    Sampling(3, 4, 5);
    Sampling(4, 0, 0);
    qzSetFieldText(Chan(4).label, "Raw4");  // a label that only looks raw
    Sampling(9, 1, 2, true);
    Sampling(10, 2, 1);
  }
  void Sampling(uint32_t chan, uint32_t filter, uint32_t group, bool raw = false) {
    Chan(chan).smpfilter = filter;
    Chan(chan).smpgroup = group;
    Chan(chan).ainpopts = raw ? qzAINPOPT_RAWSTREAM : 0;
  }

  static QListWidget* List(CDialog& dialog, int id) {
    return qobject_cast<QListWidget*>(dialog.GetDlgItem(id)->GetWidget());
  }
  static std::vector<std::string> Texts(QListWidget* list) {
    std::vector<std::string> texts;
    for (int row = 0; row < list->count(); ++row) texts.push_back(list->item(row)->text().toStdString());
    return texts;
  }
  static std::vector<int> Selected(QListWidget* list) {
    std::vector<int> rows;
    for (int row = 0; row < list->count(); ++row)
      if (list->item(row)->isSelected()) rows.push_back(row);
    return rows;
  }
  // Clicks the rows as the operator does: the first alone, the others with Ctrl.
  static void ClickRows(QListWidget* list, std::initializer_list<int> rows) {
    bool first = true;
    for (int row : rows) {
      const QPoint centre = list->visualItemRect(list->item(row)).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier, centre);
      first = false;
    }
  }
  static void Click(CDialog& dialog, int id) { QTest::mouseClick(dialog.GetDlgItem(id)->GetWidget(), Qt::LeftButton); }
  static bool Enabled(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->GetWidget()->isEnabled(); }

  // (channel, filter, group) of each sampling request sent.
  std::vector<std::array<uint32_t, 3>> SentSampling() {
    std::vector<std::array<uint32_t, 3>> requests;
    for (const qzPKT_CHANINFO& r : ChanRequests(TakeSent(), qzTYPE_CHANINFO_SAMPLING_SET))
      requests.push_back({qzGetSystemChan(r.header.instrument + 1u, r.chan), r.smpfilter, r.smpgroup});
    return requests;
  }
};

using Sent = std::vector<std::array<uint32_t, 3>>;

TEST_F(SampleGroupsTest, OpensOnItsGroupWithMembersAndTheOthersNamedByGroup) {
  CDlgSampleGroups dialog(nullptr, 2);
  ASSERT_TRUE(dialog.Create());
  QListWidget* groups = List(dialog, CDlgSampleGroups::kGroupsId);
  EXPECT_EQ(Texts(groups), (std::vector<std::string>{"<none>", "500 S/s", "1 kS/s", "30 kS/s"}));
  EXPECT_EQ(Selected(groups), std::vector<int>{2});
  EXPECT_EQ(Texts(List(dialog, CDlgSampleGroups::kMembersId)), (std::vector<std::string>{"elec1", "far1"}));
  // A raw channel of no group reads "Raw", of a named group "Raw+" and the name; the
  // 30 kS/s group is named by its own label although a skipped group lies before it.
  EXPECT_EQ(Texts(List(dialog, CDlgSampleGroups::kNonMembersId)),
            (std::vector<std::string>{"elec2\t(Raw)", "elec3\t(30 kS/s)", "Raw4\t()", "far2\t(500 S/s)"}));
  EXPECT_FALSE(Enabled(dialog, CDlgSampleGroups::kAddId));
  EXPECT_FALSE(Enabled(dialog, CDlgSampleGroups::kRemoveId));
  EXPECT_TRUE(Enabled(dialog, CDlgSampleGroups::kAddAllId));
  EXPECT_TRUE(Enabled(dialog, CDlgSampleGroups::kRemoveAllId));
  EXPECT_EQ(std::string(dialog.GetToolTipText(CDlgSampleGroups::kAddId)), "Move selections to members");
  EXPECT_EQ(std::string(dialog.GetToolTipText(CDlgSampleGroups::kRemoveAllId)), "Make NO channels a member");
  EXPECT_FALSE(dialog.GetDlgItem(CDlgSampleGroups::kHelpId)->GetWidget()->isVisible());
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(SampleGroupsTest, MovedChannelsAreSentWithTheirOwnFilterOnOkAndApply) {
  CDlgSampleGroups dialog(nullptr, 2);
  ASSERT_TRUE(dialog.Create());
  QListWidget* nonMembers = List(dialog, CDlgSampleGroups::kNonMembersId);
  ClickRows(nonMembers, {0, 1, 2});  // channels 2, 3 and 4
  EXPECT_TRUE(Enabled(dialog, CDlgSampleGroups::kAddId));
  Click(dialog, CDlgSampleGroups::kAddId);
  EXPECT_EQ(Texts(List(dialog, CDlgSampleGroups::kMembersId)),
            (std::vector<std::string>{"elec1", "elec2", "elec3", "Raw4", "far1"}));
  // The first non-member from the last moved channel on is selected.
  EXPECT_EQ(Texts(nonMembers), std::vector<std::string>{"far2\t(500 S/s)"});
  EXPECT_EQ(Selected(nonMembers), std::vector<int>{0});
  EXPECT_TRUE(TakeSent().empty());  // nothing goes while channels move

  Click(dialog, CDlgSampleGroups::kApplyId);
  const Sent moved{{2, 7, 2}, {3, 4, 2}, {4, 0, 2}};
  EXPECT_EQ(SentSampling(), moved);
  // The moved channels stay marked: OK sends them again, and only them.
  Click(dialog, IDOK);
  EXPECT_EQ(SentSampling(), moved);
}

TEST_F(SampleGroupsTest, DoubleClicksMoveAndRemoveAllEmptiesAGroupButNeverGroupNone) {
  CDlgSampleGroups dialog(nullptr, 0);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Texts(List(dialog, CDlgSampleGroups::kMembersId)), (std::vector<std::string>{"elec2", "Raw4"}));
  EXPECT_FALSE(Enabled(dialog, CDlgSampleGroups::kRemoveAllId));

  QListWidget* groups = List(dialog, CDlgSampleGroups::kGroupsId);
  ClickRows(groups, {1});
  EXPECT_EQ(dialog.GetSelectedGroup(), 1);
  EXPECT_EQ(Texts(List(dialog, CDlgSampleGroups::kMembersId)), std::vector<std::string>{"far2"});
  EXPECT_TRUE(Enabled(dialog, CDlgSampleGroups::kRemoveAllId));
  Click(dialog, CDlgSampleGroups::kRemoveAllId);
  EXPECT_TRUE(Texts(List(dialog, CDlgSampleGroups::kMembersId)).empty());
  EXPECT_FALSE(Enabled(dialog, CDlgSampleGroups::kRemoveAllId));

  QListWidget* nonMembers = List(dialog, CDlgSampleGroups::kNonMembersId);
  const QPoint first = nonMembers->visualItemRect(nonMembers->item(0)).center();
  QTest::mouseClick(nonMembers->viewport(), Qt::LeftButton, Qt::NoModifier, first);
  QTest::mouseDClick(nonMembers->viewport(), Qt::LeftButton, Qt::NoModifier, first);
  EXPECT_EQ(Texts(List(dialog, CDlgSampleGroups::kMembersId)), std::vector<std::string>{"elec1"});
  Click(dialog, CDlgSampleGroups::kApplyId);
  EXPECT_EQ(SentSampling(), (Sent{{1, 3, 1}, {10, 2, 0}}));
}

TEST_F(SampleGroupsTest, RawChannelsNeverJoinTheFullRateGroup) {
  MessageBoxRecorder boxes;
  CDlgSampleGroups dialog(nullptr, 5);
  ASSERT_TRUE(dialog.Create());
  QListWidget* nonMembers = List(dialog, CDlgSampleGroups::kNonMembersId);
  ASSERT_EQ(Texts(nonMembers), (std::vector<std::string>{"elec1\t(1 kS/s)", "elec2\t(Raw)", "Raw4\t()",
                                                          "far1\t(Raw+1 kS/s)", "far2\t(500 S/s)"}));
  // A raw channel among the selection refuses the move, also when another entry has the focus.
  ClickRows(nonMembers, {1, 0});
  Click(dialog, CDlgSampleGroups::kAddId);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Cannot move channel elec2\t(Raw) to group 30 kS/s because Raw data stream is enabled");
  EXPECT_EQ(Texts(List(dialog, CDlgSampleGroups::kMembersId)), std::vector<std::string>{"elec3"});

  // Moving all takes every channel without raw data (a label is not the raw stream) and
  // names the group once for the others.
  Click(dialog, CDlgSampleGroups::kAddAllId);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, "Some channels were not moved to group 30 kS/s because Raw data stream is enabled");
  EXPECT_EQ(Texts(List(dialog, CDlgSampleGroups::kMembersId)),
            (std::vector<std::string>{"elec1", "elec3", "Raw4", "far2"}));
  EXPECT_EQ(Texts(nonMembers), (std::vector<std::string>{"elec2\t(Raw)", "far1\t(Raw+1 kS/s)"}));
  Click(dialog, CDlgSampleGroups::kApplyId);
  EXPECT_EQ(SentSampling(), (Sent{{1, 3, 5}, {4, 0, 5}, {10, 2, 5}}));
}

TEST_F(SampleGroupsTest, WhileRecordingNothingCanMove) {
  CDlgSampleGroups dialog(nullptr, 2);
  ASSERT_TRUE(dialog.Create());
  ASSERT_TRUE(Enabled(dialog, IDOK));
  ReportRecording(2);
  ASSERT_TRUE(TickUntil([&] { return !Enabled(dialog, IDOK); }));
  for (int id : {CDlgSampleGroups::kMembersId, CDlgSampleGroups::kNonMembersId, CDlgSampleGroups::kAddId,
                 CDlgSampleGroups::kRemoveId, CDlgSampleGroups::kAddAllId, CDlgSampleGroups::kRemoveAllId,
                 CDlgSampleGroups::kApplyId})
    EXPECT_FALSE(Enabled(dialog, id)) << id;

  ReportRecording(3);
  ASSERT_TRUE(TickUntil([&] { return Enabled(dialog, IDOK); }));
  EXPECT_TRUE(Enabled(dialog, CDlgSampleGroups::kAddAllId));
  EXPECT_FALSE(Enabled(dialog, CDlgSampleGroups::kAddId));  // nothing is selected
}

}  // namespace
}  // namespace optiform_test
