// The sorting dialogs on a real X display, each written to the tests folder for a look:
// spike sorting in its wide (histogram) and narrow (k-means) forms, automatic
// thresholding, the n-trode and the unit mapping dialogs.

#include "Optiform/CDlgAutoThreshold.h"
#include "Optiform/CDlgNtrodeGroupings.h"
#include "Optiform/CDlgSpikeSorting.h"
#include "Optiform/CDlgUnitMapping.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzRecordText.h"

#include <QImage>
#include <QWidget>

#include <cstring>

namespace optiform_test {
namespace {

class SortingDialogsScreenshot : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    qzPKT_SS_STATISTICS& s = cfg->statistics;
    s.updateSpikes = 300;
    s.autoalg = 3;
    s.clusterHistValleyPercentage = 0.5f;
    s.clusterHistClosePeakPercentage = 0.25f;
    s.clusterHistMinPeakPercentage = 0.02f;
    s.waveBasisSize = 1000;
    s.waveSampleSize = 4;
    cfg->status.cntlNumUnits = {1, 5.0f, 0};
    cfg->artifReject = {{}, 6, 12};
    qzPKT_SS_NOISE_BOUNDARY& b = cfg->noiseBoundary[0];
    b.chan = 1;
    const float axes[3][3] = {{40, 0, 0}, {0, 30, 0}, {0, 0, 20}};
    std::memcpy(b.axes, axes, sizeof axes);
    cfg->detect.threshold = 2.0f;
    qzPKT_NTRODEINFO& n = cfg->ntrodeinfo[0];
    n.header = {0, qzCHID_CONFIG, qzTYPE_NTRODEINFO_REPORT, (sizeof n - qzPKT_HEADER_SIZE) / 4, 0, 0};
    n.ntrode = 1;
    qzSetFieldText(n.label, "stereotrode 1");
    n.site = 2;
    n.chan[0] = 0;
    n.chan[1] = 1;
    Chan(1).spkgroup = Chan(2).spkgroup = 1;
    Chan(1).unitmapping[2].nOverride = 254;
    Chan(1).unitmapping[3].nOverride = 1;
  }
};

// One test: the library attaches to the first instance of the process for good.
TEST_F(SortingDialogsScreenshot, EverySortingDialogShows) {
  CDlgSpikeSorting sorting(nullptr);
  sorting.m_strNbrGroups = "5";
  sorting.m_strMergeCentroids = "1.0";
  sorting.m_strMinGroupSize = "20";
  sorting.m_strOutlierRemoval = "3.0";
  ASSERT_TRUE(sorting.Create());
  const QImage wide = Shoot(sorting, "optiform_spike_sorting_histogram.png");
  // The valley picture shows its blue bars.
  const QWidget* picture = sorting.GetDlgItem(CDlgSpikeSorting::kHistogramPictureOneId)->GetWidget();
  const QRect area(picture->mapTo(sorting.GetWidget(), QPoint(0, 0)), picture->size());
  int blue = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) blue += (wide.pixel(x, y) & 0xFFFFFF) == 0x466EC8u;
  EXPECT_GT(blue, 500);
  PickComboRow(sorting.GetDlgItem(CDlgSpikeSorting::kMethodId), 1);
  EXPECT_LT(Shoot(sorting, "optiform_spike_sorting_kmeans.png").width(), wide.width());

  CDlgAutoThreshold threshold(nullptr);
  ASSERT_TRUE(threshold.Create());
  EXPECT_GT(Shoot(threshold, "optiform_auto_threshold.png").width(), 200);

  CDlgNtrodeGroupings ntrode(nullptr, 1);
  ASSERT_TRUE(ntrode.Create());
  EXPECT_GT(Shoot(ntrode, "optiform_ntrode.png").width(), 200);

  CDlgUnitMapping mapping(nullptr, 1);
  ASSERT_TRUE(mapping.Create());
  EXPECT_GT(Shoot(mapping, "optiform_unit_mapping.png").width(), 150);
}

}  // namespace
}  // namespace optiform_test
