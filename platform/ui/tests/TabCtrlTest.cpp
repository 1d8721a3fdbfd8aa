// The tab control: the operator's choice of a tab notifies the parent once the selection
// has moved; the program's own calls never notify.

#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/testing/UiTest.h"

#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tab_ctrl_test {

// Hosts a tab control in a dialog that logs each WM_NOTIFY reaching it, then checks that log after
// direct calls, after a simulated mouse click and after deletions.
const DialogTemplate kHostTemplate{500, "Tabs", 200, 100, {}};

class CTabHost : public CDialog {
 public:
  CTabHost() : CDialog(kHostTemplate) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The selection is read while the notification is being handled, so the index in the note
      // shows whether the control had already moved when it told its parent.
      notes.push_back({int(header->idFrom), header->code, tabs.GetCurSel()});
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
  struct Note {
    int id;
    UINT code;
    int selection;
    bool operator==(const Note&) const = default;
  };
  std::vector<Note> notes;
  CTabCtrl tabs;
};

TEST(TabCtrl, TheOperatorsChoiceNotifiesAndTheProgramsCallsDoNot) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  CTabHost host;
  ASSERT_TRUE(host.Create());
  ASSERT_TRUE(host.tabs.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 195, 25), &host, 1179));
  EXPECT_EQ(host.tabs.InsertItem(0, "Waves"), 0);
  EXPECT_EQ(host.tabs.InsertItem(1, "Feature"), 1);
  EXPECT_EQ(host.tabs.GetItemCount(), 2);
  // The result is the previous selection: 0 means the first tab inserted became current by itself.
  EXPECT_EQ(host.tabs.SetCurSel(1), 0);
  EXPECT_EQ(host.tabs.SetCurSel(5), -1);
  EXPECT_EQ(host.tabs.GetItemText(1), "Feature");
  EXPECT_TRUE(host.notes.empty());

  auto* bar = dynamic_cast<QTabBar*>(host.tabs.GetWidget());
  ASSERT_TRUE(bar);
  // Tab 1 was selected above, so clicking tab 0 is a real change, expected to leave exactly one
  // note.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_EQ(host.notes, (std::vector<CTabHost::Note>{{1179, TCN_SELCHANGE, 0}}));

  // Without the click's note, the last check covers the deletions alone.
  host.notes.clear();
  EXPECT_TRUE(host.tabs.DeleteItem(1));
  EXPECT_FALSE(host.tabs.DeleteItem(3));
  EXPECT_TRUE(host.tabs.DeleteAllItems());
  EXPECT_EQ(host.tabs.GetItemCount(), 0);
  EXPECT_EQ(host.tabs.GetCurSel(), -1);
  EXPECT_TRUE(host.notes.empty());
  host.DestroyWindow();
}

}  // namespace tab_ctrl_test
