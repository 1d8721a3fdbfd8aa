// The recorder with plain files: start, pause, resume and stop with their reports and
// log lines, naming, refusals, the overwrite question, the critical-load restart and the
// file name on the serial port.

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "File/core/tests/RecorderTestSupport.h"
#include "File/writers/tests/LayoutReader.h"
#include "instlib/testing/ChildProcess.h"

namespace filecore::testing {
namespace {

using filewriters::testing::ReadContinuousFile;
using filewriters::testing::ReadEventFile;
using Report = std::pair<uint32_t, uint32_t>;

class FilesRecorder : public RecorderTest {};

TEST_F(FilesRecorder, StartPauseResumeStopReportAndNumberTheSets) {
  Recorder& r = Open();
  EXPECT_EQ(r.Form().fileName, folder + "/datafile");
  EXPECT_EQ(r.View().pathDisplay, folder + "/datafile001.nev or .ns*");
  r.OnStartButton();
  ASSERT_TRUE(r.Recording());
  EXPECT_EQ(r.CurrentBasePath(), folder + "/datafile001");
  EXPECT_EQ(window.view.title, "File Storage - R E C O R D I N G");
  EXPECT_TRUE(window.view.startChecked && !window.view.startEnabled && window.view.stopEnabled);
  // The creation and the start both report: a start reports twice.
  EXPECT_EQ(Reports(), (std::vector<Report>{{2, 1}, {2, 1}}));

  Record(1.0);
  EXPECT_EQ(Reports(), (std::vector<Report>{{1, 1}}));  // the keep-alive of the 80th heartbeat
  r.OnPauseButton();
  EXPECT_TRUE(r.Paused());
  EXPECT_EQ(window.view.title, "File Storage - Recording P A U S E D");
  Record(0.5);  // nothing of it is written
  r.OnPauseButton();
  EXPECT_FALSE(r.Paused());
  Record(1.0);
  r.OnStopButton();
  EXPECT_FALSE(r.Recording());
  EXPECT_EQ(Reports(), (std::vector<Report>{{9, 0}, {2, 0}, {1, 1}, {3, 0}}));
  EXPECT_EQ(window.form.fileNumber, "002");
  EXPECT_EQ(window.view.title, "File Storage");

  // Two data packets, one per stretch of recording, whose lengths match the time.
  const auto data = ReadContinuousFile(folder + "/datafile001.ns5");
  ASSERT_EQ(data.problem, "");
  EXPECT_EQ(data.channels, 2u);
  ASSERT_EQ(data.runs.size(), 2u);
  EXPECT_EQ(data.runs[0].count, 30000u);
  EXPECT_EQ(data.runs[1].count, 30000u);
  EXPECT_EQ(data.runs[1].time, data.runs[0].time + 30000 + 15000);
  const auto events = ReadEventFile(folder + "/datafile001.nev");
  ASSERT_EQ(events.problem, "");
  std::vector<uint8_t> states;  // recording states: started, paused, resumed, stopped
  for (const auto& p : events.packets)
    if (p.id == 0xFFF9) states.push_back(p.body[0]);
  EXPECT_EQ(states, (std::vector<uint8_t>{0, 2, 3, 1}));

  const std::string log = LogText();
  size_t at = 0;
  for (const char* line : {"Patient Data Save started!", "NXX files Split!", "Patient Data Save paused!",
                           "Patient Data Save stopped!"}) {
    at = log.find(line, at);
    EXPECT_NE(at, std::string::npos) << line;
  }

  // "New Session" while idle only moves the number on.
  r.OnNewSession();
  EXPECT_EQ(window.form.fileNumber, "003");
  EXPECT_FALSE(std::filesystem::exists(folder + "/datafile002.nev"));
}

TEST_F(FilesRecorder, TheCommandLineStartsAtTheFirstDataMessage) {
  FileCommandLine line = FileCommandLine::Parse({"File", "--start", "--filename", folder + "/rec/x.nev", "--comment", "test"});
  Recorder& r = Open({}, line);
  EXPECT_FALSE(r.Recording());
  EXPECT_EQ(r.Form().fileName, folder + "/rec/x");
  EXPECT_EQ(r.Form().description, "test");
  Tick({Heartbeat(time_)});
  ASSERT_TRUE(r.Recording());
  EXPECT_EQ(r.CurrentBasePath(), folder + "/rec/x001");
  EXPECT_NE(LogText().find("Patient Data Save started from command line!"), std::string::npos);
}

TEST_F(FilesRecorder, RefusesNamesWithParentFoldersOrControlCharacters) {
  Recorder& r = Open({}, FileCommandLine::Parse({"File", "--start", "--filename", folder + "/../escape"}));
  RunDeferred();
  EXPECT_TRUE(window.Told(RefusedNameText(folder + "/../escape")));
  Tick({Heartbeat(time_)});
  EXPECT_FALSE(r.Recording());

  // From another program: the request changes nothing and starts nothing.
  Tick({FileConfig(qzFILECFG_COMMAND, 1, "/tmp/a\tb", "c")});
  EXPECT_FALSE(r.Recording());
  EXPECT_EQ(r.Form().fileName, folder + "/datafile");
  Tick({FileConfig(qzFILECFG_COMMAND, 1, folder + "/ok", "a\x01")});
  EXPECT_FALSE(r.Recording());
  EXPECT_NE(window.view.statusLine.find("was refused"), std::string::npos);
}

TEST_F(FilesRecorder, ARequestNamesAndStartsAndAStopRequestInABatchLeavesTheRestUnread) {
  Recorder& r = Open();
  Tick({FileConfig(qzFILECFG_COMMAND, 1, folder + "/req/run.ns5", "from the main program")});
  ASSERT_TRUE(r.Recording());
  EXPECT_EQ(r.CurrentBasePath(), folder + "/req/run001");
  EXPECT_EQ(r.WriterState().description, "from the main program");
  EXPECT_NE(LogText().find("started Programmatically!"), std::string::npos);

  std::vector<Packet> batch = {GroupFrame(5, time_), FileConfig(qzFILECFG_COMMAND, 0)};
  for (int k = 0; k < 10; ++k) batch.push_back(Heartbeat(time_ + k));
  const uint32_t heartbeats = r.MeasuredSpikeLoad().heartbeats;
  Tick(batch);
  EXPECT_FALSE(r.Recording());
  EXPECT_EQ(r.MeasuredSpikeLoad().heartbeats, heartbeats);  // the ten were not read
  Deliver(qzRESULT_OK);
  EXPECT_EQ(r.MeasuredSpikeLoad().heartbeats, heartbeats + 10);
  EXPECT_NE(LogText().find("stopped Programmatically!"), std::string::npos);
}

TEST_F(FilesRecorder, ABlockedStartOrResumeIsRefusedWithItsMessage) {
  Recorder& r = Open();
  auto* status = reinterpret_cast<qzSTATUSBUFF*>(instance.views().status);
  qzRaiseRecordingBlock(status);
  r.OnStartButton();
  EXPECT_FALSE(r.Recording());
  EXPECT_TRUE(window.Told(kBlockedText));
  EXPECT_FALSE(window.view.startChecked);
  qzLowerRecordingBlock(status);
  r.OnStartButton();
  r.OnPauseButton();
  qzRaiseRecordingBlock(status);
  window.boxes.clear();
  r.OnPauseButton();
  EXPECT_TRUE(r.Paused());
  EXPECT_TRUE(window.Told(kBlockedText));
  EXPECT_TRUE(window.view.pauseChecked);
}

// A program killed while it held recording back (by SIGKILL: it lowered nothing) holds
// it no longer: the recorder that finds the block gives back what ended programs held
// before it refuses, and a block a running program holds still refuses.
TEST_F(FilesRecorder, ABlockHeldByAKilledProgramNoLongerRefusesAStart) {
  Recorder& r = Open();
  const auto holder = [] {
    return std::make_unique<instlib::testing::ChildProcess>([] {
      if (qzOpen(0, 0) != 0) return 1;
      qzRaiseRecordingBlock(qzGetStatusBuffer(0));
      instlib::testing::ChildProcess::SignalReady();
      for (;;) pause();
    });
  };
  auto running = holder();
  auto killed = holder();
  ASSERT_TRUE(running->WaitReady() && killed->WaitReady());
  killed->Kill(SIGKILL);
  killed->Wait();
  r.OnStartButton();
  EXPECT_FALSE(r.Recording());
  EXPECT_TRUE(window.Told(kBlockedText));

  running->Kill(SIGKILL);
  running->Wait();
  window.boxes.clear();
  r.OnStartButton();
  EXPECT_TRUE(r.Recording());
  EXPECT_TRUE(window.boxes.empty());
}

TEST_F(FilesRecorder, NoStartWithoutARunningInstrumentOrWithNothingChosen) {
  Recorder& r = Open();
  instance.SetInstrumentState(1, qzINSTRUMENT_SILENT);
  r.OnStartButton();
  EXPECT_FALSE(r.Recording());
  EXPECT_TRUE(window.Told(kNoInstrumentText));
  EXPECT_FALSE(std::filesystem::exists(folder + "/datafile001.nev"));
  EXPECT_TRUE(Reports().empty());

  instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
  for (int row = 0; row < 10; ++row) r.OnFileOptionChanged(row, false);
  r.OnStartButton();
  EXPECT_FALSE(r.Recording());
  EXPECT_TRUE(window.Told(kNothingSelectedText));
  EXPECT_EQ(window.view.title, "File Storage");
}

TEST_F(FilesRecorder, AnExistingSetIsOverwrittenOnlyWhenTheOperatorSaysSo) {
  Recorder& r = Open();
  std::ofstream(folder + "/datafile001.ns2") << "older";
  window.answers = {box::kNo};
  r.OnStartButton();
  EXPECT_FALSE(r.Recording());
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, folder + "/datafile001.n*\n\nalready exists. Overwrite?");
  EXPECT_EQ(window.boxes[0].caption, "Query");
  EXPECT_FALSE(r.TriggerLatch());
  window.answers = {box::kYes};
  r.OnStartButton();
  EXPECT_TRUE(r.Recording());
}

TEST_F(FilesRecorder, DataMessagesWaitWhileAQuestionIsOpen) {
  Recorder& r = Open();
  std::ofstream(folder + "/datafile001.nev") << "older";
  // The question's own event loop delivers a data message and the main program's end.
  window.insideBox = [&] {
    instance.Inject(FileConfig(qzFILECFG_CLOSE, 0));
    instance.Tick();
    EXPECT_FALSE(r.OnWait(qzRESULT_OK));
    EXPECT_FALSE(r.OnWait(qzRESULT_NO_MAIN_PROGRAM));
    EXPECT_FALSE(window.ended);
  };
  r.OnStartButton();
  window.insideBox = nullptr;
  ASSERT_TRUE(r.Recording());  // the start ran to its end
  EXPECT_FALSE(window.ended);
  RunDeferred();               // then the close the main program asked for
  EXPECT_TRUE(window.ended);
}

TEST_F(FilesRecorder, CriticalLoadRestartsTheFilesWithACommentAtTheInstrumentTime) {
  Recorder& r = Open();
  r.OnStartButton();
  Record(0.5);
  const uint64_t now = r.CurrentInstrumentTime();
  ASSERT_GT(now, 0u);
  Reports();
  instlib::client::DrainResult critical;
  critical.level = qzLOC_CRITICAL;
  EXPECT_FALSE(static_cast<instlib::client::IPacketSink&>(r).OnDrainBegins(critical));
  EXPECT_TRUE(r.Recording());
  EXPECT_FALSE(r.Paused());
  EXPECT_EQ(Reports(), (std::vector<Report>{{9, 0}, {2, 0}}));
  ASSERT_EQ(window.notices.size(), 1u);
  EXPECT_EQ(window.notices[0].second, CriticalLoadNotice(Layout::Files));
  r.OnStopButton();
  const auto events = ReadEventFile(folder + "/datafile001.nev");
  bool found = false;
  for (const auto& p : events.packets)
    if (p.id == 0xFFFF && std::string(p.body.begin() + 6, p.body.begin() + 27) == "critical load restart") {
      EXPECT_EQ(p.time, now);
      found = true;
    }
  EXPECT_TRUE(found);
  EXPECT_NE(LogText().find("Recording Restarted!"), std::string::npos);
}

// The restart's pause writes out every packet held, the spikes of a tick that the last
// pass read before that tick's heartbeat among them. What the recorder then stamps itself
// with the last heartbeat's time (its resume and its comment) still follows them: the
// event file stays in time order, 2.3 and 3.0.
TEST_F(FilesRecorder, ARestartAfterSpikesReadAheadOfTheirHeartbeatKeepsTheEventsInTimeOrder) {
  for (const int fileType : {2, 3}) {
    SCOPED_TRACE(fileType);
    FileSettings settings;
    settings.fileType = fileType;
    Recorder& r = Open(settings);
    r.OnStartButton();
    const std::string events = r.CurrentBasePath() + ".nev";
    Record(0.3);
    const uint64_t heartbeat = r.CurrentInstrumentTime();
    Tick({Spike(kFrontEnd1, 1, heartbeat + 40), Spike(kFrontEnd2, 1, heartbeat + 190)});
    instlib::client::DrainResult critical;
    critical.level = qzLOC_CRITICAL;
    EXPECT_FALSE(static_cast<instlib::client::IPacketSink&>(r).OnDrainBegins(critical));
    ASSERT_TRUE(r.Recording());
    Record(0.3);
    r.OnStopButton();

    const auto image = ReadEventFile(events);
    ASSERT_EQ(image.problem, "");
    size_t comments = 0;
    for (size_t k = 0; k < image.packets.size(); ++k) {
      if (k > 0) {
        EXPECT_LE(image.packets[k - 1].time, image.packets[k].time) << "packet " << k;
      }
      comments += image.packets[k].id == 0xFFFF ? 1 : 0;
    }
    EXPECT_EQ(comments, 2u);  // the restart's comment, as its two records
  }
}

// File stops for five seconds while it records at real rates (each tick of the instrument
// brings the spikes of the tick before, the later channel's first, then 300 frames and the
// heartbeat); what came meanwhile lies unread, and the drain finds the load critical. The
// restart skips it: the pause keeps the time of the last data before it, while the resume
// (3.0) and the restart's comment, both its records, carry the time of the first data after
// it, the earliest spike, and lie just before it in the event file; the continuous file's
// next data packet starts at its first frame. A reader finds each stretch where its data is.
// Without spikes after the restart, its first frame marks it.
TEST_F(FilesRecorder, ACriticalLoadRestartMarksTheResumeWhereItsDataStarts) {
  const auto recordAtRealRates = [&](double seconds, bool spikes) {
    for (int k = 0; k < int(seconds * 100); ++k) {
      std::vector<Packet> packets;
      if (spikes) packets = {Spike(kFrontEnd1, 1, time_ - 260), Spike(kFrontEnd2, 1, time_ - 290)};
      for (int f = 0; f < 300; ++f) packets.push_back(GroupFrame(5, time_ + f));
      time_ += 300;
      packets.push_back(Heartbeat(time_));
      Tick(packets);
    }
  };
  struct Case {
    int fileType;
    bool spikesAfter;
  };
  for (const Case c : {Case{2, true}, Case{3, true}, Case{2, false}, Case{3, false}}) {
    const int fileType = c.fileType;
    SCOPED_TRACE(std::to_string(fileType) + (c.spikesAfter ? " with spikes" : " without spikes"));
    FileSettings settings;
    settings.fileType = fileType;
    Recorder& r = Open(settings);
    r.OnStartButton();
    const std::string base = r.CurrentBasePath();
    recordAtRealRates(0.5, true);
    const uint64_t lastHeartbeat = time_;
    for (int k = 0; k < 500; ++k) {  // five seconds nobody reads
      instance.Inject(GroupFrame(5, time_));
      time_ += 300;
      instance.Inject(Heartbeat(time_));
      instance.Tick();
    }
    instlib::client::DrainResult critical;
    critical.level = qzLOC_CRITICAL;
    EXPECT_FALSE(static_cast<instlib::client::IPacketSink&>(r).OnDrainBegins(critical));
    ASSERT_TRUE(r.Recording());
    const uint64_t firstFrame = time_, firstData = c.spikesAfter ? time_ - 290 : firstFrame;
    recordAtRealRates(0.5, c.spikesAfter);
    r.OnStopButton();

    const auto events = ReadEventFile(base + ".nev");
    ASSERT_EQ(events.problem, "");
    std::vector<std::pair<uint8_t, uint64_t>> states;  // recording states (3.0) and their times
    std::vector<uint64_t> comments;
    size_t resumedAt = events.packets.size();
    for (size_t k = 0; k < events.packets.size(); ++k) {
      const auto& p = events.packets[k];
      if (p.id == 0xFFF9) states.emplace_back(p.body[0], p.time);
      if (p.id == 0xFFF9 && p.body[0] == 3) resumedAt = k;
      if (p.id == 0xFFFF) {
        comments.push_back(p.time);
        if (fileType == 2 && resumedAt == events.packets.size()) resumedAt = k;
      }
    }
    EXPECT_EQ(comments, (std::vector<uint64_t>{firstData, firstData}));
    if (fileType == 3) {
      ASSERT_EQ(states.size(), 4u);
      EXPECT_EQ(states[1], std::make_pair(uint8_t{2}, lastHeartbeat));
      EXPECT_EQ(states[2], std::make_pair(uint8_t{3}, firstData));
    }
    // Every spike before the restart's marks belongs before the stop; every one after them
    // to the data after it.
    ASSERT_LT(resumedAt, events.packets.size());
    for (size_t k = 0; k < events.packets.size(); ++k) {
      const auto& p = events.packets[k];
      if (p.id != kFrontEnd1 && p.id != kFrontEnd2) continue;
      if (k < resumedAt)
        EXPECT_LT(p.time, lastHeartbeat) << "spike " << k;
      else
        EXPECT_GE(p.time, firstData) << "spike " << k;
    }
    const auto data = ReadContinuousFile(base + ".ns5");
    ASSERT_EQ(data.problem, "");
    ASSERT_EQ(data.runs.size(), 2u);
    EXPECT_EQ(data.runs[1].time, firstFrame);
  }
}

// A comment the main program sends while recording reaches the event file once: the file
// keeps a comment as two records of its time, its colour (flag 0) and the time since it was
// begun (flag 1), each with the text.
TEST_F(FilesRecorder, AReceivedCommentIsKeptOnceAsItsColourAndItsElapsedTime) {
  Recorder& r = Open();
  r.OnStartButton();
  Record(0.1);
  const uint64_t at = time_;
  qzPKT_COMMENT comment{};
  comment.header.time = at;
  comment.header.chid = qzCHID_CONFIG;
  comment.header.type = qzTYPE_COMMENT_REPORT;
  comment.header.dlen = (sizeof comment - qzPKT_HEADER_SIZE) / 4;
  comment.timeStarted = at - 90;
  comment.rgba = 0xFF00FF00;
  qzSetFieldText(comment.comment, "note");
  Packet packet(sizeof comment / 4);
  std::memcpy(packet.data(), &comment, sizeof comment);
  Tick({packet});
  Record(0.1);
  r.OnStopButton();

  const auto events = ReadEventFile(folder + "/datafile001.nev");
  ASSERT_EQ(events.problem, "");
  std::vector<std::pair<uint8_t, uint32_t>> records;  // flag, data
  for (const auto& p : events.packets) {
    if (p.id != 0xFFFF) continue;
    EXPECT_EQ(p.time, at);
    EXPECT_EQ(std::string(p.body.begin() + 6, p.body.begin() + 11), std::string("note", 5));
    uint32_t data = 0;
    std::memcpy(&data, p.body.data() + 2, sizeof data);
    records.emplace_back(p.body[1], data);
  }
  EXPECT_EQ(records, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 0xFF00FF00}, {1, 90}}));
}

