/*
 * Checks saving and loading of PCA basis files and sorting rules files against a test instance.
 * Tests put records into the instance's configuration image, save them and compare the file byte
 * for byte, or build a file by hand, load it and drain the transmit ring to see which packets were
 * queued. Messages to the user land in a recorder, which shows whether a refusal was reported and
 * in what words. The two directions report success in opposite ways: a save returns false when it
 * worked, a load returns true.
 */
#include "NexoraSim/config/SortingFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "NexoraSim/config/tests/RecordedMessages.h"
#include "NexoraSim/config/tests/TempDir.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzInstance.h"
#include "instlib/qzXmtRing.h"
#include "platform/kernel/Atomics.h"
#include "instlib/testing/ChildProcess.h"
#include "instlib/testing/TestInstance.h"

namespace {

using instlib::testing::Header;
using instlib::testing::Packet;

// Builds the 18-byte file header: 8 bytes of magic, then 10 bytes of version text, with zeros
// after whichever is shorter. A seven-character magic therefore leaves a zero in the eighth byte,
// which one of the refusal cases relies on.
std::string FileHeader(const char* magic, const char* version) {
  std::string header(18, '\0');
  std::memcpy(header.data(), magic, std::min<size_t>(8, std::strlen(magic)));
  std::memcpy(header.data() + 8, version, std::min<size_t>(10, std::strlen(version)));
  return header;
}

// Gives the memory image of a record as a string. Comparing it with file contents works because a
// save writes the records exactly as they lie in the image, padding and all.
template <typename Record>
std::string Bytes(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Makes a basis whose first component tells channel and sample apart, such as 5003 for sample 3 of
// channel 5, so a mixed-up or shifted copy shows. The mode 7 and fs 1 are values a load must not
// pass on.
qzPKT_FS_BASIS Basis(uint32_t chan, uint8_t instrument, uint16_t dlen) {
  qzPKT_FS_BASIS b{};
  b.header.chid = qzCHID_CONFIG;
  b.header.type = qzTYPE_FS_BASIS_REPORT;
  b.header.dlen = dlen;
  b.header.instrument = instrument;
  b.chan = chan;
  b.mode = 7;
  b.fs = 1;
  for (uint32_t i = 0; i < qzMAX_SPIKE_LENGTH; ++i) b.basis[i][0] = static_cast<float>(chan * 1000 + i);
  return b;
}

// The default length of 21 words is the full payload of a model; with the 4-word packet header
// that makes the 25 words a queued model has. Other lengths serve to build records a load must
// pass over.
qzPKT_SS_MODEL Model(uint32_t chan, uint32_t unit, uint32_t valid, uint16_t dlen = 21) {
  qzPKT_SS_MODEL m{};
  m.header.chid = qzCHID_CONFIG;
  m.header.type = qzTYPE_SS_MODEL_REPORT;
  m.header.dlen = dlen;
  m.chan = chan;
  m.unit = unit;
  m.valid = valid;
  m.mean[0] = 1.5f;
  return m;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own instance, folder
// and empty recorder. Within one test the recorder keeps adding up, which is why the table-driven
// tests clear it per case.
class SortingFiles : public ::testing::Test {
protected:
  // A reference into the instance's configuration view, not a copy: what a test assigns here is
  // what the next save finds.
  qzCFGBUFF& Image() { return *reinterpret_cast<qzCFGBUFF*>(instance.views().cfg); }
  std::string Path(const std::string& name) { return instance.environment().folder() + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) {
    TempDir::Write(Path(name), bytes);
    return Path(name);
  }

  instlib::testing::TestInstance instance;
  RecordedMessages recorder;
};

// A save with no bases still writes a file, made of the header alone. Filled slots are written in
// slot order, and the channel is taken from the record, not from the slot.
TEST_F(SortingFiles, PcaBasisRoundTrip) {
  EXPECT_FALSE(SavePcaBasis(Path("empty.cfsd").c_str(), recorder));
  EXPECT_EQ(TempDir::Read(Path("empty.cfsd")), FileHeader("qzCFSD  ", "4.1"));

  Image().basis[4] = Basis(5, 0, qzFsBasisDlen(48));
  // Slot 99 holds channel 36 on purpose, together with another instrument and the longest basis,
  // so that slot number, channel, instrument and length cannot stand in for one another.
  Image().basis[99] = Basis(36, 1, qzFsBasisDlen(qzMAX_SPIKE_LENGTH));
  ASSERT_FALSE(SavePcaBasis(Path("bases.cfsd").c_str(), recorder));
  EXPECT_EQ(TempDir::Read(Path("bases.cfsd")),
            FileHeader("qzCFSD  ", "4.1") + Bytes(Image().basis[4]) + Bytes(Image().basis[99]));

  instance.SetInstrumentState(1, 3);
  ASSERT_TRUE(LoadPcaBasis(Path("bases.cfsd").c_str(), recorder));
  const std::vector<Packet> sent = instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 2u);
  // Copied from the image after the load, as the reference for both packets; the load only queues
  // requests.
  const qzPKT_FS_BASIS stored[2] = {Image().basis[4], Image().basis[99]};
  for (int i = 0; i < 2; ++i) {
    const qzPKT_HEADER* h = Header(sent[i]);
    EXPECT_EQ(h->type, 0xDB);
    EXPECT_EQ(h->instrument, stored[i].header.instrument);
    EXPECT_EQ(h->dlen, stored[i].header.dlen);
    // Words 0 to 3 are the packet header, so the payload starts at word 4 with the channel.
    EXPECT_EQ(sent[i][4], stored[i].chan);
    // Words 5 and 6 must be 3 and 5, neither of which Basis() stored: the load sets these two
    // itself and takes the rest from the file.
    EXPECT_EQ(sent[i][5], 3u);
    EXPECT_EQ(sent[i][6], 5u);
    // The length counts 32-bit words after the header. Three of them come before the basis, so a
    // length of 147 leaves 144 words, or 576 bytes, to compare.
    EXPECT_EQ(std::memcmp(&sent[i][7], stored[i].basis, 4u * (h->dlen - 3)), 0);
  }
  EXPECT_TRUE(recorder.messages.empty());
}

// Separates two kinds of bad input. A wrong header refuses the whole file with one message, while
// a bad record is passed over in silence and the load still succeeds. The length limit is tested
// on both sides: 387 words is sent, 388 is not.
TEST_F(SortingFiles, PcaBasisLoadRefusesAndSkips) {
  struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
    size_t sent;
  };
  const std::string good = FileHeader("qzCFSD  ", "4.1");
  const std::vector<Case> cases = {
      {"header only", good, true, 0},
      {"version with a trailing blank", FileHeader("qzCFSD  ", "4.1 ") + Bytes(Basis(1, 0, 147)), false, 0},
      {"other magic", FileHeader("qzCSR   ", "4.1") + Bytes(Basis(1, 0, 147)), false, 0},
      {"short header", good.substr(0, 12), false, 0},
      {"channel 0 is skipped", good + Bytes(Basis(0, 0, 147)) + Bytes(Basis(2, 0, 147)), true, 1},
      {"a length beyond the record is not sent", good + Bytes(Basis(1, 0, 388)) + Bytes(Basis(2, 0, 387)), true, 1},
      {"a short last record ends the load", good + Bytes(Basis(1, 0, 147)) + Bytes(Basis(2, 0, 147)).substr(0, 99),
       true, 1},
  };
  for (const Case& c : cases) {
    recorder.messages.clear();
    EXPECT_EQ(LoadPcaBasis(Write("p.cfsd", c.bytes).c_str(), recorder), c.accepted) << c.what;
    EXPECT_EQ(instance.DrainGlobal().size(), c.sent) << c.what;
    // Accepted files must leave no message even when records were skipped; refused ones leave
    // exactly one.
    EXPECT_EQ(recorder.messages.size(), c.accepted ? 0u : 1u) << c.what;
  }
  EXPECT_FALSE(LoadPcaBasis(Path("missing.cfsd").c_str(), recorder));
}

// Follows three models through a save and a load. The file holds them by channel and then by unit
// row, and the load puts a reset and a sorting status ahead of the models it sends.
TEST_F(SortingFiles, SortingRulesRoundTrip) {
  EXPECT_FALSE(SaveSortingRules(Path("empty.csr").c_str(), recorder));
  EXPECT_EQ(TempDir::Read(Path("empty.csr")), FileHeader("qzCSR   ", "4.1"));

  Image().models[0][1] = Model(0, 1, 1);
  Image().models[0][6] = Model(0, 255, 1);
  Image().models[7][0] = Model(7, 0, 2);  // saved, but not valid: never sent
  ASSERT_FALSE(SaveSortingRules(Path("rules.csr").c_str(), recorder));
  EXPECT_EQ(TempDir::Read(Path("rules.csr")), FileHeader("qzCSR   ", "4.1") + Bytes(Image().models[0][1]) +
                                                   Bytes(Image().models[0][6]) + Bytes(Image().models[7][0]));

  // Both modes are nonzero here so that the zeros expected in the queued status can only come from
  // the load. The times must pass through unchanged.
  Image().status.cntlUnitStats = {2, 10.0f, 3.0f};
  Image().status.cntlNumUnits = {1, 20.0f, 4.0f};
  instance.SetInstrumentState(1, 3);
  instance.SetInstrumentState(2, 3);
  ASSERT_TRUE(LoadSortingRules(Path("rules.csr").c_str(), recorder));
  const std::vector<Packet> sent = instance.DrainGlobal();
  std::vector<uint16_t> types;
  for (const Packet& p : sent) types.push_back(Header(p)->type);
  // The model reset and the sorting status go to each running instrument, then the models.
  ASSERT_EQ(types, std::vector<uint16_t>({0xD8, 0xD8, 0xD7, 0xD7, 0xD1, 0xD1}));
  EXPECT_EQ(Header(sent[0])->dlen, 0);
  // Instruments are numbered from 1 in SetInstrumentState but from 0 in the packet header, so the
  // second reset carries 1.
  EXPECT_EQ(Header(sent[1])->instrument, 1);
  qzPKT_SS_STATUS status{};
  std::memcpy(&status, sent[2].data(), sizeof status);
  EXPECT_EQ(status.cntlUnitStats.mode, 0u);
  EXPECT_EQ(status.cntlNumUnits.mode, 0u);
  EXPECT_EQ(status.cntlUnitStats.timeOutMinutes, 10.0f);
  EXPECT_EQ(status.cntlNumUnits.elapsedMinutes, 4.0f);
  // Word 5 is the unit. The last packet is unit 255 of row 6, which shows that the model with
  // valid set to 2 was left out and not merely sent later.
  EXPECT_EQ(sent[5][5], 255u);
  EXPECT_EQ(sent[5].size(), 25u);
  EXPECT_TRUE(recorder.messages.empty());
}

// Two messages are told apart: the older magic with version 1.00.3 is recognised and called
// incompatible, and other mismatches get the general text. Magic and version must match in full,
// so a missing or an extra blank is enough to refuse.
TEST_F(SortingFiles, SortingRulesLoadRefusals) {
  // With an instrument running, a load that went ahead would queue at least a reset and a status,
  // so the empty ring checked below means something.
  instance.SetInstrumentState(1, 3);
  struct Case {
    std::string bytes;
    std::string message;
  };
  const std::string model = Bytes(Model(1, 0, 1));
  const std::vector<Case> cases = {
      {FileHeader("csr 2005", "1.00.3") + model, "This Sorting Rules file is incompatible with this version"},
      {FileHeader("qzCSR  ", "4.1") + model, "File is not a valid sorting rules file or it has the wrong version number"},
      {FileHeader("qzCSR   ", "4.1 ") + model,
       "File is not a valid sorting rules file or it has the wrong version number"},
      {FileHeader("csr 2005", "2.00") + model,
       "File is not a valid sorting rules file or it has the wrong version number"},
  };
  for (const Case& c : cases) {
    recorder.messages.clear();
    EXPECT_FALSE(LoadSortingRules(Write("r.csr", c.bytes).c_str(), recorder)) << c.message;
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, c.message);
    // A refused file leaves the instruments' unit models as they are.
    EXPECT_TRUE(instance.DrainGlobal().empty()) << c.message;
  }
  recorder.messages.clear();
  EXPECT_FALSE(LoadSortingRules(Path("missing.csr").c_str(), recorder));
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0].text, "Error opening the sorting rules file!");

  // A model whose length is not the record's is not sent.
  ASSERT_TRUE(LoadSortingRules(
      Write("r.csr", FileHeader("qzCSR   ", "4.1") + Bytes(Model(1, 0, 1, 250)) + model).c_str(), recorder));
  // Reset, status and the one good model. The record with length 250 is dropped without ending the
  // load.
  EXPECT_EQ(instance.DrainGlobal().size(), 3u);
}

