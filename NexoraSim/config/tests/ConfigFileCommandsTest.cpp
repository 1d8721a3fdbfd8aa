/*
 * Drives the configuration file commands through a scripted window and compares what they show,
 * which files reach the loaders and whether packets leave the instance. System settings pass
 * through the real reader and writer on a simulated instance, while filter and sorting files go to
 * small loader functions that record their calls. Background work reports through a queue, so a
 * system settings test must call RunPosted before it looks at the result.
 */
#include "NexoraSim/config/ConfigFileCommands.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "NexoraSim/config/TCFUtils.h"
#include "NexoraSim/config/tests/TCFWorld.h"
#include "NexoraSim/config/tests/TempDir.h"
#include "platform/kernel/Registry.h"

namespace {

using namespace tcftest;

// Answers dialogs from a script and records what the window would have shown. Work for
// the GUI thread waits in a queue until the test runs it, as the event loop would.
struct ScriptedUi : ConfigFileUi {
  // What the file dialog returns; left empty, it plays a cancelled dialog.
  std::vector<std::string> files;
  // Used up front first, one for each question; once the queue is empty, the answer is no.
  std::deque<bool> answers;
  std::vector<std::string> shown;  // "ask:", "tell:", "notice:", "error:" + text
  std::vector<FileDialogOptions> dialogs;
  // Guards posted alone, because background tasks may append to it from a pool thread.
  std::mutex mutex;
  std::vector<std::function<void()>> posted;

  std::vector<std::string> ChooseFiles(const FileDialogOptions& options) override {
    dialogs.push_back(options);
    shown.push_back("dialog");
    return files;
  }
  bool Ask(const std::string& text) override {
    shown.push_back("ask:" + text);
    const bool answer = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  void Tell(const std::string& text) override { shown.push_back("tell:" + text); }
  void Notice(const std::string& text) override { shown.push_back("notice:" + text); }
  void FileError(const std::string& text) override { shown.push_back("error:" + text); }
  void PostToGui(std::function<void()> work) override {
    std::lock_guard<std::mutex> lock(mutex);
    posted.push_back(std::move(work));
  }
  // Lets the background tasks finish, then runs what they posted.
  void RunPosted() {
    // Waiting comes first: a task still running could post after the swap, and its report would be
    // missing from shown.
    QThreadPool::globalInstance()->waitForDone();
    std::vector<std::function<void()>> work;
    {
      // The queue is emptied under the lock but run after its release, since posted work that
      // called PostToGui again would otherwise lock a mutex its own thread holds.
      std::lock_guard<std::mutex> lock(mutex);
      work.swap(posted);
    }
    for (auto& w : work) w();
  }
};

std::string Ask(const char* text) { return std::string("ask:") + text; }
std::string Tell(const char* text) { return std::string("tell:") + text; }
std::string Error(const char* text) { return std::string("error:") + text; }

// Gives each test a fresh instance with three channels and system records, and a valid
// configuration file written from it.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    AddChannels(instance_, 1, 1, {{kFE}, {kFE}, {kAO}});
    AddSystemRecords(instance_);
    // The records must be in place by now, because this object has read no file and WriteTCF
    // captures the live configuration.
    TCFUtils utils(false, false, nullptr, nullptr, 0);
    good_ = dir_.File("good.tcf");
    ASSERT_EQ(utils.WriteTCF(good_.c_str()), tcf::Success);
  }
  std::string WithProtocol(const char* protocol) {
    std::string text = TempDir::Read(good_);
    // The 14 characters replaced are 10 for the opening tag, 3 for 4.1 and 1 for the next bracket.
    // If the text were absent, replace would throw std::out_of_range.
    text.replace(text.find("<Protocol>4.1<"), 14, std::string("<Protocol>") + protocol + "<");
    const std::string path = dir_.File("protocol.tcf");
    TempDir::Write(path, text);
    return path;
  }
  std::string Write(const char* name, const std::string& content) {
    const std::string path = dir_.File(name);
    TempDir::Write(path, content);
    return path;
  }

