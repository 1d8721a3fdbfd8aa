// The part of a back buffer goes to an X window through GLX's sub-buffer copy, and pixels
// read from a picture go to it as an X image. Kept apart from the Qt code: Xlib's macros
// clash with Qt's names.

#include "platform/gl/RegionCopy.h"

#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xutil.h>

#include <cstring>
#include <memory>

namespace platform::gl::detail {

namespace {

bool HasExtension(const char* list, const char* name) {
  const std::size_t length = std::strlen(name);
  for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length)
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

// Pixels as glReadPixels(GL_BGRA, GL_UNSIGNED_BYTE) reads them are the window's own: a
// true-colour visual with 8 bits per colour in 32-bit words, in the machine's byte order.
bool TakesBgraWords(Display* display, const XWindowAttributes& attributes) {
  const Visual* visual = attributes.visual;
  if (!visual || visual->c_class != TrueColor || (attributes.depth != 24 && attributes.depth != 32)) return false;
  if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) return false;
  const uint16_t one = 1;
  const bool littleEndian = *reinterpret_cast<const unsigned char*>(&one) == 1;
  if (ImageByteOrder(display) != (littleEndian ? LSBFirst : MSBFirst)) return false;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  bool words = false;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == attributes.depth) words = formats[i].bits_per_pixel == 32;
  if (formats) XFree(formats);
  return words;
}

}  // namespace

std::function<void(int, int, int, int, const uint32_t*)> CurrentPixelPut(WId window) {
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (!display || drawable == 0 || drawable != GLXDrawable(window)) return {};
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, Window(window), &attributes) || !TakesBgraWords(display, attributes)) return {};
  GC gc = XCreateGC(display, Window(window), 0, nullptr);
  if (!gc) return {};
  const std::shared_ptr<_XGC> shared(gc, [display](GC owned) { XFreeGC(display, owned); });
  Visual* visual = attributes.visual;
  const int depth = attributes.depth;
  return [display, window, shared, visual, depth](int x, int y, int width, int height, const uint32_t* pixels) {
    XImage* image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(pixels)), unsigned(width),
                                 unsigned(height), 32, width * 4);
    if (!image) return;
    XPutImage(display, Window(window), shared.get(), image, 0, 0, x, y, unsigned(width), unsigned(height));
    image->data = nullptr;  // the caller's
    XDestroyImage(image);
    // Sent now, with no reply awaited: the server shows it as soon as it reads it.
    XFlush(display);
  };
}

std::function<void(int, int, int, int)> CurrentRegionCopy(WId window) {
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (!display || drawable == 0 || drawable != GLXDrawable(window)) return {};
  const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  if (!extensions || !HasExtension(extensions, "GLX_MESA_copy_sub_buffer")) return {};
  auto copy = reinterpret_cast<PFNGLXCOPYSUBBUFFERMESAPROC>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
  if (!copy) return {};
  return
      [copy, display, drawable](int x, int y, int width, int height) { copy(display, drawable, x, y, width, height); };
}

}  // namespace platform::gl::detail
