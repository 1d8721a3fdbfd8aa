/*
 * Keeps the entry's former text in an optional, so that even an empty one counts as kept and later
 * writes don't replace it.
 */
#include "instlib/app/RunSummary.h"

void CRunSummary::Write(const std::string& text) {
  if (!before_) {
    CString held;
    profile_.GetGlobalProfileString(held, "Summary", entry_.c_str(), "");
    before_ = std::string(held);
  }
  profile_.WriteGlobalProfileString("Summary", entry_.c_str(), text.c_str());
}

void CRunSummary::GiveBack() {
  if (!before_) return;
  profile_.WriteGlobalProfileString("Summary", entry_.c_str(), before_->c_str());
  before_.reset();
}
