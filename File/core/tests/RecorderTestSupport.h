#pragma once
// What the recorder's tests share: a small instrument in a real instance created by the
// test (two front-end channels in groups 2 and 5, a digital input, a serial input, a
// digital output), packets as the pump puts them into the receive ring, a window that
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
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"

namespace filecore::testing {

using instlib::testing::MakePacket;
using instlib::testing::Packet;

constexpr uint16_t kFrontEnd1 = 1, kFrontEnd2 = 2, kDigitalIn = 3, kSerialIn = 4, kDigitalOut = 5;

template <typename Record>
void MarkPresent(Record& record, uint16_t type) {
  record.header.chid = qzCHID_CONFIG;
  record.header.type = type;
  record.header.dlen = uint16_t((sizeof(Record) - qzPKT_HEADER_SIZE) / 4);
}

// The small instrument of every recorder test, running as instrument 1.
inline void FillSmallInstrument(instlib::testing::TestInstance& instance) {
  auto* cfg = reinterpret_cast<qzCFGBUFF*>(instance.views().cfg);
  auto* status = reinterpret_cast<qzSTATUSBUFF*>(instance.views().status);
  MarkPresent(cfg->sysinfo, qzTYPE_SYSINFO_REPORT);
  cfg->sysinfo.sysfreq = 30000;
  cfg->sysinfo.spikelen = 48;
  cfg->sysinfo.runlevel = qzRUNLEVEL_RUNNING;
  MarkPresent(cfg->procinfo[0], qzTYPE_PROCINFO_REPORT);
  cfg->procinfo[0].proc = 1;
  cfg->procinfo[0].chancount = 8;
  auto group = [&](uint32_t number, const char* label, uint32_t period, std::vector<uint16_t> list) {
    qzPKT_GROUPINFO& g = cfg->groupinfo[0][number - 1];
    MarkPresent(g, qzTYPE_GROUPINFO_REPORT);
    g.proc = 1;
    g.group = number;
    std::strncpy(g.label, label, sizeof g.label - 1);
    g.period = period;
    g.length = uint32_t(list.size());
    for (size_t k = 0; k < list.size(); ++k) g.list[k] = list[k];
  };
  group(2, "1 kS/s", 30, {kFrontEnd1});
  group(5, "30 kS/s", 1, {kFrontEnd1, kFrontEnd2});
  auto channel = [&](uint16_t chan) -> qzPKT_CHANINFO& {
    qzPKT_CHANINFO& c = cfg->chaninfo[chan - 1];
    MarkPresent(c, qzTYPE_CHANINFO_REPORT);
    c.chan = chan;
    c.proc = 1;
    c.bank = 1;
    c.term = chan;
    std::snprintf(c.label, sizeof c.label, "chan%u", unsigned(chan));
    return c;
  };
  for (uint16_t chan : {kFrontEnd1, kFrontEnd2}) {
    qzPKT_CHANINFO& c = channel(chan);
    c.chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP | qzCHAN_FRONTEND;
    c.ainpcaps = qzAINP_SAMPLING | qzAINP_SPIKES;
    c.spkcaps = 0x10001;
    c.physcalin = {-32764, 32764, -8191, 8191, 1, "uV"};
    c.scalin = c.physcalin;
    c.smpgroup = 5;
  }
  channel(kDigitalIn).chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DINP;
  qzPKT_CHANINFO& serial = channel(kSerialIn);
  serial.chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DINP;
  serial.dinpcaps = 0x01;
  channel(kDigitalOut).chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DOUT;
  qzCHANCOUNTS counts{};
  counts.frontEnd = counts.allAnalogIn = 2;
  counts.digitalIn = counts.serial = counts.digitalOut = 1;
  counts.total = 5;
  qzWriteChanCounts(status, counts);
  instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
}

// ---- packets as the pump writes them ----

inline Packet Heartbeat(uint64_t time, uint8_t instrument = 0) {
  return MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 0, {}, time, instrument);
}
// A frame of group 5 (two channels) or group 2 (one channel).
inline Packet GroupFrame(uint16_t group, uint64_t time) {
  const uint32_t samples = uint32_t(time & 0x7FFF);
  return MakePacket(0, group, 1, {samples | (samples << 16)}, time);
}
inline Packet Spike(uint16_t chan, uint16_t unit, uint64_t time) { return MakePacket(chan, unit, 4 + 24, {}, time); }
inline Packet Input(uint16_t chan, uint32_t value, uint64_t time) { return MakePacket(chan, 0, 3, {value, 0, 1}, time); }

// A file-configuration report as another program's request comes back: options, the
// recording flag and, in the long form, the file name and the comment.
inline Packet FileConfig(uint32_t options, uint32_t recording, const std::string& name = {},
                         const std::string& comment = {}) {
  qzPKT_FILECFG record{};
  MarkPresent(record, qzTYPE_FILECFG_REPORT);
  record.options = options;
  record.recording = recording;
  std::memcpy(record.filename, name.data(), std::min(name.size(), sizeof record.filename));
  std::memcpy(record.comment, comment.data(), std::min(comment.size(), sizeof record.comment));
  Packet packet(sizeof record / 4);
  std::memcpy(packet.data(), &record, sizeof record);
  return packet;
}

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

 private:
  Layout layout_;
};

}  // namespace filecore::testing
