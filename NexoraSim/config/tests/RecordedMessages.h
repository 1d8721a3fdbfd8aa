#pragma once
// Keeps what the configuration loaders report, in order, as the window code would get it.

#include <string>
#include <vector>

#include "NexoraSim/config/ConfigMessages.h"

struct RecordedMessages : ConfigMessages {
  struct Message {
    bool fileError;  // false: a notice
    std::string text;
  };
  std::vector<Message> messages;

  void Notice(const std::string& text) override { messages.push_back({false, text}); }
  void FileError(const std::string& text) override { messages.push_back({true, text}); }
};
