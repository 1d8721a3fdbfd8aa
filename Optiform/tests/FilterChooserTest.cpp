// The filter chooser and its magnitude plots: the plot's geometry, the response read
// back from the painted image, the lists of filters and presets, and the chosen filter.

#include "Optiform/CDlgFilter.h"
#include "Optiform/CPlotMag.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzChannels.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace optiform_test {
namespace {

// The curve and the hatching are matched by exact colour, so these must equal what the plot draws
// with; otherwise LevelAt finds no curve and the counts fall to zero.
constexpr QRgb kDigital = qRgb(255, 0, 50);
constexpr QRgb kAnalog = qRgb(100, 0, 255);
constexpr QRgb kHatch = qRgb(200, 0, 200);

// Takes whole hertz and stores thousandths, so 250 becomes 250000. A side with frequency and order
// 0 is absent, which is how the low-pass and high-pass cases are made. Type 0x101 is the one the
// chooser shows as Butterworth.
qzFILTDESC Filter(uint32_t hpHz, uint32_t hpOrder, uint32_t lpHz, uint32_t lpOrder) {
  qzFILTDESC desc{};
  desc.hpfreq = hpHz * 1000;
  desc.hporder = hpOrder;
  desc.hptype = 0x101;
  desc.lpfreq = lpHz * 1000;
  desc.lporder = lpOrder;
  desc.lptype = 0x101;
  return desc;
}

int CountColour(const QImage& image, QRgb colour, QRect area) {
  int count = 0;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += image.pixel(x, y) == (colour | 0xFF000000u);
  return count;
}

// Pixels of a text in the colour, drawn smoothed on black: the colour at half strength or
// more, its channels in the colour's proportions.
int CountTinted(const QImage& image, QRgb colour, QRect area) {
  const int channels[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
  const int strongest = *std::max_element(channels, channels + 3);
  int count = 0;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      const int shown[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
      const int k = int(std::max_element(channels, channels + 3) - channels);
      // Example for kAnalog (100, 0, 255): blue is strongest, so a pixel needs at least 128 there.
      // At blue 128 the expected red is 100 * 128 / 255 = 50, with 40 to spare, so red 10 to 90
      // passes. The colour must not be black, or the division below would be by zero.
      if (2 * shown[k] < strongest) continue;
      bool tinted = true;
      for (int c = 0; c < 3; ++c) tinted = tinted && std::abs(shown[c] - channels[c] * shown[k] / strongest) <= 40;
      count += tinted;
    }
  return count;
}

// The level of the curve in a column, in dB: the middle of its pen's pixels.
double LevelAt(const QImage& image, int x, int row) {
  int sum = 0, count = 0;
  for (int y = 0; y < image.height(); ++y)
    if (image.pixel(x, y) == (kDigital | 0xFF000000u)) {
      sum += y;
      ++count;
    }
  // 0 dB lies at y = row and each further row is 20 dB down: with row 26, a mean y of 52 gives
  // -20. A column without curve gives NAN, which fails EXPECT_NEAR. Other pixels of exactly this
  // colour would shift the mean, so the column read must be clear of them.
  return count ? -20.0 * (double(sum) / count - row) / row : NAN;
}

class PlotMagTest : public OptiformWorld {
 protected:
  QImage Paint(CPlotMag& plot) {
    plot.UpdateWindow();
    return plot.GetPaintedImage();
  }
};

TEST_F(PlotMagTest, FrequenciesLieOnDecadesAndRowsAreTwentyDecibels) {
  struct Row {
    double hz;
    int decades;
    int x;
  };
  // Ten decades across 400 columns give 40 each, and five rows in 130 lines give 26 each.
  const CPlotMag::Geometry plot(400, 130);
  EXPECT_EQ(plot.decade, 40);
  EXPECT_EQ(plot.row, 26);
  for (const Row& row : {Row{1000, 0, 240}, Row{0.3, 0, 99}, Row{0.001, 0, 0}, Row{250, -3, 95}, Row{5000, 2, 347},
                         Row{0, 0, -1000000}}) {
    SCOPED_TRACE(row.hz);
    // The column is the number of decades above 0.001 Hz times 40, cut to an integer, after the
    // second argument has shifted the frequency by powers of ten: 250 with -3 is 0.25 Hz, 2.398
    // decades, 95.9, so 95. Zero has no logarithm and lands far off to the left.
    EXPECT_EQ(plot.X(row.hz, row.decades), row.x);
  }
  // Nine columns can't hold ten decades, nor four lines five rows.
  EXPECT_FALSE(CPlotMag::Geometry(9, 130).Drawable());
  EXPECT_FALSE(CPlotMag::Geometry(400, 4).Drawable());
}

TEST_F(PlotMagTest, TheResponseReadFromThePictureFollowsTheFilter) {
  CPlotMag plot;
  ASSERT_TRUE(plot.CreateEx(0, "", WS_VISIBLE, CRect(0, 0, 400, 130), nullptr, 0));
  const qzFILTDESC bandPass = Filter(250, 1, 5000, 2);
  plot.SetFilterInfo(&bandPass);
  plot.SetPhyFilterInfo();
  const QImage image = Paint(plot);
  const CPlotMag::Geometry g(400, 130);
  // 1 kHz in the pass band; 25 Hz a decade below the first-order high-pass corner;
  // 50 kHz a decade above the second-order low-pass corner.
  EXPECT_NEAR(LevelAt(image, g.X(1000), g.row), 0, 1.5);
  // One pixel is 20 / 26, about 0.77 dB, so the tolerance of 1.5 allows nearly two pixels.
  EXPECT_NEAR(LevelAt(image, g.X(25), g.row), -20, 1.5);
  EXPECT_NEAR(LevelAt(image, g.X(50000), g.row), -40, 1.5);
  // The front end's band in its own colour, its label, and the overlap hatched.
  EXPECT_GT(CountColour(image, kAnalog, QRect(g.X(0.3) - 2, g.row - 3, 5, 7)), 0);
  // The search starts 4 lines under the 0 dB line, to count hatching below the flat top of the
  // curve.
  EXPECT_GT(CountColour(image, kHatch, QRect(g.X(250), g.row + 4, g.X(5000) - g.X(250), 60)), 20);
  EXPECT_EQ(CountColour(image, kHatch, QRect(0, 0, g.X(0.3), 2 * g.row)), 0);
  EXPECT_EQ(image.pixel(g.X(0.01) + 5, g.row / 2), qRgb(0, 0, 0));
}

TEST_F(PlotMagTest, EachKindOfFilterHasItsShape) {
  struct Row {
    const char* kind;
    qzFILTDESC filter;
    double hz;
    double level;
  };
  // The band-reject case has its corners crossed, high-pass 1000 Hz above low-pass 10 Hz. Between
  // them the curve is expected at -80 dB, the bottom of the plot, and not at the -40 that two
  // first-order slopes would add up to at 100 Hz.
  const CPlotMag::Geometry g(400, 130);
  for (const Row& row : {Row{"low-pass", Filter(0, 0, 100, 1), 1000, -20}, Row{"low-pass", Filter(0, 0, 100, 1), 10, 0},
                         Row{"high-pass", Filter(100, 2, 0, 0), 10, -40}, Row{"high-pass", Filter(100, 2, 0, 0), 1e5, 0},
                         Row{"band-reject", Filter(1000, 1, 10, 1), 100, -80}}) {
    SCOPED_TRACE(row.kind);
    CPlotMag plot;
    ASSERT_TRUE(plot.CreateEx(0, "", WS_VISIBLE, CRect(0, 0, 400, 130), nullptr, 0));
    plot.SetFilterInfo(&row.filter);
    EXPECT_NEAR(LevelAt(Paint(plot), g.X(row.hz), g.row), row.level, 1.5);
  }
}

// The frequency axis labels only the decades whose label fits: none runs into the next or
// into "Hz", the first decade is always labelled, and a wide plot labels all ten.
TEST_F(PlotMagTest, TheFrequencyAxisLabelsOnlyTheDecadesThatFit) {
  for (const int width : {160, 250, 400, 1200}) {
    SCOPED_TRACE(width);
    CPlotMag plot;
    ASSERT_TRUE(plot.CreateEx(0, "", WS_VISIBLE, CRect(0, 0, width, 130), nullptr, 0));
    plot.UpdateWindow();
    const std::vector<CPlotMag::AxisLabel> labels = plot.DrawnXLabels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.front().text, "Hz");
    EXPECT_EQ(labels[1].text, "0.001");
    for (size_t a = 0; a < labels.size(); ++a) {
      EXPECT_GE(labels[a].place.left, 0);
      EXPECT_LE(labels[a].place.right, width);
      for (size_t b = a + 1; b < labels.size(); ++b) {
        const CRect& p = labels[a].place;
        const CRect& q = labels[b].place;
        // The comparisons are strict, so labels that merely touch don't count as overlapping.
        EXPECT_FALSE(p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom)
            << labels[a].text << " runs into " << labels[b].text;
      }
    }
    if (width >= 1200) {
      EXPECT_EQ(labels.size(), 11u);
    }
  }
}

// At the size of the chooser's plots every decade has its label, and no curve or hatching
// is drawn over a label: each axis label keeps every pixel it has on an empty plot, and the
// legends stand whole above the 0 dB line, clear of the right edge.
TEST_F(PlotMagTest, LabelsAndLegendsStayWholeOverTheCurves) {
  // The dialog is made only to learn the size it gives its plots; the plots below are then built
  // at that size without it.
  CDlgFilter dialog(nullptr, 0, "Research");
  ASSERT_TRUE(dialog.Create());
  const int width = dialog.FrontEndPlot().GetWidget()->width(), height = dialog.FrontEndPlot().GetWidget()->height();
  dialog.DestroyWindow();

  CPlotMag empty;
  ASSERT_TRUE(empty.CreateEx(0, "", WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0));
  const QImage bare = Paint(empty);
  for (const qzFILTDESC& filter : {Filter(250, 4, 5000, 3), Filter(0, 0, 100, 1), Filter(100, 2, 0, 0)}) {
    SCOPED_TRACE(std::to_string(filter.hpfreq) + " to " + std::to_string(filter.lpfreq));
    CPlotMag plot;
    ASSERT_TRUE(plot.CreateEx(0, "", WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0));
    plot.SetFilterInfo(&filter);
    plot.SetPhyFilterInfo();
    const QImage image = Paint(plot);
    const std::vector<CPlotMag::AxisLabel> labels = plot.DrawnXLabels();
    std::vector<std::string> texts;
    for (const CPlotMag::AxisLabel& label : labels) texts.push_back(label.text.c_str());
    // Only "Hz" and the first eight decades are compared; min keeps resize from padding a shorter
    // list with empty strings.
    texts.resize(std::min<size_t>(texts.size(), 9));
    EXPECT_EQ(texts, (std::vector<std::string>{"Hz", "0.001", "0.01", "0.1", "1", "10", "100", "1000", "10000"}));
    // A curve drawn over a label would take the green of its letters.
    for (const CPlotMag::AxisLabel& label : labels) {
      const QRect place(label.place.left, label.place.top, label.place.Width(), label.place.Height());
      for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
          if (qGreen(bare.pixel(x, y)) >= 128) {
            // Green 128 or more in the empty plot picks the solid parts of the letters. The curve
            // colours and the hatching have no green, so either one drawn over a letter would fall
            // far below the 8 levels allowed.
            ASSERT_GE(qGreen(image.pixel(x, y)), qGreen(bare.pixel(x, y)) - 8)
                << label.text << " covered at " << x << "," << y;
          }
    }
    const std::vector<CPlotMag::AxisLabel> legends = plot.DrawnLegends();
    ASSERT_EQ(legends.size(), 2u);
    EXPECT_EQ(legends[0].text, "Digital Filter");
    EXPECT_EQ(legends[1].text, "Analog Filter");
    const CPlotMag::Geometry g(width, height);
    for (const CPlotMag::AxisLabel& legend : legends) {
      EXPECT_LE(legend.place.right, width - 2) << legend.text;
      EXPECT_GE(legend.place.left, 0) << legend.text;
      EXPECT_LT(legend.place.bottom, g.row) << legend.text;
      const QRgb colour = legend.text == "Analog Filter" ? kAnalog : kDigital;
      // Smoothed letters may miss the exact colour, so the legend is counted by tint, while the
      // hatching is matched exactly.
      EXPECT_GT(CountTinted(image, colour,
                            QRect(legend.place.left, legend.place.top, legend.place.Width(), legend.place.Height())),
                10)
          << legend.text;
      EXPECT_EQ(CountColour(image, kHatch,
                            QRect(legend.place.left, legend.place.top, legend.place.Width(), legend.place.Height())),
                0)
          << legend.text;
    }
  }
}

TEST_F(PlotMagTest, ATinyPlotIsBlackAndNoFilterDrawsNoCurve) {
  CPlotMag tiny;
  ASSERT_TRUE(tiny.CreateEx(0, "", WS_VISIBLE, CRect(0, 0, 8, 4), nullptr, 0));
  // A filter is set so that an all-black image proves the size stops the drawing: 8 columns are
  // too few for ten decades and 4 lines too few for five rows.
  const qzFILTDESC filter = Filter(250, 4, 5000, 3);
  tiny.SetFilterInfo(&filter);
  const QImage small = Paint(tiny);
  EXPECT_EQ(CountColour(small, qRgb(0, 0, 0), small.rect()), small.width() * small.height());

  CPlotMag empty;
  ASSERT_TRUE(empty.CreateEx(0, "", WS_VISIBLE, CRect(0, 0, 400, 130), nullptr, 0));
  empty.SetFilterInfo(nullptr);
  const QImage image = Paint(empty);
  EXPECT_EQ(CountColour(image, kDigital, image.rect()), 0);
  EXPECT_EQ(CountColour(image, kAnalog, image.rect()), 0);
  // Shows that the plot was painted at all, so the two zero counts above aren't those of a blank
  // image.
  EXPECT_GT(CountTinted(image, qRgb(0, 255, 0), image.rect()), 0);  // the axis labels
}

class FilterChooserTest : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    // The arguments are processor, filter number and label, then each side's frequency and order.
    // Frequencies are in thousandths of a hertz here, unlike in Filter: 7500000 is shown as 7500
    // Hz.
    AddFilter(1, 1, "LFP", 300, 1, 250000, 4);
    AddFilter(1, 3, "Spike", 250000, 4, 7500000, 3, 0x201);  // filter 2 is absent
    Chan(1).phyfiltin = Filter(0, 1, 7500, 3);
    // 0.3 Hz can't be passed to Filter in whole hertz, so the 0 it stored is replaced by 300.
    Chan(1).phyfiltin.hpfreq = 300;
  }
  static std::string Text(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->GetWindowText().c_str(); }
  static std::vector<std::string> Rows(CDialog& dialog) {
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CDlgFilter::kFilterListId)->GetWidget());
    std::vector<std::string> rows;
    for (int i = 0; i < combo->count(); ++i) rows.push_back(combo->itemText(i).toStdString());
    return rows;
  }
  // The order matters to the tests: index 1 is the high-pass frequency, which they use to tell
  // filters apart.
  static std::vector<std::string> DigitalTexts(CDialog& dialog) {
    std::vector<std::string> texts;
    for (int id : {CDlgFilter::kHiTypeId, CDlgFilter::kHiFreqId, CDlgFilter::kHiOrderId, CDlgFilter::kLoTypeId,
                   CDlgFilter::kLoFreqId, CDlgFilter::kLoOrderId})
      texts.push_back(Text(dialog, id));
    return texts;
  }
  static int SelectedRow(CDialog& dialog) {
    return qobject_cast<QComboBox*>(dialog.GetDlgItem(CDlgFilter::kFilterListId)->GetWidget())->currentIndex();
  }
};

