// The main window's adapters of its window-free layers: the file commands' dialogs,
// message boxes and event loop (with the real commands and loaders over a test instance),
// and the services' questions as Yes/No boxes.

#include "NexoraSim/ConfigFileWindowUi.h"
#include "NexoraSim/WindowQuestions.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "NexoraSim/config/tests/TCFWorld.h"
#include "NexoraSim/config/tests/TempDir.h"
#include "instlib/app/OvoApp.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using namespace tcftest;
using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;

// Answers the file dialogs with the prepared paths (then cancels) and keeps the requests.
class ScriptedFileDialogs {
 public:
  ScriptedFileDialogs() {
    previous_ = SetFileDialogResponder([this](const FileDialogRequest& request) {
      requests.push_back(request);
      std::optional<std::string> path;
      if (!paths.empty()) path = paths.front();
      if (!paths.empty()) paths.pop_front();
      return path;
    });
  }
  ~ScriptedFileDialogs() { SetFileDialogResponder(previous_); }
  std::deque<std::string> paths;
  std::vector<FileDialogRequest> requests;

 private:
  FileDialogResponder previous_;
};

class WindowUi : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::testing::TestApplication();
    app_.InitApp("Nexora");
    AddChannels(instance_, 1, 1, {{kFE}, {kFE}, {kAO}});
    AddSystemRecords(instance_);
  }
  std::string Write(const char* name, const std::string& content) {
    const std::string path = dir_.File(name);
    TempDir::Write(path, content);
    return path;
  }

  instlib::testing::TestInstance instance_;
  COvoApp app_;
  TempDir dir_;
};

// The configuration commands through the window layer's dialogs and boxes and the event loop.
TEST_F(WindowUi, TheWindowLayerShowsQuestionsMessagesAndLateFailures) {
  ScriptedFileDialogs dialogs;
  MessageBoxRecorder boxes({IDNO});
  ConfigFileWindowUi ui;

  dialogs.paths = {Write("legacy.tcf", std::string("qzTCF " "3.10\0\0\0\0\0\0", 16)), dir_.File("missing.tcf"),
                   dir_.File("no-folder/x.tcf")};
  configcmd::LoadSystemSettings(ui);
  configcmd::LoadSystemSettings(ui);
  configcmd::SaveSystemSettings(ui);
  ASSERT_TRUE(PumpUntil([&] { return boxes.boxes.size() == 3; }));

  EXPECT_EQ(boxes.boxes[0].text, configcmd::kConverting);
  EXPECT_EQ(boxes.boxes[0].type, MB_YESNO);
  EXPECT_EQ(boxes.boxes[1].text, configcmd::kCannotOpen);
  EXPECT_EQ(boxes.boxes[1].type, MB_OK);
  EXPECT_EQ(boxes.boxes[2].text, configcmd::kCannotWrite);
  EXPECT_EQ(boxes.boxes[2].caption, "File Error");
  EXPECT_EQ(boxes.boxes[2].type, MB_OK | MB_ICONEXCLAMATION);
  ASSERT_EQ(dialogs.requests.size(), 3u);
  EXPECT_TRUE(dialogs.requests[0].open);
  EXPECT_EQ(dialogs.requests[0].flags, OFN_FILEMUSTEXIST);
  EXPECT_EQ(dialogs.requests[0].filter, configcmd::kTcfFilter);
  EXPECT_FALSE(dialogs.requests[2].open);
  EXPECT_EQ(dialogs.requests[2].defaultExtension, "tcf");
  EXPECT_EQ(dialogs.requests[2].flags, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
}

// The sorting-file and filter loaders report through the adapter as the boxes they always
// were: a plain OK box with the program's name, or the "File Error" warning.
TEST_F(WindowUi, TheLoadersReportsAreTheirMessageBoxes) {
  ScriptedFileDialogs dialogs;
  MessageBoxRecorder boxes;
  ConfigFileWindowUi ui;

  dialogs.paths = {Write("notes.csr", "not a sorting rules file"), dir_.File("no-folder/bases.cfsd")};
  EXPECT_FALSE(configcmd::LoadSortingRules(ui));
  configcmd::SavePcaBasis(ui);
  const std::string filter = Write("filter.xml", "<Custom_NSP_Filter/>");
  EXPECT_FALSE(configcmd::DefaultLoaders().loadFilter(filter.c_str(), 0, ui));

  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[0].text, "File is not a valid sorting rules file or it has the wrong version number");
  EXPECT_EQ(boxes.boxes[0].caption, "Nexora");
  EXPECT_EQ(boxes.boxes[0].type, MB_OK);
  EXPECT_EQ(boxes.boxes[1].text, "Unable to open CFSD file, please check Disk - may not be enough room");
  EXPECT_EQ(boxes.boxes[1].caption, "File Error");
  EXPECT_EQ(boxes.boxes[1].type, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(boxes.boxes[2].text, "Digital Filter XML File " + filter + " is invalid: Unable to read filter label.");
  EXPECT_EQ(boxes.boxes[2].caption, "Nexora");
  EXPECT_EQ(boxes.boxes[2].type, MB_OK);
}

// Autoload, workspace and close questions are the main window's Yes/No boxes.
TEST_F(WindowUi, ServicesQuestionsAreYesNoBoxes) {
  MessageBoxRecorder boxes({IDYES, IDNO});
  nexora::WindowQuestions questions(nullptr);
  EXPECT_TRUE(questions.AskYesNo("AutoLoad /a.tcf?", nullptr));
  EXPECT_FALSE(questions.AskYesNo("Close?", "Nexora"));
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, "AutoLoad /a.tcf?");
  EXPECT_EQ(boxes.boxes[0].caption, "Nexora");  // the application's name
  EXPECT_EQ(boxes.boxes[0].type, MB_YESNO);
  EXPECT_EQ(boxes.boxes[1].caption, "Nexora");
  EXPECT_EQ(boxes.boxes[1].type, MB_YESNO);
}

}  // namespace