TEST_F(FilesRecorder, EachPassWritesTheFilesOutOnceTheirPeriodIsDue) {
  Recorder& r = Open();
  r.OnStartButton();
  ASSERT_TRUE(r.Recording());
  const std::string data = folder + "/datafile001.ns5";
  Record(0.05);  // the first pass writes out at once
  const auto onDisk = [&] { return std::filesystem::file_size(data); };
  const uintmax_t first = onDisk();
  EXPECT_GT(first, 0u);
  // Within the period the data waits in the writer's buffer.
  monotonicNs = filewriters::CNevFile::kFlushPeriodNs - 1;
  Record(0.05);
  EXPECT_EQ(onDisk(), first);
  // The next pass after the period writes everything out: a killed recording keeps it.
  monotonicNs = filewriters::CNevFile::kFlushPeriodNs;
  Tick({Heartbeat(time_)});
  const uintmax_t flushed = onDisk();
  EXPECT_GT(flushed, first);
  r.OnStopButton();
  EXPECT_EQ(onDisk(), flushed);  // closing the file added nothing that was still held back
}

TEST_F(FilesRecorder, SixThousandPacketsAreReadAsFiveThousandThenTheRest) {
  Recorder& r = Open();
  for (int k = 0; k < 6000; ++k) instance.Inject(Heartbeat(time_ + k));
  instance.Tick();
  Deliver(qzRESULT_OK);
  EXPECT_EQ(r.MeasuredSpikeLoad().heartbeats, 5000u);
  Deliver(qzRESULT_OK);
  EXPECT_EQ(r.MeasuredSpikeLoad().heartbeats, 6000u);
}

