// The main window's File-menu commands on the offscreen platform, with the real pump and
// simulated instrument: the dialogs they open, a configuration saved and loaded back
// through the menu, and the messages of failing loads and saves.

#include "NexoraSim/NexoraApp.h"
#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/NexoraResource.h"
#include "NexoraSim/config/ConfigFileCommands.h"
#include "instlib/qzLib.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nexora {
namespace {

using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

// A whole configuration is about 9 MB of XML, built, written and read back by background
// tasks: on a loaded two-core machine that takes a minute or more. The limits only keep a
// broken test from hanging.
constexpr int kWholeConfigurationMs = 180000;
constexpr int kStartMs = 60000;

// Answers every file dialog with `path` (empty: cancel) and keeps the requests.
class FileDialogs {
 public:
  FileDialogs() {
    previous_ = SetFileDialogResponder([this](const FileDialogRequest& request) -> std::optional<std::string> {
      requests.push_back(request);
      if (path.empty()) return std::nullopt;
      return path;
    });
  }
  ~FileDialogs() { SetFileDialogResponder(previous_); }
  std::string path;
  std::vector<FileDialogRequest> requests;

 private:
  FileDialogResponder previous_;
};

class FileCommandsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    app.InitApp("Nexora");
    window = std::make_unique<CNexoraDlg>();
    ASSERT_TRUE(window->Create(nullptr));
    // Running, with the channels counted: the whole configuration has arrived.
    ASSERT_TRUE(PumpUntil([&] { return window->GetDlgItem(IDC_STATUS)->GetWindowText() == "Running"; }, kStartMs));
    ASSERT_TRUE(PumpUntil([&] { return qzGetStatusBuffer(0)->counts.total > 0; }, kStartMs));
  }
  void TearDown() override { window.reset(); }

  void Command(UINT id) { window->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  std::string File(const char* name) const { return env.folder() + "/" + name; }
  static std::string LabelOfChannel1() {
    char label[16] = {};
    qzGetChanLabel(1, label, nullptr, nullptr);
    return label;
  }
  bool SetLabelOfChannel1(const char* text) {
    char label[16] = {};
    std::snprintf(label, sizeof label, "%s", text);
    uint32_t flags = 0;
    int32_t position[4] = {};
    char old[16] = {};
    qzGetChanLabel(1, old, &flags, position);
    if (qzSetChanLabel(1, label, flags, position) != 0) return false;
    return PumpUntil([&] { return LabelOfChannel1() == text; });
  }

  platform::testing::TestEnvironment env;
  CNexoraApp app;
  std::unique_ptr<CNexoraDlg> window;
};

TEST_F(FileCommandsWindowTest, EachCommandOpensItsDialogAndACancelDoesNothing) {
  struct Case {
    UINT command;
    bool open;
    const char* extension;
    const char* filter;
    const char* title;
  };
  const Case cases[] = {
      {ID_LOAD_SYSTEM_SETTINGS, true, "", configcmd::kTcfFilter, ""},
      {ID_SAVE_SYSTEM_SETTINGS, false, "tcf", configcmd::kTcfFilter, ""},
      {ID_LOAD_SORTING_RULES, true, "", configcmd::kCsrFilter, ""},
      {ID_SAVE_SORTING_RULES, false, "csr", configcmd::kCsrFilter, ""},
      {ID_LOAD_PCA_BASIS, true, "", configcmd::kCfsdFilter, ""},
      {ID_SAVE_PCA_BASIS, false, "cfsd", configcmd::kCfsdFilter, ""},
      {ID_LOAD_FILTER_FILES, true, "", configcmd::kFilterFileFilter,
       "Load a Digital Filter - Please select up to 4 files"},
  };
  MessageBoxRecorder boxes;
  FileDialogs dialogs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    dialogs.requests.clear();
    Command(c.command);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const FileDialogRequest& request = dialogs.requests[0];
    EXPECT_EQ(request.open, c.open);
    EXPECT_EQ(request.defaultExtension, c.extension);
    EXPECT_EQ(request.filter, c.filter);
    EXPECT_EQ(request.title, c.title);
    EXPECT_EQ(request.flags & OFN_FILEMUSTEXIST, c.open ? OFN_FILEMUSTEXIST : 0u);
    EXPECT_EQ(request.flags & OFN_OVERWRITEPROMPT, c.open ? 0u : OFN_OVERWRITEPROMPT);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// The saved file holds the configuration of that moment: loading it later sends it back
// to the instrument, whose reports put it into the configuration image again.
TEST_F(FileCommandsWindowTest, ASavedConfigurationLoadsBackThroughTheMenu) {
  MessageBoxRecorder boxes;
  FileDialogs dialogs;
  dialogs.path = File("saved.tcf");
  ASSERT_TRUE(SetLabelOfChannel1("as saved"));
  Command(ID_SAVE_SYSTEM_SETTINGS);
  // The file appears whole (it replaces its name when complete).
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(dialogs.path); }, kWholeConfigurationMs));

  ASSERT_TRUE(SetLabelOfChannel1("changed later"));
  Command(ID_LOAD_SYSTEM_SETTINGS);
  EXPECT_TRUE(PumpUntil([&] { return LabelOfChannel1() == "as saved"; }, kWholeConfigurationMs)) << LabelOfChannel1();
  EXPECT_EQ(dialogs.requests.size(), 2u);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Failures found before the background task and those found inside it both reach the
