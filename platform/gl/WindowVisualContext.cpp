// Kept apart from the other Qt code: Xlib's macros clash with Qt's names.

#include "platform/gl/WindowVisualContext.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QVariant>
#include <QX11Info>
#include <QtPlatformHeaders/QGLXNativeContext>

#include <GL/glx.h>

#include <algorithm>
#include <atomic>

namespace platform::gl::detail {

namespace {

// Atomic because render threads read it in AdoptWindowVisualContext while another thread may set
// it.
std::atomic<bool> refused{false};

// The window system plugin's own connection: the context must be made on the connection
// the plugin makes it current and swaps it with.
Display* ContextDisplay() { return QX11Info::isPlatformX11() ? QX11Info::display() : nullptr; }

int Attribute(Display* display, GLXFBConfig config, int attribute) {
  int value = 0;
  // The status is not checked: if the query writes nothing, the 0 above stands, which Distance
  // reads as a missing capability or no samples.
  glXGetFBConfigAttrib(display, config, attribute, &value);
  return value;
}

// How far `config` is from what `format` asks for `visual`: -1 when it cannot serve.
int Distance(Display* display, GLXFBConfig config, VisualID visual, const QSurfaceFormat& format) {
  if (VisualID(Attribute(display, config, GLX_VISUAL_ID)) != visual) return -1;
  if (!(Attribute(display, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT)) return -1;
  if (!(Attribute(display, config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT)) return -1;
  // Anything but an explicit SingleBuffer, the default behaviour included, demands a
  // double-buffered configuration.
  const bool doubleBuffer = format.swapBehavior() != QSurfaceFormat::SingleBuffer;
  if (bool(Attribute(display, config, GLX_DOUBLEBUFFER)) != doubleBuffer) return -1;
  const int depth = Attribute(display, config, GLX_DEPTH_SIZE);
  const int stencil = Attribute(display, config, GLX_STENCIL_SIZE);
  // An unset size in the format is -1, so any configuration passes here; the sum below counts it
  // as 0.
  if (depth < format.depthBufferSize() || stencil < format.stencilBufferSize()) return -1;
  for (const int colour : {GLX_RED_SIZE, GLX_GREEN_SIZE, GLX_BLUE_SIZE})
    if (Attribute(display, config, colour) < 8) return -1;
  const int samples = Attribute(display, config, GLX_SAMPLES);
  // Samples weigh far more than spare bits. Asked for depth 24 and stencil 8, a configuration with
  // 32 and 8 and no samples scores 8, while an exact 24 and 8 with 4 samples scores 4000 and
  // loses.
  return samples * 1000 + (depth - std::max(format.depthBufferSize(), 0)) +
         (stencil - std::max(format.stencilBufferSize(), 0));
}

GLXFBConfig NearestConfig(Display* display, int screen, VisualID visual, const QSurfaceFormat& format) {
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
  GLXFBConfig nearest = nullptr;
  int nearestDistance = -1;
  for (int i = 0; i < count; ++i) {
    const int distance = Distance(display, configs[i], visual, format);
    // The strict comparison keeps the first of equally near configurations, in the server's order.
    if (distance >= 0 && (nearestDistance < 0 || distance < nearestDistance)) {
      nearest = configs[i];
      nearestDistance = distance;
    }
  }
  // Frees only the array; the configuration handle returned stays usable.
  if (configs) XFree(configs);
  return nearest;
}

}  // namespace

// Null also covers a refusal, a platform other than X11 and a failed window query.
// RenderContext::Create answers any null by asking the GUI thread to remake the window.
void* AdoptWindowVisualContext(QOpenGLContext& context, WId window, const QSurfaceFormat& format) {
  Display* display = ContextDisplay();
  if (refused.load() || !display) return nullptr;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, Window(window), &attributes) || !attributes.visual) return nullptr;
  const VisualID visual = XVisualIDFromVisual(attributes.visual);
  GLXFBConfig config = NearestConfig(display, XScreenNumberOfScreen(attributes.screen), visual, format);
  GLXContext native = config ? glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True) : nullptr;
  if (!native) return nullptr;
  // The handle must be set before the caller runs create(), which then adopts this context instead
  // of making one.
  context.setNativeHandle(QVariant::fromValue(QGLXNativeContext(native, display, Window(window), visual)));
  return native;
}

void DestroyWindowVisualContext(void* native) {
  // Null is accepted, so RenderContext::Destroy can call this whether or not a context was
  // adopted.
  if (native) glXDestroyContext(ContextDisplay(), static_cast<GLXContext>(native));
}

void RefuseWindowVisualContextsForTesting(bool refuse) { refused.store(refuse); }

}  // namespace platform::gl::detail
