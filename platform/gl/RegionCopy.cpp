// The part of a back buffer goes to an X window through GLX's sub-buffer copy. Kept apart
// from the Qt code: Xlib's macros clash with Qt's names.

#include "platform/gl/RegionCopy.h"

#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstring>

namespace platform::gl::detail {

namespace {

bool HasExtension(const char* list, const char* name) {
  const std::size_t length = std::strlen(name);
  for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length)
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

}  // namespace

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
