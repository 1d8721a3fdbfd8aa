// Comments and log entries that reach the instrument while File records, sent at any
// moment by every kind of sender: the recording window in the test process beside the
// real main program, and its event file read back from the layout tables alone. A reader
// of recordings takes a packet whose time goes back for the start of another segment and
// refuses the file, so every packet must follow the one before it in time, and a comment
// never lies before the time its sender gave it.

#include <QPlainTextEdit>
#include <QPointer>

#include <atomic>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "File/tests/BesideNexora.h"
#include "File/writers/tests/LayoutReader.h"
#include "Optiform/CDlgComment.h"
#include "instlib/qzInstance.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzRecordText.h"
#include "instlib/testing/Requests.h"
#include "platform/kernel/Clock.h"

namespace {

using namespace file_beside_nexora;
using filewriters::testing::EventFileImage;
using filewriters::testing::EventRecord;
using filewriters::testing::ReadEventFile;

constexpr uint16_t kCommentId = 0xFFFF;
constexpr uint16_t kLogId = 0xFFFB;
// In the bytes after a packet's id: a comment's flag, its data and its text; a log
// entry's text.
constexpr size_t kCommentFlag = 1;
constexpr size_t kCommentData = 2;
constexpr size_t kCommentText = 6;
constexpr size_t kLogText = 18;

// The senders of comments: a program's comment request, the comment dialog (the one the
// main program's Add Comment opens), a program's log request, and a program that stopped
// half-way through queueing its comment while another program's comment queued behind it.
enum class Sender { Program, Dialog, Log, Stalled };

struct Sent {
  std::string text;
  bool log = false;
  uint64_t started = 0;  // the time the comment refers to
};

std::string TextAt(const std::vector<uint8_t>& body, size_t offset) {
  if (offset >= body.size()) return {};
  const char* text = reinterpret_cast<const char*>(body.data() + offset);
  return std::string(text, strnlen(text, body.size() - offset));
}

uint32_t U32At(const std::vector<uint8_t>& body, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, body.data() + offset, sizeof value);
  return value;
}

// A comment's or log entry's text, for the messages of the test.
std::string Describe(const EventRecord& p) {
  if (p.id == kCommentId) return "\"" + TextAt(p.body, kCommentText) + "\"";
  if (p.id == kLogId) return "log \"" + TextAt(p.body, kLogText) + "\"";
  return "a spike";
}

class CommentOrder : public FileBesideNexora {
 protected:
  void TearDown() override {
    // The dialogs' library attached its own build of the instrument library.
    Optiform::Detach();
    FileBesideNexora::TearDown();
  }

  void Send(Sender sender) {
    const std::string text = "comment " + std::to_string(sent.size() + 1);
    switch (sender) {
      case Sender::Program: return SendFromProgram(text);
      case Sender::Dialog: return SendFromDialog(text);
      case Sender::Log: return SendLog(text);
      case Sender::Stalled: return SendBehindStalledProgram(text);
    }
  }

  void SendFromProgram(const std::string& text) {
    const uint64_t started = InstrumentTime();
    ASSERT_EQ(qzSetComment(0, 0xFF00FF00, started, text.c_str(), 0), 0);
    sent.push_back({text, false, started});
  }

  void SendFromDialog(const std::string& text) {
    auto* dialog = new CDlgComment(nullptr, "", 0, -1, -1);
    ASSERT_TRUE(dialog->CreateModeless(nullptr));
    const uint64_t opened = dialog->m_nCommentTime;
    QPointer<QWidget> widget = dialog->GetWidget();
    auto* editor = qobject_cast<QPlainTextEdit*>(dialog->GetDlgItem(CDlgComment::kCommentEditId)->GetWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QString::fromStdString(text));
    QTest::keyClick(editor, Qt::Key_Return);  // Enter presses OK
    ASSERT_TRUE(PumpUntil([&] { return widget.isNull(); }));
    sent.push_back({text, false, opened});
  }

