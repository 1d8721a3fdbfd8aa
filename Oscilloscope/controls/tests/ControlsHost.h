#pragma once
// A dialog that holds one of each oscilloscope control, as the view's form does, and
// records what the controls tell it; with helpers that drive the controls by id the way
// the operator does.

#include "Oscilloscope/controls/ColorComboEx.h"
#include "Oscilloscope/controls/ControlMessages.h"
#include "Oscilloscope/controls/DelaySlider.h"
#include "Oscilloscope/controls/FreqSlider.h"
#include "Oscilloscope/controls/HistorySlider.h"
#include "Oscilloscope/controls/NonLinearSlider.h"
#include "Oscilloscope/controls/NumEdit.h"
#include "Oscilloscope/controls/OnOffButton.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>

#include <memory>
#include <vector>

namespace oscilloscope::testing {

enum : int {
  IDC_BEFORE = 1200,
  IDC_TIME_BASE = 1079,
  IDC_AFTER = 1201,
  IDC_DELAY = 1114,
  IDC_FREQUENCY = 1078,
  IDC_HISTORY = 1077,
  IDC_COLOR = 1085,
  IDC_AUTO = 1102,
  IDC_LEVEL = 1035,
  IDC_TRIGGER_DELAY = 1041,
};

struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Message&) const = default;
};
void PrintTo(const Message& message, std::ostream* out);

struct Notification {
  int id;
  WORD code;
  CString text;  // the control's text when the notification came
};

class ControlsHost : public CDialog {
 public:
  ControlsHost();
  CNonLinearSlider timeBase;
  CDelaySlider delay;
  CFreqSlider frequency;
  CHistorySlider history;
  CColorComboEx color;
  COnOffButton autoButton;
  CNumEdit level;
  CNumEdit triggerDelay;
  std::vector<Message> messages;
  std::vector<Notification> notifications;

  // The messages of one kind, in the order they came.
  std::vector<Message> Of(UINT message) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the event loop until the posted messages are in and nothing more comes.
  void Settle();
  // Settles, then forgets every message and notification so far.
  void Forget();
  // Settles and gives the messages of one kind that came so far.
  std::vector<Message> Received(UINT message);
  // Paints the control now and gives its image.
  QImage Painted(CWnd& control);
  // The operator's left button at a point of the control (client coordinates).
  void Press(CWnd& control, CPoint at);
  void MoveTo(CWnd& control, CPoint at);
  void Release(CWnd& control, CPoint at);
  void Drag(CWnd& control, CPoint from, CPoint to);
  // Types into an edit (a child of `owner` with the id) and presses Enter.
  void TypeAndEnter(CWnd& owner, int editId, const char* text);
  QLineEdit* Line(CWnd& owner, int id);
  // Makes the host the active window so that the keyboard focus moves between controls.
  void Activate();

  platform::testing::TestEnvironment env;
  std::unique_ptr<ControlsHost> host;
};

COLORREF PixelAt(const QImage& image, int x, int y);
int CountPixels(const QImage& image, COLORREF colour);
CPoint Centre(const CRect& rect);
// Saves a picture to the test folder's screenshots.
void SaveScreenshot(const QImage& image, const char* name);

}  // namespace oscilloscope::testing
