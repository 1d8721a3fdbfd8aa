#pragma once
// The entry of the shared "Summary" section a background run leaves its result in; the
// main program reads it once the run has ended. A run writes it as it starts (that it did
// not finish, so that an earlier run's result is never taken for this one's, however it
// ends) and again at its end. A run that turns out to have been refused (another test
// took the instance's turn first) changed nothing and gives the entry back: the summary
// left is always that of the last run that ran.

#include "instlib/app/OvoProfile.h"

#include <optional>
#include <string>

class CRunSummary {
 public:
  CRunSummary(const COvoProfile& profile, std::string entry) : profile_(profile), entry_(std::move(entry)) {}

  // Writes `text`; the first write keeps what the entry held before, for GiveBack.
  void Write(const std::string& text);
  // The entry holds again what it held before the first write (nothing written: nothing).
  void GiveBack();

 private:
  const COvoProfile& profile_;
  std::string entry_;
  std::optional<std::string> before_;
};
