// The list control's icon views and row drags: rows where the program puts them (in
// client and view coordinates, also scrolled), the operator's clicks finding them there,
// LVN_BEGINDRAG with the rest of the drag for the parent that takes the capture, a drag
// the parent leaves staying the list's own, the picture of a row, and image lists that
// cut masked pictures and float one over a window while it is dragged.

#include "platform/ui/Images.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace {

using platform::ui::testing::TestApplication;

// Drives a list control inside a dialog with synthesized mouse events and compares three records:
// what the list notifies, what the dialog receives while it holds the capture, and what is drawn.
// The fixture fills the list with rows, and its helpers turn a row into a point and send a press,
// moves and a release to the widget that took the press. Points are in the list's client
// coordinates, while the dialog records its own, so expected values go through InDialog. Tests
// that loop over views reuse one dialog and must clear its records and the selection between
// rounds. The image list tests read pixels directly.
enum : int { IDC_ROWS = 1001 };
// The fixture registers a solid red picture under this number, so the drag image test can find the
// icon by counting pure red pixels.
constexpr UINT kRedIcon = 4811;

// No single-selection style here: the drag tests need several rows selected at once, such as {1,
// 2}.
const DialogTemplate kRowsTemplate{611,
                                   "Rows",
                                   260,
                                   180,
                                   {
                                       {IDC_ROWS, ControlKind::ListView, "", 10, 10, 240, 160, LVS_REPORT | WS_TABSTOP},
                                   }};

// Takes the drags of its list when asked to, and records what the list tells it and the
// mouse messages it gets while it holds the capture.
class CRowsDlg : public CDialog {
 public:
  CRowsDlg() : CDialog(kRowsTemplate) {}
  // Must be set before the press; false leaves the capture alone, so the drag stays with the list.
  bool takeDrags = true;
  // Whole structures are copied, because the tests read them after the notification has returned.
  std::vector<NMLISTVIEW> begins;
  std::vector<int> clicks;
  std::vector<CPoint> moves, releases;

 protected:
  void OnBeginDrag(NMHDR* header, LRESULT*) {
    begins.push_back(*reinterpret_cast<const NMLISTVIEW*>(header));
    // Taking the capture inside the notification is what claims the drag: the same mouse move that
    // started it is then already delivered here.
    if (takeDrags) SetCapture();
  }
  void OnClick(NMHDR* header, LRESULT*) { clicks.push_back(reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem); }
  void OnMouseMove(UINT flags, CPoint point) override {
    // Without the capture nothing is recorded, which lets a test tell a drag the list kept from
    // one the dialog took.
    if (GetCapture() == this) moves.push_back(point);
    CDialog::OnMouseMove(flags, point);
  }
  void OnLButtonUp(UINT flags, CPoint point) override {
    if (GetCapture() == this) {
      releases.push_back(point);
      // Ends the claim made in OnBeginDrag; without it the dialog would still hold the capture
      // when the next press comes.
      ReleaseCapture();
    }
    CDialog::OnLButtonUp(flags, point);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRowsDlg, CDialog)
  ON_NOTIFY(LVN_BEGINDRAG, IDC_ROWS, &CRowsDlg::OnBeginDrag)
  ON_NOTIFY(NM_CLICK, IDC_ROWS, &CRowsDlg::OnClick)
END_MESSAGE_MAP()

std::vector<int> Selected(const CListCtrl& list) {
  std::vector<int> rows;
  // Each found row is the start of the next search, so rows come out in ascending order: -1 gives
  // 1, 1 gives 2, and a negative result ends the walk.
  for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED)) rows.push_back(i);
  return rows;
}

QPoint Centre(const CRect& rect) { return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2); }

class ListDragTest : public ::testing::Test {
 protected:
  // Rows 0 to 11 by default, so 12 is the first invalid row in the tests below.
  explicit ListDragTest(int rows = 12) {
    // Qt needs its application object before the first widget is created.
    TestApplication();
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const HICON icon = RegisterIcon(kRedIcon, red);
    EXPECT_TRUE(dialog.Create());
    dialog.GetWidget()->show();
    list = dynamic_cast<CListCtrl*>(dialog.GetDlgItem(IDC_ROWS));
    view = dynamic_cast<QTreeWidget*>(list->GetWidget());
    list->InsertColumn(0, "Channel", LVCFMT_LEFT, 90);
    list->InsertColumn(1, "Location", LVCFMT_LEFT, 90);
    for (int i = 0; i < rows; ++i) {
      // Labels count from 1 and rows from 0: row 0 is "chan1".
      list->InsertItem(i, ("chan" + std::to_string(i + 1)).c_str());
      list->SetItemText(i, 1, "front");
      list->SetItemIcon(i, icon);
    }
  }

