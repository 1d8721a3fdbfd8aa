// The playback model on a real instance created by the test: the player's processor
// record and playback state stored in the image as the main program's pump stores them,
// reports fed through the receive ring and the client's ring reader, and every request
// read back from the global transmit ring field by field.

#include "tavrelgui/core/PlaybackModel.h"

#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Names.h"
#include "tavrelgui/core/tests/PlaybackTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace tavrelgui {
namespace playback_model_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using tavrelgui::testing::Decode;
using tavrelgui::testing::MakeReport;
using tavrelgui::testing::Modes;
using tavrelgui::testing::ReportFields;
using tavrelgui::testing::Request;

constexpr uint32_t kRate = 30000;
constexpr uint64_t Seconds(uint64_t s) { return s * kRate; }

// The dialog, as far as the model sees it.
class RecordingView : public IPlaybackView {
 public:
  struct Controls {
    bool paused, enabled;
    bool operator==(const Controls&) const = default;
  };
  void ShowControls(bool paused, bool enabled) override { controls.push_back({paused, enabled}); }
  void EnableFolderButton() override { folderButton = true; }
  void EnableFileList() override { fileList = true; }
  void ShowPosition(const std::string& text, int slider) override {
    positionText = text;
    positionSlider = slider;
  }
  void ShowPositionText(const std::string& text) override { positionText = text; }
  void MovePositionSlider(int slider) override { positionSlider = slider; }
  void ShowRange(const RangeDisplay& shown) override {
    range = shown;
    ++rangeShown;
  }
  void ShowFormat(const std::string& text) override { format = text; }
  void ShowSpeed(int position) override { speed = position; }
  void ShowFileList(const std::vector<std::string>& names, int chosen) override {
    list = names;
    selected = chosen;
  }
  bool RepeatIsDown() const override { return repeatDown; }
  int PositionSliderPosition() const override { return positionSlider; }

  std::vector<Controls> controls;
  bool folderButton = false, fileList = false;
  std::string positionText;
  int positionSlider = 0;
  RangeDisplay range;
  int rangeShown = 0;
  std::string format = "unset";
  int speed = -1;
  std::vector<std::string> list;
  int selected = -2;
  bool repeatDown = true;
};

class PlaybackModelTest : public ::testing::Test {
 protected:
  void SetUp() override { tavrelgui::testing::StorePlayer(0, "Tavrel file player"); }

  // The player's state as the main program keeps it.
  void StoreState(const std::string& name, uint64_t length, uint64_t start, uint64_t end, uint64_t format = 0x0302,
                  float speed = 1.0f) {
    tavrelgui::testing::StorePlaybackState(
        0, MakeReport({.mode = 3, .flags = 3, .value = format, .name = name, .length = length, .start = start,
                       .end = end, .speed = speed}));
  }
  // A packet arrives: through the receive ring and the reader, as in the program.
  void Feed(const qzPKT_HEADER* packet) {
    instance.Inject(packet);
    reader.Drain(model);
  }
  void Feed(const ReportFields& fields) {
    const qzPKT_TAVREL report = MakeReport(fields);
    Feed(&report.header);
  }
  void Heartbeats(int count, uint64_t time) {
    for (int k = 0; k < count; ++k)
      Feed(instlib::testing::Header(instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 0, {}, time)));
  }
  std::vector<Request> Sent() { return Decode(instance.DrainGlobal()); }
  // A model that has started on a known file and whose requests were taken.
  void StartOn(const std::string& path, uint64_t length, uint64_t start, uint64_t end) {
    StoreState(path, length, start, end);
    model.ReadSampleRate();
    model.Start();
    Sent();
  }

  instlib::testing::TestInstance instance;
  RecordingView view;
  PlaybackModel model{view};
  instlib::client::ReceiveRingReader reader;
};

TEST_F(PlaybackModelTest, OnlyAPlayerAsFirstInstrumentIsControlled) {
  EXPECT_TRUE(PlaybackModel::FirstInstrumentIsPlayer());
  tavrelgui::testing::StorePlayer(0, "128 Channel NSP with Experiment I/O");
  EXPECT_FALSE(PlaybackModel::FirstInstrumentIsPlayer());
}

