#pragma once
// What the modulation view asks of its frame: the tool bar's index counter, the seconds
// counter and its label, and the first status pane.

#include <string>

class IModulationFrame {
 public:
  virtual ~IModulationFrame() = default;
  virtual void SetIndexText(const std::string& text) = 0;
  virtual std::string IndexText() const = 0;
  virtual void SetSeconds(int value) = 0;
  virtual void SetSecondsLabel(const char* text) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
};
