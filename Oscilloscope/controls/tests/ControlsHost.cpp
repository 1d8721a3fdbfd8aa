/*
 * Drives a dialog full of controls with synthetic Qt input and records what they send back. The
 * host's WindowProc makes the record: messages in a fixed WM_USER range go into one list,
 * WM_COMMAND notifications into another. The fixture creates the host before a test and empties
 * both lists; the test then acts on a control, lets the event loop settle and reads what came.
 * Posted messages arrive only while the loop runs, so reading a list without settling first can
 * miss some. The free functions at the end examine painted images.
 */
#include "Oscilloscope/controls/tests/ControlsHost.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <ostream>

namespace oscilloscope::testing {

namespace {

// Laid out like the view's form: the time-base slider between two edits, the strips below
// it, then the colour combo, a trigger button and the two trigger edits.
const DialogTemplate kHostTemplate{101, "Oscilloscope controls", 190, 200, {
    {IDC_BEFORE, ControlKind::Edit, "", 5, 5, 40, 12, WS_TABSTOP},
    {IDC_TIME_BASE, ControlKind::Custom, "", 5, 20, 150, 64, WS_TABSTOP},
    {IDC_AFTER, ControlKind::Edit, "", 5, 88, 40, 12, WS_TABSTOP},
    {IDC_DELAY, ControlKind::Custom, "", 5, 104, 150, 8},
    {IDC_FREQUENCY, ControlKind::Custom, "", 5, 116, 150, 24},
    {IDC_HISTORY, ControlKind::Custom, "", 5, 144, 150, 8},
    {IDC_COLOR, ControlKind::ComboBox, "", 5, 158, 40, 12, WS_TABSTOP},
    {IDC_AUTO, ControlKind::Custom, "", 50, 158, 40, 14},
    {IDC_LEVEL, ControlKind::Edit, "", 95, 158, 40, 12, WS_TABSTOP},
    {IDC_TRIGGER_DELAY, ControlKind::Edit, "", 140, 158, 40, 12, WS_TABSTOP},
}};

// The event goes straight to the widget and is handled before the call returns. As it is not a
// spontaneous event, a press sent this way does not move the keyboard focus.
void SendMouse(CWnd& control, QEvent::Type type, CPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QWidget* widget = control.GetWidget();
  const QPoint point(at.x, at.y);
  QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

ControlsHost::ControlsHost() : CDialog(kHostTemplate) {}

void ControlsHost::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_TIME_BASE, timeBase);
  DDX_Control(pDX, IDC_DELAY, delay);
  DDX_Control(pDX, IDC_FREQUENCY, frequency);
  DDX_Control(pDX, IDC_HISTORY, history);
  DDX_Control(pDX, IDC_COLOR, color);
  DDX_Control(pDX, IDC_AUTO, autoButton);
  DDX_Control(pDX, IDC_LEVEL, level);
  DDX_Control(pDX, IDC_TRIGGER_DELAY, triggerDelay);
}

LRESULT ControlsHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Both ends count, six numbers in all. These messages end here, while WM_COMMAND below is noted
  // and still goes on to CDialog.
  if (message >= WM_USER + 200 && message <= WM_USER + 205) {
    messages.push_back({message, wParam, lParam});
    return 0;
  }
  if (message == WM_COMMAND) {
    const int id = LOWORD(wParam);
    CWnd* control = GetDlgItem(id);
    notifications.push_back({id, HIWORD(wParam), control ? control->GetWindowText() : CString()});
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

std::vector<Message> ControlsHost::Of(UINT message) const {
  std::vector<Message> found;
  for (const Message& m : messages)
    if (m.message == message) found.push_back(m);
  return found;
}

void ControlsTest::SetUp() {
  platform::ui::testing::TestApplication();
  host = std::make_unique<ControlsHost>();
  ASSERT_TRUE(host->Create());
  // Drops whatever creating the controls sent, so a test starts from empty lists.
  Forget();
}

void ControlsTest::TearDown() { host.reset(); }

// GoogleTest calls this to show a Message in a failed comparison; hexadecimal lets the user flag
// stand out from the control id in wParam.
void PrintTo(const Message& message, std::ostream* out) {
  *out << "{" << message.message << ", 0x" << std::hex << message.wParam << std::dec << ", " << message.lParam << "}";
}

void ControlsTest::Forget() {
  // Without this, a message still in the queue would arrive after the lists are cleared and be
  // counted for the next step.
  Settle();
  host->messages.clear();
  host->notifications.clear();
}

std::vector<Message> ControlsTest::Received(UINT message) {
  Settle();
  return host->Of(message);
}

void ControlsTest::Settle() {
  // A pass ends when nothing is pending or its 10 ms are up; the further passes pick up what
  // handling the earlier events has queued.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QImage ControlsTest::Painted(CWnd& control) {
  control.UpdateWindow();
  return control.GetPaintedImage();
}

void ControlsTest::Press(CWnd& control, CPoint at) {
  SendMouse(control, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}

void ControlsTest::MoveTo(CWnd& control, CPoint at) {
  SendMouse(control, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}

void ControlsTest::Release(CWnd& control, CPoint at) {
  SendMouse(control, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void ControlsTest::Drag(CWnd& control, CPoint from, CPoint to) {
  Press(control, from);
  MoveTo(control, to);
  Release(control, to);
}

QLineEdit* ControlsTest::Line(CWnd& owner, int id) {
  CWnd* edit = owner.GetDlgItem(id);
  return edit ? qobject_cast<QLineEdit*>(edit->GetWidget()) : nullptr;
}

void ControlsTest::TypeAndEnter(CWnd& owner, int editId, const char* text) {
  QLineEdit* line = Line(owner, editId);
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_NE(line, nullptr);
  line->selectAll();
  QTest::keyClicks(line, text);
  QTest::keyClick(line, Qt::Key_Return);
}

void ControlsTest::Activate() {
  QWidget* window = host->GetWidget();
  window->show();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Drops alpha and changes the byte order: COLORREF keeps red in its low byte, so pure blue comes
// back as 0xff0000.
COLORREF PixelAt(const QImage& image, int x, int y) {
  const QRgb pixel = image.pixel(x, y);
  return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

int CountPixels(const QImage& image, COLORREF colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += PixelAt(image, x, y) == colour;
  return count;
}

CPoint Centre(const CRect& rect) { return CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2); }

void SaveScreenshot(const QImage& image, const char* name) {
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  const QString path = QString(VELTRANE_TEST_DIR "/screenshots/") + name;
  EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

}  // namespace oscilloscope::testing