TEST_F(PlaybackModelTest, StartOnAKnownFileAsksForTheFolderAndResumesPlayback) {
  StoreState("c:\\data\\rec\\Session01.nev", Seconds(100), Seconds(2), Seconds(90), 0x0302, 2.0f);
  view.repeatDown = true;
  model.ReadSampleRate();
  const StartResult result = model.Start();

  const std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(5, 0, 1));
  // The folder of the current file, as this machine names it, becomes the data folder.
  const std::string folder = platform::VeltraneRoot() + "/data/rec/";
  EXPECT_TRUE(result.folderChanged);
  EXPECT_EQ(model.DataFolder(), folder);
  EXPECT_EQ(sent[0].name, folder);
  EXPECT_EQ(sent[0].speed, 0.0f);
  EXPECT_EQ(sent[0].value, 0u);
  EXPECT_EQ(sent[0].start, 0u);
  EXPECT_EQ(sent[0].end, 0u);
  for (const Request& request : {sent[1], sent[2]}) {
    EXPECT_EQ(request.name, "Session01.nev");
    EXPECT_EQ(request.speed, 2.0f);
    EXPECT_EQ(request.start, Seconds(2));
    EXPECT_EQ(request.end, Seconds(90));
  }
  EXPECT_EQ(sent[2].value, 0u);  // play
  EXPECT_FALSE(model.Paused());

  EXPECT_THAT(view.list, ElementsAre("Session01.nev"));
  EXPECT_EQ(view.selected, 0);
  EXPECT_EQ(view.format, "NSx2.2 + NEV2.3");
  EXPECT_EQ(view.speed, 7);  // the first position at least as fast as 2.0
  EXPECT_EQ(view.range.lengthText, "00:01:40");
  EXPECT_EQ(view.range.from.seconds, 2u);
  EXPECT_EQ(view.range.to.minutes, 1u);
  EXPECT_EQ(view.range.to.seconds, 30u);
  EXPECT_EQ(view.range.sliderMax, int(Seconds(100)));
  EXPECT_EQ(view.range.selectionStart, int(Seconds(2)));
  EXPECT_EQ(view.range.selectionEnd, int(Seconds(90)));
  EXPECT_THAT(view.controls, ElementsAre(RecordingView::Controls{false, true}));
}

TEST_F(PlaybackModelTest, StartAtTheEndWithRepUpRewindsBeforePlaying) {
  StoreState("/srv/recordings/a.ns5", Seconds(10), 0, Seconds(10));
  instance.Inject(instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 0, {}, Seconds(12)));
  view.repeatDown = false;
  model.Start();
  const std::vector<Request> sent = Sent();
  EXPECT_THAT(Modes(sent), ElementsAre(5, 0, 9, 1));
  EXPECT_EQ(sent[0].name, "/srv/recordings/");
  EXPECT_EQ(model.CurrentTime(), Seconds(12));  // the ring's newest time
}

TEST_F(PlaybackModelTest, StartWithoutAFileOnlyOffersTheFolder) {
  StoreState("", 0, 0, 0);
  const StartResult result = model.Start();
  const std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(5));
  EXPECT_FALSE(result.folderChanged);
  EXPECT_EQ(sent[0].name, platform::VeltraneRoot() + "/data/");  // the default "c:\data\", mapped
  EXPECT_TRUE(model.Paused());
  EXPECT_THAT(view.controls, ElementsAre(RecordingView::Controls{false, false}));
  EXPECT_TRUE(view.folderButton);
}

TEST_F(PlaybackModelTest, WithoutAPlaybackRecordRequestsAreRefusedAndLogged) {
  std::vector<std::string> lines;
  platform::SetLogSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
  model.Start();
  platform::SetLogSink({});
  EXPECT_THAT(Sent(), IsEmpty());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "TavrelGUI: playback request 5 not queued (result 9)");
}

