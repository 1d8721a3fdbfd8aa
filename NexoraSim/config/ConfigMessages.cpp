#include "NexoraSim/config/ConfigMessages.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {
std::mutex g_mutex;
ConfigMessageHandler g_handler;
}  // namespace

ConfigMessageHandler SetConfigMessageHandler(ConfigMessageHandler handler) {
  std::lock_guard lock(g_mutex);
  return std::exchange(g_handler, std::move(handler));
}

void ShowConfigMessage(const std::string& text, const std::string& caption, ConfigMessageIcon icon) {
  ConfigMessageHandler handler;
  {
    std::lock_guard lock(g_mutex);
    handler = g_handler;
  }
  if (handler) {
    handler(ConfigMessage{text, caption, icon});
    return;
  }
  std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
}
