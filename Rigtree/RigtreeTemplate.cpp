// The menu, tool bar, texts and icons of the hardware configuration browser.

#include "Rigtree/RigtreeResource.h"
#include "Rigtree/core/ListContents.h"

#include <QPainter>

// A const at namespace scope would be private to this file; the extern declarations in the header
// are what let other files use the menu and tool bar tables. Entries with id 0 and no text divide
// the groups, and the id 0 entry "Arrange by" carries its commands as children.
const std::vector<MenuTemplate> kMainMenu{
    {0, "&File", {{ID_APP_EXIT, "E&xit", {}}}},
    {0,
     "&Edit",
     {{ID_EDIT_UNDO, "&Undo", {}},
      {0, nullptr, {}},
      {ID_EDIT_CUT, "Cu&t", {}},
      {ID_EDIT_COPY, "&Copy", {}},
      {ID_EDIT_PASTE, "&Paste", {}},
      {0, nullptr, {}},
      {ID_SELECT_ALL, "Select &All\tCtrl+A", {}}}},
    {0,
     "&View",
     {{ID_VIEW_TOOLBAR, "&Toolbar", {}},
      {ID_VIEW_STATUS_BAR, "&Status Bar", {}},
      {0, nullptr, {}},
      {ID_VIEW_ICONS, "Icons", {}},
      {ID_VIEW_LIST, "&List", {}},
      {ID_VIEW_DETAILS, "&Details", {}},
      {ID_VIEW_FULLROW, "Full Row Details", {}},
      {0, nullptr, {}},
      {0, "Arrange by", {{ID_VIEW_ARRANGE_NAME, "Name", {}}, {ID_VIEW_ARRANGE_TYPE, "Type", {}}}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About Hardware Configuration...", {}}}},
};

namespace {

// With a one-pixel pen drawRect covers one pixel more than the rectangle's size each way: the 9 by
// 12 sheet at (3, 1) takes columns 3 to 12 and rows 1 to 13, still inside the 16 by 15 picture.
void Frame(QPainter& p, const QRect& r, const QColor& fill) {
  p.setPen(QColor(0, 0, 0));
  p.setBrush(fill);
  p.drawRect(r);
}

// The tool bar's pictures: the four views, properties, broadcast, about.
QImage ToolPicture(int image) {
  QImage picture(16, 15, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is cleared before the painter starts; whatever is
  // not drawn stays transparent.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  const QColor blue(0, 0, 160);
  // The numbers follow the nonzero commands of kMainToolBar in order, so moving a button there
  // means moving its case here.
  switch (image) {
    case 0:  // large icons
      for (int x : {1, 9})
        for (int y : {1, 8}) p.fillRect(x, y, 5, 5, blue);
      break;
    case 1:  // list
      // The 3-pixel bullet starts one row above its line so that the line meets its middle: for y
      // = 7 it covers rows 6 to 8.
      for (int y : {2, 7, 12}) {
        p.fillRect(1, y - 1, 3, 3, blue);
        p.fillRect(6, y, 8, 1, Qt::black);
      }
      break;
    case 2:  // details
    case 3:  // full row details
      for (int y : {2, 6, 10, 14}) p.fillRect(1, y, 14, 1, Qt::black);
      // The bar fills rows 7 to 9, exactly the gap between the lines at 6 and 10, and is all that
      // sets this picture apart from plain details.
      if (image == 3) p.fillRect(1, 7, 14, 3, blue);
      break;
    case 4:  // properties: a sheet
      Frame(p, QRect(3, 1, 9, 12), Qt::white);
      for (int y : {4, 7, 10}) p.fillRect(5, y, 5, 1, blue);
      break;
    case 5:  // broadcast: rays
      p.setPen(QPen(QColor(0, 128, 0), 2));
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so 0
      // and 180 * 16 draw the upper half of the circle.
      p.drawArc(2, 2, 12, 12, 0, 180 * 16);
      p.drawArc(5, 5, 6, 6, 0, 180 * 16);
      p.fillRect(7, 8, 2, 6, QColor(0, 128, 0));
      break;
    default:  // about: a question mark
      p.setPen(blue);
      p.setFont(QFont("Arial", 9, QFont::Bold));
      p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, "?");
      break;
  }
  return picture;
}

// A row icon: a coloured badge whose shape tells the kind; n-trode members carry a
// corner mark.
QImage RowPicture(int resource) {
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // Leaves its dark pen and its fill colour set in the painter, so shapes drawn afterwards must
  // choose their own where these don't suit. The 2-pixel outline around 3 to 29 reaches from 2 to
  // 30 and stays inside the 32-pixel picture.
  auto badge = [&](const QColor& colour, bool round) {
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(colour);
    if (round)
      p.drawEllipse(3, 3, 26, 26);
    else
      p.drawRoundedRect(3, 3, 26, 26, 4, 4);
  };
  // Changes only the pen; a polyline isn't filled, so the badge's brush does no harm here.
  auto wave = [&](const QColor& colour) {
    p.setPen(QPen(colour, 2));
    const QPoint points[] = {{6, 18}, {11, 18}, {14, 8}, {18, 26}, {21, 15}, {26, 15}};
    p.drawPolyline(points, 6);
  };
  // Each n-trode number shares the badge of its plain counterpart; only the mark added after the
  // switch tells the two apart.
  switch (resource) {
    case rigtree::kIconSpikeCont: case rigtree::kIconSpikeContNTrode: badge(QColor(60, 160, 60), true); wave(Qt::white); break;
    case rigtree::kIconSpikeOnly: case rigtree::kIconSpikeOnlyNTrode: badge(QColor(200, 160, 40), true); wave(Qt::white); break;
    case rigtree::kIconContOnly: case rigtree::kIconContOnlyNTrode: badge(QColor(60, 110, 200), true); wave(Qt::white); break;
    case rigtree::kIconStreamsOff: case rigtree::kIconStreamsOffNTrode: badge(QColor(170, 170, 170), true); wave(QColor(90, 90, 90)); break;
    case rigtree::kIconAnalogOut: badge(QColor(120, 80, 180), false); wave(Qt::white); break;
    case rigtree::kIconAudio: case rigtree::kIconAudioOff: {
      badge(resource == rigtree::kIconAudio ? QColor(200, 90, 40) : QColor(170, 170, 170), false);
      // Only the brush changes, so the white speaker keeps the dark outline of the badge's pen.
      p.setBrush(Qt::white);
      const QPoint speaker[] = {{8, 13}, {13, 13}, {19, 7}, {19, 25}, {13, 19}, {8, 19}};
      p.drawPolygon(speaker, 6);
      break;
    }
    case rigtree::kIconDigitalIn: case rigtree::kIconDigitalInOff: case rigtree::kIconDigitalOut: {
      badge(resource == rigtree::kIconDigitalInOff ? QColor(170, 170, 170)
            : resource == rigtree::kIconDigitalOut ? QColor(40, 140, 140) : QColor(40, 100, 160), false);
      p.setPen(QPen(Qt::white, 2));
      const QPoint pulse[] = {{6, 22}, {11, 22}, {11, 10}, {20, 10}, {20, 22}, {26, 22}};
      p.drawPolyline(pulse, 6);
      break;
    }
    // The arc runs from 30 to 150 degrees, the top of its ellipse. The ellipse's box reaches down
    // to 34, past the 32-pixel picture, but that lower part isn't drawn.
    case rigtree::kIconFilter: badge(QColor(90, 150, 210), false); p.setPen(QPen(Qt::white, 2)); p.drawArc(6, 10, 20, 24, 30 * 16, 120 * 16); break;
    // Draws five bars, at x = 7, 11, 15, 19 and 23.
    case rigtree::kIconSampleGroup: badge(QColor(90, 150, 90), false); for (int x = 7; x < 26; x += 4) p.fillRect(x, 12, 2, 10, Qt::white); break;
    case rigtree::kIconAdaptive: badge(QColor(150, 90, 150), false); wave(Qt::white); break;
    case rigtree::kIconSorting: badge(QColor(210, 120, 60), false); for (int i = 0; i < 3; ++i) p.fillRect(8, 8 + 6 * i, 16, 3, Qt::white); break;
    case rigtree::kIconGlobal: badge(QColor(60, 90, 150), true); p.setPen(QPen(Qt::white, 2)); p.drawEllipse(9, 9, 14, 14); break;
    case rigtree::kIconLnc: badge(QColor(170, 60, 60), false); wave(Qt::white); break;
    case rigtree::kIconNTrodeSites: case rigtree::kIconNTrodeEmpty: {
      badge(QColor(230, 230, 230), false);
      // The four dots are green for the number with sites and grey for the empty one, outlined by
      // the badge's pen.
      p.setBrush(resource == rigtree::kIconNTrodeSites ? QColor(60, 160, 60) : QColor(200, 200, 200));
      for (int x : {9, 19})
        for (int y : {9, 19}) p.drawEllipse(x, y, 5, 5);
      break;
    }
    // A number without a case of its own still gets a plain grey badge, so there is a picture to
    // register for it.
    default: badge(QColor(220, 220, 220), false); break;
  }
  const bool ntrode = resource == rigtree::kIconSpikeContNTrode || resource == rigtree::kIconSpikeOnlyNTrode ||
                      resource == rigtree::kIconContOnlyNTrode || resource == rigtree::kIconStreamsOffNTrode;
  // Drawn last, because the mark overlaps the badge's upper right edge and must lie on top of it.
  if (ntrode) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(20, 1, 11, 11);
  }
  return picture;
}

}  // namespace

// The 7 is the number of nonzero commands in the list; the zeros are gaps and have no picture.
// ToolPicture draws exactly that many, its default case being the last, so list, count and switch
// change together.
const ToolBarTemplate kMainToolBar{IDR_MAINFRAME,
                                   CSize(16, 15),
                                   {ID_VIEW_ICONS, ID_VIEW_LIST, ID_VIEW_DETAILS, ID_VIEW_FULLROW, 0, ID_PROPERTIES, 0,
                                    ID_BROADCAST_CHANNEL_SELECTIONS, 0, ID_APP_ABOUT},
                                   7,
                                   &ToolPicture};

void RegisterRigtreeResources() {
  RegisterStringTable({
      {ID_INDICATOR_CAPS, "CAP"},
      {ID_INDICATOR_NUM, "NUM"},
      {ID_INDICATOR_SCRL, "SCRL"},
      {ID_PROPERTIES, "Properties of the selection"},
      {ID_BROADCAST_CHANNEL_SELECTIONS, "Broadcast Channel Selections"},
      {ID_VIEW_ICONS, "Icon View"},
      {ID_VIEW_LIST, "List View"},
      {ID_VIEW_DETAILS, "Detail View"},
      {ID_VIEW_FULLROW, "Full Row Details"},
  });
  // RowPicture goes by the resource number and not by the position in kRowIconOrder, so reordering
  // that list doesn't change which picture a number gets.
  for (int resource : rigtree::kRowIconOrder) RegisterIcon(UINT(resource), RowPicture(resource));
  QImage program = RowPicture(rigtree::kIconSpikeCont);
  RegisterIcon(IDR_MAINFRAME, program);
}
