// The render-thread window on Xvfb: the thread alone draws, a frame reads back, a region
// of the back buffer or pixels put in a region reach the window, input reaches the GUI
// thread, and the thread is joined before the surface goes. The window is made as a plain
// window of the screen's default visual, or again as an OpenGL surface where that visual
// takes no context.

#include "platform/gl/RenderThreadWindow.h"
#include "platform/gl/WindowVisualContext.h"
#include "platform/gl/tests/WindowVisual.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

std::thread::id mainThread;

namespace platform::gl {
namespace {

// A render body that clears to its colour whenever it is woken.
class ClearBody {
 public:
  void Wake() {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
    }
    wake_.notify_one();
  }
  void Run(RenderContext& context) {
    renderThread_ = std::this_thread::get_id();
    valid_ = context.IsValid();
    stencil_ = context.StencilBits();
    while (!context.StopRequested()) {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::seconds(1), [this] { return pending_; });
      pending_ = false;
      lock.unlock();
      if (context.StopRequested() || !context.IsValid()) continue;
      context.BeginFrame();
      const QSize size = context.SurfaceSize();
      glViewport(0, 0, size.width(), size.height());
      glClearColor(red.load(), 0.5f, 0.25f, alpha.load());
      glClear(GL_COLOR_BUFFER_BIT);
      context.SwapBuffers();
      frames.fetch_add(1);
    }
  }
  std::atomic<float> red{1.0f};
  std::atomic<float> alpha{1.0f};
  std::atomic<int> frames{0};
  std::thread::id renderThread_;
  bool valid_ = false;
  int stencil_ = 0;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;
};

void Start(RenderThreadWindow& window, ClearBody& body) {
  ASSERT_TRUE(window.Start([&](RenderContext& c) { body.Run(c); }, [&] { body.Wake(); }));
}

TEST(RenderThreadWindow, TheThreadAloneDrawsAndAFrameReadsBack) {
  EXPECT_TRUE(QOpenGLContext::supportsThreadedOpenGL());
  RenderThreadWindow window;
  window.resize(64, 48);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ClearBody body;
  Start(window, body);
  QImage frame = window.GrabFrame([&] { body.Wake(); });
  ASSERT_FALSE(frame.isNull());
  EXPECT_TRUE(body.valid_);
  EXPECT_GE(body.stencil_, 8);
  EXPECT_NE(body.renderThread_, std::this_thread::get_id());
  EXPECT_EQ(frame.size(), QSize(64, 48));
  for (QPoint corner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 47), QPoint(63, 47)})
    EXPECT_EQ(frame.pixel(corner) & 0xFFFFFF, 0xFF8040u) << corner.x() << "," << corner.y();

  body.red = 0.0f;
  frame = window.GrabFrame([&] { body.Wake(); });
  EXPECT_EQ(frame.pixel(10, 10) & 0xFFFFFF, 0x008040u);
  window.Stop();
  EXPECT_FALSE(window.IsRunning());
}

