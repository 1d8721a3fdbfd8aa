// The channel dialogs on a real X display, each written to the tests folder for a look:
// the filter chooser with both magnitude plots, the sample groups dialog and both
// analog input dialogs.

#include "Optiform/CDlgAnalogInAuto.h"
#include "Optiform/CDlgAnalogInManual.h"
#include "Optiform/CDlgFilter.h"
#include "Optiform/CDlgSampleGroups.h"
#include "Optiform/tests/OptiformWorld.h"

#include <QWidget>

namespace optiform_test {
namespace {

class ChannelDialogsScreenshot : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    GiveAnalogInputsTheirCapabilities();
    AddFilter(1, 1, "LFP Wide", 300, 1, 250000, 4);
    AddFilter(1, 2, "Spike Medium", 250000, 4, 5000000, 3);
    AddGroup(1, 1, "500 S/s");
    AddGroup(1, 2, "1 kS/s");
    AddGroup(1, 5, "30 kS/s");
    Chan(1).phyfiltin.hpfreq = 300;
    Chan(1).phyfiltin.hporder = 1;
    Chan(1).phyfiltin.lpfreq = 7500000;
    Chan(1).phyfiltin.lporder = 3;
    Chan(1).smpgroup = 2;
    Chan(3).smpgroup = 5;
    Chan(2).ainpopts = qzAINPOPT_RAWSTREAM;
  }
};

// One test: the library attaches to the first instance of the process for good.
TEST_F(ChannelDialogsScreenshot, EveryChannelDialogShows) {
  for (uint32_t chan : {1u, 2u}) {
    Chan(chan).scalin = {-32764, 32764, -8191, 8191, 1, "uV"};
    Chan(chan).spkopts = qzSPKOPT_EXTRACT | qzSPKOPT_SORT_HOOPS | 0x100;
    Chan(chan).spkthrlevel = -260;
    Chan(chan).lncrate = 10000;
    Chan(chan).smpfilter = 1;
  }
  Chan(1).ainpopts = 1;
  Chan(2).ainpopts = 2;

  CDlgFilter filter(nullptr, 2, "Research");
  ASSERT_TRUE(filter.Create());
  const QImage shot = Shoot(filter, "optiform_filter_dialog.png");
  // The front-end plot carries the digital filter's red pass band over the analog one.
  const QWidget* plot = filter.FrontEndPlot().GetWidget();
  const CPlotMag::Geometry g(plot->width(), plot->height());
  const QPoint band = plot->mapTo(filter.GetWidget(), QPoint(g.X(1000), g.row));
  EXPECT_EQ(shot.pixel(band) & 0xFFFFFF, 0xFF0032u);

  CDlgSampleGroups groups(nullptr, 2);
  ASSERT_TRUE(groups.Create());
  EXPECT_GT(Shoot(groups, "optiform_sample_groups_dialog.png").width(), 300);

  CDlgAnalogInManual manual(nullptr, 0, {1, 2});
  ASSERT_TRUE(manual.Create());
  EXPECT_GT(Shoot(manual, "optiform_analog_input_dialog.png").height(), 400);
  EXPECT_EQ(manual.GetDlgItem(CDlgAnalogInManual::kThresholdId)->GetWindowText(), "-65");

  CDlgAnalogInAuto automatic(nullptr, 0, 1);
  ASSERT_TRUE(automatic.Create());
  EXPECT_GT(Shoot(automatic, "optiform_analog_input_auto_dialog.png").height(), 400);
}

}  // namespace
}  // namespace optiform_test
