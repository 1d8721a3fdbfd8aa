// The input, output, label, global settings and processor filter dialogs on a real X
// display, each written to the tests folder for a look.

#include "Optiform/CDlgAdaptFilter.h"
#include "Optiform/CDlgDigIn.h"
#include "Optiform/CDlgGlobalSettings.h"
#include "Optiform/CDlgLabelOptions.h"
#include "Optiform/CDlgLncSettings.h"
#include "Optiform/CDlgPinwriter.h"
#include "Optiform/CDlgRefElecFilter.h"
#include "Optiform/CDlgSerial.h"
#include "Optiform/tests/OptiformWorld.h"

#include <QImage>
#include <QWidget>

namespace optiform_test {
namespace {

// Fills the records that the dialogs read, so that each picture shows values and not just blank
// controls. All of it has to be stored before a dialog is created.
class PortDialogsScreenshot : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    AddBank(1, 7, "DOUT");
    const uint32_t dinp = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DINP;
    AddChannel(6, 1, 6, 6, 2, "serial1", dinp);
    Chan(6).dinpcaps = 0x01;
    Chan(6).dinpopts = 0xFF;
    AddChannel(7, 1, 7, 7, 1, "dout1", qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DOUT);
    Chan(5).dinpcaps = 0x2000;
    Chan(5).dinpopts = 0x20400;
    SetSpikeLength(48);
    cfg->sysinfo.spikepre = 10;
    // The config id in the header marks a record as present. With a zeroed header the line-noise
    // dialog, for one, would come up with empty lists.
    cfg->lnc[0].header.chid = qzCHID_CONFIG;
    cfg->lnc[0].frequency = 60;
    cfg->lnc[0].refchan = 4;
    cfg->adaptinfo[0].header.chid = qzCHID_CONFIG;
    cfg->adaptinfo[0].mode = 1;
    cfg->adaptinfo[0].learningRate = 5e-10f;
    cfg->adaptinfo[0].refchan[0] = 2;
    cfg->adaptinfo[0].refchan[1] = 3;
    cfg->refelecinfo[0].header.chid = qzCHID_CONFIG;
    cfg->refelecinfo[0].mode = 1;
    cfg->refelecinfo[0].refchan = 4;
  }
};

// One test: the library attaches to the first instance of the process for good.
TEST_F(PortDialogsScreenshot, EveryPortAndProcessorDialogShows) {
  CDlgDigIn digIn(nullptr, {5});
  ASSERT_TRUE(digIn.Create());
  // The size checks set only a lower bound, enough to catch an empty or collapsed picture; the
  // look of the dialog is left to whoever opens the file.
  EXPECT_GT(Shoot(digIn, "optiform_digital_input_dialog.png").width(), 200);
  CDlgSerial serial(nullptr, {6});
  ASSERT_TRUE(serial.Create());
  EXPECT_GT(Shoot(serial, "optiform_serial_dialog.png").width(), 200);

  // The same channel serves two dialogs in turn, so its record is rewritten before each is
  // created. Here 250 + 250 samples make a period of 500, and 30000 / 500 is 60 Hz.
  Chan(7).doutopts = 0x40000;
  Chan(7).monitorHigh = 250;
  Chan(7).monitorLow = 250;
  CDlgPinwriter timed(nullptr, {7}, "Research");
  ASSERT_TRUE(timed.Create());
  EXPECT_EQ(timed.GetDlgItem(CDlgPinwriter::kFrequencyLabelId)->GetWindowText(), "Frequency  60.0Hz");
  EXPECT_GT(Shoot(timed, "optiform_digital_output_timed_dialog.png").height(), 300);
  // A spike trigger on channel 2; the value 1 is what the second option list shows as "Unit 1".
  Chan(7).doutopts = 0x80000;
  Chan(7).douttrigType = 3;
  Chan(7).douttrigChan = 2;
  Chan(7).douttrigVal = 1;
  CDlgPinwriter triggered(nullptr, {7}, "Research");
  ASSERT_TRUE(triggered.Create());
  EXPECT_EQ(triggered.GetDlgItem(CDlgPinwriter::kOption2Id)->GetWindowText(), "Unit 1");
  EXPECT_GT(Shoot(triggered, "optiform_digital_output_triggered_dialog.png").height(), 300);

  CDlgLabelOptions labels(nullptr, {1, 2, 3});
  ASSERT_TRUE(labels.Create());
  // The prefix is what the labels of the three channels have in common, without their numbers.
  EXPECT_EQ(labels.GetDlgItem(CDlgLabelOptions::kPrefixId)->GetWindowText(), "elec");
  EXPECT_GT(Shoot(labels, "optiform_label_dialog.png").width(), 200);
  CDlgGlobalSettings global(nullptr);
  ASSERT_TRUE(global.Create());
  EXPECT_GT(Shoot(global, "optiform_global_settings_dialog.png").width(), 200);

  CDlgAdaptFilter adapt(nullptr);
  ASSERT_TRUE(adapt.Create());
  // Sends the button's click as a message, without the mouse. It opens the advanced part, so the
  // picture includes the learning rate.
  adapt.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgAdaptFilter::kAdvancedId, BN_CLICKED));
  EXPECT_GT(Shoot(adapt, "optiform_adaptive_filter_dialog.png").width(), 200);
  CDlgLncSettings lnc(nullptr);
  ASSERT_TRUE(lnc.Create());
  EXPECT_GT(Shoot(lnc, "optiform_lnc_dialog.png").width(), 200);
  CDlgRefElecFilter refElec(nullptr);
  ASSERT_TRUE(refElec.Create());
  EXPECT_GT(Shoot(refElec, "optiform_reference_electrode_dialog.png").width(), 200);
}

}  // namespace
}  // namespace optiform_test
