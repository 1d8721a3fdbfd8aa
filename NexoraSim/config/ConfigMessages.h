#pragma once
// The message boxes of the sorting-rule, PCA-basis and digital-filter loaders, which
// show their own messages (the other file operations leave that to their callers).

#include <string>

enum class ConfigMessageIcon { None, Warning };

// An OK box; without a caption it carries the application's name.
void ShowConfigMessage(const std::string& text, const char* caption = nullptr,
                       ConfigMessageIcon icon = ConfigMessageIcon::None);
