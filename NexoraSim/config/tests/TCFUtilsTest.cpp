/*
 * Tests how TCF configurations are captured, saved, loaded, converted and sent, against a
 * simulated instrument. The TCFFile fixture fills the instance's image with one processor and its
 * system records, and each test then runs TCFUtils or one of its readers. Outcomes are read from
 * the returned result, from a qzTCF record the test passed in, or from the packets drained from
 * the instance. Tests that expect packets pass true as the first TCFUtils argument, and tests that
 * use the global thread pool pass true as the second. Those background tests wait for the pool
 * before they look at the results collected in Calls.
 */
#include "NexoraSim/config/TCFUtils.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "NexoraSim/config/ReadOnlyFile.h"
#include "NexoraSim/config/TCFLegacyReader.h"
#include "NexoraSim/config/TCFUtilsXml_v1.h"
#include "NexoraSim/config/tests/TCFWorld.h"
#include "NexoraSim/config/tests/TempDir.h"

namespace {

using instlib::testing::Header;
using instlib::testing::Packet;
using namespace tcftest;

// The position decides the channel number: entry 0 becomes channel 1, entry 4 is the analog input
// 5 and entry 10 the digital output 11. Tests compare against these numbers and the label p1c11,
// so inserting or reordering entries changes their expected values.
const std::initializer_list<ChanCaps> kOneProcessor = {
    {kFE}, {kFE}, {kFE}, {kFE}, {kAI}, {kAI}, {kAO}, {kAO, qzAOUT_AUDIO}, {kDI}, {kDI, 0, 1}, {kDO},
};

// Every callback call, thread-safe.
struct Calls {
  struct Call {
    tcf::tcfResult result;
    qzStateTCF state;
    unsigned percent;
    std::string file;
  };
  std::mutex mutex;
  std::vector<Call> calls;
  // The returned function keeps a pointer to this object, so a Calls must outlive the work that
  // reports to it. Tests ensure this by calling waitForDone before the object leaves scope.
  TCFUtils::Callback Callback() {
    return [this](unsigned, tcf::tcfResult result, const char* file, qzStateTCF state, unsigned percent) {
      std::lock_guard<std::mutex> lock(mutex);
      // A null file name is stored as an empty string, because a std::string must not be built
      // from a null pointer.
      calls.push_back({result, state, percent, file ? file : ""});
    };
  }
  // The result of the closing call of a step.
  tcf::tcfResult Closing(qzStateTCF state) {
    std::lock_guard<std::mutex> lock(mutex);
    // The first closing call for the state wins. When several TCFUtils share one Calls, an earlier
    // closing call of the same state would hide a later one.
    for (const Call& c : calls)
      if (c.state == state && c.percent == 100) return c.result;
    // No closing call was recorded. The number stands for no result the tests expect, so a
    // comparison fails instead of passing by accident.
    return static_cast<tcf::tcfResult>(99);
  }
};

class TCFFile : public ::testing::Test {
 protected:
  void SetUp() override {
    AddChannels(instance_, 1, 1, kOneProcessor);
    AddSystemRecords(instance_);
  }
  // Saves the live image to a file in the temporary folder and returns its path. The save runs in
  // the foreground, so the file is complete when the caller reads it.
  std::string Save(const char* name) {
    const std::string path = dir_.File(name);
    TCFUtils utils(false, false, nullptr, nullptr, 0);
    EXPECT_EQ(utils.WriteTCF(path.c_str()), tcf::Success);
    return path;
  }
  // Takes the packets out of the instance, so a second call returns only what was sent since the
  // first. The loops below rely on this to keep one case's packets out of the next.
  std::vector<Packet> Sent() { return instance_.DrainGlobal(); }
  std::map<uint16_t, int> CountByType(const std::vector<Packet>& packets) {
    std::map<uint16_t, int> counts;
    for (const Packet& p : packets) ++counts[Header(p)->type];
    return counts;
  }

