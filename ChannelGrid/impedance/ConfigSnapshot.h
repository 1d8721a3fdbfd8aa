#pragma once
// A copy of the instance's configuration image taken before an electrode test changes
// the channels, and sent back channel record by channel record when the test is over:
// every channel setting returns to what it was, except its label, which keeps its
// current text; the running instruments get their adaptive filter back. Sample groups,
// filters, sorting and n-trodes are not sent (what the tests change is in the records).
//
// Taken once: a later Take keeps the first copy, so every Restore returns to the state
// before the first test of the program.

#include <memory>

struct qzCFGBUFF;

namespace impedance {

class ConfigSnapshot {
 public:
  explicit ConfigSnapshot(unsigned instance = 0);
  ~ConfigSnapshot();

  // Copies the configuration image when no copy exists; true when a copy exists after.
  bool Take();
  // Sends the copy back; false (nothing sent) when no copy was taken.
  bool Restore() const;
  bool Taken() const { return copy_ != nullptr; }

 private:
  unsigned instance_;
  std::unique_ptr<qzCFGBUFF> copy_;
};

}  // namespace impedance