  instlib::testing::TestInstance instance_;
  TempDir dir_;
  std::string good_;
};

TEST_F(Commands, LoadingShowsTheResultOrAsksFirst) {
  // The explicit length of 16 keeps the zero bytes: 6 for the magic, 4 for the version and 6 of
  // padding. Without it the string would end after 10 characters.
  const std::string legacy = Write("legacy.tcf", std::string("qzTCF " "3.10\0\0\0\0\0\0", 16));
  const std::string oddSize = Write("odd.tcf", std::string("qz2003" "1.0\0\0\0\0\0\0\0", 16) + std::string(100, 'x'));
  struct Case {
    const char* what;
    std::string path;
    std::deque<bool> answers;
    std::vector<std::string> shown;
    bool sends;
  };
  const std::vector<Case> cases = {
      {"current file", good_, {}, {"dialog"}, true},
      {"missing file", dir_.File("missing.tcf"), {}, {"dialog", Tell(configcmd::kCannotOpen)}, false},
      {"no configuration file", Write("text.tcf", "just text"), {}, {"dialog", Tell(configcmd::kNotConfigFile)}, false},
      {"older file, declined", legacy, {false}, {"dialog", Ask(configcmd::kConverting)}, false},
      {"older file, converted", legacy, {true}, {"dialog", Ask(configcmd::kConverting)}, false},
      {"other protocol, accepted", WithProtocol("4.0"), {true}, {"dialog", Ask(configcmd::kPreviousVersion)}, true},
      {"failure inside the background read", oddSize, {true},
       {"dialog", Ask(configcmd::kConverting), Tell(configcmd::kNotConfigFile)}, false},
  };
  for (const Case& c : cases) {
    ScriptedUi ui;
    ui.files = {c.path};
    ui.answers = c.answers;
    configcmd::LoadSystemSettings(ui);
    ui.RunPosted();
    EXPECT_EQ(ui.shown, c.shown) << c.what;
    EXPECT_EQ(ui.dialogs.at(0).filter, configcmd::kTcfFilter);
    // Draining also empties the queue, so packets of one case are not counted for the next.
    EXPECT_EQ(!instance_.DrainGlobal().empty(), c.sends) << c.what;
  }
}

TEST_F(Commands, SavingReportsAFailureFromTheBackground) {
  ScriptedUi ui;
  // The folder was never made, so the file cannot be created; the failure must arrive through
  // FileError rather than Tell.
  ui.files = {dir_.File("no-folder/x.tcf")};
  configcmd::SaveSystemSettings(ui);
  ui.RunPosted();
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"dialog", Error(configcmd::kCannotWrite)}));
  EXPECT_EQ(ui.dialogs.at(0).defaultExtension, "tcf");

  ScriptedUi saved;
  saved.files = {dir_.File("saved.tcf")};
  configcmd::SaveSystemSettings(saved);
  saved.RunPosted();
  EXPECT_EQ(saved.shown, (std::vector<std::string>{"dialog"}));
  EXPECT_NE(TempDir::Read(saved.files[0]).find("<TCF Version=\"12\">"), std::string::npos);

  // No file is chosen, so the command ends with the dialog and reports nothing.
  ScriptedUi cancelled;
  configcmd::SaveSystemSettings(cancelled);
  cancelled.RunPosted();
  EXPECT_EQ(cancelled.shown, (std::vector<std::string>{"dialog"}));
}

