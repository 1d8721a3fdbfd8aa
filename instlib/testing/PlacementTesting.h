#pragma once
// A program's window that is closed and made again comes back where it was and as large
// as it was: the check every program that keeps its window's place shares.

#include "platform/ui/Wnd.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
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
  // The frame round a window that has just shown settles once its events have run.
  CRect after;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  again->GetWindowRect(&after);
  while (after != before && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    again->GetWindowRect(&after);
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(after.TopLeft(), place.TopLeft());
}

}  // namespace instlib::testing