TEST_F(FilterChooserTest, ResearchModeListsTheReadableFiltersByNumber) {
  CDlgFilter dialog(nullptr, 3, "research");
  ASSERT_TRUE(dialog.Create());
  // Filter 2 is absent, so row and number part here: filter 3 stands on row 2. The lower-case mode
  // name must work like "Research".
  EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"<none>", "LFP", "Spike"}));
  EXPECT_EQ(SelectedRow(dialog), 2);
  EXPECT_EQ(DigitalTexts(dialog),
            (std::vector<std::string>{"Chebychev", "250 Hz", "4 ", "Chebychev", "7500 Hz", "3 "}));
  EXPECT_EQ((std::vector<std::string>{Text(dialog, CDlgFilter::kPhyHiTypeId), Text(dialog, CDlgFilter::kPhyHiFreqId),
                                      Text(dialog, CDlgFilter::kPhyHiOrderId), Text(dialog, CDlgFilter::kPhyLoTypeId),
                                      Text(dialog, CDlgFilter::kPhyLoFreqId), Text(dialog, CDlgFilter::kPhyLoOrderId)}),
            (std::vector<std::string>{"Butterworth", "0.3 Hz", "1", "Butterworth", "7500 Hz", "3"}));
  EXPECT_TRUE(dialog.FrontEndPlot().ShowsPhysicalFilter());
  EXPECT_TRUE(dialog.FrontEndPlot().ShowsDigitalFilter());
  EXPECT_FALSE(dialog.AnalogInputPlot().ShowsPhysicalFilter());
  EXPECT_TRUE(dialog.AnalogInputPlot().ShowsDigitalFilter());

  PickComboRow(dialog.GetDlgItem(CDlgFilter::kFilterListId), 0);  // "<none>"
  // The empty choice clears the six texts and drops the digital curve from both plots; the front
  // end's own band doesn't depend on the choice and stays.
  EXPECT_EQ(DigitalTexts(dialog), std::vector<std::string>(6, ""));
  EXPECT_TRUE(dialog.FrontEndPlot().ShowsPhysicalFilter());
  EXPECT_FALSE(dialog.FrontEndPlot().ShowsDigitalFilter());
  EXPECT_FALSE(dialog.AnalogInputPlot().ShowsDigitalFilter());

  PickComboRow(dialog.GetDlgItem(CDlgFilter::kFilterListId), 2);
  QTest::mouseClick(dialog.GetDlgItem(IDOK)->GetWidget(), Qt::LeftButton);
  EXPECT_EQ(dialog.GetFilter(), 3);  // the filter behind the row, not the row
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(FilterChooserTest, AFilterReportKeepsTheOperatorsFilterAndTheListsProcessorIsShown) {
  // Processor 2 runs too and has another filter 3: the first running processor's is shown.
  instance->SetInstrumentState(2, qzINSTRUMENT_RUNNING);
  AddFilter(2, 3, "Other", 10000, 2, 20000, 2);
  // Opened on filter 1, then moved to filter 3, so that a refresh that went back to the
  // constructor's value would show.
  CDlgFilter dialog(nullptr, 1, "Research");
  ASSERT_TRUE(dialog.Create());
  PickComboRow(dialog.GetDlgItem(CDlgFilter::kFilterListId), 2);
  EXPECT_EQ(DigitalTexts(dialog)[1], "250 Hz");

  AddFilter(1, 2, "New", 1000, 2, 0, 0);  // a new filter lands before the chosen one
  // The report makes the open dialog list the filters again; this happens while TickUntil runs,
  // hence the wait for the fourth row.
  Send(instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_FILTINFO_REPORT, 30));
  ASSERT_TRUE(TickUntil([&] { return Rows(dialog).size() == 4; }));
  // Filter 3 moved from row 2 to row 3: the selection follows the number, not the row.
  EXPECT_EQ(SelectedRow(dialog), 3);
  EXPECT_EQ(DigitalTexts(dialog)[1], "250 Hz");
  QTest::mouseClick(dialog.GetDlgItem(IDOK)->GetWidget(), Qt::LeftButton);
  EXPECT_EQ(dialog.GetFilter(), 3);
}

