// The command language against the scripted library: what each line sends, what it
// does to the dialog, and where it stops.
#include "Plugrunner/core/CommandLine.h"
#include "Plugrunner/core/PlugrunnerTexts.h"
#include "Plugrunner/sdk/testing/ScriptedSdk.h"

#include <gtest/gtest.h>

namespace {

using plugrunner::LineEnd;
using Lines = std::vector<std::string>;

// Records what the line does to the dialog, one word each.
class RecordingView : public plugrunner::CommandLineView {
 public:
  // One list for all callbacks, so a comparison also checks their order: "clear" before "history"
  // is a different outcome from "history" before "clear".
  Lines events;
  void AddToHistory() override { events.push_back("history"); }
  void ClearOutput() override { events.push_back("clear"); }
  // Stored as the status text rather than the number, so the expected events read like what the
  // dialog would show.
  void ShowSdkResult(int32_t code) override { events.push_back(std::string("status ") + plugrunner::SdkResultText(code)); }
  void ShowInputError(const std::string& value) override { events.push_back("input error " + value); }
  void UpdateState() override { events.push_back("update"); }
  // Leaves no event, so the expected lists say nothing about pauses, and the tests do not wait for
  // them.
  void Pause(int) override {}
};

// Runs each line against a freshly opened library and compares four things: the calls sent, the
// events shown, how the line ended and which instance it left selected. Calls and events are
// separate lists, so their order relative to each other is not checked.
TEST(CommandLine, EachLineSendsItsCommandsAndTellsTheDialog) {
  // A single token of 128 characters, expected to be refused both as a bare command and as a
  // comment's text.
  const std::string longToken(128, 'x');
  struct Case {
    std::string line;
    Lines calls;    // instances 0 (where the line starts) and 2 are open
    Lines events;
    LineEnd end;
    uint32_t instance;
  };
  // In the first row the instance keyword gives a history event but no call, and both sends then
  // go to instance 2: three events, two calls. A line that stops keeps what it did before: "run"
  // followed by the long token has already sent its "run".
  const Case cases[] = {
      {"instance,2,command,run,input,42", {"ext 2 0 run", "ext 2 3 42"}, {"history", "history", "history"},
       LineEnd::Finish, 2},
      {" run , stop ", {"ext 0 0 run", "ext 0 0 stop"}, {"history", "history"}, LineEnd::Finish, 0},
      // "clear" empties the window and goes to the instrument; "command,clear" only empties it.
      {"clear", {"ext 0 0 clear"}, {"clear", "history"}, LineEnd::Finish, 0},
      {"command,clear,run", {}, {"history", "clear"}, LineEnd::Stop, 0},
      {"CoMmAnD,Clear", {}, {"history", "clear"}, LineEnd::Stop, 0},
      {"terminate,quit extension", {"ext 0 2 ", "ext 0 4 "}, {"history", "history"}, LineEnd::Finish, 0},
      {"upload,/src/fir.c", {"ext 0 1 /src/fir.c"}, {"history"}, LineEnd::Finish, 0},
      {"comment,255,0,hello there", {"comment 0 255 0 hello there"}, {"history"}, LineEnd::Finish, 0},
      {"comment,255,257,x", {"comment 0 255 1 x"}, {"history"}, LineEnd::Finish, 0},  // the charset's low 8 bits
      {"comment,255,0", {}, {"input error MISSING COMMENT"}, LineEnd::Stop, 0},
      {"comment,255", {}, {"input error MISSING RGBVALUE"}, LineEnd::Stop, 0},
      {"comment,x", {}, {"input error x"}, LineEnd::Stop, 0},
      {"comment,255,y,text", {}, {"input error y"}, LineEnd::Stop, 0},
      {"run,instance", {"ext 0 0 run"}, {"history", "input error LAST PARAMETER DOES NOT HAVE MATCHING VALUE"},
       LineEnd::Finish, 0},
      {"instance,0x2", {}, {"input error 0x2"}, LineEnd::Stop, 0},
      {"instance,2abc", {}, {"history"}, LineEnd::Finish, 2},
      // Only the four instances there are.
      {"instance,4", {}, {"input error 4"}, LineEnd::Stop, 0},
      {"instance,-1", {}, {"input error -1"}, LineEnd::Stop, 0},
      {"instance,99999999999999999999999", {}, {"input error 99999999999999999999999"}, LineEnd::Stop, 0},
      // A text the library cannot carry whole is refused before anything is sent.
      {"run," + longToken, {"ext 0 0 run"}, {"history", "input error " + longToken}, LineEnd::Stop, 0},
      {"comment,1,0," + longToken, {}, {"input error " + longToken}, LineEnd::Stop, 0},
      {"pluginfo", {"ext 0 6 "}, {"history", "update"}, LineEnd::Finish, 0},
      {"nspreboot", {"ext 0 5 ", "close 0"}, {"history", "update"}, LineEnd::Finish, 0},
      {"", {}, {}, LineEnd::Finish, 0},
      {",run", {}, {}, LineEnd::Finish, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new library for each case, so calls, open instances and set results do not carry over from
    // the line before.
    qzsdk::testing::ScriptedSdk sdk;
    const qzSdkConnection where{};
    ASSERT_EQ(qzSdkOpen(0, 0, &where), QZSDK_SUCCESS);
    ASSERT_EQ(qzSdkOpen(2, 0, &where), QZSDK_SUCCESS);
    // The opens above are recorded as calls too; dropping them leaves just what the line itself
    // sends.
    sdk.ClearCalls();
    RecordingView view;
    // Handed over by reference: the line may select another instance, and the value it leaves is
    // checked last.
    uint32_t instance = 0;
    EXPECT_EQ(plugrunner::RunCommandLine(c.line, instance, view), c.end);
    EXPECT_EQ(sdk.Calls(), c.calls);
    EXPECT_EQ(view.events, c.events);
    EXPECT_EQ(instance, c.instance);
  }
}

// A failure shows a status where a success would have added to the history. What differs is what
// follows: "run,stop" never sends its stop, while "command,run,input,1" sends both parts and shows
// two failures.
TEST(CommandLine, AFailedSendShowsTheResultAndEndsOrGoesOnAsItsKeywordSays) {
  struct Case {
    std::string line;
    // The name of the scripted call that is to fail, "ext" or "comment".
    std::string failing;
    Lines calls;
    Lines events;
    LineEnd end;
  };
  const Case cases[] = {
      // A bare command that fails ends the line.
      {"run,stop", "ext", {"ext 0 0 run"}, {"status Conection timeout error"}, LineEnd::Finish},
      // A keyword's send shows its failure and the line goes on.
      {"command,run,input,1", "ext", {"ext 0 0 run", "ext 0 3 1"},
       {"status Conection timeout error", "status Conection timeout error"}, LineEnd::Finish},
      {"comment,1,0,text,run", "comment", {"comment 0 1 0 text"}, {"status Conection timeout error"}, LineEnd::Stop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    qzsdk::testing::ScriptedSdk sdk;
    const qzSdkConnection where{};
    ASSERT_EQ(qzSdkOpen(0, 0, &where), QZSDK_SUCCESS);
    sdk.ClearCalls();
    // Set after the open, and in force for more than one call: the second case meets the timeout
    // twice.
    sdk.SetResult(c.failing, QZSDK_TIMEOUT);
    RecordingView view;
    uint32_t instance = 0;
    EXPECT_EQ(plugrunner::RunCommandLine(c.line, instance, view), c.end);
    EXPECT_EQ(sdk.Calls(), c.calls);
    EXPECT_EQ(view.events, c.events);
  }
}

// Instance 1 is never opened here. The refusal reaches the dialog as a status with no history
// event, and the library records no call for it.
TEST(CommandLine, ACommandToAnInstanceNotOpenSaysItIsClosed) {
  qzsdk::testing::ScriptedSdk sdk;
  RecordingView view;
  uint32_t instance = 1;
  plugrunner::RunCommandLine("run", instance, view);
  EXPECT_EQ(view.events, Lines{"status Interface is closed cannot do this operation"});
  EXPECT_TRUE(sdk.Calls().empty());
}

// Blanks inside a directory name must not split the path. In "D:\my files\fir.c" the blank comes
// before the last separator, so the whole text is the file; in "/src/fir.c lowpass.c" it comes
// after, so the rest becomes the target name. Without a separator, as in "fir.c lowpass.c", the
// blank splits as well.
TEST(UploadSplit, ABlankAfterTheLastSeparatorStartsTheTargetName) {
  struct Case {
    std::string text, file;
    // The command that renames the uploaded file, built from its bare name without the directory;
    // nullopt when no target name was typed.
    std::optional<std::string> move;
  };
  const Case cases[] = {
      {"C:\\src\\fir.c lowpass.c", "C:\\src\\fir.c", "mv fir.c lowpass.c"},
      {"D:\\my files\\fir.c", "D:\\my files\\fir.c", std::nullopt},
      {"/home/u/my files/fir.c", "/home/u/my files/fir.c", std::nullopt},
      {"/src/fir.c lowpass.c", "/src/fir.c", "mv fir.c lowpass.c"},
      {"fir.c lowpass.c", "fir.c", "mv fir.c lowpass.c"},
      {"fir.c", "fir.c", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const plugrunner::UploadParts parts = plugrunner::SplitUpload(c.text);
    EXPECT_EQ(parts.file, c.file);
    EXPECT_EQ(parts.move, c.move);
  }
}

// Equality ignores case: adding "run" to "stop", "RUN" removes the old "RUN" and puts "run" in
// front. An empty text leaves the list as it was.
TEST(History, TheTextGoesFirstAndAnEqualEntryLeaves) {
  struct Case {
    Lines before;
    std::string text;
    Lines after;
  };
  const Case cases[] = {
      {{}, "run", {"run"}},
      {{"stop", "RUN"}, "run", {"run", "stop"}},
      {{"stop", "running"}, "run", {"run", "stop", "running"}},  // only an equal entry leaves
      {{"stop"}, "", {"stop"}},
  };
  for (const Case& c : cases) {
    // A copy, because AddToHistory changes the list in place and the case is const.
    Lines entries = c.before;
    plugrunner::AddToHistory(entries, c.text);
    EXPECT_EQ(entries, c.after) << c.text;
  }
}

}  // namespace
