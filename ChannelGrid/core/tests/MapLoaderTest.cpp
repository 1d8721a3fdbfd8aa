/*
 * Runs the map loaders against hosts that record instead of showing dialogs, and checks the model
 * together with what the host was asked to do. The fixture covers files, errors, renaming and
 * announced maps for one program. SharedRing then links several programs through one queue to show
 * that their announcements come to rest. The last tests use the real instance host and the
 * map-file packet, including names cut short by the packet's length.
 */
#include "ChannelGrid/core/GridServices.h"
#include "ChannelGrid/core/MapLoader.h"

#include "instlib/app/OvoProfile.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <memory>

namespace grid {
namespace {

// Answers questions from a script and records what loading asked for.
class ScriptedHost : public IMapHost {
 public:
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    questions.push_back(caption + ": " + text);
    // With the script used up the answer is no, so a test that sets no answers gets no renames.
    const bool yes = answers.empty() ? false : answers.front();
    if (!answers.empty()) answers.pop_front();
    return yes;
  }
  void ShowError(const std::string& text, const std::string& caption) override {
    errors.push_back(caption + ": " + text);
  }
  void RenameChannel(uint32_t channel, const std::string& label) override { renamed.emplace_back(channel, label); }
  void AnnounceMap(const std::string& path, const std::string&) override { announced.push_back(path); }
  void SendMapPacket(const std::string& path) override { sent.push_back(path); }

  std::deque<bool> answers;
  std::vector<std::string> questions, errors, announced, sent;
  std::vector<std::pair<uint32_t, std::string>> renamed;
};

class MapLoading : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = env.folder() + "/" + name;
    // Binary mode writes the line ends exactly as the test gives them.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Prepares a default grid quietly, then loads the text as a map the operator chose. The model is
  // returned; whether the file was accepted is left in the fixture's `loaded`, and the questions
  // and errors in `host`.
  GridModel Loaded(const std::string& text, uint32_t channels = 96) {
    GridModel model(SingleInstrumentChannels(channels));
    int mode = kRenameNever;
    LoadDefaultMap(model, host, mode, false);
    // Asking starts only now, so whatever the host records comes from the file's load.
    mode = kRenameAsk;
    loaded = LoadMapFile(model, host, Write("m.cmp", text), mode, true);
    return model;
  }
  uint32_t Placed(const GridModel& model) const {
    return uint32_t(std::count_if(model.positions.begin(), model.positions.end(),
                                  [](const GridPos& p) { return p.IsPlaced(); }));
  }
  platform::testing::TestEnvironment env;
  ScriptedHost host;
  bool loaded = false;
};

TEST_F(MapLoading, ASingleEntryGivesItsOwnGridAndIsAnnounced) {
  const GridModel model = Loaded("one\n5 3 A 7\n");
  EXPECT_TRUE(loaded);
  EXPECT_EQ(model.extent, (GridExtent{6, 4}));
  EXPECT_EQ(Placed(model), 1u);
  // A 7 is index 0 * 32 + 6, and the extent is one beyond column 5 and row 3.
  EXPECT_EQ(model.positions[6], (GridPos{5, 3}));
  EXPECT_EQ(model.mapDescription, "one");
  // No entry lies at column 0, row 0, so home keeps the 0 set before placing.
  EXPECT_EQ(model.home, 0u);
  EXPECT_EQ(host.announced, std::vector<std::string>{env.folder() + "/m.cmp"});
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(MapLoading, EveryErrorEndsInTheDefaultGridWithItsMessage) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // The duplicate and the channel 97 cases place a valid first entry before they fail, so they
  // also show that a half-placed map is replaced. D 1 is index 96, the first one past the grid.
  const Case cases[] = {
      {"duplicate", "d\n0 0 A 1\n1 0 A 1\n", "Redundant mappings were found, check map entries"},
      {"no valid entry", "d\n0 0 Q 1\n0 0 A 33\n", "No valid electrode/connector/channel entries found."},
      {"empty", "", "No valid electrode/connector/channel entries found."},
      {"channel 97 on 96", "d\n0 0 A 1\n1 0 D 1\n", "contains more channels than the system supports"},
  };
  for (const Case& c : cases) {
    // A fresh host for each case keeps the counts of errors and announcements from adding up.
    host = ScriptedHost();
    const GridModel model = Loaded(c.text);
    EXPECT_FALSE(loaded) << c.name;
    // Must hold before the first error is read below.
    ASSERT_EQ(host.errors.size(), 1u) << c.name;
    EXPECT_NE(host.errors[0].find("Mapfile Error: "), std::string::npos) << c.name;
    EXPECT_NE(host.errors[0].find(c.error), std::string::npos) << host.errors[0];
    EXPECT_NE(host.errors[0].find("Standard electrode mapping loaded instead."), std::string::npos) << c.name;
    EXPECT_EQ(model.mapPath, kStandardMapPath) << c.name;
    EXPECT_EQ(model.extent, (GridExtent{16, 6})) << c.name;
    EXPECT_EQ(Placed(model), 96u) << c.name;
    // The operator chose a map: the default grid that replaces it is announced instead.
    EXPECT_EQ(host.announced, std::vector<std::string>{kStandardMapPath}) << c.name;
  }
}