  // The operator's mouse at points of the list's client area: the press goes to the
  // widget under the point, which then gets every move and the release.
  void Press(QPoint at) {
    // childAt gives no widget where the view has no child, so the view itself is the fallback. The
    // choice is kept until the next press, even when the pointer leaves that widget, as Qt's own
    // mouse grab does.
    grabber_ = view->childAt(at) ? view->childAt(at) : view;
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  }
  void MoveTo(QPoint at) { Send(QEvent::MouseMove, at, Qt::LeftButton); }
  // On a release the button that went up no longer counts as held, hence no button.
  void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
  void Click(QPoint at) {
    Press(at);
    Release(at);
  }
  CRect RowRect(int row) {
    CRect rect;
    EXPECT_TRUE(list->GetItemRect(row, &rect, LVIR_BOUNDS));
    return rect;
  }
  // Where a point of the list's client area lies in the dialog's.
  CPoint InDialog(QPoint at) {
    const QPoint point = view->mapTo(dialog.GetWidget(), at);
    return CPoint(point.x(), point.y());
  }

  CRowsDlg dialog;
  CListCtrl* list = nullptr;
  QTreeWidget* view = nullptr;

 private:
  void Send(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const QPoint local = grabber_->mapFrom(view, at);
    // The button argument names what caused the event: none for a move, the left one for a press
    // or release. The held buttons are passed separately.
    QMouseEvent event(type, local, grabber_->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    // Delivered synchronously, so a test can check the records right after the call.
    QApplication::sendEvent(grabber_, &event);
  }
  // Null until the first Press; MoveTo and Release use it unchecked, so a Press must come first.
  QWidget* grabber_ = nullptr;
};

TEST_F(ListDragTest, IconViewsShowRowsWhereTheProgramPutsThem) {
  for (const DWORD mode : {LV_VIEW_ICON, LV_VIEW_SMALLICON}) {
    SCOPED_TRACE(mode);
    list->SetView(mode);
    CPoint first, second, origin;
    ASSERT_TRUE(list->GetItemPosition(0, &first));
    ASSERT_TRUE(list->GetItemPosition(1, &second));
    EXPECT_NE(first, second) << "new rows are laid out in cells";
    EXPECT_TRUE(list->GetOrigin(&origin));
    EXPECT_EQ(origin, CPoint(0, 0));
    // The keys move along the rows as they are shown.
    Click(Centre(RowRect(0)));
    // The key starts from row 0, which the click just made current, and lands on row 1.
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(Selected(*list), std::vector<int>{1});
    EXPECT_EQ(list->GetTopIndex(), 0);
    // In an icon view the count is that of the whole list, here the fixture's 12 rows.
    EXPECT_EQ(list->GetCountPerPage(), 12);

    EXPECT_TRUE(list->SetItemPosition(1, CPoint(150, 170)));
    CPoint moved;
    ASSERT_TRUE(list->GetItemPosition(1, &moved));
    EXPECT_EQ(moved, CPoint(150, 170));
    EXPECT_EQ(RowRect(1).TopLeft(), moved);
    EXPECT_FALSE(list->SetItemPosition(12, CPoint(0, 0)));

    // The operator finds the row at its new place.
    dialog.clicks.clear();
    Click(Centre(RowRect(1)));
    EXPECT_EQ(Selected(*list), std::vector<int>{1});
    EXPECT_EQ(dialog.clicks, std::vector<int>{1});
  }
  list->SetView(LV_VIEW_DETAILS);
  CPoint origin;
  EXPECT_FALSE(list->SetItemPosition(0, CPoint(10, 10))) << "rows stand at positions in icon views only";
  EXPECT_FALSE(list->GetOrigin(&origin));
}

class ManyRowsDragTest : public ListDragTest {
 protected:
  ManyRowsDragTest() : ListDragTest(80) {}
};

TEST_F(ManyRowsDragTest, AScrolledIconViewTakesPositionsInViewCoordinates) {
  list->SetView(LV_VIEW_ICON);
  ASSERT_TRUE(list->EnsureVisible(79, FALSE));
  CPoint origin;
  ASSERT_TRUE(list->GetOrigin(&origin));
  ASSERT_GT(origin.y, 0) << "the last row lies below the first page";
  // Positions are set in view coordinates but read back in client coordinates, that is, less the
  // origin. With an origin of (0, 500), setting (20, 530) reads back as (20, 30).
  ASSERT_TRUE(list->SetItemPosition(0, CPoint(origin.x + 20, origin.y + 30)));
  CPoint shown;
  ASSERT_TRUE(list->GetItemPosition(0, &shown));
  EXPECT_EQ(shown, CPoint(20, 30));
  Click(Centre(RowRect(0)));
  EXPECT_EQ(Selected(*list), std::vector<int>{0});
}

TEST_F(ListDragTest, ADraggedRowIsToldAndTheParentThatTakesItGetsTheRest) {
  for (const DWORD mode : {LV_VIEW_ICON, LV_VIEW_DETAILS}) {
    SCOPED_TRACE(mode);
    list->SetView(mode);
    dialog.begins.clear();
    dialog.clicks.clear();
    dialog.moves.clear();
    dialog.releases.clear();
    // Both rows are selected before the press, so the check after the drag shows that pressing on
    // one of them did not reduce the selection to it.
    for (int row : {1, 2}) list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    // Taken after SetView, since a row's rectangle differs between the views.
    const QPoint from = Centre(RowRect(1));

    Press(from);
    MoveTo(from + QPoint(2, 1));
    EXPECT_TRUE(dialog.begins.empty()) << "a few pixels are no drag yet";
    MoveTo(from + QPoint(40, 30));
    ASSERT_EQ(dialog.begins.size(), 1u);
    EXPECT_EQ(dialog.begins[0].iItem, 1);
    // The point of the press, not the point where the movement became long enough to be a drag.
    EXPECT_EQ(dialog.begins[0].ptAction, CPoint(from.x(), from.y()));
    EXPECT_EQ(CWnd::GetCapture(), &dialog);
    MoveTo(from + QPoint(70, 50));
    Release(from + QPoint(80, 60));

    EXPECT_EQ(dialog.begins.size(), 1u);
    // The move by (40, 30) starts the drag and also reaches the dialog; the earlier one by (2, 1)
    // came before the capture and is missing.
    EXPECT_EQ(dialog.moves, (std::vector<CPoint>{InDialog(from + QPoint(40, 30)), InDialog(from + QPoint(70, 50))}));
    EXPECT_EQ(dialog.releases, std::vector<CPoint>{InDialog(from + QPoint(80, 60))});
    EXPECT_EQ(Selected(*list), (std::vector<int>{1, 2})) << "the drag is the parent's, not a selection";
    EXPECT_TRUE(dialog.clicks.empty());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);

    // A press and release in place stays a click.
    Click(Centre(RowRect(3)));
    EXPECT_EQ(Selected(*list), std::vector<int>{3});
    EXPECT_EQ(dialog.clicks, std::vector<int>{3});
    // SetItemState adds to the selection, so row 3 must be cleared or the next view would start
    // with {1, 2, 3}.
    list->SetItemState(3, 0, LVIS_SELECTED);
  }
}