// A file holds at most a record per channel (bases) or per channel and unit row
// (models): a larger one is refused before anything is sent, so a load queues at most
// that many packets.
TEST_F(SortingFiles, FilesLargerThanAFullSystemAreRefused) {
  instance.SetInstrumentState(1, 3);
  // Bases count channels from 1, while the models below count them from 0; the two loops differ
  // for that reason.
  const std::string bases = FileHeader("qzCFSD  ", "4.1") + [] {
    std::string records;
    for (uint32_t chan = 1; chan <= qzMAX_CHANS; ++chan) records += Bytes(Basis(chan, 0, 147));
    return records;
  }();
  const std::string models = FileHeader("qzCSR   ", "4.1") + [] {
    std::string records;
    for (uint32_t chan = 0; chan < qzMAX_CHANS; ++chan)
      for (uint32_t unit = 0; unit < qzMAX_UNIT_ROWS; ++unit) records += Bytes(Model(chan, unit, 1));
    return records;
  }();
  EXPECT_TRUE(LoadPcaBasis(Write("full.cfsd", bases).c_str(), recorder));
  // Draining here also empties the ring, so the far larger load of models starts with all the room
  // there is.
  EXPECT_EQ(instance.DrainGlobal().size(), qzMAX_CHANS);
  EXPECT_TRUE(LoadSortingRules(Write("full.csr", models).c_str(), recorder));
  EXPECT_EQ(instance.DrainGlobal().size(), 2 + qzMAX_CHANS * qzMAX_UNIT_ROWS);  // reset and status first
  EXPECT_TRUE(recorder.messages.empty());

  // One record over the limit is enough. The extra one is well formed, so only the size can be the
  // cause of the refusal.
  EXPECT_FALSE(LoadPcaBasis(Write("over.cfsd", bases + Bytes(Basis(1, 0, 147))).c_str(), recorder));
  EXPECT_FALSE(LoadSortingRules(Write("over.csr", models + Bytes(Model(1, 0, 1))).c_str(), recorder));
  EXPECT_TRUE(instance.DrainGlobal().empty());
  ASSERT_EQ(recorder.messages.size(), 2u);
  // The 596 is typed into this text while the loops above use qzMAX_CHANS, so a change of the
  // channel count has to be checked here too.
  EXPECT_EQ(recorder.messages[0].text,
            "File is not a valid PCA basis file: it holds more than the 596 bases of a full system");
  EXPECT_EQ(recorder.messages[1].text,
            "File is not a valid sorting rules file: it holds more than the unit models of a full system");
}