TEST(RenderThreadWindow, APlainWindowOfTheDefaultVisualIsDrawnAndReadsBackOpaque) {
  RenderThreadWindow window;
  window.resize(40, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(testing::VisualOfWindow(window.winId()), testing::ScreenDefaultVisual());
  ClearBody body;
  body.alpha = 0.0f;  // the window shows no alpha, whatever its configuration keeps
  Start(window, body);
  const QImage frame = window.GrabFrame([&] { body.Wake(); });
  ASSERT_FALSE(frame.isNull());
  EXPECT_TRUE(body.valid_);
  EXPECT_EQ(frame.pixel(20, 15), 0xFFFF8040u);
  window.Stop();
}

TEST(RenderThreadWindow, AWindowWhoseVisualTakesNoContextIsMadeAgainAsAnOpenGLSurface) {
  struct Refusal {
    Refusal() { detail::RefuseWindowVisualContextsForTesting(true); }
    ~Refusal() { detail::RefuseWindowVisualContextsForTesting(false); }
  } refusal;
  RenderThreadWindow window;
  window.resize(40, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const WId plain = window.winId();
  ClearBody body;
  Start(window, body);
  // The window is made again on this thread; the body then runs once, on the new thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.winId() != plain && window.isExposed(); }, 30000));
  const QImage frame = window.GrabFrame([&] { body.Wake(); });
  ASSERT_FALSE(frame.isNull());
  EXPECT_TRUE(body.valid_);
  EXPECT_EQ(frame.pixel(20, 15) & 0xFFFFFF, 0xFF8040u);
  window.Stop();
}

TEST(RenderThreadWindow, StopEndsAWaitingThreadAndAGrabWithoutFrameComesBackEmpty) {
  RenderThreadWindow window;
  window.resize(32, 32);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ClearBody body;
  Start(window, body);
  window.Stop();
  EXPECT_FALSE(window.IsRunning());
  EXPECT_TRUE(window.GrabFrame({}, std::chrono::milliseconds(50)).isNull());
  window.Stop();  // again: nothing
}

TEST(RenderThreadWindow, DeletingTheContainerJoinsTheThreadBeforeTheSurfaceGoes) {
  auto* container_parent = new QWidget;
  auto* window = new RenderThreadWindow;
  ClearBody body;
  QWidget* container = QWidget::createWindowContainer(window, container_parent);
  container->resize(40, 40);
  container_parent->resize(40, 40);
  container_parent->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(container_parent));
  Start(*window, body);
  for (int i = 0; i < 20; ++i) body.Wake();
  delete container_parent;  // takes the container and the window with it
  SUCCEED();
}

// A body that swaps a whole frame in one colour, then fills the back buffer with
// another and copies only a rectangle of it to the window.
class RegionBody {
 public:
  void Run(RenderContext& context) {
    while (!context.StopRequested()) {
      const int wanted = step.load();
      if (wanted == done.load() || !context.IsValid()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const QSize size = context.SurfaceSize();
      glViewport(0, 0, size.width(), size.height());
      if (wanted == 1) {
        context.BeginFrame();
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        context.SwapBuffers();
      } else if (!putPixels) {
        canPresentRegion = context.CanPresentRegion();
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        context.PresentRegion(QRect(4, 2, 10, 6));
      } else {
        canPutPixels = context.CanPutPixels();
        // Rows from the bottom up: the first blue, the others green.
        std::vector<uint32_t> pixels(60, 0xFF00FF00u);
        std::fill_n(pixels.begin(), 10, 0xFF0000FFu);
        context.PutPixels(QRect(4, 2, 10, 6), pixels.data());
      }
      done.store(wanted);
    }
  }
  std::atomic<int> step{0}, done{0};
  std::atomic<bool> canPresentRegion{false}, canPutPixels{false};
  bool putPixels = false;  // put pixels read elsewhere rather than copy the back buffer
};

// Shows `window`, has `body` fill it red and then put its region, and returns what the
// window shows once the region's bottom-left pixel (4, 45 from the top) has turned blue;
// `used` tells whether the way under test was taken. A null image when a step timed out.
QImage ShownAfterRegion(RenderThreadWindow& window, RegionBody& body, const std::atomic<bool>& used) {
  window.resize(64, 48);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window) || !window.Start([&](RenderContext& c) { body.Run(c); }, {})) return {};
  auto shown = [&] { return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage(); };
  body.step = 1;
  if (!QTest::qWaitFor([&] { return body.done == 1 && (shown().pixel(30, 20) & 0xFFFFFF) == 0xFF0000u; }, 30000))
    return {};
  body.step = 2;
  if (!QTest::qWaitFor([&] { return body.done == 2; }, 30000) || !used) return {};
  if (!QTest::qWaitFor([&] { return (shown().pixel(4, 45) & 0xFFFFFF) == 0x0000FFu; }, 30000)) return {};
  return shown();
}