TEST_F(PlaybackModelTest, EveryOperatorRequestCarriesItsFields) {
  StartOn("x.nev", Seconds(100), Seconds(10), Seconds(50));
  // Pause, then play again.
  model.OnStart();
  model.OnStart();
  // Step with 0 samples steps one.
  model.OnStep(0);
  model.OnStep(300);
  // Repeat with Rep down (repeat) and up (play once).
  view.repeatDown = true;
  model.OnRepeat();
  view.repeatDown = false;
  model.OnRepeat();
  // Speed slider let go at 7, and at the right end.
  model.OnSpeedReleased(7);
  model.OnSpeedReleased(kSpeedSliderMax);

  const std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(1, 0, 1, 7, 7, 8, 8, 0, 0));
  for (const Request& request : sent) {
    EXPECT_EQ(request.chid, qzCHID_CONFIG);
    EXPECT_EQ(request.type, qzTYPE_TAVREL_SET);
    EXPECT_EQ(request.dlen, 252);
    EXPECT_EQ(request.instrument, 0);
    EXPECT_EQ(request.flags, 0);
  }
  EXPECT_EQ(sent[0].value, 1u);  // pause
  EXPECT_EQ(sent[2].value, 0u);  // play
  EXPECT_EQ(sent[3].value, 1u);
  EXPECT_EQ(sent[4].value, 300u);
  EXPECT_EQ(sent[4].name, "x.nev");
  EXPECT_EQ(sent[4].start, Seconds(10));
  EXPECT_EQ(sent[4].end, Seconds(50));
  // The repeat setting names no file and carries no speed or range.
  EXPECT_EQ(sent[5].value, 0u);
  EXPECT_EQ(sent[6].value, 1u);
  for (const Request& request : {sent[5], sent[6]}) {
    EXPECT_EQ(request.name, "");
    EXPECT_EQ(request.speed, 0.0f);
    EXPECT_EQ(request.start, 0u);
    EXPECT_EQ(request.end, 0u);
  }
  EXPECT_FLOAT_EQ(sent[7].speed, SpeedOfPosition(7));
  EXPECT_EQ(sent[8].speed, 0.0f);
  EXPECT_EQ(sent[8].value, 0u);
}

TEST_F(PlaybackModelTest, OpeningAListedFileAsksForTheWholeConfiguration) {
  StartOn("a.nev", Seconds(100), 0, Seconds(100));
  Feed({.mode = 3, .flags = 1, .value = 1, .name = "a.nev", .length = Seconds(100), .end = Seconds(100)});
  Feed({.mode = 3, .flags = 1, .value = 2, .name = "b.ns5", .length = Seconds(30), .end = Seconds(30)});
  Sent();
  model.OnFileSelected(1);
  model.OnFileSelected(2);   // not in the table: nothing
  model.OnFileSelected(-1);  // no selection: nothing
  const std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(4, qzTYPE_CONFIG_ALL_REQUEST));
  EXPECT_EQ(sent[0].name, "b.ns5");
  EXPECT_EQ(sent[0].value, 2u);
  EXPECT_EQ(sent[0].start, 0u);
  EXPECT_EQ(sent[0].end, Seconds(30));
  EXPECT_EQ(sent[1].chid, qzCHID_CONFIG);
  EXPECT_EQ(sent[1].dlen, 0);
  EXPECT_EQ(sent[1].instrument, 0);
}

TEST_F(PlaybackModelTest, ChoosingAFolderEmptiesTheListUntilThePlayerAnswers) {
  StartOn("a.nev", Seconds(100), 0, Seconds(100));
  Feed({.mode = 3, .flags = 1, .value = 1, .name = "a.nev", .length = Seconds(100)});
  Sent();
  model.OnFolderChosen("/mnt/other");
  const std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(5));
  EXPECT_EQ(sent[0].name, "/mnt/other/");
  EXPECT_EQ(model.DataFolder(), "/mnt/other/");
  EXPECT_EQ(model.Files().size(), 1u);
  EXPECT_EQ(model.Current().name, "");
  EXPECT_THAT(view.list, IsEmpty());
}