// operator as the same boxes.
TEST_F(FileCommandsWindowTest, FailingLoadsAndSavesShowTheirMessage) {
  struct Case {
    UINT command;
    const char* name;
    const char* content;  // null: no file is written
    const char* text;
    const char* caption;  // null: the program's own
    UINT type;
  };
  const Case cases[] = {
      {ID_LOAD_SYSTEM_SETTINGS, "notes.tcf", "plain text, not a configuration", configcmd::kNotConfigFile, nullptr,
       MB_OK},
      {ID_LOAD_SYSTEM_SETTINGS, "other.tcf", "<?xml version=\"1.0\"?>\n<Other/>\n", configcmd::kNotConfigFile,
       nullptr, MB_OK},
      {ID_SAVE_SYSTEM_SETTINGS, "no-such-folder/saved.tcf", nullptr, configcmd::kCannotWrite, "File Error",
       MB_OK | MB_ICONEXCLAMATION},
  };
  FileDialogs dialogs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.path = File(c.name);
    if (c.content) std::ofstream(dialogs.path) << c.content;
    MessageBoxRecorder boxes;
    Command(c.command);
    // A save fails only once its configuration is built.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, kWholeConfigurationMs));
    EXPECT_EQ(boxes.boxes[0].text, c.text);
    if (c.caption) EXPECT_EQ(boxes.boxes[0].caption, c.caption);
    else EXPECT_NE(boxes.boxes[0].caption, "File Error");
    EXPECT_EQ(boxes.boxes[0].type, c.type);
  }
  EXPECT_FALSE(std::filesystem::exists(File("no-such-folder")));
}

// A band-pass filter file; a gain that is no number makes the file rejected.
std::string FilterFile(const std::string& label, const std::string& gain = "0.75") {
  std::string xml = "<?xml version=\"1.0\"?>\n<Custom_NSP_Filter>\n<Filter_label>" + label +
                    "</Filter_label>\n<Filtertype>Band-pass</Filtertype>\n<Low_frequency>250</Low_frequency>\n"
                    "<High_frequency>7500</High_frequency>\n<SOS_order>2</SOS_order>\n"
                    "<Calc_type>Butterworth</Calc_type>\n<Gain>" + gain + "</Gain>\n<BA_coefficients>\n";
  for (const char* sos : {"SOS_1", "SOS_2"})
    xml += std::string("<") + sos + "><a1>-1.5</a1><a2>0.5</a2><b1>2</b1><b2>1</b2></" + sos + ">\n";
  return xml + "</BA_coefficients>\n</Custom_NSP_Filter>\n";
}

// Six files chosen at once, the first rejected: the next four valid ones take the four
// custom filters in the dialog's order, the last is left out.
TEST_F(FileCommandsWindowTest, ChosenFilterFilesFillTheCustomFiltersInOrder) {
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) {
    paths.push_back(File(("filter" + std::to_string(i) + ".xml").c_str()));
    std::ofstream(paths.back()) << (i == 0 ? FilterFile("rejected", "x") : FilterFile("custom " + std::to_string(i)));
  }
  std::vector<FileDialogRequest> requests;
  const FilesDialogResponder previous = SetFilesDialogResponder([&](const FileDialogRequest& request) {
    requests.push_back(request);
    return paths;
  });
  MessageBoxRecorder boxes;
  Command(ID_LOAD_FILTER_FILES);
  SetFilesDialogResponder(previous);

  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].flags & OFN_ALLOWMULTISELECT, 0u);
  EXPECT_EQ(boxes.boxes.size(), 1u);  // the rejected file's message
  const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
  for (unsigned slot = 0; slot < 4; ++slot) {
    const std::string expected = "custom " + std::to_string(slot + 1);
    EXPECT_TRUE(PumpUntil([&] { return expected == cfg->filtinfo[0][12 + slot].desc.label; }))
        << "filter " << 13 + slot << ": " << cfg->filtinfo[0][12 + slot].desc.label;
  }
}

}  // namespace
}  // namespace nexora