TEST_F(FilesRecorder, SpikesOfTheNoiseUnitAreLeftOutOnlyWithRemoveNoise) {
  for (bool removeNoise : {false, true}) {
    SCOPED_TRACE(removeNoise);
    FileSettings settings;
    settings.removeNoise = removeNoise;
    Recorder& r = Open(settings);
    r.OnStartButton();
    Tick({Spike(kFrontEnd1, 1, time_), Spike(kFrontEnd2, 255, time_ + 1), Spike(kFrontEnd1, 0, time_ + 2)});
    EXPECT_EQ(r.SpikesWritten(), removeNoise ? 2u : 3u);
    r.OnStopButton();
  }
}

TEST_F(FilesRecorder, WithoutExternalEventsInputsAreNeitherWrittenNorObeyed) {
  FileSettings settings;
  settings.remote.enabled = true;
  settings.remote.stop = {0x00FF, 0x0041, kRemoteSerial};
  Recorder& r = Open(settings);
  r.OnFileOptionChanged(1, false);
  r.OnStartButton();
  Tick({Input(kDigitalIn, 7, time_), Input(kSerialIn, 0x41, time_ + 1)});
  EXPECT_TRUE(r.Recording());
  EXPECT_EQ(r.PacketsWritten(), 0u);
  r.OnStopButton();
  r.OnFileOptionChanged(1, true);
  r.OnStartButton();
  Tick({Input(kDigitalIn, 7, time_)});
  EXPECT_EQ(r.PacketsWritten(), 1u);
  Tick({Input(kSerialIn, 0x1241, time_ + 1)});
  EXPECT_FALSE(r.Recording());
}