TEST_F(MapLoading, AColumnBeyondTheChannelCountIsOnlySkipped) {
  // A column of 96 makes the entry invalid, and invalid entries are passed over; a bank and pin
  // past the grid would reject the file instead.
  const GridModel model = Loaded("d\n96 0 A 1\n0 0 A 2\n");
  EXPECT_TRUE(loaded);
  EXPECT_FALSE(model.positions[0].IsPlaced());
  EXPECT_EQ(model.positions[1], (GridPos{0, 0}));
  // A 2 is index 1 and lies at column 0, row 0, which makes it the home channel.
  EXPECT_EQ(model.home, 1u);
}

TEST_F(MapLoading, AFileThatCannotBeOpenedIsNamedInTheError) {
  GridModel model(SingleInstrumentChannels(8));
  int mode = kRenameAsk;
  EXPECT_FALSE(LoadMapFile(model, host, env.folder() + "/missing.cmp", mode, false));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], "Mapfile Error: Unable to open '" + env.folder() +
                                "/missing.cmp'\n\nStandard electrode mapping loaded instead.");
  EXPECT_TRUE(host.announced.empty());  // start-up or received: never announced
}

TEST_F(MapLoading, RenamingAsksOnceAndFollowsTheAnswer) {
  for (bool yes : {true, false}) {
    host = ScriptedHost();
    host.answers = {yes};
    // Only the first and third labels differ from chan1 and chan3. The question comes at the
    // first, the second needs none, and the third follows the answer already given.
    const GridModel model = Loaded("d\n0 0 A 1 left\n1 0 A 2 chan2\n2 0 A 3 right\n");
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_NE(host.questions[0].find("Rename Electrodes: This mapfile contains electrode names."), std::string::npos);
    if (yes) {
      // The host receives 1-based channel numbers, while the model's labels are indexed from 0.
      EXPECT_EQ(host.renamed, (std::vector<std::pair<uint32_t, std::string>>{{1, "left"}, {3, "right"}}));
      EXPECT_EQ(model.channels().labels[2], "right");
    } else {
      EXPECT_TRUE(host.renamed.empty());
      EXPECT_EQ(model.channels().labels[2], "chan3");
    }
  }
}

TEST_F(MapLoading, DefaultLabelsAreOfferedBackWhenNamesDiffer) {
  GridChannels channels = SingleInstrumentChannels(4);
  // Index 2 is channel 3, the only one whose label is not its default.
  channels.labels[2] = "elecX";
  GridModel model(channels);
  host.answers = {true};
  int mode = kRenameAsk;
  LoadDefaultMap(model, host, mode, true);
  // The caller's variable carries the answer back, so a later load with it would not ask again.
  EXPECT_EQ(mode, kRenameYes);
  EXPECT_EQ(host.renamed, (std::vector<std::pair<uint32_t, std::string>>{{3, "chan3"}}));
  EXPECT_EQ(host.announced, std::vector<std::string>{kStandardMapPath});

  host = ScriptedHost();
  mode = kRenameNever;
  LoadDefaultMap(model, host, mode, false);
  EXPECT_TRUE(host.questions.empty());
  EXPECT_TRUE(host.renamed.empty());
}

TEST(DefaultLabels, FollowTheInstrumentsThatRun) {
  GridChannels channels = SingleInstrumentChannels(4);
  channels.proc = {1, 1, 2, 2};
  channels.local = {1, 2, 1, 2};
  // With one instrument running, the number is the channel's place in the whole grid and the
  // instrument and local numbers are ignored.
  EXPECT_EQ(DefaultLabel(channels, 2), "chan3");
  channels.instruments[1] = {true, 2, 2};
  // Index 2 belongs to instrument 2 as its local channel 1.
  EXPECT_EQ(DefaultLabel(channels, 2), "NSP2-chan1");
  channels.multiInstrument = true;
  // The first hub does not have 28 channels, so no other hub is counted and the name keeps its hub
  // number.
  EXPECT_EQ(DefaultLabel(channels, 2), "Hub2-chan1");
  channels.instruments[0].chanCount = 28;
  // Now exactly one other running hub is not a 28-channel one, so the number is 3 - 28 = -25.
  EXPECT_EQ(DefaultLabel(channels, 2), "chan-25");  // the small hub's channels come first
}