// A slot is used up only when the loader returns true, and loading stops at the smaller of
// FilterMax and 4 accepted files. With bad, a, b the refused file takes no slot, so a gets 0 and b
// gets 1.
TEST_F(Commands, FilterFilesTakeSlotsOnlyWhenAccepted) {
  struct Case {
    const char* what;
    int filterMax;  // -1: not set
    std::vector<std::string> files;
    std::vector<std::pair<std::string, unsigned>> loaded;  // accepted files and their slots
    const char* title;
  };
  const std::vector<Case> cases = {
      {"six valid, no limit set", -1, {"a", "b", "c", "d", "e", "f"}, {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}},
       "Load a Digital Filter - Please select up to 4 files"},
      {"an invalid one first", -1, {"bad", "a", "b"}, {{"a", 0}, {"b", 1}}, nullptr},
      {"limit 2", 2, {"a", "b", "c"}, {{"a", 0}, {"b", 1}}, "Load a Digital Filter - Please select up to 2 files"},
      {"limit above 4", 9, {"a", "b", "c", "d", "e"}, {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}}, nullptr},
  };
  for (const Case& c : cases) {
    const auto user = platform::RegistryTree::CurrentUser();
    // The setting outlives a case, so it is removed where the default limit is wanted.
    if (c.filterMax < 0) user.Delete("SOFTWARE\\Veltrane\\GlobalSettings", "FilterMax");
    else user.SetDword("SOFTWARE\\Veltrane\\GlobalSettings", "FilterMax", static_cast<uint32_t>(c.filterMax));
    std::vector<std::pair<std::string, unsigned>> loaded;
    configcmd::Loaders loaders;
    loaders.loadFilter = [&loaded](const char* path, unsigned slot, ConfigMessages&) {
      if (std::string(path) == "bad") return false;
      loaded.emplace_back(path, slot);
      return true;
    };
    ScriptedUi ui;
    ui.files = c.files;
    configcmd::LoadFilterFiles(ui, loaders);
    EXPECT_EQ(loaded, c.loaded) << c.what;
    EXPECT_EQ(ui.dialogs.at(0).kind, FileDialogOptions::Kind::OpenMany);
    if (c.title) {
      EXPECT_EQ(ui.dialogs.at(0).title, c.title) << c.what;
    }
  }
}

TEST_F(Commands, SortingFilesAskForFreshDataBeforeTheDialog) {
  // One log for requests and file calls, so their relative order shows: each save follows its own
  // request, and the loads make none.
  std::vector<std::string> order;
  configcmd::Loaders loaders;
  loaders.requestSortingRules = [&] { order.push_back("request rules"); return 0; };
  loaders.requestPcaBasis = [&] { order.push_back("request basis"); return 0; };
  ScriptedUi ui;
  // Each loader records its call and whether it reports to the commands' ui.
  auto recording = [&](const char* what) {
    // The label is captured by value because the parameter is gone once recording returns; order
    // and ui live until the test ends.
    return [&order, &ui, what](const char* path, ConfigMessages& messages) {
      order.push_back(std::string(what) + " " + path + (&messages == &ui ? "" : " elsewhere"));
      return true;
    };
  };
  loaders.saveSortingRules = recording("save rules");
  loaders.savePcaBasis = recording("save basis");
  loaders.loadSortingRules = recording("load rules");
  loaders.loadPcaBasis = recording("load basis");
  ui.files = {"f"};
  configcmd::SaveSortingRules(ui, loaders);
  configcmd::SavePcaBasis(ui, loaders);
  configcmd::LoadSortingRules(ui, loaders);
  configcmd::LoadPcaBasis(ui, loaders);
  EXPECT_EQ(order, (std::vector<std::string>{"request rules", "save rules f", "request basis", "save basis f",
                                             "load rules f", "load basis f"}));
  ASSERT_EQ(ui.dialogs.size(), 4u);
  EXPECT_EQ(ui.dialogs[0].defaultExtension, "csr");
  EXPECT_EQ(ui.dialogs[1].defaultExtension, "cfsd");
  EXPECT_EQ(ui.dialogs[2].filter, configcmd::kCsrFilter);
  EXPECT_EQ(ui.dialogs[3].filter, configcmd::kCfsdFilter);
}

}  // namespace
