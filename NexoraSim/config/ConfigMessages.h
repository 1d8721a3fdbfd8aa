#pragma once
// How the sorting-rule, PCA-basis and digital-filter loaders report a problem (the other
// file operations leave that to their callers). The loaders need no window: the window
// code shows each report as a message box that belongs to no window.

#include <string>

class ConfigMessages {
 public:
  virtual ~ConfigMessages() = default;
  // An OK box with the application's name as caption.
  virtual void Notice(const std::string& text) = 0;
  // An OK box, caption "File Error", exclamation icon.
  virtual void FileError(const std::string& text) = 0;
};
