// The main window on a real X display: once the instrument runs, a screenshot shows
// "Running", the drawn rate chart and every menu title (written to the tests folder for a
// look).

#include "NexoraSim/NexoraApp.h"
#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/NexoraResource.h"
#include "NexoraSim/engine/Pump.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/testing/TextFits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QToolButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>

namespace nexora {
namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

TEST(NexoraScreenshot, ShowsRunningTheRateChartAndEveryMenu) {
  platform::testing::TestEnvironment env;
  TestApplication();
  CNexoraApp app;
  app.InitApp("Nexora");
  CNexoraDlg window;
  ASSERT_TRUE(window.Create(nullptr));
  // Long enough for the chart to fill with the second marks.
  ASSERT_TRUE(PumpUntil([&] {
    return window.GetDlgItem(IDC_STATUS)->GetWindowText() == "Running" && window.GetPump()->TickCount() > 400;
  }));
  QWidget* widget = window.GetWidget();
  widget->repaint();
  const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/nexora_main_window.png"));
  platform::ui::testing::ExpectTextsFit(widget);

  const QWidget* chart = window.GetDlgItem(IDC_RATE_CHART)->GetWidget();
  const QRect area(chart->mapTo(widget, QPoint(0, 0)), chart->size());
  int dots = 0, grid = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = shot.pixel(x, y) & 0xFFFFFF;
      if (pixel == 0x60FFFF) ++dots;  // the load dots (red 0x60, green and blue 0xFF)
      if (pixel == 0x606060) ++grid;
    }
  EXPECT_GT(dots, 0);
  EXPECT_GT(grid, area.height());  // at least one whole second mark
  const QWidget* status = window.GetDlgItem(IDC_STATUS)->GetWidget();
  EXPECT_TRUE(status->isVisible());

  // Every menu title lies inside the bar, and no extension button hides some of them.
  const QMenuBar* bar = widget->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->width(), widget->width());
  ASSERT_EQ(bar->actions().size(), 5);
  for (QAction* menu : bar->actions()) {
    const QRect title = bar->actionGeometry(menu);
    EXPECT_TRUE(!title.isEmpty() && bar->rect().contains(title)) << menu->text().toStdString();
  }
  const auto* extension = bar->findChild<QToolButton*>("qt_menubar_ext_button");
  EXPECT_TRUE(extension == nullptr || !extension->isVisible());
  window.Shutdown();
}

// The colour the about box paints its product-family picture in.
const QColor kPictureColour(40, 90, 160);

// What the Help menu's About box shows, read while it is open (its screenshot in `png`).
struct AboutBoxSeen {
  std::string line;
  bool fits = false;
  bool pictureWhole = false;  // inside the box, its last rows shown
  int picturePixels = 0;
};

AboutBoxSeen OpenTheAboutBox(CNexoraDlg& window, const char* png) {
  AboutBoxSeen seen;
  std::function<void()> readBox = [&] {
    auto* about = dynamic_cast<CDialog*>(CWnd::FromWidget(QApplication::activeModalWidget()));
    if (!about || about->GetTemplateId() != IDD_ABOUTBOX) return QTimer::singleShot(10, readBox);
    QWidget* box = about->GetWidget();
    box->repaint();
    const QImage shot = box->grab().toImage();
    shot.save(png);
    seen.line = about->GetDlgItem(IDC_ABOUT_APPLICATION)->GetWindowText().c_str();
    seen.fits = platform::ui::testing::TextsCutOff(box).empty();
    const QWidget* picture = about->GetDlgItem(IDC_ABOUT_PICTURE)->GetWidget();
    const QRect place(picture->mapTo(box, QPoint(0, 0)), picture->size());
    seen.pictureWhole =
        box->rect().contains(place) && QColor(shot.pixel(place.center().x(), place.bottom() - 2)) == kPictureColour;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) seen.picturePixels += QColor(shot.pixel(x, y)) == kPictureColour;
    about->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  QTimer::singleShot(10, readBox);
  window.SendMessage(WM_COMMAND, ID_ABOUT_NEXORA, 0);
  return seen;
}