  instlib::testing::TestInstance instance_;
  TempDir dir_;
};

// Uses no fixture, so there is no instance to attach to. A null file name asks ReadTCF to capture
// the live configuration instead of reading a file.
TEST(TCFFileWithoutInstance, NothingToCapture) {
  TCFUtils read(false, false, nullptr, nullptr, 0);
  EXPECT_EQ(read.ReadTCF(nullptr, false), tcf::NoLiveConfiguration);
  TCFUtils write(false, false, nullptr, nullptr, 0);
  // The folder does not exist either, yet the result is not CannotWrite: the live configuration is
  // looked for before the file is written.
  EXPECT_EQ(write.WriteTCF("/nonexistent/never.tcf"), tcf::NoLiveConfiguration);
}

TEST_F(TCFFile, CaptureNeedsTheSystemRecordAndSendsNothing) {
  // Clearing chid marks the system record as absent, and that alone makes the capture fail
  // although the channels are still in place.
  tcftest::Image(instance_)->sysinfo.header.chid = 0;
  TCFUtils none(true, false, nullptr, nullptr, 0);
  EXPECT_EQ(none.ReadTCF(nullptr, false), tcf::NoLiveConfiguration);

  // Writes the record's header again, so the same image can now be captured.
  AddSystemRecords(instance_);
  auto record = std::make_unique<qzTCF>();
  TCFUtils utils(true, false, record.get(), nullptr, 0);
  EXPECT_EQ(utils.ReadTCF(nullptr, false), tcf::Success);
  // The first constructor argument is true here, but capturing the live state must not send it
  // back to the instrument.
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(record->chaninfo[4].chancaps, kAI);
  // The record does not start at filter 1: slot 0 holds filter 13 and slot 3 filter 16, although
  // the image holds filters 1 to 32.
  EXPECT_EQ(record->filtinfo[0].filter, 13u);
  EXPECT_EQ(record->filtinfo[3].filter, 16u);
  EXPECT_EQ(record->sysinfo.header.type, qzTYPE_SYSINFO_SPKLEN_SET);
  // The image holds 3.5 minutes for cntlUnitStats. The captured record carries 99 instead, so
  // capture replaces the elapsed times and does not copy them.
  EXPECT_EQ(record->status.cntlUnitStats.elapsedMinutes, 99.0f);
  EXPECT_EQ(record->status.cntlNumUnits.elapsedMinutes, 99.0f);
  // The waveform is active in the image and captured as inactive, while its channel number is
  // kept.
  EXPECT_EQ(record->waveform[0][1].active, 0);
  EXPECT_EQ(record->waveform[0][1].chan, 9);
  EXPECT_EQ(record->noiseBoundary[1].chan, 2u);
}

TEST_F(TCFFile, CountsBeyondTheTablesAreBounded) {
  qzCHANCOUNTS counts = tcftest::Status(instance_)->counts;
  // Both counts lie far above the number of records in the tables. Saving must stop at the table
  // ends, and loading then finds just the two noise boundaries that were filled in.
  counts.allAnalogIn = 100000;
  counts.allOut = 100000;
  qzWriteChanCounts(tcftest::Status(instance_), counts);
  const std::string path = Save("bounded.tcf");
  TCFUtils load(true, false, nullptr, nullptr, 0);
  EXPECT_EQ(load.ReadTCF(path.c_str(), false), tcf::Success);
  EXPECT_EQ(CountByType(Sent())[qzTYPE_SS_NOISE_BOUNDARY_SET], 2);
}

TEST_F(TCFFile, SavedDocumentHoldsTheSectionsAndTheSession) {
  const std::string text = TempDir::Read(Save("doc.tcf"));
  for (const char* piece : {"<TCF Version=\"12\">", "<FilterInfo Type=\"Array\">", "<ChanInfo Type=\"Array\">",
                            "label=\"p1c11\"", "<Sorting>",
                            "<NoiseBoundary Type=\"Array\">", "<Waveforms Type=\"Array\">", "<Protocol>4.1</Protocol>",
                            "<Tessaly>7.7.0</Tessaly>", "<NSP>7.05.03.00</NSP>", "<ID>NSP simulated</ID>",
                            "<Original>12</Original>", "<Author>", "<Date>", "<active Type=\"UINT8\">0</active>"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(text.find("<ChanInfo_item label=\"\""), std::string::npos);  // absent channels leave no trace

  // Without a processor record the save still succeeds, but the two elements that come from it,
  // NSP and ID, are left out.
  tcftest::Image(instance_)->procinfo[0].header.chid = 0;
  const std::string without = TempDir::Read(Save("noproc.tcf"));
  EXPECT_EQ(without.find("<NSP>"), std::string::npos);
  EXPECT_EQ(without.find("<ID>"), std::string::npos);
  EXPECT_NE(without.find("<Original>12</Original>"), std::string::npos);
}

TEST_F(TCFFile, AChannelListIsSavedBeforeAnythingWasCounted) {
  // All counts are zero, as before the kinds have been counted. The channel list must come from
  // the channel records themselves, so channel 11 is still saved.
  qzWriteChanCounts(tcftest::Status(instance_), qzCHANCOUNTS{});
  const std::string text = TempDir::Read(Save("early.tcf"));
  EXPECT_NE(text.find("label=\"p1c11\""), std::string::npos);
}

TEST(TCFFirmwareText, FormatsTheIdCode) {
  // The bytes are read from the lowest up: 07 is the major number, 05 the minor, 03 the release. A
  // top byte of 00 is appended as ".00", while 02 turns into " Beta 02".
  EXPECT_EQ(TCFUtilsXml_v1::FirmwareText(0x00030507), "7.05.03.00");
  EXPECT_EQ(TCFUtilsXml_v1::FirmwareText(0x02030507), "7.05.03 Beta 02");
}

TEST_F(TCFFile, LoadingRefusesWhatItCannotRead) {
  const std::string saved = TempDir::Read(Save("good.tcf"));
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = saved;
    // The searched text must occur in the saved file, otherwise find returns npos and replace
    // throws. A change to the saved layout therefore shows up here first.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The explicit length of 16 keeps the trailing zero bytes, at which a plain C string would end:
  // 6 characters, 4 characters and 6 zeros.
  const std::string legacy("qzTCF " "3.10\0\0\0\0\0\0", 16);
  struct Case {
    const char* what;
    std::string content;  // empty: no file at all
    bool convert;
    tcf::tcfResult expected;
    bool sends = true;  // when read
  };
  // Protocol texts are compared as text after trimming: " 4.1 " matches, but "4.10" differs from
  // "4.1" although they are equal as numbers. Conversion overrides a differing protocol, yet not a
  // root version of 11, a document type or a file cut in half.
  const std::vector<Case> cases = {
      {"missing file", "", false, tcf::CannotOpen},
      {"well-formed without TCF", "<Other Version=\"12\"/>", false, tcf::NotConfigFile},
      {"neither XML nor legacy", "hello world", false, tcf::NotConfigFile},
      {"root version 11", replaced("Version=\"12\"", "Version=\"11\""), true, tcf::NotConfigFile},
      {"protocol with blanks", replaced("<Protocol>4.1<", "<Protocol> 4.1 <"), false, tcf::Success},
      {"protocol 4.10", replaced("<Protocol>4.1<", "<Protocol>4.10<"), false, tcf::ProtocolDiffers},
      {"protocol 4.10 converted", replaced("<Protocol>4.1<", "<Protocol>4.10<"), true, tcf::Success},
      {"legacy without conversion", legacy, false, tcf::NeedsConversion},
      {"legacy with conversion (an empty body: nothing to send)", legacy, true, tcf::Success, false},
      {"document type", "<!DOCTYPE TCF>" + saved.substr(saved.find("<TCF")), true, tcf::NotConfigFile},
      {"broken after the root", saved.substr(0, saved.size() / 2), true, tcf::NotConfigFile},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.File("case.tcf");
    // All cases share one path, so the previous file has to go. Otherwise a case without content
    // would load what the case before it left behind.
    std::filesystem::remove(path);
    if (!c.content.empty()) TempDir::Write(path, c.content);
    TCFUtils utils(true, false, nullptr, nullptr, 0);
    EXPECT_EQ(utils.ReadTCF(path.c_str(), c.convert), c.expected) << c.what;
    const bool sent = !Sent().empty();
    // Packets may appear only after a successful read. The legacy file with an empty body is the
    // exception: it loads, but holds no record to send.
    EXPECT_EQ(sent, c.expected == tcf::Success && c.sends) << c.what;
  }
}

// A file whose first bytes are `start`, `size` bytes long (the rest a hole of zeros).
std::string SparseFile(const TempDir& dir, const char* name, const std::string& start, off_t size) {
  const std::string path = dir.File(name);
  TempDir::Write(path, start);
  // truncate extends the file without writing the added bytes, so a 1 GiB case needs hardly any
  // disk space.
  EXPECT_EQ(truncate(path.c_str(), size), 0);
  return path;
}

// Files that no configuration could be - nested deeper than the format goes, or larger
// than any configuration - are refused by every loader before the document tree is
// built or the file read whole, and nothing is sent.
TEST_F(TCFFile, FilesNoConfigurationCouldBeAreRefusedByEveryLoader) {
  std::string deep = "<?xml version='1.0'?><TCF Version=\"12\">";
  // The elements stay open, but the nesting alone must be enough to refuse the file. The probe
  // still succeeds because the root element with its version stands at the start.
  for (int k = 0; k < 100000; ++k) deep += "<a>";
  TempDir::Write(dir_.File("deep.tcf"), deep);
  const off_t tooLarge = off_t(kMaxConfigurationFileBytes) + 1;
  struct Case {
    const char* what;
    std::string path;
    tcf::tcfResult expected;
    tcf::tcfResult probe;  // the version probe only looks at the start
  };
  const std::vector<Case> cases = {
      {"nested 100,000 deep", dir_.File("deep.tcf"), tcf::NotConfigFile, tcf::Success},
      {"one byte over the limit", SparseFile(dir_, "big.tcf", TempDir::Read(Save("good.tcf")), tooLarge),
       tcf::TooLarge, tcf::TooLarge},
      {"1 GiB of XML", SparseFile(dir_, "huge.tcf", "<TCF Version=\"12\">", off_t(1) << 30), tcf::TooLarge,
       tcf::TooLarge},
      {"1 GiB of a legacy file", SparseFile(dir_, "huge-legacy.tcf", std::string("qzTCF " "3.10\0\0\0\0\0\0", 16),
                                            off_t(1) << 30),
       tcf::TooLarge, tcf::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* file = c.path.c_str();
    TCFUtilsXml_v1 xml(0);
    EXPECT_EQ(xml.ReadVersion(file), c.probe);
    if (c.probe == tcf::Success) {  // a legacy file is read by the legacy reader only
      EXPECT_EQ(xml.CheckVersionAndProtocol(file), c.expected);
      EXPECT_EQ(xml.ReadTCF(file, false), c.expected);
      EXPECT_EQ(xml.ReadTCF(file, true), c.expected);
    }
    TCFLegacyReader legacy(0);
    // Only success is ruled out, since the legacy reader may refuse an XML file for another reason
    // than its size or depth.
    EXPECT_NE(legacy.ReadTCF(file, true), tcf::Success);
    TCFUtils now(true, false, nullptr, nullptr, 0);
    EXPECT_EQ(now.ReadTCF(file, true), c.expected);
    Calls calls;
    TCFUtils background(true, true, nullptr, calls.Callback(), 0);
    const tcf::tcfResult started = background.ReadTCF(file, true);
    QThreadPool::globalInstance()->waitForDone();
    // A background load can refuse a file in two places. If ReadTCF fails at once, its own result
    // counts; if it reports success, the task was merely started and the closing callback holds
    // the real result.
    EXPECT_EQ(started == tcf::Success ? calls.Closing(qzSTATE_TCF_READ_TASK) : started, c.expected);
    EXPECT_TRUE(Sent().empty());
  }
}

TEST_F(TCFFile, AFileWithoutSortingLoadsWithoutSortingRecords) {
  std::string text = TempDir::Read(Save("s.tcf"));
  // Cuts from the blank before the opening tag to the line break after the closing one:
  // "</Sorting>" has 10 characters, and the eleventh is the line break.
  text.erase(text.find(" <Sorting>"), text.find("</Sorting>") + 11 - text.find(" <Sorting>"));
  const std::string path = dir_.File("nosorting.tcf");
  TempDir::Write(path, text);
  auto record = std::make_unique<qzTCF>();
  TCFUtils utils(false, false, record.get(), nullptr, 0);
  ASSERT_EQ(utils.ReadTCF(path.c_str(), false), tcf::Success);
  EXPECT_EQ(record->statistics.header.type, 0);
  EXPECT_EQ(record->status.header.type, 0);
  EXPECT_EQ(record->noiseBoundary[0].chan, 0u);
  EXPECT_EQ(record->chaninfo[10].chancaps, kDO);
}

TEST_F(TCFFile, SendingMatchesChannelsByKindAndFiltersGoToEveryInstrument) {
  auto record = std::make_unique<qzTCF>();
  {
    TCFUtils capture(false, false, record.get(), nullptr, 0);
    ASSERT_EQ(capture.ReadTCF(nullptr, false), tcf::Success);
  }
  // The file came from a system with one more analog input and a channel of no kind.
  record->chaninfo[11] = record->chaninfo[5];
  record->chaninfo[11].chan = 12;
  record->chaninfo[12] = record->chaninfo[0];
  record->chaninfo[12].chan = 13;
  record->chaninfo[12].chancaps = 0x101;
  // Processor 1 is already running from the fixture, so three instruments now run and each has to
  // receive the filters.
  instance_.SetInstrumentState(2, qzINSTRUMENT_RUNNING);
  instance_.SetInstrumentState(3, qzINSTRUMENT_RUNNING);

  TCFUtils send(true, false, record.get(), nullptr, 0);
  ASSERT_EQ(send.SendTCF(), tcf::Success);
  const std::vector<Packet> sent = Sent();
  std::vector<std::pair<int, uint32_t>> filters;  // instrument byte, processor field
  std::vector<uint32_t> channels;
  for (const Packet& p : sent) {
    const auto* h = Header(p);
    if (h->type == qzTYPE_FILTINFO_SET) {
      const auto* f = reinterpret_cast<const qzPKT_FILTINFO*>(p.data());
      if (f->filter == 13) filters.emplace_back(h->instrument, f->proc);
      // The length counts 32-bit words after the 16-byte header, so 30 stands for 120 bytes of
      // payload.
      EXPECT_EQ(h->dlen, 30);
    }
    if (h->type == qzTYPE_CHANINFO_SET) channels.push_back(reinterpret_cast<const qzPKT_CHANINFO*>(p.data())->chan);
  }
  // The header numbers instruments from 0 and the packet's proc field numbers them from 1, so both
  // must be rewritten for each instrument the filter goes to.
  EXPECT_EQ(filters, (std::vector<std::pair<int, uint32_t>>{{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(channels, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  std::map<uint16_t, int> counts = CountByType(sent);
  // Four filters, 13 to 16, go to three instruments: 4 * 3 = 12.
  EXPECT_EQ(counts[qzTYPE_FILTINFO_SET], 12);
  EXPECT_EQ(counts[qzTYPE_SS_NOISE_BOUNDARY_SET], 2);
  EXPECT_EQ(counts[qzTYPE_AOUT_WAVEFORM_SET], 1);
  EXPECT_EQ(counts[qzTYPE_NTRODEINFO_SET], 1);
  for (uint16_t type : {qzTYPE_SS_STATISTICS_SET, qzTYPE_SS_DETECT_SET, qzTYPE_SS_ARTIF_REJECT_SET,
                        qzTYPE_SYSINFO_SPKLEN_SET, qzTYPE_LNC_SET, qzTYPE_ADAPTFILTINFO_SET, qzTYPE_SS_STATUS_SET})
    EXPECT_EQ(counts[type], 1) << std::hex << type;
  for (const Packet& p : sent) {
    if (Header(p)->type != qzTYPE_SS_STATUS_SET) continue;
    // The image holds mode 2 for cntlNumUnits, but the packet that goes out must carry 0.
    EXPECT_EQ(reinterpret_cast<const qzPKT_SS_STATUS*>(p.data())->cntlNumUnits.mode, 0u);
  }
}

TEST_F(TCFFile, AsynchronousLoadsAndSavesReportThroughTheCallback) {
  Calls calls;
  TCFUtils missing(true, true, nullptr, calls.Callback(), 0);
  // A file that cannot be opened is reported by the return value, before a task is started.
  EXPECT_EQ(missing.ReadTCF(dir_.File("missing.tcf").c_str(), false), tcf::CannotOpen);

  std::string saved = TempDir::Read(Save("a.tcf"));
  saved.replace(saved.find("<Protocol>4.1<"), 14, "<Protocol>4.0<");
  const std::string older = dir_.File("older.tcf");
  TempDir::Write(older, saved);
  TCFUtils question(true, true, nullptr, calls.Callback(), 0);
  EXPECT_EQ(question.ReadTCF(older.c_str(), false), tcf::ProtocolDiffers);  // asked before the task starts

  // A version-1 file of a size no layout has: the probe passes, the read fails in the task.
  const std::string odd = dir_.File("odd.tcf");
  TempDir::Write(odd, std::string("qz2003" "1.0\0\0\0\0\0\0\0", 16) + std::string(100, 'x'));
  TCFUtils failing(true, true, nullptr, calls.Callback(), 0);
  // Success means only that the task was started. The two loads before it must not have recorded a
  // closing read call, since Closing returns the first one it finds.
  EXPECT_EQ(failing.ReadTCF(odd.c_str(), true), tcf::Success);
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(calls.Closing(qzSTATE_TCF_READ_TASK), tcf::NotConfigFile);

  TCFUtils save(false, true, nullptr, calls.Callback(), 0);
  // The missing folder is noticed only in the task, so the call itself succeeds and the callback
  // reports CannotWrite.
  EXPECT_EQ(save.WriteTCF(dir_.File("no-folder/x.tcf").c_str()), tcf::Success);
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(calls.Closing(qzSTATE_TCF_WRITE_TASK), tcf::CannotWrite);
}

TEST_F(TCFFile, ABackgroundSaveGivesThePoolThreadItsPriorityBack) {
  // With a single pool thread, the function started further down runs on the thread that did the
  // save, so a priority left lowered would be seen there.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  Calls calls;
  const std::string path = dir_.File("bg.tcf");
  TCFUtils save(false, true, nullptr, calls.Callback(), 0);
  ASSERT_EQ(save.WriteTCF(path.c_str()), tcf::Success);
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(calls.Closing(qzSTATE_TCF_WRITE_TASK), tcf::Success);
  // Starts at the value the test rejects, so the check also fails if the function never runs.
  QThread::Priority after = QThread::LowestPriority;
  QThreadPool::globalInstance()->start([&after] { after = QThread::currentThread()->priority(); });
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_NE(after, QThread::LowestPriority);
  // Puts back Qt's default limit, because the global pool is shared with the tests that follow in
  // this process.
  QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());

  auto record = std::make_unique<qzTCF>();
  TCFUtils load(false, false, record.get(), nullptr, 0);
  EXPECT_EQ(load.ReadTCF(path.c_str(), false), tcf::Success);
  EXPECT_EQ(record->chaninfo[10].chancaps, kDO);
}

// Fills a few legacy areas, converts them over a record that already holds values, and checks
// which of these survive. Channels within the legacy range are replaced even where the file had
// none, while filters, line noise and waveforms that the areas do not hold stay as they were.
TEST(TCFConvert, LegacyAreasReplaceOnlyWhatTheyHold) {
  TCFLegacyReader legacy(0);
  TCFUtilsBinary& areas = legacy.Areas();
  areas.chaninfo[0].header.chid = qzCHID_CONFIG;
  areas.chaninfo[0].chan = 1;
  areas.chaninfo[0].spkthrlevel = -42;
  areas.status.header = {1234, qzCHID_CONFIG, qzTYPE_SS_STATUS_SET, 6};
  areas.status.cntlUnitStats.elapsedMinutes = 99.0f;
  qzOLD_PKT_HEADER ntrodeHeader{5, qzCHID_CONFIG, qzTYPE_NTRODEINFO_SET, 248};
  // The older header has its own layout, so its bytes are copied into the slot instead of being
  // assigned field by field. The n-trode number follows as the first word of the payload.
  std::memcpy(&areas.ntrodeinfo[2], &ntrodeHeader, sizeof ntrodeHeader);
  const uint32_t ntrodeNumber = 3;
  std::memcpy(areas.ntrodeinfo[2].payload, &ntrodeNumber, sizeof ntrodeNumber);

  TCFUtilsXml_v1 format(0);
  qzTCF& r = format.Record();
  r.chaninfo[0].chan = 77;
  r.chaninfo[160].chan = 161;
  r.chaninfo[595].chan = 596;
  r.filtinfo[0].filter = 13;
  r.lnc[2].frequency = 50;
  r.waveform[17][4].chan = 3;
  r.ntrodeinfo[100].ntrode = 101;
  EXPECT_EQ(format.Convert(&legacy), &format);

  EXPECT_EQ(r.chaninfo[0].chan, 1u);
  EXPECT_EQ(r.chaninfo[0].spkthrlevel, -42);
  // Slot 1 was never set in the legacy areas, whereas slot 160 lies outside them and keeps its
  // number 161.
  EXPECT_EQ(r.chaninfo[1].chan, 0u);  // converted as the file had it: absent
  EXPECT_EQ(r.chaninfo[160].chan, 161u);
  EXPECT_EQ(r.chaninfo[595].chan, 596u);
  EXPECT_EQ(r.filtinfo[0].filter, 13u);
  EXPECT_EQ(r.lnc[2].frequency, 50u);
  EXPECT_EQ(r.waveform[17][4].chan, 3);
  EXPECT_EQ(r.ntrodeinfo[100].ntrode, 101u);  // beyond the 72 of the older files
  EXPECT_EQ(r.ntrodeinfo[2].ntrode, 3u);
  EXPECT_EQ(r.ntrodeinfo[2].header.type, qzTYPE_NTRODEINFO_SET);
  EXPECT_EQ(r.ntrodeinfo[2].header.instrument, 0);
  const uint64_t time = r.status.header.time;  // a copy: the packed field is not 8-aligned
  EXPECT_EQ(time, 1234u);
  EXPECT_EQ(r.status.cntlUnitStats.elapsedMinutes, 99.0f);

  TCFUtilsXml_v1 copy(0);
  // Converting from a source of the same format copies the entire record, which the byte
  // comparison confirms.
  copy.Convert(&format);
  EXPECT_EQ(std::memcmp(&copy.Record(), &r, sizeof(qzTCF)), 0);
  TCFUtils other(false, false, nullptr, nullptr, 0);
  format.Convert(&other);  // no reader: nothing changes
  EXPECT_EQ(std::memcmp(&copy.Record(), &r, sizeof(qzTCF)), 0);
}

TEST_F(TCFFile, ALegacyFileIsConvertedAndSent) {
  std::string file("qzTCF " "3.10\0\0\0\0\0\0", 16);
  qzPKT_CHANINFO stored = tcftest::Image(instance_)->chaninfo[1];
  // A value unlike the image's -2 for channel 2 shows that the threshold sent later came from the
  // file.
  stored.spkthrlevel = -77;
  // One raw record directly after the 16-byte head is a valid legacy body. It is stored first in
  // the file but describes channel 2, so its own number has to decide where it goes.
  file.append(reinterpret_cast<const char*>(&stored), sizeof stored);
  const std::string path = dir_.File("legacy.tcf");
  TempDir::Write(path, file);

  TCFUtils refused(true, false, nullptr, nullptr, 0);
  EXPECT_EQ(refused.ReadTCF(path.c_str(), false), tcf::NeedsConversion);
  // The file is recognised as binary even though reading it was refused, so a caller can still
  // tell why conversion is needed.
  EXPECT_TRUE(refused.IsBinary());
  EXPECT_TRUE(Sent().empty());
  TCFUtils converted(true, false, nullptr, nullptr, 0);
  ASSERT_EQ(converted.ReadTCF(path.c_str(), true), tcf::Success);
  const std::vector<Packet> sent = Sent();
  // Must hold before the first packet is accessed below. Channels absent from the file produce no
  // packets.
  ASSERT_EQ(CountByType(sent)[qzTYPE_CHANINFO_SET], 1);
  const auto* chan = reinterpret_cast<const qzPKT_CHANINFO*>(sent.at(0).data());
  EXPECT_EQ(chan->chan, 2u);
  EXPECT_EQ(chan->spkthrlevel, -77);
}

}  // namespace