TEST_F(ListDragTest, ADragTheParentLeavesSelectsTheSweptRowsAsBefore) {
  dialog.takeDrags = false;
  const QPoint from = Centre(RowRect(0));
  Press(from);
  MoveTo(Centre(RowRect(1)));
  MoveTo(Centre(RowRect(3)));
  Release(Centre(RowRect(3)));
  EXPECT_EQ(dialog.begins.size(), 1u);
  EXPECT_TRUE(dialog.moves.empty());
  EXPECT_TRUE(dialog.releases.empty());
  // Row 2 got no mouse event of its own; it is selected because it lies between the pressed row 0
  // and row 3.
  EXPECT_EQ(Selected(*list), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ListDragTest, ARowsDragImageIsTheRowDrawnUnselected) {
  struct Case {
    DWORD mode;
    // In the details view the picture is as wide as the first column, 90, and not both columns'
    // 180.
    int width;  // of the picture; 0: the row's
  };
  for (const Case& c : {Case{LV_VIEW_ICON, 0}, Case{LV_VIEW_DETAILS, 90}}) {
    SCOPED_TRACE(c.mode);
    list->SetView(c.mode);
    // Selected on purpose: otherwise the absence of highlight pixels below would prove nothing.
    list->SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    CPoint corner;
    // The caller owns the returned image list.
    std::unique_ptr<CImageList> image(list->CreateDragImage(4, &corner));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetImageCount(), 1);
    const CRect row = RowRect(4);
    EXPECT_EQ(corner, row.TopLeft());
    EXPECT_EQ(image->GetImageSize(), CSize(c.width ? c.width : row.Width(), row.Height()));
    // This format has no transparency, so pixels compare directly with opaque colours.
    const QImage picture = image->GetImage(0)->convertToFormat(QImage::Format_RGB32);
    const QRgb highlight = view->palette().color(QPalette::Highlight).rgb();
    int red = 0, highlighted = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        red += picture.pixel(x, y) == qRgb(255, 0, 0);
        highlighted += picture.pixel(x, y) == highlight;
      }
    EXPECT_GT(red, 100) << "the row's icon";
    EXPECT_EQ(highlighted, 0);
  }
  EXPECT_EQ(list->CreateDragImage(12, nullptr), nullptr);
}