// The loaders run on the window thread: with the ring full they stop at once and say
// how far they came, instead of waiting for room packet after packet.
TEST_F(SortingFiles, AFullRingStopsALoadAtOnce) {
  instance.SetInstrumentState(1, 3);
  instance.DrainGlobal();  // the consumer knows where the tail is
  // Pointers to the live head and tail words of the ring. fillRing reads the head anew at each
  // call, so it also works after earlier packets have moved it.
  uint32_t* head = platform::WordAt(instance.views().xmtGlobal, qzXMT_HEAD);
  uint32_t* tail = platform::WordAt(instance.views().xmtGlobal, qzXMT_TAIL);
  auto fillRing = [&] { *tail = *head + 1; };  // no room for any writer

  std::string bases = FileHeader("qzCFSD  ", "4.1");
  for (uint32_t chan = 1; chan <= 200; ++chan) bases += Bytes(Basis(chan, 0, 147));
  const std::string basesFile = Write("b.cfsd", bases);
  // What was queued before the ring filled up stays queued.
  EXPECT_TRUE(LoadPcaBasis(Write("two.cfsd", bases.substr(0, 18 + 2 * sizeof(qzPKT_FS_BASIS))).c_str(), recorder));
  fillRing();
  EXPECT_FALSE(LoadPcaBasis(basesFile.c_str(), recorder));
  // The two packets are those of the small file loaded before the ring was filled; the stopped
  // load added none.
  EXPECT_EQ(instance.DrainGlobal().size(), 2u);  // the consumer puts the tail back

  std::string rules = FileHeader("qzCSR   ", "4.1");
  for (uint32_t chan = 0; chan < 200; ++chan) rules += Bytes(Model(chan, 0, 1));
  fillRing();
  EXPECT_FALSE(LoadSortingRules(Write("r.csr", rules).c_str(), recorder));
  // Not even the reset got in, so the instruments keep the models they had.
  EXPECT_TRUE(instance.DrainGlobal().empty());

  ASSERT_EQ(recorder.messages.size(), 2u);
  EXPECT_EQ(recorder.messages[0].text, "The request queue to the instruments is full: the load stopped after 0 bases.");
  EXPECT_EQ(recorder.messages[1].text,
            "The request queue to the instruments is full: the load stopped after 0 unit models.");
}