TEST_F(FilesRecorder, RemoteRulesStartPauseResumeAndStopWithTheirLatch) {
  FileSettings settings;
  settings.remote.enabled = true;
  settings.remote.start = {0x0001, 0x0001, kRemoteDigital};
  settings.remote.pauseOn = {0x0002, 0x0002, kRemoteDigital};
  settings.remote.pauseOff = {0x0004, 0x0004, kRemoteDigital};
  settings.remote.stop = {0x00FF, 0x0041, kRemoteSerial};
  Recorder& r = Open(settings);
  Tick({Input(kDigitalIn, 0x0003, time_)});
  ASSERT_TRUE(r.Recording());
  EXPECT_TRUE(r.TriggerLatch());
  EXPECT_NE(LogText().find("started via Remote Control!"), std::string::npos);
  Tick({Input(kDigitalIn, 0x0002, time_ + 1)});
  EXPECT_TRUE(r.Paused());
  // The latch of the remote start stays over a pause of plain files.
  Tick({Input(kDigitalIn, 0x0004, time_ + 2)});
  EXPECT_TRUE(r.Paused());
  Tick({Input(kSerialIn, 0x0041, time_ + 3)});
  EXPECT_FALSE(r.Recording());
  EXPECT_FALSE(r.TriggerLatch());

  // Started by the button, the latch is free: Pause Off resumes and writes its input.
  r.OnStartButton();
  Tick({Input(kDigitalIn, 0x0002, time_ + 4)});
  const uint32_t before = r.PacketsWritten();
  Tick({Input(kDigitalIn, 0x0004, time_ + 5)});
  EXPECT_FALSE(r.Paused());
  EXPECT_EQ(r.PacketsWritten(), before + 1);
  // Start and Stop on one packet while idle: started, then stopped.
  r.OnStopButton();
  settings.remote.stop = {0x0001, 0x0001, kRemoteDigital};
  r.SetRemoteSettings(settings.remote);
  Tick({Input(kDigitalIn, 0x0001, time_ + 6)});
  EXPECT_FALSE(r.Recording());
  EXPECT_NE(LogText().find("stopped via Remote Control!"), std::string::npos);
}