TEST(ImageListDrag, MaskedPicturesAreCutFromABitmap) {
  TestApplication();
  QImage bitmap(20, 10, QImage::Format_RGB32);
  bitmap.fill(QColor(0, 255, 0));
  bitmap.setPixel(3, 4, qRgb(10, 20, 30));
  // Column 13 lies in the second 10-wide picture, at 13 - 10 = 3, where the check on picture 1
  // looks for it.
  bitmap.setPixel(13, 4, qRgb(40, 50, 60));
  CImageList images;
  ASSERT_TRUE(images.Create(10, 10, ILC_COLOR32 | ILC_MASK, 0, 1));
  // Add returns the index of the first picture it cut; the 20-wide bitmap yields two, so the count
  // becomes 2.
  EXPECT_EQ(images.Add(bitmap, RGB(0, 255, 0)), 0);
  ASSERT_EQ(images.GetImageCount(), 2);
  EXPECT_EQ(images.GetImage(0)->pixel(3, 4), qRgb(10, 20, 30));
  EXPECT_EQ(qAlpha(images.GetImage(0)->pixel(0, 0)), 0) << "the mask colour shows through";
  EXPECT_EQ(images.GetImage(1)->pixel(3, 4), qRgb(40, 50, 60));
  EXPECT_EQ(images.Add(QImage(5, 5, QImage::Format_RGB32)), -1) << "smaller than a picture";
  // Index 2 also shows that the refused bitmap added nothing.
  EXPECT_EQ(images.Add(bitmap), 2);
  EXPECT_EQ(images.GetImage(2)->pixel(0, 0), qRgb(0, 255, 0)) << "no mask colour: opaque";
}

TEST_F(ListDragTest, ADraggedPictureFloatsOverTheWindowAtTheCursor) {
  QImage bitmap(12, 8, QImage::Format_RGB32);
  bitmap.fill(QColor(0, 255, 0));
  for (int x = 0; x < 12; ++x) bitmap.setPixel(x, 2, qRgb(200, 0, 200));  // one line of purple
  CImageList picture;
  ASSERT_TRUE(picture.Create(12, 8, ILC_COLOR32 | ILC_MASK, 0, 1));
  ASSERT_EQ(picture.Add(bitmap, RGB(0, 255, 0)), 0);
  auto purpleAt = [this](int x, int y) {
    return dialog.GetWidget()->grab().toImage().pixel(x, y) == qRgb(200, 0, 200);
  };
  // The picture's corner is the cursor less this point. At cursor (60, 50) the corner is (56, 48),
  // so the purple line in picture row 2 shows at y 50, from x 56 to 67.
  const CPoint hotSpot(4, 2);

  // A drag left under way (its window gone) ends when the next begins.
  ASSERT_TRUE(picture.BeginDrag(0, CPoint(0, 0)));
  ASSERT_TRUE(CImageList::DragEnter(&dialog, CPoint(20, 20)));
  EXPECT_TRUE(purpleAt(20, 22));
  ASSERT_TRUE(picture.BeginDrag(0, hotSpot));
  EXPECT_FALSE(purpleAt(20, 22));
  // A refused start leaves the current drag alone: the DragEnter that follows still shows the
  // picture with its hot spot.
  EXPECT_FALSE(picture.BeginDrag(5, hotSpot)) << "no such picture";
  ASSERT_TRUE(CImageList::DragEnter(&dialog, CPoint(60, 50)));
  EXPECT_TRUE(purpleAt(56, 50));
  EXPECT_TRUE(purpleAt(67, 50));
  EXPECT_FALSE(purpleAt(56, 51)) << "the rest shows the window";
  CPoint point, spot;
  ASSERT_NE(CImageList::GetDragImage(&point, &spot), nullptr);
  EXPECT_EQ(point, CPoint(60, 50));
  EXPECT_EQ(spot, hotSpot);

  EXPECT_TRUE(CImageList::DragMove(CPoint(100, 80)));
  EXPECT_TRUE(purpleAt(96, 80));
  EXPECT_FALSE(purpleAt(56, 50));
  // Hides the picture without ending the drag; showing it again brings it back at the same place.
  CImageList::DragShowNolock(FALSE);
  EXPECT_FALSE(purpleAt(96, 80));
  CImageList::DragShowNolock(TRUE);
  EXPECT_TRUE(purpleAt(96, 80));
  EXPECT_TRUE(CImageList::DragLeave(&dialog));
  CImageList::EndDrag();
  EXPECT_FALSE(purpleAt(96, 80));
  EXPECT_EQ(CImageList::GetDragImage(nullptr, nullptr), nullptr);
  // After EndDrag there is no drag left to move, so the call reports failure.
  EXPECT_FALSE(CImageList::DragMove(CPoint(0, 0)));
}

}  // namespace
