#pragma once
// An OpenGL context for the visual an X window already has. A render window is made as a
// plain X window of the screen's default visual, which needs no OpenGL driver, so a
// program's window shows without waiting for the driver to load; its render thread then
// makes a context whose configuration has that very visual.

#include <QWindow>

class QOpenGLContext;
class QSurfaceFormat;

namespace platform::gl::detail {

// Makes a context for `window`'s visual with at least `format`'s buffers and hands it to
// `context` (before its create) to adopt. Null when the visual has no such configuration;
// otherwise the context, which DestroyWindowVisualContext frees once `context` is gone.
void* AdoptWindowVisualContext(QOpenGLContext& context, WId window, const QSurfaceFormat& format);
void DestroyWindowVisualContext(void* native);

// Tests: as if no visual had a configuration, so each window is made again as an OpenGL
// surface.
void RefuseWindowVisualContextsForTesting(bool refuse);

}  // namespace platform::gl::detail