TEST_F(FilesRecorder, KeepAliveEveryEightiethHeartbeatAndTheRecordForLimit) {
  Recorder& r = Open();
  window.form.recordFor = true;
  window.form.recordForSeconds = 2;
  r.OnStartButton();
  Reports();
  Record(1.6);
  EXPECT_EQ(Reports(), (std::vector<Report>{{1, 1}, {1, 1}}));
  EXPECT_TRUE(r.Recording());
  Record(0.5);
  EXPECT_FALSE(r.Recording());  // stopped after 200 recorded heartbeats
  EXPECT_EQ(r.RecordedHeartbeats(), 201u);
}

TEST_F(FilesRecorder, TheFileNameGoesToTheSerialPortAtTheStop) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  FileSettings settings;
  settings.rs232FileName = name;
  Recorder& r = Open(settings);
  r.OnStartButton();
  const std::string fileName = r.Writer()->GetFileName();
  r.OnPauseButton();  // a pause of plain files sends nothing
  r.OnStopButton();
  EXPECT_TRUE(window.boxes.empty());
  termios line{};
  ASSERT_EQ(tcgetattr(slave, &line), 0);
  EXPECT_EQ(cfgetospeed(&line), speed_t(B115200));
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
  fcntl(master, F_SETFL, O_NONBLOCK);
  char received[512] = {};
  const ssize_t n = read(master, received, sizeof received);
  EXPECT_EQ(std::string(received, n > 0 ? size_t(n) : 0), fileName);
  close(master);
  close(slave);

  // A port that is not there is said so, and the recording is not affected.
  settings.rs232FileName = folder + "/no-such-port";
  Recorder& again = Open(settings);
  again.OnStartButton();
  again.OnStopButton();
  EXPECT_TRUE(window.Told(kSerialMissingText));
}

}  // namespace
}  // namespace filecore::testing