TEST_F(PlaybackModelTest, ListReportsGrowTheTableAndNameTheCurrentFile) {
  StoreState("", 0, 0, 0);
  model.Start();
  Sent();
  // Entry 3 first: entries 1 and 2 stay empty names in the list.
  Feed({.mode = 3, .flags = 1, .value = 3, .name = "c:\\data\\third.nev", .length = 300, .end = 300});
  ASSERT_EQ(model.Files().size(), 4u);
  EXPECT_THAT(view.list, ElementsAre("", "", "third.nev"));
  EXPECT_EQ(view.selected, -1);
  EXPECT_THAT(Sent(), IsEmpty());  // no current file: no repeat setting

  // The first entry makes the list usable while nothing is open.
  view.controls.clear();
  Feed({.mode = 3, .flags = 1, .value = 1, .name = "/data/First.NEV", .length = 100, .end = 100});
  EXPECT_THAT(view.controls, ElementsAre(RecordingView::Controls{true, false}));
  EXPECT_TRUE(view.fileList);
  EXPECT_EQ(model.Files()[1].name, "First.NEV");

  // The player's state report names the current file: it is chosen in the list, its
  // state is read back from the image, and the repeat setting follows.
  StoreState("/data/first.nev", Seconds(100), Seconds(1), Seconds(99), 0x0100);
  view.controls.clear();
  view.repeatDown = false;
  Feed({.mode = 3, .flags = 3, .value = 0x0100, .name = "/data/first.nev", .length = Seconds(100),
        .start = Seconds(1), .end = Seconds(99)});
  EXPECT_EQ(model.Current().name, "first.nev");
  EXPECT_EQ(model.Current().start, Seconds(1));
  EXPECT_EQ(view.selected, 0);  // "First.NEV", without regard to case
  EXPECT_EQ(view.format, "NEV2.1");
  EXPECT_EQ(view.range.lengthText, "00:01:40");
  EXPECT_THAT(view.controls, ElementsAre(RecordingView::Controls{true, true}));
  const std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(8));
  EXPECT_EQ(sent[0].value, 1u);
}

TEST_F(PlaybackModelTest, ListReportsBeyondTheBoundAreIgnored) {
  StoreState("", 0, 0, 0);
  model.Start();
  platform::SetLogSink([](platform::LogLevel, const std::string&) {});
  Feed({.mode = 3, .flags = 1, .value = 0xFFFFFFFF, .name = "huge.nev"});
  Feed({.mode = 3, .flags = 1, .value = 0x100000002, .name = "wrapped.nev"});  // not entry 2
  platform::SetLogSink({});
  EXPECT_EQ(model.Files().size(), 1u);
  Feed({.mode = 3, .flags = 1, .value = kMaxListEntry, .name = "last.nev"});
  EXPECT_EQ(model.Files().size(), kMaxListEntry + 1);
  EXPECT_EQ(model.Files().back().name, "last.nev");
}

TEST_F(PlaybackModelTest, ReportFieldsAreReadWithinThePacket) {
  StoreState("", 0, 0, 0);
  model.Start();
  // A name that fills its whole field without an end.
  qzPKT_TAVREL full = MakeReport({.mode = 3, .flags = 1, .value = 1});
  std::memset(full.filename, 'n', sizeof full.filename);
  Feed(&full.header);
  EXPECT_EQ(model.Files()[1].name, std::string(sizeof full.filename, 'n'));
  // A report cut short inside its name reads the name as far as it goes.
  qzPKT_TAVREL cut = MakeReport({.mode = 3, .flags = 1, .value = 2, .name = "abcdefgh.nev"});
  cut.header.dlen = (offsetof(qzPKT_TAVREL, filename) + 4 - sizeof(qzPKT_HEADER)) / 4;
  Feed(&cut.header);
  EXPECT_EQ(model.Files()[2].name, "abcd");
  // One too short to carry the fields is ignored.
  qzPKT_TAVREL tiny = MakeReport({.mode = 3, .flags = 1, .value = 3, .name = "x"});
  tiny.header.dlen = 2;
  Feed(&tiny.header);
  EXPECT_EQ(model.Files().size(), 3u);
}