void ExpectRedOutsideTheRegion(const QImage& image) {
  for (QPoint outside : {QPoint(3, 45), QPoint(14, 45), QPoint(4, 39), QPoint(4, 46), QPoint(4, 4), QPoint(30, 20)})
    EXPECT_EQ(image.pixel(outside) & 0xFFFFFF, 0xFF0000u) << outside.x() << "," << outside.y();
}

TEST(RenderThreadWindow, ARegionOfTheBackBufferGoesToTheWindowCountedFromTheBottomLeft) {
  RenderThreadWindow window;
  RegionBody body;
  // Rows 2..7 from the bottom are rows 40..45 from the top.
  const QImage image = ShownAfterRegion(window, body, body.canPresentRegion);
  ASSERT_FALSE(image.isNull());
  for (QPoint inside : {QPoint(4, 45), QPoint(13, 40), QPoint(13, 45), QPoint(4, 40)})
    EXPECT_EQ(image.pixel(inside) & 0xFFFFFF, 0x0000FFu) << inside.x() << "," << inside.y();
  ExpectRedOutsideTheRegion(image);
  window.Stop();
}

TEST(RenderThreadWindow, PixelsPutInARegionReachTheWindowCountedFromTheBottomLeft) {
  RenderThreadWindow window;
  RegionBody body;
  body.putPixels = true;
  // Rows 2..7 from the bottom are rows 45..40 from the top, the first of them blue.
  const QImage image = ShownAfterRegion(window, body, body.canPutPixels);
  ASSERT_FALSE(image.isNull());
  for (QPoint bottom : {QPoint(4, 45), QPoint(13, 45)})
    EXPECT_EQ(image.pixel(bottom) & 0xFFFFFF, 0x0000FFu) << bottom.x() << "," << bottom.y();
  for (QPoint above : {QPoint(4, 44), QPoint(13, 40), QPoint(4, 40)})
    EXPECT_EQ(image.pixel(above) & 0xFFFFFF, 0x00FF00u) << above.x() << "," << above.y();
  ExpectRedOutsideTheRegion(image);
  window.Stop();
}

// A window that is not on the screen is drawn without a swap (which the platform refuses
// with a warning per frame); once shown, its frames reach the screen again.
std::atomic<int> nonExposedSwaps{0};
void CountNonExposedSwaps(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (message.contains("non-exposed")) nonExposedSwaps.fetch_add(1);
}

TEST(RenderThreadWindow, AWindowNotOnTheScreenIsDrawnWithoutSwapsUntilItShows) {
  const QtMessageHandler previous = qInstallMessageHandler(CountNonExposedSwaps);
  RenderThreadWindow window;
  window.resize(32, 32);
  ClearBody body;
  Start(window, body);
  for (int round = 0; round < 3; ++round) {
    const int seen = body.frames.load();
    body.Wake();
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.frames.load() > seen; }, 30000));
  }
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QImage frame = window.GrabFrame([&] { body.Wake(); });
  window.hide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isExposed(); }, 30000));
  for (int round = 0; round < 3; ++round) {
    const int seen = body.frames.load();
    body.Wake();
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.frames.load() > seen; }, 30000));
  }
  window.Stop();
  qInstallMessageHandler(previous);
  EXPECT_EQ(nonExposedSwaps.load(), 0);
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame.pixel(10, 10) & 0xFFFFFF, 0xFF8040u);
}

TEST(RenderThreadWindow, InputReachesTheSinkOnTheGuiThread) {
  RenderThreadWindow window;
  window.resize(50, 50);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  std::vector<QEvent::Type> seen;
  bool onGuiThread = true;
  window.SetEventSink([&](QEvent* e) {
    onGuiThread = onGuiThread && std::this_thread::get_id() == mainThread;
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) seen.push_back(e->type());
    return e->type() == QEvent::KeyPress;
  });
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::keyClick(&window, Qt::Key_G);
  EXPECT_TRUE(onGuiThread);
  EXPECT_EQ(seen, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::KeyPress}));
}

}  // namespace
}  // namespace platform::gl

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  mainThread = std::this_thread::get_id();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
