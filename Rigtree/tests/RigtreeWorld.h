#pragma once
// The browser's window offscreen on a test rig: two running processors with channels of
// every kind stored in a real test instance, reports injected into the receive ring as
// the main program's pump would, and the frame made as the program makes it.

#include "Rigtree/MainFrame.h"
#include "Rigtree/RigtreeResource.h"
#include "Rigtree/core/testing/TestRig.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/ui/testing/UiTest.h"

#include <QCoreApplication>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace rigtree::testing {

using instlib::testing::Packet;

// Records the dialogs the Properties command chose.
class DialogRecorder : public IPropertiesDialogs {
 public:
  explicit DialogRecorder(std::vector<DialogChoice>& choices) : choices_(choices) {}
  void Open(const DialogChoice& choice, CWnd*) override { choices_.push_back(choice); }

 private:
  std::vector<DialogChoice>& choices_;
};

class RigtreeWorld {
 public:
  explicit RigtreeWorld(int frontEnds = 40) {
    platform::ui::testing::TestApplication();
    rig.AddProcessor(1);
    for (int i = 1; i <= frontEnds; ++i) rig.AddFrontEnd(1, ("elec" + std::to_string(i)).c_str());
    aout = rig.AddOutput(1, "aout1", false);
    din = rig.AddDigitalIn(1, "din1");
    dout = rig.AddDigitalOut(1, "dout1");
    rig.AddProcessor(2);
    second = rig.AddFrontEnd(2, "elec-b1");
    rig.AddFrontEnd(2, "elec-b2");
    app.SetArguments({"Rigtree"});
    app.InitApp("Rigtree");
    RegisterRigtreeResources();
    frame = std::make_unique<CMainFrame>();
  }
  ~RigtreeWorld() {
    if (frame && frame->IsWindow()) frame->DestroyWindow();
    app.m_pMainWnd = nullptr;
  }

  bool Open(bool recordDialogs = true) {
    app.m_pMainWnd = frame.get();
    if (!frame->CreateFrame()) return false;
    if (recordDialogs) List().SetDialogs(std::make_unique<DialogRecorder>(dialogs));
    frame->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    return true;
  }
  CRigtreeListView& List() { return frame->ListPane(); }
  CTreeCtrl& Tree() { return frame->TreePane().Tree(); }
  QTreeWidget* ListWidget() { return dynamic_cast<QTreeWidget*>(List().List().GetWidget()); }
  QTreeWidget* TreeWidget() { return dynamic_cast<QTreeWidget*>(Tree().GetWidget()); }
  std::string Cell(int row, int column) { return std::string(List().List().GetItemText(row, column)); }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < List().List().GetItemCount(); ++i) rows.push_back(Cell(i, 0));
    return rows;
  }
  std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (int i = 0; i < List().List().GetItemCount(); ++i)
      if (List().List().GetItemState(i, LVIS_SELECTED)) rows.push_back(i);
    return rows;
  }

  // Clicks the first shown tree item with this text, as the operator would.
  bool ClickTreeItem(const std::string& text) {
    QTreeWidget* tree = TreeWidget();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      if ((*it)->text(0).toStdString() != text) continue;
      tree->scrollToItem(*it);
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(*it).center());
      return true;
    }
    return false;
  }
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
    QTreeWidget* list = ListWidget();
    list->scrollToItem(list->topLevelItem(row));
    // In the first column: the row may be wider than the list.
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, QPoint(rect.left() + 10, rect.center().y()));
  }

  // Injects the packets and waits until the list has read them all.
  void Feed(const std::vector<Packet>& packets) {
    for (const Packet& p : packets) instance.Inject(p);
    instance.Tick();
    unsigned level = 0, pending = 1;
    platform::ui::testing::PumpUntil([&] {
      instance.Tick();
      qzCheckRecBuffer(&level, &pending, 0);
      return pending == 0;
    });
    QCoreApplication::processEvents();
  }

  instlib::testing::TestInstance instance;
  TestRig rig{instance};
  uint32_t aout = 0, din = 0, dout = 0, second = 0;
  COvoApp app;
  std::unique_ptr<CMainFrame> frame;
  std::vector<DialogChoice> dialogs;
};

inline Packet Report(uint16_t type, uint16_t dlen = 2) { return instlib::testing::MakePacket(qzCHID_CONFIG, type, dlen); }

}  // namespace rigtree::testing
