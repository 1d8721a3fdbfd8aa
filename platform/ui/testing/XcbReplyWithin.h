#pragma once
// A reply of an X server waited for a while only. A server that a client has to itself (a grab
// made by a client held still) answers nobody else, and a test that waited for it would wait
// for ever.

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace platform::ui::testing {

template <class Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The reply to the request `sequence` on `connection`, waited for `limitMs` at most: nothing
// when the server does not answer by then, answers an error, or the connection breaks. An
// unanswered reply is dropped when it comes.
template <class Reply>
XcbReply<Reply> XcbReplyWithin(xcb_connection_t* connection, unsigned int sequence, int limitMs) {
  xcb_flush(connection);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection, sequence, &reply, &error)) {
      std::free(error);
      return {static_cast<Reply*>(reply), &std::free};
    }
    if (xcb_connection_has_error(connection)) return {nullptr, &std::free};
    if (std::chrono::steady_clock::now() >= deadline) {
      xcb_discard_reply(connection, sequence);
      return {nullptr, &std::free};
    }
    pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&ready, 1, 20);
  }
}

}  // namespace platform::ui::testing
