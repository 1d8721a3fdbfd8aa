// Render threads that make their contexts at the same moment, on Qt's offscreen platform
// with an X display at hand (as widget tests run on a desktop): every context is made and
// draws, however the window system's connection is shared between the threads.

#include "platform/gl/RenderThreadWindow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

namespace platform::gl {
namespace {

// Clears to its colour once, as soon as its context is there.
struct OneFrame {
  void Run(RenderContext& context) {
    made = context.IsValid();
    while (!context.StopRequested()) {
      if (context.IsValid() && wanted.exchange(false)) {
        context.BeginFrame();
        const QSize size = context.SurfaceSize();
        glViewport(0, 0, size.width(), size.height());
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        context.SwapBuffers();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::atomic<bool> made{false};
  std::atomic<bool> wanted{false};
};

TEST(ConcurrentContexts, EightRenderThreadsMakeTheirContextsAtOnceAndDraw) {
  constexpr int kWindows = 8;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::array<std::unique_ptr<RenderThreadWindow>, kWindows> windows;
    std::array<OneFrame, kWindows> bodies;
    for (auto& window : windows) {
      window = std::make_unique<RenderThreadWindow>();
      window->resize(32, 24);
      window->show();
    }
    for (int k = 0; k < kWindows; ++k)
      ASSERT_TRUE(windows[size_t(k)]->Start([&body = bodies[size_t(k)]](RenderContext& c) { body.Run(c); }, [] {}));
    for (int k = 0; k < kWindows; ++k) {
      OneFrame& body = bodies[size_t(k)];
      const QImage frame = windows[size_t(k)]->GrabFrame([&] { body.wanted = true; }, std::chrono::seconds(60));
      EXPECT_TRUE(body.made) << "window " << k;
      ASSERT_FALSE(frame.isNull()) << "window " << k;
      EXPECT_EQ(frame.pixel(5, 5) & 0xFFFFFF, 0x00FF00u) << "window " << k;
    }
    for (auto& window : windows) window->Stop();
  }
}

}  // namespace
}  // namespace platform::gl

int main(int argc, char** argv) {
  // The offscreen platform even where an X display is at hand.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