  void SendLog(const std::string& text) {
    qzPKT_LOG log{};
    log.header.chid = qzCHID_CONFIG;
    log.header.type = qzTYPE_LOG_SET;
    log.header.dlen = qzLOG_DLEN;
    log.mode = qzLOG_MODE_CONSOLE;
    qzSetFieldText(log.name, "Script");
    qzSetFieldText(log.desc, text);
    ASSERT_EQ(qzSendPacket(&log.header, 0), 0);
    sent.push_back({text, true, 0});
  }

  // The stalled program read the instrument's time and reserved its slot, then stopped
  // for a few ticks; the comment sent meanwhile waits behind it.
  void SendBehindStalledProgram(const std::string& text) {
    const std::string stalledText = text + " stalled";
    instlib::testing::StalledComment stalled(stalledText);
    ASSERT_TRUE(stalled.Reserved());
    sent.push_back({stalledText, false, stalled.ReadAt()});
    SendFromProgram(text);
    // A few ticks; well within the time after which the pump drops a slot left unpublished.
    PumpUntil([&] { return InstrumentTime() >= stalled.ReadAt() + 5 * kTick; }, 500);
    EXPECT_TRUE(stalled.Publish());
  }

  void StartRecording(int fileType) {
    sent.clear();
    folder = env.folder() + "/data" + std::to_string(fileType);
    std::filesystem::create_directories(folder);
    filecore::FileSettings settings;
    settings.fileType = fileType;
    Open(Layout::Files, settings);
    Click(IDC_START);
    ASSERT_TRUE(Recorder().Recording());
    ASSERT_TRUE(Pass(0.3));
  }

  void StopAndCheck() {
    // Every echo has come and been read before the stop.
    const uint64_t settled = InstrumentTime() + 10 * kTick;
    ASSERT_TRUE(PumpUntil([&] { return Recorder().CurrentInstrumentTime() >= settled; }, 60000));
    Click(IDC_STOP);
    ASSERT_FALSE(Recorder().Recording());
    window->EndRecorderWindow();
    window.reset();
    CheckEventFile(folder + "/datafile001.nev");
  }

  // Records in the file format, sending at moments drawn from a fixed seed: some at
  // once after the instrument's time moved, the others after a pause of up to 120 ms.
  void RecordWithComments(int fileType) {
    SCOPED_TRACE(fileType == 3 ? "3.0" : "2.3");
    StartRecording(fileType);
    if (HasFatalFailure()) return;

    std::mt19937 random(83u + unsigned(fileType));
    constexpr Sender kSenders[] = {Sender::Program, Sender::Dialog, Sender::Log, Sender::Stalled};
    for (int k = 0; k < 32; ++k) {
      if (random() % 2) {
        const uint64_t now = InstrumentTime();
        ASSERT_TRUE(PumpUntil([&] { return InstrumentTime() != now; }, 60000));
      } else {
        PumpFor(int(random() % 120));
      }
      Send(kSenders[k % 4]);
      if (HasFatalFailure()) return;
    }
    StopAndCheck();
  }