TEST_F(MapLoading, AnAnnouncedMapIsLoadedQuietlyUnlessItIsInUse) {
  GridModel model(SingleInstrumentChannels(96));
  int mode = kRenameNever;
  LoadDefaultMap(model, host, mode, false);
  // The default grid is in use already, so its announcement loads nothing.
  EXPECT_FALSE(LoadAnnouncedMap(model, host, kStandardMapPath));
  // The label differs from chan1, so a mode that asks would put a question here.
  const std::string path = Write("a.cmp", "d\n0 0 A 1 renamed\n");
  EXPECT_TRUE(LoadAnnouncedMap(model, host, path));
  EXPECT_EQ(model.mapPath, path);
  // The path took effect with the first load, which turns the repeated announcement into a no-op.
  EXPECT_FALSE(LoadAnnouncedMap(model, host, path));
  EXPECT_TRUE(host.questions.empty());
  EXPECT_TRUE(host.renamed.empty());
  EXPECT_TRUE(host.announced.empty());
}

// Start-up loads the stored map asking once about names and announces it; a stored map
// that fails ends in the default grid, announced instead.
TEST_F(MapLoading, TheStoredMapIsLoadedAndAnnouncedAtStartUp) {
  GridModel model(SingleInstrumentChannels(96));
  // Neither value names a file, so both calls return before the model or the host is touched.
  LoadStoredMap(model, host, "N/A");
  LoadStoredMap(model, host, kStandardMapPath);
  EXPECT_EQ(model.mapPath, kStandardMapPath);
  EXPECT_TRUE(host.announced.empty()) << "the default grid made at creation stays as it is";
  const std::string path = Write("s.cmp", "d\n0 0 A 1 named\n");
  LoadStoredMap(model, host, path);
  EXPECT_EQ(model.mapPath, path);
  EXPECT_EQ(host.announced, std::vector<std::string>{path});
  EXPECT_EQ(host.questions.size(), 1u) << "rename mode 1: asked once";
  LoadStoredMap(model, host, env.folder() + "/missing.cmp");
  EXPECT_EQ(model.mapPath, kStandardMapPath);
  // The missing file adds the default grid as a second announcement; the first one remains in the
  // list.
  EXPECT_EQ(host.announced, (std::vector<std::string>{path, kStandardMapPath}));
}

// Grid programs on one PC: every announcement reaches every program (the sender too), as
// the local ring delivers it.
class SharedRing {
 public:
  // A program is its own host. AnnounceMap both stores the path and queues a packet, while
  // SendMapPacket only queues one; the test depends on that difference.
  struct Program : IMapHost {
    Program(SharedRing& ring, bool announcesCreation) : ring(ring), announcesCreation(announcesCreation) {}
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    void ShowError(const std::string&, const std::string&) override {}
    void RenameChannel(uint32_t, const std::string&) override {}
    void AnnounceMap(const std::string& path, const std::string&) override {
      ring.stored = path;
      ring.packets.push_back(path);
    }
    void SendMapPacket(const std::string& path) override { ring.packets.push_back(path); }
    // The ring is held by reference, so it must be declared before the programs and outlive them.
    SharedRing& ring;
    bool announcesCreation;
    GridModel model{SingleInstrumentChannels(96)};
  };
  // A program starts: its default grid (announced by Panel and Heatgrid), then the stored map.
  void Start(Program& program) {
    int mode = kRenameNever;
    // The default grid is made without announcing, so a starting program does not overwrite the
    // stored path before reading it.
    LoadDefaultMap(program.model, program, mode, false);
    if (program.announcesCreation) program.SendMapPacket(kStandardMapPath);
    LoadStoredMap(program.model, program, stored);
  }
  // Delivers every packet to every program until none is left; false when that never ends.
  bool Settle(std::vector<std::unique_ptr<Program>>& programs) {
    // The limit turns programs that keep answering each other into a failed test instead of an
    // endless loop.
    for (int delivered = 0; delivered < 1000; ++delivered) {
      if (packets.empty()) return true;
      // Copied before the packet is removed, because loading may add to the same queue.
      const std::string path = packets.front();
      packets.pop_front();
      for (auto& program : programs) LoadAnnouncedMap(program->model, *program, path);
    }
    return false;
  }
  std::deque<std::string> packets;
  std::string stored = "N/A";
};