// The Help menu's About box names the program with its build number: the third number of
// the project's version, of which the first two are the suite release's. It shows the
// product-family picture whole, and on another cart its shorter form hides it whole
// (nexora_about_box.png, nexora_about_box_short.png).
TEST(NexoraScreenshot, TheAboutBoxShowsTheProgramsBuildNumber) {
  platform::testing::TestEnvironment env;
  TestApplication();
  int major = 0, minor = 0, build = 0, releaseMajor = 0, releaseMinor = 0;
  ASSERT_EQ(std::sscanf(VELTRANE_TEST_PROJECT_VERSION, "%d.%d.%d", &major, &minor, &build), 3);
  ASSERT_EQ(std::sscanf(kSuiteRelease, "%d.%d", &releaseMajor, &releaseMinor), 2);
  EXPECT_EQ(major, releaseMajor);
  EXPECT_EQ(minor, releaseMinor);
  EXPECT_GT(build, 0);
  CNexoraApp app;
  app.InitApp("Nexora");
  CNexoraDlg window;
  ASSERT_TRUE(window.Create(nullptr));

  const AboutBoxSeen seen = OpenTheAboutBox(window, VELTRANE_TEST_DIR "/nexora_about_box.png");
  EXPECT_EQ(seen.line, "Nexora v" + std::to_string(build));
  EXPECT_TRUE(seen.fits);
  EXPECT_TRUE(seen.pictureWhole);
  CString text;
  CFileVersion().Format(text);
  EXPECT_EQ(std::string(text.c_str()), std::to_string(major) + "." + std::to_string(minor) + " Build " + std::to_string(build));

  ASSERT_TRUE(platform::RegistryTree(env.machineConfigFolder(), false)
                  .SetString("Software\\Veltrane\\GlobalSettings", "CartType", "basic"));
  const AboutBoxSeen shorter = OpenTheAboutBox(window, VELTRANE_TEST_DIR "/nexora_about_box_short.png");
  EXPECT_TRUE(shorter.fits);
  EXPECT_EQ(shorter.picturePixels, 0) << "the shorter box shows part of the picture";
  window.Shutdown();
}

// Sorting > K-means PCA shows the PCA progress bar in its own row, below the status text
// "Running", which stays readable beside it.
TEST(NexoraScreenshot, ThePcaProgressBarLeavesTheStatusTextReadable) {
  platform::testing::TestEnvironment env;
  TestApplication();
  CNexoraApp app;
  app.InitApp("Nexora");
  CNexoraDlg window;
  ASSERT_TRUE(window.Create(nullptr));
  ASSERT_TRUE(PumpUntil([&] { return window.GetDlgItem(IDC_STATUS)->GetWindowText() == "Running"; }));
  // Channel 1 sorted by K-means, as its spike-sorting dialog would set it.
  uint32_t options = 0, filter = 0;
  ASSERT_EQ(qzGetAinpSpikeOptions(1, &options, &filter), qzRESULT_OK);
  ASSERT_EQ(qzSetAinpSpikeOptions(1, (options & ~qzSPKOPT_SORT_MASK) | qzSPKOPT_SORT_KMEANS, filter), qzRESULT_OK);
  ASSERT_TRUE(PumpUntil([] { return qzIsChanSortingMethod(1, qzSPKOPT_SORT_KMEANS); }));

  window.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_KMEANS_PCA), 0), 0);
  CWnd* bar = window.GetDlgItem(IDC_SORT_PROGRESS);
  ASSERT_TRUE(bar->IsWindowVisible()) << "the bar counts the PCA steps";
  QWidget* widget = window.GetWidget();
  widget->repaint();
  const QImage shot = widget->grab().toImage();
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/nexora_pca_progress.png"));
  const auto place = [&](int id) {
    const QWidget* control = window.GetDlgItem(id)->GetWidget();
    return QRect(control->mapTo(widget, QPoint(0, 0)), control->size());
  };
  const QRect status = place(IDC_STATUS), progress = place(IDC_SORT_PROGRESS), reset = place(IDC_RESET);
  EXPECT_FALSE(progress.intersects(status)) << "the bar covers the status text";
  EXPECT_GT(progress.top(), status.bottom());
  EXPECT_LT(progress.bottom(), reset.top());
  platform::ui::testing::ExpectTextsFit(widget);
  window.Shutdown();
}

}  // namespace
}  // namespace nexora
