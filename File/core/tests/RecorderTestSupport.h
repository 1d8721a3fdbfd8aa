#pragma once
// What the recorder's tests share: the small instrument (SmallInstrument.h), a window that
// records what the recorder asks of it, and a recorder over both.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "File/core/FileNames.h"
#include "File/core/Recorder.h"
#include "File/core/tests/SmallInstrument.h"

namespace filecore::testing {

// ---- a window that records ----

struct ShownBox {
  std::string text, caption;
  unsigned type;
};

class FakeWindow : public IRecorderWindow {
 public:
  RecorderForm form;   // what the controls hold
  RecorderView view;
  std::vector<ShownBox> boxes;
  std::deque<int> answers;  // for questions; a box without an answer gives its first button
  int deferredPosts = 0;
  std::vector<std::pair<Notice, std::string>> notices;
  StorageAlertState alert;
  std::vector<AlertCommand> alertCommands;
  std::map<unsigned, unsigned> timers;  // id -> period
  int flashes = 0;
  bool ended = false;
  int boxesEnded = 0;  // EndMessageBoxes calls
  // Runs inside each message box, as a modal box's event loop would run other messages.
  std::function<void()> insideBox;

  void ReadForm(RecorderForm& into) override { into = form; }
  void ShowForm(const RecorderForm& shown) override { form = shown; }
  void ShowView(const RecorderView& shown) override { view = shown; }
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    boxes.push_back({text, caption, type});
    if (insideBox) insideBox();
    if (answers.empty()) return (type & 0xF) == box::kYesNo ? box::kYes : 1;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void PostDeferred() override { ++deferredPosts; }
  void ShowNotice(Notice notice, const std::string& text) override { notices.emplace_back(notice, text); }
  StorageAlertState GetStorageAlert() const override { return alert; }
  void SetStorageAlert(AlertCommand command) override {
    alertCommands.push_back(command);
    if (command == AlertCommand::Create) alert.exists = true;
    if (command == AlertCommand::Show) alert.visible = true;
    if (command == AlertCommand::Hide) alert.visible = false;
  }
  void SetTimer(unsigned id, unsigned ms) override { timers[id] = ms; }
  void KillTimer(unsigned id) override { timers.erase(id); }
  void Flash() override { ++flashes; }
  void SetFocus(Focus) override {}
  void EndWindow() override { ended = true; }
  void EndMessageBoxes() override { ++boxesEnded; }

  bool Told(const std::string& text) const {
    for (const ShownBox& b : boxes)
      if (b.text == text) return true;
    return false;
  }
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- the recorder over a test instance ----

class RecorderTest : public ::testing::Test {
 public:
  explicit RecorderTest(Layout layout = Layout::Files) : layout_(layout) {
    FillSmallInstrument(instance);
    folder = instance.environment().folder() + "/data";
    std::filesystem::create_directories(folder);
    logFile = instance.environment().folder() + "/log/LogFile.log";
  }

  // Services that write no configuration files and see plenty of free space.
  RecorderServices Services() {
    RecorderServices s = DefaultRecorderServices();
    s.writeConfiguration = [this](const std::string& path, std::function<void(bool)> done) {
      configurations.push_back(path);
      done(configurationWorks);
    };
    s.saveSortingRules = [this](const std::string& path, ConfigMessages&) {
      sortingRules.push_back(path);
      return true;
    };
    s.freeSpace = [this](const std::string& folder) -> std::optional<uint64_t> {
      queriedFolders.push_back(folder);
      return freeSpace;
    };
    s.monotonicNs = [this] { return monotonicNs; };
    return s;
  }

  Recorder& Open(FileSettings settings = {}, const FileCommandLine& commandLine = {}) {
    settings.filePath = folder;
    settings.folderPath = folder;
    RecorderSetup setup;
    setup.layout = layout_;
    setup.logFileName = logFile;
    setup.cartType = "research";
    setup.computerName = "bench-pc";
    recorder = std::make_unique<Recorder>(window, setup, Services());
    recorder->Open(settings, commandLine);
    instance.DrainGlobal();
    return *recorder;
  }

  // A tick of the main program with these packets, and the data message it wakes.
  void Tick(const std::vector<Packet>& packets) {
    for (const Packet& p : packets) instance.Inject(p);
    instance.Tick();
    Deliver(qzRESULT_OK);
  }
  // One wait result, then whatever the recorder left for a dispatch of its own.
  void Deliver(int code) {
    recorder->OnWait(code);
    RunDeferred();
  }
  void RunDeferred() {
    while (window.deferredPosts > 0) {
      window.deferredPosts = 0;
      recorder->RunDeferred();
    }
  }
  // `seconds` of 10 ms ticks, each with its heartbeat and 300 frames of group 5.
  void Record(double seconds) {
    const int ticks = int(seconds * 100);
    for (int k = 0; k < ticks; ++k) {
      std::vector<Packet> packets;
      for (int f = 0; f < 300; ++f) packets.push_back(GroupFrame(5, time_ + f));
      time_ += 300;
      packets.push_back(Heartbeat(time_));
      Tick(packets);
    }
  }
  void Second() { recorder->OnTimer(kTimerSecond); RunDeferred(); }

  // The file-configuration requests the recorder sent: (options, recording flag).
  std::vector<std::pair<uint32_t, uint32_t>> Reports() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const Packet& p : instance.DrainGlobal()) {
      const auto* h = instlib::testing::Header(p);
      if (h->type != qzTYPE_FILECFG_SET) continue;
      const auto* record = reinterpret_cast<const qzPKT_FILECFG*>(p.data());
      out.emplace_back(record->options, record->recording);
    }
    return out;
  }

  std::string LogText() const { return ReadText(logFile); }

  instlib::testing::TestInstance instance;
  FakeWindow window;
  std::unique_ptr<Recorder> recorder;
  std::string folder, logFile;
  std::vector<std::string> configurations, sortingRules, queriedFolders;
  bool configurationWorks = true;
  std::optional<uint64_t> freeSpace = uint64_t{500} << 30;
  uint64_t time_ = 1000;
  int64_t monotonicNs = 0;  // the recorder's clock for writing its files out

 private:
  Layout layout_;
};

}  // namespace filecore::testing