TEST_F(PlaybackModelTest, OtherReportModesAndKindsChangeNothing) {
  StartOn("a.nev", Seconds(100), 0, Seconds(100));
  view.controls.clear();
  Feed({.mode = 7, .flags = 2});                 // step done
  Feed({.mode = 3, .flags = 2, .value = 5});     // no list bit
  Feed({.mode = 11, .flags = 3});
  EXPECT_EQ(model.Files().size(), 1u);
  EXPECT_THAT(view.controls, IsEmpty());
  EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(PlaybackModelTest, PauseSettingsAndSeekReports) {
  StartOn("a.nev", Seconds(100), 0, Seconds(100));
  view.controls.clear();
  Feed({.mode = 1, .flags = 2, .value = 1});
  EXPECT_TRUE(model.Paused());
  Feed({.mode = 1, .value = 0});  // the echo of a play request
  EXPECT_FALSE(model.Paused());
  EXPECT_THAT(view.controls, ElementsAre(RecordingView::Controls{true, true}, RecordingView::Controls{false, true}));

  // A settings report rereads the stored state: range and speed, not the format.
  StoreState("a.nev", Seconds(100), Seconds(5), Seconds(60), 0x0001, 0.0f);
  Feed({.mode = 0});
  EXPECT_EQ(model.Current().start, Seconds(5));
  EXPECT_EQ(model.Current().end, Seconds(60));
  EXPECT_EQ(view.range.selectionStart, int(Seconds(5)));
  EXPECT_EQ(view.speed, kSpeedSliderMax);  // 0.0: as fast as possible, at the end
  EXPECT_EQ(view.format, "NSx2.2 + NEV2.3");

  // 60 hours into a file: the position needs all 64 bits.
  Feed({.mode = 2, .flags = 2, .value = Seconds(60 * 3600), .time = Seconds(20)});
  EXPECT_EQ(model.CurrentTime(), Seconds(60 * 3600));
  EXPECT_EQ(view.positionText, "60:00:00");
}

TEST_F(PlaybackModelTest, AfterASeekHeartbeatsWaitForThePacketsToReachIt) {
  StartOn("a.nev", Seconds(100), 0, Seconds(100));
  Feed({.mode = 2, .flags = 2, .value = Seconds(50), .time = Seconds(10)});
  EXPECT_EQ(view.positionText, "00:00:50");
  // Heartbeats still stamped before the sought place do not move the display back.
  Heartbeats(30, Seconds(11));
  EXPECT_EQ(view.positionText, "00:00:50");
  EXPECT_EQ(model.LastSeek(), Seconds(50));
  // Once they reach it the display follows them, every tenth heartbeat.
  Heartbeats(9, Seconds(51));
  EXPECT_EQ(view.positionText, "00:00:50");
  Heartbeats(1, Seconds(51));
  EXPECT_EQ(view.positionText, "00:00:51");
  EXPECT_EQ(view.positionSlider, int(Seconds(51)));
  EXPECT_EQ(model.LastSeek(), 0u);
}

TEST_F(PlaybackModelTest, ThePositionDisplayHoldsStillWhileTheThumbIsDragged) {
  StartOn("a.nev", Seconds(100), 0, Seconds(100));
  model.OnPositionTracked(int(Seconds(42)));
  EXPECT_TRUE(model.Dragging());
  EXPECT_EQ(view.positionText, "00:00:42");
  Heartbeats(20, Seconds(7));
  EXPECT_EQ(view.positionText, "00:00:42");
}

TEST_F(PlaybackModelTest, ReleasingThePositionSliderSeeksRewindsOrWidensTheRange) {
  StartOn("a.nev", Seconds(100), Seconds(10), Seconds(50));
  struct Case {
    const char* what;
    bool repeatDown;
    int slider;
    std::vector<uint16_t> modes;
    uint64_t seekValue;
    Range range;
  } cases[] = {
      {"inside the range: seek", true, int(Seconds(20)), {2}, Seconds(20), {Seconds(10), Seconds(50)}},
      {"after the end: end follows, seek", true, int(Seconds(70)), {0, 2}, Seconds(70), {Seconds(10), Seconds(70)}},
      {"before the start: start follows", true, int(Seconds(5)), {0, 2}, Seconds(5), {Seconds(5), Seconds(70)}},
      {"at 0 with Rep down: seek to 0", true, 0, {0, 2}, 0, {0, Seconds(70)}},
      {"at 0 with Rep up: rewind", false, 0, {9}, 0, {0, Seconds(70)}},
  };
  for (const Case& c : cases) {
    view.repeatDown = c.repeatDown;
    model.OnPositionTracked(c.slider);
    model.OnPositionReleased(c.slider);
    EXPECT_FALSE(model.Dragging());
    const std::vector<Request> sent = Sent();
    EXPECT_EQ(Modes(sent), c.modes) << c.what;
    EXPECT_EQ(sent.back().value, c.seekValue) << c.what;
    EXPECT_EQ(sent.back().start, c.range.start) << c.what;
    EXPECT_EQ(sent.back().end, c.range.end) << c.what;
  }
  EXPECT_EQ(model.LastSeek(), 0u);  // a rewind goes back to the start of the range
}

TEST_F(PlaybackModelTest, RangeFieldsApplyTheirRulesAndKeepThePositionInside) {
  StartOn("a.nev", Seconds(100), 0, Seconds(100));
  view.positionSlider = int(Seconds(2));
  // "Play From" 00:00:05, "Play To" typed as 00:00:03: the end becomes 00:00:06 and the
  // position moves into the range.
  model.OnToFieldsLeft({"00", "00", "05"}, {"00", "00", "3"});
  std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(0, 2));
  EXPECT_EQ(sent[0].start, Seconds(5));
  EXPECT_EQ(sent[0].end, Seconds(6));
  EXPECT_EQ(sent[1].value, Seconds(5));
  EXPECT_EQ(view.positionSlider, int(Seconds(5)));

  // The same range again changes nothing.
  model.OnFromFieldsLeft({"0", "0", "5"}, {"0", "0", "6"});
  EXPECT_THAT(Sent(), IsEmpty());

  // "Play From" at the end: one second before it; the position beyond the end moves back.
  view.positionSlider = int(Seconds(80));
  model.OnFromFieldsLeft({"00", "01", "00"}, {"00", "00", "30"});
  sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(0, 2));
  EXPECT_EQ(sent[0].start, Seconds(29));
  EXPECT_EQ(sent[0].end, Seconds(30));
  EXPECT_EQ(sent[1].value, Seconds(30));

  // 99 hours typed into a 100-second file: the end stays at the file's end.
  model.OnToFieldsLeft({"00", "00", "01"}, {"99", "00", "00"});
  sent = Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].start, Seconds(1));
  EXPECT_EQ(sent[0].end, Seconds(100));
}