TEST_F(FilterChooserTest, OtherModesListThePresetsByRow) {
  AddFilter(1, 2, "HP 250", 250000, 4, 7500000, 3);
  // In this mode the number passed in and the one GetFilter returns are zero-based rows, one below
  // the preset: 5 is preset 6, and preset 7 comes back as 6 although it uses filter 2.
  CDlgFilter dialog(nullptr, 5, "Meridane");
  ASSERT_TRUE(dialog.Create());
  ASSERT_EQ(Rows(dialog).size(), 8u);
  EXPECT_EQ(Rows(dialog)[0], qzGetSamplingPresetLabel(1));
  EXPECT_EQ(SelectedRow(dialog), 5);
  EXPECT_EQ(DigitalTexts(dialog), std::vector<std::string>(6, ""));  // preset 6: no filter
  PickComboRow(dialog.GetDlgItem(CDlgFilter::kFilterListId), 6);     // preset 7: filter 2
  EXPECT_EQ(DigitalTexts(dialog)[1], "250 Hz");
  QTest::mouseClick(dialog.GetDlgItem(IDOK)->GetWidget(), Qt::LeftButton);
  EXPECT_EQ(dialog.GetFilter(), 6);
}

TEST_F(FilterChooserTest, WithNoProcessorRunningNothingIsListedAndOkGivesNone) {
  instance->SetInstrumentState(1, 0);
  CDlgFilter dialog(nullptr, 1, "Research");
  ASSERT_TRUE(dialog.Create());
  EXPECT_TRUE(Rows(dialog).empty());
  EXPECT_EQ(DigitalTexts(dialog), std::vector<std::string>(6, ""));
  QTest::mouseClick(dialog.GetDlgItem(IDOK)->GetWidget(), Qt::LeftButton);
  // The 1 passed in isn't handed back: an empty list has no row to take a filter from, and the
  // result is -1.
  EXPECT_EQ(dialog.GetFilter(), -1);
}

}  // namespace
}  // namespace optiform_test
