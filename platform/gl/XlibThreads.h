#pragma once
// Whether Xlib was asked, as the program loaded, to serialise the threads that share a
// display connection (XlibThreads.cpp). The render-thread window refers to it, so every
// program with one links the request.

namespace platform::gl::detail {

bool XlibThreadsReady();

}  // namespace platform::gl::detail
