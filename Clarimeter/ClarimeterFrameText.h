#pragma once
// What the view asks of its frame: the tool bar's counter and its label, the first
// status pane, and the end of the program.

#include <string>

class IClarimeterFrame {
 public:
  virtual ~IClarimeterFrame() = default;
  virtual void SetCounter(int value) = 0;
  virtual void SetCounterLabel(const char* text) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // Posts WM_CLOSE to the main window.
  virtual void CloseProgram() = 0;
};
