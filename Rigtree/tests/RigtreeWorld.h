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

#include <QApplication>
#include <QCoreApplication>
#include <QListView>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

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
  // The widget that shows the rows as the operator sees them: the icon view's own, or the
  // report list.
  QAbstractItemView* ShownRows() {
    QTreeWidget* list = ListWidget();
    for (QListView* icons : list->findChildren<QListView*>())
      if (icons->isVisible()) return icons;
    return list;
  }
  // Where the row is shown, in the coordinates of the shown widget's viewport.
  QRect RowRect(int row) {
    QAbstractItemView* view = ShownRows();
    return view->visualRect(view->model()->index(row, 0));
  }
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
    QAbstractItemView* view = ShownRows();
    view->scrollTo(view->model()->index(row, 0));
    // In the first column: the row may be wider than the list.
    const QRect rect = RowRect(row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                      QPoint(rect.left() + std::min(10, rect.width() / 2), rect.center().y()));
  }
  // Presses the left button at `from` on the shown rows, moves with it held to `to` in
  // steps, runs `held` and lets the button go there.
  void DragRows(QPoint from, QPoint to, const std::function<void()>& held = {}) {
    QWidget* surface = ShownRows()->viewport();
    auto send = [surface](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
      QMouseEvent event(type, at, surface->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                        held, Qt::NoModifier);
      QApplication::sendEvent(surface, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) send(QEvent::MouseMove, from + (to - from) * step / kSteps, Qt::LeftButton);
    if (held) held();
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QCoreApplication::processEvents();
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
