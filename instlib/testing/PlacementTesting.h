#pragma once
// A program's window that is closed and made again comes back where it was and as large
// as it was: the check every program that keeps its window's place shares.

#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <functional>

namespace instlib::testing {

// Puts `window` at `place`; `reopen` closes it and makes it again and gives the window it
// made (null when none could be made).
inline void ExpectReopenedInPlace(CWnd& window, const CRect& place, const std::function<CWnd*()>& reopen) {
  window.MoveWindow(place);
  CRect before;
  window.GetWindowRect(&before);
  EXPECT_GE(before.Width(), place.Width()) << "the window did not take the size it was given";
  EXPECT_GE(before.Height(), place.Height());
  CWnd* again = reopen();
  ASSERT_NE(again, nullptr);
  CRect after;
  again->GetWindowRect(&after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(after.TopLeft(), place.TopLeft());
}

}  // namespace instlib::testing
