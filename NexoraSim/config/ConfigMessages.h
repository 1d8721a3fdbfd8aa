#pragma once
// The loaders of sorting-rule, PCA-basis and digital-filter files show their own
// messages. They go through one handler, which the program points at its message
// boxes and tests point at a recorder; the file layer itself never opens a window.

#include <functional>
#include <string>

enum class ConfigMessageIcon { None, Warning };

struct ConfigMessage {
  std::string text;
  std::string caption;
  ConfigMessageIcon icon = ConfigMessageIcon::None;
};

using ConfigMessageHandler = std::function<void(const ConfigMessage&)>;

// Installs the handler and returns the one it replaces. With none installed, messages
// go to the standard error stream.
ConfigMessageHandler SetConfigMessageHandler(ConfigMessageHandler handler);

// Shows one message (an OK box) and returns when it has been answered.
void ShowConfigMessage(const std::string& text, const std::string& caption = {},
                       ConfigMessageIcon icon = ConfigMessageIcon::None);
