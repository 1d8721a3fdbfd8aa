#pragma once
// For a program whose OpenGL windows change only a few columns of their picture at a
// time. A software renderer splits every flush among helper threads, one per processor;
// for a strip of a few hundred pixels, waking them all and waiting at their barrier costs
// far more than drawing it. Called at the start of main, before the first window or
// context, it asks the renderer to rasterise on the thread that draws. A choice already
// made in the environment stands; hardware renderers ignore it.

namespace platform::gl {

void RasterizeOnDrawingThread();

}  // namespace platform::gl
