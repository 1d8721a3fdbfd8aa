// A display dialog with every bar and control of the library on a real X display: the
// channel tool bar, the load-level tool bar, the coloured status bar, the scope slider,
// the waveform preview and coloured labels (written to the tests folder for a look).

#include "Optiform/CDialogTools.h"
#include "Optiform/CScopeSlider.h"
#include "Optiform/CStatusToolbar.h"
#include "Optiform/CWaveFormDisplay.h"
#include "Optiform/OptiformResource.h"
#include "Optiform/tests/OptiformWorld.h"
#include "platform/ui/ReplaceControl.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/testing/TextFits.h"

#include <QImage>
#include <QWidget>

namespace optiform_test {
namespace {

using namespace optiform;

// Builds one dialog holding the library's bars and controls, gives each something visible to show,
// and checks the picture it paints. The template supplies only a placeholder for the slider; the
// dialog's initialisation swaps it and creates the other controls directly, so their values can be
// set only after Create. The test then shows the window, grabs it to an image, saves it, checks
// that texts fit and samples two pixels whose colours depend on the state set before.
constexpr int kSliderId = 1501;
// The order gives the pane numbers: the separator is pane 0, and the two registered texts belong
// to panes 1 and 2.
constexpr UINT kIndicators[] = {ID_SEPARATOR, 41104, 41105};

// clang-format off
const DialogTemplate kDisplayTemplate{1500, "Display", 330, 190, {
    {kSliderId, ControlKind::Static, "", 8, 70, 10, 80},
}};
// clang-format on

class CShowcaseDlg : public CDialogTools {
 public:
  // The count 3 must match the indicator array. The button flags are set here so that they are in
  // place before Create runs.
  CShowcaseDlg() : CDialogTools(kDisplayTemplate, nullptr, kIndicators, 3) {
    m_wndToolBar.m_bShowNTrodeProperties = m_wndToolBar.m_bShowChannelProperties = m_wndToolBar.m_bShowPersist = 1;
    m_wndToolBar.m_bShowToolTip = m_wndToolBar.m_bShowContinuous = m_wndToolBar.m_bShowClassification = 1;
    m_wndToolBar.m_bShowProperties = m_wndToolBar.m_bShowBroadcast = 1;
  }
  CStatusToolbar load;
  CScopeSlider slider;
  CWaveFormDisplay preview;
  CColorDisplay value;
  CColorDisplay unit;

  BOOL OnInitDialog() override {
    CDialogTools::OnInitDialog();
    load.SetOwner(this);
    load.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(), AFX_IDW_TOOLBAR + 2);
    // The control id must be the one in the template, since the slider takes the place of that
    // static control.
    ReplaceWindowControl(this, &slider, kSliderId);
    preview.Create("", WS_CHILD | WS_VISIBLE, CRect(40, 110, 370, 206), this, 1502);
    value.Create("", WS_CHILD | WS_VISIBLE, CRect(380, 110, 460, 130), this, 1503);
    unit.Create("", WS_CHILD | WS_VISIBLE, CRect(380, 136, 460, 156), this, 1504);
    InitMenu();
    return TRUE;
  }
};

class ChromeScreenshot : public OptiformWorld {};

TEST_F(ChromeScreenshot, EveryBarAndControlOfTheLibraryShows) {
  // Registered before the dialog exists, so the indicator ids already have texts when the status
  // bar is built.
  RegisterStringTable({{41104, "Unit Number"}, {41105, "Hoop Number"}});
  CShowcaseDlg dialog;
  ASSERT_TRUE(dialog.Create());
  CChannelToolbar& bar = dialog.GetToolbar();
  bar.AddChannel("elec1", 1);
  bar.AddChannel("elec2", 2);
  bar.SelectChannel(0);
  dialog.SetPersist(1);
  dialog.DisplayMessage("Ready", 0);
  dialog.DisplayMessage("Unit 2", 1);
  dialog.GetStatusBar().SetPaneTextColor(2, RGB(220, 0, 0));
  dialog.DisplayMessage("Hoop 3", 2);
  dialog.load.Update(qzLOC_HIGH);
  dialog.slider.ShowMarker1(1);
  dialog.slider.ShowMarker2(1);
  dialog.slider.ShowMarker3(1);
  dialog.slider.SetTimeMode();
  // The range encloses every amplitude used below, from -600 to 800.
  dialog.preview.SetRange(1500, -1500);
  dialog.preview.SetPhaseCount(3);
  const int durations[] = {10, 20, 15}, amplitudes[] = {800, -600, 300};
  for (int phase = 0; phase < 3; ++phase) {
    dialog.preview.SetDuration(durations[phase], phase);
    dialog.preview.SetAmplitude(amplitudes[phase], phase);
  }
  dialog.preview.SetLevelColor(0x32CD32);
  dialog.preview.SetEdgeColor(0xFF901E);
  dialog.value.SetValue(19.9f);
  dialog.unit.SetText("uV");
  dialog.unit.SetTextColor(RGB(255, 255, 0));

  QWidget* window = dialog.GetWidget();
  window->show();
  // The window must be visible and painted before the grab, or the sampled pixels could miss the
  // final state.
  ASSERT_TRUE(PumpUntil([&] { return window->isVisible(); }));
  window->repaint();
  // The 32-bit RGB format lets the pixel checks mask off the top byte and compare plain red, green
  // and blue.
  const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(shot.save(VELTRANE_TEST_DIR "/optiform_display_dialog.png"));
  platform::ui::testing::ExpectTextsFit(window);

  // The load button shows level 2 in orange, the slider its green marker 1.
  const QWidget* button = dialog.load.GetButton().GetWidget();
  const QPoint middle = button->mapTo(window, button->rect().center());
  EXPECT_EQ(shot.pixel(middle) & 0xFFFFFF, 0xFF8000u);
  const QWidget* strip = dialog.slider.GetWidget();
  // The sample point is 3 pixels from the left edge and half the strip's width below the marker's
  // top, mapped to window coordinates because the image covers the whole window.
  const QPoint marker = strip->mapTo(window, QPoint(3, dialog.slider.m_nMarker1Row + strip->width() / 2));
  EXPECT_EQ(shot.pixel(marker) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
}  // namespace optiform_test