  // Records while senders on threads of their own read the instrument's time the moment it
  // lies inside a tick (its samples are coming into the ring) and send a comment begun then
  // at once, racing the instrument's tick.
  void RecordWithRacingSenders(int fileType) {
    SCOPED_TRACE(fileType == 3 ? "3.0" : "2.3");
    StartRecording(fileType);
    if (HasFatalFailure()) return;
    constexpr int kSendersAtOnce = 3, kEach = 12;
    std::vector<Sent> racing[kSendersAtOnce];
    std::atomic<int> finished{0}, insideTick{0};
    std::vector<std::thread> senders;
    for (int n = 0; n < kSendersAtOnce; ++n)
      senders.emplace_back([&, n] {
        // A loaded machine seldom lets a sender look while a tick's samples come in: after 20
        // seconds the rest go at whatever time they read, which must hold all the same.
        const int64_t racingUntil = platform::MonotonicNs() + 20'000'000'000;
        const int64_t deadline = racingUntil + 60'000'000'000;
        for (uint64_t last = 0; racing[n].size() < kEach && platform::MonotonicNs() < deadline;) {
          const uint64_t now = InstrumentTime();
          const bool inside = now % kTick != 0;
          if (now == last || (!inside && platform::MonotonicNs() < racingUntil)) {
            std::this_thread::yield();
            continue;
          }
          const std::string text = "racing " + std::to_string(n) + "." + std::to_string(racing[n].size());
          if (qzSetComment(0, 0xFF0000FF, now, text.c_str(), 0) == 0) {
            racing[n].push_back({text, false, now});
            if (inside) ++insideTick;
          }
          last = now;
        }
        ++finished;
      });
    PumpUntil([&] { return finished == kSendersAtOnce; }, 150000);
    for (std::thread& sender : senders) sender.join();
    for (const auto& own : racing) {
      EXPECT_EQ(own.size(), size_t(kEach));
      sent.insert(sent.end(), own.begin(), own.end());
    }
    // Every comment is checked whatever time it read; a run that caught no tick half written
    // (a machine too loaded to let a sender look then) says so.
    if (insideTick == 0) std::cout << "no sender read the time while a tick's samples came in\n";
    StopAndCheck();
  }

  void CheckEventFile(const std::string& path) {
    const EventFileImage image = ReadEventFile(path);
    ASSERT_EQ(image.problem, "");
    EXPECT_EQ(image.trailing, 0u);
    const uint64_t mask = image.v30 ? ~uint64_t{0} : 0xFFFFFFFFu;
    std::vector<std::string> comments, logs;
    size_t spikes = 0;
    for (size_t k = 0; k < image.packets.size(); ++k) {
      const EventRecord& p = image.packets[k];
      if (k > 0 && p.time < image.packets[k - 1].time)
        ADD_FAILURE() << "packet " << k << " (id " << std::hex << p.id << std::dec << ") at " << p.time
                      << " follows one at " << image.packets[k - 1].time << ": " << Describe(p);
      if (p.id >= 1 && p.id < kLogId) ++spikes;
      if (p.id == kLogId) logs.push_back(TextAt(p.body, kLogText));
      if (p.id != kCommentId) continue;
      const std::string text = TextAt(p.body, kCommentText);
      if (p.body[kCommentFlag] == 0) {
        comments.push_back(text);
        continue;
      }
      // The second packet of a comment: the time since the time the sender gave it.
      for (const Sent& s : sent) {
        if (s.text != text) continue;
        EXPECT_GE(p.time, s.started) << text << ": before the time its sender read";
        EXPECT_EQ(U32At(p.body, kCommentData), uint32_t((p.time - s.started) & mask)) << text;
      }
    }
    EXPECT_GT(spikes, 1000u) << "the instrument's spikes are around the comments";
    std::vector<std::string> sentComments, sentLogs;
    for (const Sent& s : sent) (s.log ? sentLogs : sentComments).push_back(s.text);
    std::sort(comments.begin(), comments.end());
    std::sort(sentComments.begin(), sentComments.end());
    std::sort(logs.begin(), logs.end());
    std::sort(sentLogs.begin(), sentLogs.end());
    EXPECT_EQ(comments, sentComments);
    EXPECT_EQ(logs, sentLogs);
  }

  std::vector<Sent> sent;
};

TEST_F(CommentOrder, CommentsFromEverySenderLandInTimeOrder) {
  for (const int fileType : {2, 3}) {
    RecordWithComments(fileType);
    if (HasFatalFailure()) return;
  }
}

// The instrument stamps a comment with the newest time it has sent, so a sender that read
// the ring's time in the middle of a tick, just before sending, finds its comment at or after
// that time: the time since the comment was begun is never negative (in 2.3 it would wrap
// to some four thousand million).
TEST_F(CommentOrder, CommentsOfSendersRacingTheTickNeverLieBeforeTheTimeTheyRead) {
  for (const int fileType : {2, 3}) {
    RecordWithRacingSenders(fileType);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
