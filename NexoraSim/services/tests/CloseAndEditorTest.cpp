/*
 * Checks the questions asked before closing, what is read from the filter editor's window titles,
 * and how long its splash stays. The dialogs are replaced by ScriptedQuestions and the desktop by
 * hand-made window lists, so the results depend on neither. Time is replaced too: the splash is
 * driven by calling Tick directly.
 */
#include "NexoraSim/services/CloseQuestions.h"
#include "NexoraSim/services/FilterEditor.h"
#include "NexoraSim/services/tests/ScriptedQuestions.h"

#include <gtest/gtest.h>

namespace nexora {
namespace {

TEST(ConfirmClose, FourCombinationsThroughTheQuestion) {
  struct Case {
    bool recording, unsaved;
    std::string question;
  };
  const Case cases[] = {
      {true, true,
       "Files are currently being recorded and a filter has been changed and not saved.  Do you want to stop "
       "recording and not save your filter changes and close the app?"},
      {true, false, "Files are currently being recorded.  Do you want to stop recording and close the app?"},
      {false, true,
       "A filter has been changed and not saved.  Do you want to close the app without saving your filter changes?"},
      {false, false, ""},
  };
  for (const Case& c : cases) {
    // Both answers are tried for each case. With nothing recorded and nothing unsaved, closing
    // must be allowed even when the scripted answer is no, which shows that nobody was asked.
    for (bool answer : {true, false}) {
      testing::ScriptedQuestions questions(answer);
      const bool close = ConfirmClose(c.recording, c.unsaved, questions);
      if (c.question.empty()) {
        EXPECT_TRUE(close);
        EXPECT_TRUE(questions.asked.empty());
        continue;
      }
      EXPECT_EQ(close, answer);
      // This has to stop the test on failure, because the next lines read asked[0].
      ASSERT_EQ(questions.asked.size(), 1u);
      EXPECT_EQ(questions.asked[0].text, c.question);
      EXPECT_EQ(questions.asked[0].caption, "Nexora");
    }
  }
}

// An unsaved filter shows as a star at the end of the editor's own title, so the star of "Notes*"
// does not count. In the long title the 21 characters of the name and 480 blanks put the star at
// position 502, past the part that is read.
TEST(FilterEditor, TitlesTellTheWindowAndUnsavedFilters) {
  using Windows = std::vector<platform::TopLevelWindow>;
  EXPECT_TRUE(FilterEditorWindowShown(Windows{{1, "Nexora"}, {2, "Digital Filter Editor"}}));
  // The bare name with a star does not count as the shown window.
  EXPECT_FALSE(FilterEditorWindowShown(Windows{{2, "Digital Filter Editor*"}}));
  EXPECT_TRUE(FilterEditorHasUnsavedFilters(Windows{{2, "Digital Filter Editor - low.xml*"}}));
  EXPECT_FALSE(FilterEditorHasUnsavedFilters(Windows{{2, "Digital Filter Editor"}, {3, "Notes*"}}));
  // Only the first 499 characters of a title are read.
  EXPECT_FALSE(FilterEditorHasUnsavedFilters(Windows{{2, "Digital Filter Editor" + std::string(480, ' ') + "*"}}));

  FilterEditor editor;
  EXPECT_FALSE(editor.Running());
  EXPECT_FALSE(editor.HasUnsavedFilters(Windows{{2, "Digital Filter Editor*"}}));  // no editor of ours runs
}

// Tick takes whether the editor runs and whether its window shows, and returns whether the splash
// stays. Either a shown window or an ended editor is enough to end it.
TEST(FilterEditor, TheSplashStaysUntilTheWindowShowsTheEditorEndsOrTwentySeconds) {
  SplashTicks splash;
  EXPECT_FALSE(splash.Tick(true, true));
  splash.Reset();
  EXPECT_FALSE(splash.Tick(false, false));
  splash.Reset();
  // Ticks 1 to kSplashMaxTicks - 1 keep the splash. The next one ends it although the editor still
  // runs without a window.
  for (unsigned tick = 1; tick < kSplashMaxTicks; ++tick) EXPECT_TRUE(splash.Tick(true, false)) << tick;
  EXPECT_FALSE(splash.Tick(true, false));
  EXPECT_EQ(splash.Ticks() * kSplashTickMs, 20000u);
}

}  // namespace
}  // namespace nexora