TEST_F(PlaybackModelTest, LongFilesUseAScaledPositionSlider) {
  const uint64_t length = Seconds(40 * 3600);  // beyond the slider's int range
  StartOn("long.ns5", length, 0, length);
  EXPECT_LE(view.range.sliderMax, INT_MAX);
  EXPECT_GT(view.range.sliderMax, INT_MAX / 2);
  const int slider = model.Scale().ToSlider(Seconds(39 * 3600));
  model.OnPositionReleased(slider);
  const std::vector<Request> sent = Sent();
  ASSERT_THAT(Modes(sent), ElementsAre(2));
  EXPECT_EQ(sent[0].value, Seconds(39 * 3600));
  EXPECT_EQ(view.positionText, "39:00:00");
}

TEST(PlaybackPaths, SplitMapAndChoose) {
  EXPECT_EQ(SplitAtLastSeparator("c:\\data/x\\f.nev").folder, "c:\\data/x\\");
  EXPECT_EQ(SplitAtLastSeparator("c:\\data\\x/f.nev").name, "f.nev");
  EXPECT_EQ(SplitAtLastSeparator("f.nev").folder, "");
  EXPECT_EQ(NormalizeFolder("/srv/data"), "/srv/data/");
  EXPECT_EQ(ListIndexFor({"b.nev", "a.nev", "A.ns5"}, "a"), 1);
  EXPECT_EQ(ListIndexFor({"a.nev", "b.nev"}, "A.NEV"), 0);  // the first entry is looked at last
  EXPECT_EQ(ListIndexFor({"a.nev", "b.nev"}, "c"), -1);
  EXPECT_EQ(ListIndexFor({"a.nev"}, ""), -1);
}

}  // namespace playback_model_test
}  // namespace tavrelgui