TEST_F(MapLoading, GridProgramsStartingTogetherSettleOnTheStoredMap) {
  const std::string path = Write("shared.cmp", "d\n0 0 A 1\n1 0 A 2\n");
  for (const bool fileStored : {true, false}) {
    SCOPED_TRACE(fileStored ? "a map file stored" : "the default grid stored");
    SharedRing ring;
    ring.stored = fileStored ? path : std::string(kStandardMapPath);
    std::vector<std::unique_ptr<SharedRing::Program>> programs;
    for (const bool announcesCreation : {true, true, false, false})  // Panel, Heatgrid, Ohmsweep, Crosstalk
      programs.push_back(std::make_unique<SharedRing::Program>(ring, announcesCreation));
    // Two start before anything is delivered; the others while packets are on their way.
    ring.Start(*programs[0]);
    // With a file stored, the queue now holds default, file, default, file. The programs swing
    // between the two maps as these arrive and end on the file; the packets of the two later
    // programs then name the map in use and change nothing.
    ring.Start(*programs[1]);
    // With the default grid stored, the only packets are the two creation announcements, since
    // LoadStoredMap returns early.
    ASSERT_FALSE(ring.packets.empty());
    ring.Start(*programs[2]);
    ring.Start(*programs[3]);
    ASSERT_TRUE(ring.Settle(programs)) << "announcements never answer announcements";
    // Agreement with the stored path means that a program started later would show the same map.
    for (const auto& program : programs) EXPECT_EQ(program->model.mapPath, ring.stored);
    EXPECT_EQ(ring.stored, fileStored ? path : std::string(kStandardMapPath));
  }
}

// The instance side: settings and the map-file packet on the local ring.
TEST(InstanceMapHostTest, AnnouncingStoresThePathAndSendsThePacket) {
  instlib::testing::TestInstance instance;
  COvoProfile profile("Ohmsweep", 0);
  // Only the two dialog methods are replaced; storing and sending stay those of InstanceMapHost,
  // which is what the test examines.
  struct Host : InstanceMapHost {
    using InstanceMapHost::InstanceMapHost;
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    void ShowError(const std::string&, const std::string&) override {}
  } host(profile);
  EXPECT_EQ(host.StoredMapPath(), "N/A");
  host.AnnounceMap("/maps/utah.cmp", "Utah");
  EXPECT_EQ(host.StoredMapPath(), "/maps/utah.cmp");
  const auto local = instance.DrainLocal();
  ASSERT_EQ(local.size(), 1u);
  // The drained packet is counted in 32-bit words, hence the factor of 4 for bytes.
  const std::optional<std::string> name = MapPacketName(local[0].data(), local[0].size() * 4);
  EXPECT_EQ(name, "/maps/utah.cmp");
  EXPECT_EQ(instlib::testing::Header(local[0])->type, qzTYPE_MAPFILE);
  // The length is in words too: the 512-byte name field makes 128.
  EXPECT_EQ(instlib::testing::Header(local[0])->dlen, 128);
}

TEST(MapPacket, TheNameIsReadWithinItsFieldAndThePacket) {
  qzPKT_MAPFILE packet;
  qzInitMapFilePacket(&packet, "x");
  // Without a terminator, only the field and the packet's length can end the name.
  std::memset(packet.filename, 'a', sizeof packet.filename);  // no terminator
  EXPECT_EQ(MapPacketName(&packet, sizeof packet), std::string(512, 'a'));
  EXPECT_EQ(MapPacketName(&packet, qzPKT_HEADER_SIZE + 10), std::string(10, 'a'));  // cut short
  // Two words are 8 bytes, so the header's own length limits the name even though all bytes are
  // present.
  packet.header.dlen = 2;
  EXPECT_EQ(MapPacketName(&packet, sizeof packet), std::string(8, 'a'));
  EXPECT_FALSE(MapPacketName(&packet, 8));
  packet.header.type = qzTYPE_MAPFILE_REPORT;
  // The report form is accepted like the plain one, still with the shortened length.
  EXPECT_TRUE(MapPacketName(&packet, sizeof packet));
  packet.header.type = 0x33;
  EXPECT_FALSE(MapPacketName(&packet, sizeof packet));
}

}  // namespace
}  // namespace grid