// A save that fails must leave the earlier file whole and no temporary file behind. The second
// part covers a target that cannot be opened at all.
TEST_F(SortingFiles, FailedSaveReportsAndKeepsTheOldFile) {
  const std::string path = Path("rules.csr");
  TempDir::Write(path, "old contents");
  // Each model takes 25 words, or 100 bytes, so the file would need 18 + 100 * 100 = 10,018 bytes,
  // well over the 4,096 allowed below.
  for (uint32_t chan = 0; chan < 100; ++chan) Image().models[chan][0] = Model(chan, 0, 1);

  // A file-size limit stands in for a full disk: the writes fail part-way.
  const int failed = instlib::testing::RunInChild([&] {
    if (qzOpen(0, 0) != 0) return 2;
    // The default action of SIGXFSZ ends the process. Once it is ignored, the write returns an
    // error instead, which is the path to be tested.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    RecordedMessages childRecorder;
    const bool result = SaveSortingRules(path.c_str(), childRecorder);
    const bool told = childRecorder.messages.size() == 1 && childRecorder.messages[0].fileError;
    return result && told ? 1 : 0;
  });
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(TempDir::Read(path), "old contents");
  for (const auto& entry : std::filesystem::directory_iterator(instance.environment().folder()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

  EXPECT_TRUE(SavePcaBasis(Path("no-such-folder/bases.cfsd").c_str(), recorder));
  // One message only: the child's report went to its own recorder, so this count covers the second
  // save alone.
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0].text, "Unable to open CFSD file, please check Disk - may not be enough room");
  EXPECT_TRUE(recorder.messages[0].fileError);
}

}  // namespace
