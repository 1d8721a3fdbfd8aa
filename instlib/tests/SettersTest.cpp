// Setters: what each one queues into the global transmit ring, byte for byte, one table
// per family. The expected packets are built from the stored records as the instrument
// side reads them: header (chid, type, dlen, instrument byte) and the carried fields.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "instlib/geometry/qzVector3.h"
#include "instlib/tests/ConfigWorld.h"
#include "instlib/testing/ChildProcess.h"

namespace getset_test {
namespace {

// Copies as many bytes as the header's dlen announces, not sizeof(Record), so the header must be
// filled in first. A dlen of 7 gives 16 + 28 = 44 bytes even if the record is larger.
template <typename Record>
Bytes BytesOf(const Record& rec) {
  const auto* b = reinterpret_cast<const uint8_t*>(&rec);
  return Bytes(b, b + qzPacketBytes(rec.header));
}

// Compares packets without their time stamps, which the sender sets.
void ExpectSame(const std::vector<Bytes>& sent, const std::vector<Bytes>& expected, const char* what) {
  // The counts must agree before the loop indexes both lists. An ASSERT in a helper leaves only
  // the helper, so the calling test goes on after a mismatch.
  ASSERT_EQ(sent.size(), expected.size()) << what;
  for (size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(sent[i].size(), expected[i].size()) << what << ", packet " << i;
    // The time stamp fills bytes 0 to 7, so the comparison starts at the chid. The casts make a
    // failure print numbers instead of characters.
    for (size_t b = 8; b < sent[i].size(); ++b)
      ASSERT_EQ(int(sent[i][b]), int(expected[i][b])) << what << ", packet " << i << ", byte " << b;
  }
}

// One row of a table. A null state leaves the world as the fixture built it, and a null expected
// means that the call must queue nothing, which is how the refused requests are written.
struct SetterCase {
  const char* what;
  std::function<void(ConfigWorld&)> state;
  std::function<int()> call;
  int code;
  // The packets expected, in order, built from the world as it is before the call.
  std::function<std::vector<Bytes>(ConfigWorld&)> expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's description for a
// parameter instead of a dump of its bytes.
void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.what; }


// Joins the fixture with a table row as parameter, so that each row runs in a freshly built world
// and no state carries over from another row.
class Setter : public ConfigWorld, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(Setter, QueuesExactlyTheRequestOfItsType) {
  const SetterCase& c = GetParam();
  if (c.state) c.state(*this);
  // Built after the state step, whose changes belong in the packets, but before the call: if the
  // setter altered the stored record itself, an expectation built later would follow the
  // alteration and hide it.
  const std::vector<Bytes> expected = c.expected ? c.expected(*this) : std::vector<Bytes>{};
  EXPECT_EQ(c.call(), c.code) << c.what;
  // Runs for refused calls too, so an error code together with a queued packet still fails.
  ExpectSame(TakeSent(), expected, c.what);
}

// A channel set: the stored record with the set's header and the changed fields.
std::function<std::vector<Bytes>(ConfigWorld&)> ChanSet(uint32_t chan, uint16_t type,
                                                        std::function<void(qzPKT_CHANINFO&)> change = nullptr,
                                                        std::vector<uint8_t> instruments = {0}) {
  // The rows are built during static initialization, before a world exists, so this captures its
  // arguments by value and reads the stored channel only when the test runs it. The result is one
  // packet per listed instrument, in list order.
  return [=](ConfigWorld& w) {
    std::vector<Bytes> out;
    for (uint8_t instrument : instruments) {
      qzPKT_CHANINFO p = w.Chan(chan);
      // Replaces the stored record's header. The length depends on the set's type, so BytesOf may
      // cut the record short. The instrument byte counts from 0.
      p.header = {0, qzCHID_CONFIG, type, qzChanSetDlen(type), instrument, 0};
      // Runs last, on top of the stored record; fields it leaves alone are expected to go out with
      // their stored values.
      if (change) change(p);
      out.push_back(BytesOf(p));
    }
    return out;
  };
}

// The codes separate the reasons for a refusal: 6 for a channel that is absent or out of range, 7
// for a channel that lacks the needed kind or capability, and 13 for an n-trode that is absent.
// Type numbers are written out, so a changed constant in the headers would show here.
const SetterCase kChannelSets[] = {
    {"label keeps the stored position", nullptr, [] { return qzSetChanLabel(1, "renamed", 7, nullptr); }, 0,
     ChanSet(1, 0xC1,
             [](qzPKT_CHANINFO& p) {
               SetText(p.label, "renamed");
               p.userflags = 7;
             })},
    {"label with a position", nullptr,
     [] {
       // Channel 9 is the first channel of the second processor, so this request is expected with
       // instrument byte 1, while channels 1 to 8 go out with 0.
       const int32_t pos[4] = {1, 2, 3, 4};
       return qzSetChanLabel(9, "x", 0, pos);
     },
     0,
     ChanSet(9, 0xC1,
             [](qzPKT_CHANINFO& p) {
               SetText(p.label, "x");
               p.userflags = 0;
               for (int i = 0; i < 4; ++i) p.position[i] = i + 1;
             },
             {1})},
    {"a label of sixteen characters fills the field", nullptr,
     [] { return qzSetChanLabel(1, "sixteen-chars-16", 0, nullptr); }, 0,
     ChanSet(1, 0xC1, [](qzPKT_CHANINFO& p) {
       // All sixteen bytes are text with no terminator; a setter that kept room for a NUL would
       // lose the last character.
       std::memcpy(p.label, "sixteen-chars-16", 16);
       p.userflags = 0;
     })},
    {"label of an absent channel", nullptr, [] { return qzSetChanLabel(11, "x", 0, nullptr); }, 6, nullptr},
    {"input scaling keeps the output scaling", nullptr,
     [] {
       const qzSCALING s{-100, 100, -10, 10, 2, "mV"};
       return qzSetAinpScaling(3, &s);
     },
     0, ChanSet(3, 0xC2, [](qzPKT_CHANINFO& p) { p.scalin = {-100, 100, -10, 10, 2, "mV"}; })},
    {"input scaling of an output", nullptr, [] { return qzSetAinpScaling(4, nullptr); }, 7, nullptr},
    {"output scaling goes to every running instrument in multi-instrument mode",
     [](ConfigWorld& w) { w.status->multiInstrument = 1; },
     [] {
       // The call names channel 4 only, but with the multi-instrument flag set the same packet is
       // expected twice, for instrument 0 and then for 1.
       const qzSCALING s{-5, 5, -1, 1, 1, "V"};
       return qzSetAoutScaling(4, &s);
     },
     0, ChanSet(4, 0xC2, [](qzPKT_CHANINFO& p) { p.scalout = {-5, 5, -1, 1, 1, "V"}; }, {0, 1})},
    {"digital-output options with a monitored channel and a trigger channel", nullptr,
     [] { return qzSetDoutOptions(8, 0x100, 10, -3, 3, 9, 5); }, 0,
     ChanSet(8, 0xC3,
             [](qzPKT_CHANINFO& p) {
               // Global channel numbers are split into a processor counted from 0 and a channel
               // counted from 1 within it. Monitored channel 10 becomes low 1 and high 2; trigger
               // channel 9 becomes processor 1, channel 1.
               p.doutopts = 0x100;
               p.monitorLow = 1;
               p.monitorHigh = 2;
               p.monitorOffset = -3;
               p.douttrigType = 3;
               p.douttrigProc = 1;
               p.douttrigChan = 1;
               p.douttrigVal = 5;
             })},
    {"digital-output options with a sample count and a raw trigger", nullptr,
     [] { return qzSetDoutOptions(8, 0x40000, 0x12345678, 0, 1, 700, 2); }, 0,
     ChanSet(8, 0xC3,
             [](qzPKT_CHANINFO& p) {
               // With this option the third argument is a count, not a channel, and is split into
               // 16-bit halves: 0x12345678 gives 0x5678 and 0x1234. Trigger type 1 likewise passes
               // 700 through untranslated, although type 3 in the next row refuses 597.
               p.doutopts = 0x40000;
               p.monitorLow = 0x5678;
               p.monitorHigh = 0x1234;
               p.monitorOffset = 0;
               p.douttrigType = 1;
               p.douttrigProc = 0;
               p.douttrigChan = 700;
               p.douttrigVal = 2;
             })},
    {"a trigger channel beyond 596 is refused", nullptr, [] { return qzSetDoutOptions(8, 0, 0, 0, 3, 597, 0); }, 6,
     nullptr},
    {"digital-input options", nullptr, [] { return qzSetDinpOptions(7, 0x11, 13); }, 0,
     ChanSet(7, 0xC4,
             [](qzPKT_CHANINFO& p) {
               p.dinpopts = 0x11;
               p.eopchar = 13;
             })},
    {"analog-output options without monitor and trigger", nullptr, [] { return qzSetAoutOptions(5, 0x80, 0, 0, 9); },
     0,
     ChanSet(5, 0xC5,
             [](qzPKT_CHANINFO& p) {
               // Monitor 0 and trigger 0 mean none, so they are stored as zeros rather than
               // translated or refused as bad channels.
               p.aoutopts = 0x80;
               p.monitorLow = p.monitorHigh = 0;
               p.douttrigProc = 0;
               p.douttrigChan = 0;
               p.monitorOffset = 9;
             })},
    {"display with all values 0 sends the stored ones", nullptr, [] { return qzSetAinpDisplay(1, 0, 0, 0, 0); }, 0,
     ChanSet(1, 0xC6)},
    {"display", nullptr, [] { return qzSetAinpDisplay(1, -10, 10, 0, 7); }, 0,
     ChanSet(1, 0xC6,
             [](qzPKT_CHANINFO& p) {
               // The third argument was 0, so the spike display maximum keeps its stored value; a
               // 0 cannot be used to set one of these fields to zero.
               p.smpdispmin = -10;
               p.smpdispmax = 10;
               p.lncdispmax = 7;
             })},
    {"analog-input options are a short set", nullptr, [] { return qzSetAinpOptions(3, 0x41, 2, 5); }, 0,
     ChanSet(3, 0xC7,
             [](qzPKT_CHANINFO& p) {
               p.ainpopts = 0x41;
               p.lncrate = 2;
               p.refelecchan = 5;
             })},
    {"sampling", nullptr, [] { return qzSetAinpSampling(2, 10, 4); }, 0,
     ChanSet(2, 0xC8,
             [](qzPKT_CHANINFO& p) {
               // The two numbers are carried over unchanged; the channel's other sampling fields
               // stay as stored.
               p.smpfilter = 10;
               p.smpgroup = 4;
             })},
    {"spike options need spike processing", nullptr, [] { return qzSetAinpSpikeOptions(2, 1, 1); }, 7, nullptr},
    {"threshold without the threshold capability", nullptr, [] { return qzSetAinpSpikeThreshold(2, -100); }, 7,
     nullptr},
    {"threshold", nullptr, [] { return qzSetAinpSpikeThreshold(3, -100); }, 0,
     ChanSet(3, 0xCA, [](qzPKT_CHANINFO& p) { p.spkthrlevel = -100; })},
    {"hoops", nullptr,
     [] {
       qzHOOP hoops[5][4] = {};
       hoops[2][0] = {1, 12, -50, 50};
       return qzSetAinpSpikeHoops(1, hoops);
     },
     0, ChanSet(1, 0xCB, [](qzPKT_CHANINFO& p) {
       // The caller's table replaces the stored one as a whole. Hoops left at zero in the argument
       // therefore clear stored hoops instead of keeping them.
       std::memset(p.spkhoops, 0, sizeof p.spkhoops);
       p.spkhoops[2][0] = {1, 12, -50, 50};
     })},
    {"a null unit mapping sends nothing", nullptr, [] { return qzSetChanUnitMapping(1, nullptr); }, 0, nullptr},
    {"unit mapping", nullptr,
     [] {
       qzMANUALUNITMAPPING m[5] = {};
       m[4].valid = 1;
       m[4].nOverride = 4;
       return qzSetChanUnitMapping(1, m);
     },
     0, ChanSet(1, 0xCC, [](qzPKT_CHANINFO& p) {
       // As with the hoops, the four untouched units are expected as zeros, not as their stored
       // mappings.
       std::memset(p.unitmapping, 0, sizeof p.unitmapping);
       p.unitmapping[4].valid = 1;
       p.unitmapping[4].nOverride = 4;
     })},
    {"n-trode group of a present n-trode", nullptr, [] { return qzSetChanNTrodeGroup(1, 3); }, 0,
     ChanSet(1, 0xCD, [](qzPKT_CHANINFO& p) { p.spkgroup = 3; })},
    {"n-trode group 0 takes the channel out", [](ConfigWorld& w) { w.Chan(1).spkgroup = 3; },
     [] { return qzSetChanNTrodeGroup(1, 0); }, 0, ChanSet(1, 0xCD, [](qzPKT_CHANINFO& p) { p.spkgroup = 0; })},
    {"an absent n-trode is refused rather than sent as 0", nullptr, [] { return qzSetChanNTrodeGroup(1, 2); }, 13,
     nullptr},
    {"amplitude rejection", nullptr, [] { return qzSetAinpAmplitudeReject(1, qzAMPLREJ{1, 700, -600}); }, 0,
     ChanSet(1, 0xCE,
             [](qzPKT_CHANINFO& p) {
               // Only this bit is added; the other spike options, such as the extraction and
               // sorting bits, must survive.
               p.spkopts |= qzSPKOPT_AMPLREJ;
               p.amplrejpos = 700;
               p.amplrejneg = -600;
             })},
    {"automatic threshold off clears only its bit",
     [](ConfigWorld& w) { w.Chan(1).spkopts |= qzSPKOPT_AUTOTHRESHOLD; }, [] { return qzSetAinpAutoThreshold(1, 0); },
     0, ChanSet(1, 0xCF, [](qzPKT_CHANINFO& p) { p.spkopts &= ~qzSPKOPT_AUTOTHRESHOLD; })},
    {"sorting method replaces the method field", nullptr,
     [] { return qzSetChanSortingMethod(1, qzSPKOPT_SORT_KMEANS); }, 0,
     ChanSet(1, 0xC9, [](qzPKT_CHANINFO& p) { p.spkopts = qzSPKOPT_EXTRACT | qzSPKOPT_SORT_KMEANS; })},
};
// Each row becomes a test of its own under this prefix, so a failing row does not stop the rows
// after it.
INSTANTIATE_TEST_SUITE_P(Channel, Setter, ::testing::ValuesIn(kChannelSets), RowName());

// For requests without a payload: its 16 bytes make Request compute a dlen of 0.
struct HeaderOnly {
  qzPKT_HEADER header;
};
// Three payload words, so dlen is 3; zeros in chan stay zeros unless the row's fill sets them.
struct BasisRequest {
  qzPKT_HEADER header;
  uint32_t chan, mode, fs;
};

// A request of its own record type: zeros (or the stored record) with the header and fields.
template <typename Record>
std::function<std::vector<Bytes>(ConfigWorld&)> Request(uint16_t type, std::function<void(Record&)> fill,
                                                        std::vector<uint8_t> instruments = {0},
                                                        const Record* base = nullptr, uint16_t dlen = 0) {
  // The base pointer is captured, not the record behind it, so that record must live until the
  // function runs. Rows with a local base therefore call the result at once, inside the same
  // lambda.
  return [=](ConfigWorld&) {
    std::vector<Bytes> out;
    for (uint8_t instrument : instruments) {
      Record r = base ? *base : Record{};
      // A dlen of 0 means "derive it from the record": 40 bytes of qzPKT_SYSINFO give (40 - 16) /
      // 4 = 6. Only packets of variable length, such as comments, pass their own.
      r.header = {0, qzCHID_CONFIG, type, dlen ? dlen : uint16_t((sizeof(Record) - 16) / 4), instrument, 0};
      // The header is already in place, so a fill that assigns the whole record has to carry it
      // over.
      if (fill) fill(r);
      out.push_back(BytesOf(r));
    }
    return out;
  };
}

// Rows that start from a stored record take its address from the world inside a lambda, since
// there is no world yet when this table is built. The others use Request directly and begin with
// zeros.
const SetterCase kSystemSets[] = {
    {"spike length to every running instrument", nullptr, [] { return qzSetSpikeLength(64, 16); }, 0,
     [](ConfigWorld& w) {
       // The whole stored system record goes out with the two lengths changed, once for each
       // instrument.
       return Request<qzPKT_SYSINFO>(0x91, [](qzPKT_SYSINFO& s) { s.spikelen = 64; s.spikepre = 16; }, {0, 1},
                                     &w.cfg->sysinfo)(w);
     }},
    {"run level for instrument 4", nullptr, [] { return qzSetSystemRunLevel(20, 1, 2, 4); }, 0,
     [](ConfigWorld& w) {
       // Callers count instruments from 1 and the header from 0, so instrument 4 is sent as 3. The
       // two rows below show that 0 and 5 are refused with code 24.
       return Request<qzPKT_SYSINFO>(0x92, [](qzPKT_SYSINFO& s) { s.runlevel = 20; s.runflags = 1; s.resetque = 2; },
                                     {3}, &w.cfg->sysinfo)(w);
     }},
    {"run level for instrument 5", nullptr, [] { return qzSetSystemRunLevel(20, 0, 0, 5); }, 24, nullptr},
    {"run level for instrument 0", nullptr, [] { return qzSetSystemRunLevel(20, 0, 0, 0); }, 24, nullptr},
    {"adaptive filter keeps what is not given",
     [](ConfigWorld& w) {
       SetConfigHeader(w.cfg->adaptinfo[1], qzTYPE_ADAPTFILTINFO_REPORT, 1);
       // Values that the call leaves out, set to something other than zero so that sending zeros
       // in their place would be noticed. Index 1 belongs to processor 2.
       w.cfg->adaptinfo[1].learningRate = 5e-10f;
       w.cfg->adaptinfo[1].refchan[1] = 7;
     },
     [] {
       // Null pointers mark what is not given: the learning rate and the second reference channel
       // must come from the stored record.
       const uint32_t mode = 2, ref = 3;
       return qzSetAdaptFilter(2, &mode, nullptr, &ref, nullptr);
     },
     0,
     [](ConfigWorld& w) {
       return Request<qzPKT_ADAPTFILTINFO>(0xA5, [](qzPKT_ADAPTFILTINFO& a) { a.mode = 2; a.refchan[0] = 3; }, {1},
                                           &w.cfg->adaptinfo[1])(w);
     }},
    {"adaptive filter of processor 4", nullptr, [] { return qzSetAdaptFilter(4, nullptr, nullptr, nullptr, nullptr); },
     5, nullptr},
    {"reference filter", nullptr,
     [] {
       const uint32_t mode = 1;
       return qzSetRefElecFilter(1, &mode, nullptr);
     },
     0, Request<qzPKT_REFELECFILTINFO>(0xA6, [](qzPKT_REFELECFILTINFO& r) { r.mode = 1; })},
    {"line-noise parameters", nullptr, [] { return qzSetLncParameters(2, 60, 4, 1); }, 0,
     Request<qzPKT_LNC>(0xA8, [](qzPKT_LNC& l) { l.frequency = 60; l.refchan = 4; l.globalMode = 1; }, {1})},
    {"recalculate PCA", nullptr, [] { return qzRecalcPca(2, 0, 0); }, 0,
     Request<qzPKT_SS_RECALC>(0xD9, nullptr, {1})},
    {"detection", nullptr, [] { return qzSetSSDetect(1.5f, -4.0f); }, 0,
     Request<qzPKT_SS_DETECT>(0xD2, [](qzPKT_SS_DETECT& d) { d.threshold = 1.5f; d.multiplier = -4.0f; }, {0, 1})},
    {"artifact rejection", nullptr, [] { return qzSetSSArtifReject(10, 30); }, 0,
     Request<qzPKT_SS_ARTIF_REJECT>(0xD3, [](qzPKT_SS_ARTIF_REJECT& a) { a.maxSimulChans = 10; a.refractoryCount = 30; },
                                    {0, 1})},
    {"statistics", nullptr,
     [] { return qzSetSSStatistics(1, 2, 3, 0.5f, 0.6f, 0.7f, 0.8f, 0.1f, 0.2f, 0.3f, 250, 100); }, 0,
     Request<qzPKT_SS_STATISTICS>(0xD5,
                                  [](qzPKT_SS_STATISTICS& s) {
                                    // Assigning the whole record would zero the header that
                                    // Request has just filled in, so s.header is passed as its
                                    // first member.
                                    s = {s.header, 1, 2, 3, 0.5f, 0.6f, 0.7f, 0.8f, 0.1f, 0.2f, 0.3f, 250, 100};
                                  },
                                  {0, 1})},
    {"sorter status keeps a control not given",
     [](ConfigWorld& w) { w.cfg->status.cntlNumUnits = {2, 5.0f, 1.0f}; },
     [] {
       // The null second control stands for "keep", so the 2, 5 and 1 stored by the state step
       // must appear in the packet.
       const qzAdaptControl stats{1, 3.0f, 0.0f};
       return qzSetSSStatus(&stats, nullptr);
     },
     0,
     Request<qzPKT_SS_STATUS>(0xD7,
                              [](qzPKT_SS_STATUS& s) {
                                s.cntlUnitStats = {1, 3.0f, 0.0f};
                                s.cntlNumUnits = {2, 5.0f, 1.0f};
                              },
                              {0, 1})},
    {"restart sorting", nullptr, [] { return qzRestartSpikeSorting(); }, 0,
     Request<HeaderOnly>(0xD6, nullptr, {0, 1})},
    {"all PCA bases", nullptr, [] { return qzRequestPcaBasis(); }, 0,
     Request<BasisRequest>(0xDB, [](BasisRequest& r) { r.mode = 3; r.fs = 5; }, {0, 1})},
};
INSTANTIATE_TEST_SUITE_P(System, Setter, ::testing::ValuesIn(kSystemSets), RowName());

// Returns a copy, so the expectation is independent of later changes in the world. N-trodes count
// from 1 and the array from 0.
qzPKT_NTRODEINFO StoredNTrode(ConfigWorld& w, uint32_t n) { return w.cfg->ntrodeinfo[n - 1]; }

// One packet type carries the whole n-trode, so a setter for a single part has to resend the other
// parts as stored. Feature spaces 6 and 7 differ: 6 is refused with code 7, while 7 is accepted.
const SetterCase kNTrodeSets[] = {
    {"a null label keeps the stored label", nullptr, [] { return qzSetNTrodeInfo(3, nullptr, nullptr, 2); }, 0,
     [](ConfigWorld& w) {
       const qzPKT_NTRODEINFO base = StoredNTrode(w, 3);
       return Request<qzPKT_NTRODEINFO>(0xA7, [](qzPKT_NTRODEINFO& n) {
         // The two null arguments act differently: a null label keeps the stored one, but null
         // ellipses clear those of all feature spaces.
         std::memset(n.ellipses, 0, sizeof n.ellipses);
         n.featurespace = 2;
       }, {0}, &base)(w);
     }},
    {"n-trode 257 is refused", nullptr, [] { return qzSetNTrodeInfo(257, "x", nullptr, 0); }, 13, nullptr},
    {"an absent n-trode is refused", nullptr, [] { return qzSetNTrodeLabel(2, "x"); }, 13, nullptr},
    {"label keeps the stored ellipses and feature space", nullptr, [] { return qzSetNTrodeLabel(1, "stereo"); }, 0,
     [](ConfigWorld& w) {
       const qzPKT_NTRODEINFO base = StoredNTrode(w, 1);
       return Request<qzPKT_NTRODEINFO>(0xA7, [](qzPKT_NTRODEINFO& n) { SetText(n.label, "stereo"); }, {0},
                                        &base)(w);
     }},
    {"ellipses of one feature space", nullptr,
     [] {
       qzMANUALUNITMAPPING e[5] = {};
       e[2].valid = 1;
       return qzSetNTrodeEllipses(1, 4, e, -1);
     },
     0,
     [](ConfigWorld& w) {
       const qzPKT_NTRODEINFO base = StoredNTrode(w, 1);
       return Request<qzPKT_NTRODEINFO>(0xA7, [](qzPKT_NTRODEINFO& n) {
         // Only feature space 4 is replaced, with ellipse 2 valid and its neighbours zeroed. The
         // last argument, -1, leaves the selected feature space as stored.
         std::memset(n.ellipses[4], 0, sizeof n.ellipses[4]);
         n.ellipses[4][2].valid = 1;
       }, {0}, &base)(w);
     }},
    {"ellipses of feature space 6", nullptr, [] { return qzSetNTrodeEllipses(1, 6, nullptr, -1); }, 7, nullptr},
    {"feature space 6 is refused", nullptr, [] { return qzSetNTrodeFeatureSpace(1, 6); }, 7, nullptr},
    {"the stored feature space sends nothing", nullptr, [] { return qzSetNTrodeFeatureSpace(1, 1); }, 0, nullptr},
    {"feature space 7", nullptr, [] { return qzSetNTrodeFeatureSpace(1, 7); }, 0,
     [](ConfigWorld& w) {
       const qzPKT_NTRODEINFO base = StoredNTrode(w, 1);
       return Request<qzPKT_NTRODEINFO>(0xA7, [](qzPKT_NTRODEINFO& n) { n.featurespace = 7; }, {0}, &base)(w);
     }},
};
INSTANTIATE_TEST_SUITE_P(NTrode, Setter, ::testing::ValuesIn(kNTrodeSets), RowName());

// The record a comment call should produce, except for the header, which Request adds. The fixed
// values match the arguments used in the rows below.
qzPKT_COMMENT Comment(const std::string& text) {
  qzPKT_COMMENT c{};
  c.charset = 1;
  c.timeStarted = 123456789;
  c.rgba = 0xFF00FF00;
  // At most 127 characters are copied into a zeroed field, so the last byte stays NUL.
  std::memcpy(c.comment, text.data(), std::min<size_t>(text.size(), 127));
  return c;
}

// Derived values in these rows: frame rates are sent in thousandths and truncated, and since
// 29.97f lies just below 29.97 it becomes 29969. Ids are sent one higher than given. A tracked
// object packs its third argument into the high half and its second into the low half of the
// value, 5 * 65536 + 2.
const SetterCase kMessageSets[] = {
    {"a comment of 10 characters has dlen 7", nullptr,
     [] { return qzSetComment(1, 0xFF00FF00, 123456789, "0123456789"); }, 0,
     [](ConfigWorld& w) {
       // The text starts at byte 32; ten characters and a NUL end at 43, rounded up to whole words
       // that is 44, and (44 - 16) / 4 = 7.
       const qzPKT_COMMENT base = Comment("0123456789");
       return Request<qzPKT_COMMENT>(0xB1, nullptr, {0, 1}, &base, 7)(w);
     }},
    {"a long comment is cut to 127 characters and dlen 36", nullptr,
     [] { return qzSetComment(1, 0xFF00FF00, 123456789, std::string(500, 'c').c_str()); }, 0,
     [](ConfigWorld& w) {
       // 127 characters and the NUL fill the record up to byte 160, and (160 - 16) / 4 = 36.
       const qzPKT_COMMENT base = Comment(std::string(127, 'c'));
       return Request<qzPKT_COMMENT>(0xB1, nullptr, {0, 1}, &base, 36)(w);
     }},
    {"video source of 12.5 frames per second", nullptr, [] { return qzSetVideoSource("cam", 12.5f, 0); }, 0,
     Request<qzPKT_KINETRA>(0xB2, [](qzPKT_KINETRA& k) { k.mode = 2; k.id = 1; k.value = 12500; SetText(k.name, "cam"); },
                            {0, 1})},
    {"video source of 29.97 frames per second is truncated", nullptr,
     [] { return qzSetVideoSource("cam", 29.97f, 0); }, 0,
     Request<qzPKT_KINETRA>(0xB2, [](qzPKT_KINETRA& k) { k.mode = 2; k.id = 1; k.value = 29969; SetText(k.name, "cam"); },
                            {0, 1})},
    {"tracked object", nullptr, [] { return qzSetTrackObj("hand", 2, 5, 3); }, 0,
     Request<qzPKT_KINETRA>(0xB2, [](qzPKT_KINETRA& k) { k.mode = 3; k.id = 4; k.value = 5 * 65536 + 2; SetText(k.name, "hand"); },
                            {0, 1})},
    {"digital output", nullptr, [] { return qzSetDout(8, 0xA5A5); }, 0,
     Request<qzPKT_SET_DOUT>(0xDD, [](qzPKT_SET_DOUT& d) { d.chan = 8; d.value = 0xA5A5; })},
    {"digital output on an input", nullptr, [] { return qzSetDout(6, 1); }, 7, nullptr},
    {"playback needs the playback record", nullptr, [] { return qzSetTavrelConfig("a.ns5", 1, 4, 0, 0, 0); }, 9,
     nullptr},
    {"playback with a name longer than the field",
     [](ConfigWorld& w) {
       // Gives the playback record a valid header; without this step the same call returns 9, as
       // in the row above.
       SetConfigHeader(w.cfg->tavrel, qzTYPE_TAVREL_REPORT, 0);
       // The file length is no argument of the setter, so it must come back unchanged, whereas the
       // stored flags of 3 are replaced by the argument 0.
       w.cfg->tavrel.fileLength = 500;
       w.cfg->tavrel.flags = 3;
     },
     [] { return qzSetTavrelConfig(std::string(2000, 'n').c_str(), 2.0f, 4, 9, 100, 200); }, 0,
     [](ConfigWorld& w) {
       const qzPKT_TAVREL base = w.cfg->tavrel;
       return Request<qzPKT_TAVREL>(0xDC, [](qzPKT_TAVREL& t) {
         t.startTime = 100;
         t.endTime = 200;
         t.value = 9;
         t.mode = 4;
         t.flags = 0;
         t.speed = 2.0f;
         // The name field runs from byte 56 to the record's end at 1024, which is 968 bytes: 967
         // characters of the name and the terminator.
         std::memset(t.filename, 'n', 967);
         t.filename[967] = 0;
       }, {0}, &base)(w);
     }},
    {"preview of one channel", nullptr, [] { return qzRequestPreview(10, 0x82); }, 0,
     [](ConfigWorld& w) {
       // Channel 10 is the second channel of the second processor. Request writes the plain
       // configuration chid, so the low byte of the chid, at offset 8, is patched to give 0x8002.
       auto packets = Request<HeaderOnly>(0x82, nullptr, {1})(w);
       packets[0][8] = 0x02;  // chid 0x8000 + local channel 2
       return packets;
     }},
    {"preview of every channel", nullptr, [] { return qzRequestPreview(0, 0x83); }, 0,
     Request<HeaderOnly>(0x83, nullptr, {0, 1})},
    {"preview of an output", nullptr, [] { return qzRequestPreview(4, 0x82); }, 7, nullptr},
    {"preview of a bad type", nullptr, [] { return qzRequestPreview(1, 0x84); }, 7, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Message, Setter, ::testing::ValuesIn(kMessageSets), RowName());

// Builds a scaling symmetric about zero, as the monitor setters send it. The unit is an array
// inside the record and can't be initialized from a pointer, so it is copied in afterwards.
qzSCALING MonitorScaling(int16_t range, int32_t analog, const char* unit, int32_t gain) {
  qzSCALING s{int16_t(-range), range, -analog, analog, gain, ""};
  SetText(s.anaunit, unit);
  return s;
}

// One call here can queue several packets, and ExpectSame compares them by position, so the order
// in which the outputs are handled is part of what is tested.
const SetterCase kCompositeSets[] = {
    {"monitoring a channel re-points every following output", nullptr, [] { return qzSetMonitorChan(3); }, 0,
     [](ConfigWorld& w) {
       std::vector<Bytes> out;
       auto add = [&](std::vector<Bytes> more) { out.insert(out.end(), more.begin(), more.end()); };
       // Each analog output gets its options first and its scaling second. Channel 3 splits into
       // processor 0, channel 3.
       add(ChanSet(4, 0xC5, [](qzPKT_CHANINFO& p) { p.monitorLow = 0; p.monitorHigh = 3; })(w));
       // continuous range 16382 of -5000..5000 mV over 32764: 2500 mV; the output keeps its gain
       add(ChanSet(4, 0xC2, [](qzPKT_CHANINFO& p) { p.scalout = MonitorScaling(16382, 2500, "mV", 3); })(w));
       add(ChanSet(5, 0xC5, [](qzPKT_CHANINFO& p) { p.monitorLow = 0; p.monitorHigh = 3; })(w));
       // Output 5 has a range of 8191, so 5000 * 8191 / 32764 = 1250 mV, with its own gain of 1.
       add(ChanSet(5, 0xC2, [](qzPKT_CHANINFO& p) { p.scalout = MonitorScaling(8191, 1250, "mV", 1); })(w));
       // The digital output is re-pointed too, but gets no scaling packet, and its four trigger
       // fields are expected as zeros.
       add(ChanSet(8, 0xC3, [](qzPKT_CHANINFO& p) {
         p.monitorLow = 0;
         p.monitorHigh = 3;
         p.douttrigType = 0;
         p.douttrigProc = 0;
         p.douttrigChan = 0;
         p.douttrigVal = 0;
       })(w));
       return out;
     }},
    {"a digital maximum of 0 sends no scaling", [](ConfigWorld& w) { w.Chan(3).scalin.digmax = 0; },
     [] { return qzSetMonitorChan(3); }, 0,
     [](ConfigWorld& w) {
       // The ratio in the scaling needs the input's digital maximum as divisor. With 0 the two
       // scaling packets drop out, while the three option packets still go out.
       std::vector<Bytes> out;
       auto add = [&](std::vector<Bytes> more) { out.insert(out.end(), more.begin(), more.end()); };
       add(ChanSet(4, 0xC5, [](qzPKT_CHANINFO& p) { p.monitorLow = 0; p.monitorHigh = 3; })(w));
       add(ChanSet(5, 0xC5, [](qzPKT_CHANINFO& p) { p.monitorLow = 0; p.monitorHigh = 3; })(w));
       add(ChanSet(8, 0xC3, [](qzPKT_CHANINFO& p) {
         p.monitorLow = 0;
         p.monitorHigh = 3;
         p.douttrigType = 0;
         p.douttrigProc = 0;
         p.douttrigChan = 0;
         p.douttrigVal = 0;
       })(w));
       return out;
     }},
    {"monitoring an output does nothing", nullptr, [] { return qzSetMonitorChan(4); }, 0, nullptr},
    {"display range rescales the outputs that show the channel", nullptr,
     [] { return qzSetAinpDisplayRange(1, 4000, 500, 200); }, 0,
     [](ConfigWorld& w) {
       std::vector<Bytes> out;
       auto add = [&](std::vector<Bytes> more) { out.insert(out.end(), more.begin(), more.end()); };
       // The channel's own packet comes first. A single limit of 4000 sets both ends of the
       // continuous display, -4000 and 4000.
       add(ChanSet(1, 0xC6, [](qzPKT_CHANINFO& p) {
         p.smpdispmin = -4000;
         p.smpdispmax = 4000;
         p.spkdispmax = 500;
         p.lncdispmax = 200;
       })(w));
       // output 4 monitors channel 1 with the continuous source: 4000 of 8191 uV over 32764
       add(ChanSet(4, 0xC2, [](qzPKT_CHANINFO& p) { p.scalout = MonitorScaling(4000, 1000, "uV", 3); })(w));
       // Outputs 5 and 8 get nothing here, since only output 4 is expected to be rescaled for
       // channel 1.
       return out;
     }},
};
INSTANTIATE_TEST_SUITE_P(Composite, Setter, ::testing::ValuesIn(kCompositeSets), RowName());

// Angles are turned into axes for the packet and recovered from them on reading, so this round
// trip exercises both conversions. The three lengths differ, which makes a swapped axis visible.
TEST_F(ConfigWorld, NoiseBoundaryByAnglesComesBackAsTheSameAngles) {
  const float centre[3] = {1, 2, 3}, lengths[3] = {40, 20, 10};
  // The middle angle stays within a quarter turn either way and the outer ones within half a turn.
  // Outside that range another set of angles describes the same orientation, and the comparison
  // could fail for a correct result.
  const float angleSets[][3] = {{0.3f, 0.2f, 0.1f}, {-1.2f, 0.9f, 2.5f}, {0, 0, 0}, {3.0f, -1.4f, -3.0f}};
  for (const auto& angles : angleSets) {
    ASSERT_EQ(qzSetSSNoiseBoundaryByAngles(9, centre, lengths, angles), 0);
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // The bytes are copied into a record rather than cast, which avoids reading a byte buffer
    // through another type. A dlen of 13 makes 16 + 52 = 68 bytes, the full record.
    qzPKT_SS_NOISE_BOUNDARY nb;
    std::memcpy(&nb, sent[0].data(), sizeof nb);
    EXPECT_EQ(nb.header.type, qzTYPE_SS_NOISE_BOUNDARY_SET);
    EXPECT_EQ(nb.header.dlen, 13);
    EXPECT_EQ(nb.header.instrument, 1);
    EXPECT_EQ(nb.chan, 1u);  // processor 2's first channel
    // The instrument reports it back; the pump stores the report.
    nb.header.type = qzTYPE_SS_NOISE_BOUNDARY_REPORT;
    // The slot is chosen by the global channel, 9 - 1 = 8, although the record itself names local
    // channel 1.
    cfg->noiseBoundary[8] = nb;
    float c[3], l[3], a[3];
    ASSERT_EQ(qzGetSSNoiseBoundaryByAngles(9, c, l, a), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(c[i], centre[i]);
      // Lengths and angles pass through float axes and trigonometry, so they are compared with a
      // tolerance; the centre is merely carried along.
      EXPECT_NEAR(l[i], lengths[i], 1e-4);
      EXPECT_NEAR(a[i], angles[i], 1e-5) << "angle " << i << " of " << angles[0] << " " << angles[1] << " "
                                         << angles[2];
    }
  }
}

TEST_F(ConfigWorld, NoiseBoundaryIsRefusedForAChannelThatIsNoAnalogInput) {
  const float v[3] = {1, 1, 1};
  EXPECT_EQ(qzSetSSNoiseBoundary(4, v, v, v, v), qzRESULT_BAD_CHANNEL);
  const int16_t s[3] = {1, -2, 3};
  EXPECT_EQ(qzSetSSNoiseBoundaryInt(1, s, s, s, s), 0);
  // Exactly one packet for two calls shows that the refused one, for output 4, queued nothing.
  const auto sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  qzPKT_SS_NOISE_BOUNDARY nb;
  std::memcpy(&nb, sent[0].data(), sizeof nb);
  // The third axis, second component: the integer -2 must arrive as a float with its sign kept.
  EXPECT_EQ(nb.axes[2][1], -2.0f);
}

TEST_F(ConfigWorld, OnlyTheCreatorWritesTheRmsMultiplier) {
  ASSERT_EQ(qzSetRmsMultiplier(-3.5f), 0);
  EXPECT_EQ(cfg->rmsMultiplier, -3.5f);
  // The child attaches as a second program. Its exit code tells the outcomes apart: 10 if it could
  // not open, 11 if the write was not refused or the value changed.
  const int child = instlib::testing::RunInChild([] {
    if (qzOpen(0, 0) != 0) return 10;
    const int rc = qzSetRmsMultiplier(-9.0f);  // its image is read-only: an error, not a crash
    const bool kept = qzGetRmsMultiplier() == -3.5f;
    qzClose(0, 0);
    return rc == qzRESULT_MUTEX && kept ? 0 : 11;
  });
  EXPECT_EQ(child, 0);
  // Checked again in the creator, whose image must not show the child's attempt.
  EXPECT_EQ(cfg->rmsMultiplier, -3.5f);
}

TEST_F(ConfigWorld, AnAttachedProgramReadsTheImageAndItsRequestsReachTheRing) {
  const int child = instlib::testing::RunInChild([] {
    if (qzOpen(0, 0) != 0) return 10;
    // Sixteen bytes, the size of the label field, as the caller supplies the room for the text.
    char label[16] = "";
    int32_t level = 0;
    const bool read = qzGetChanLabel(9, label, nullptr, nullptr) == 0 && std::string(label) == "P2FE1" &&
                      qzGetAinpSpikeThreshold(1, &level) == 0 && level == -250;
    // The request is queued by the child but taken by the parent below, which only works if both
    // use the same shared ring.
    const int sent = qzSetAinpSpikeThreshold(1, -300);
    qzClose(0, 0);
    return read && sent == 0 ? 0 : 11;
  });
  // If the child failed, there is no point in comparing the ring, so this stops the test.
  ASSERT_EQ(child, 0);
  ExpectSame(TakeSent(), ChanSet(1, 0xCA, [](qzPKT_CHANINFO& p) { p.spkthrlevel = -300; })(*this),
             "threshold from an attached program");
}

// A plain TEST without the ConfigWorld fixture, so no instance is open when the setters are
// called.
TEST(SettersClosed, NothingIsSentWithoutAnOpenInstance) {
  platform::testing::TestEnvironment env;
  EXPECT_EQ(qzSetChanLabel(1, "x", 0, nullptr), 1);
  EXPECT_EQ(qzSetSSDetect(1, 1), 1);
  EXPECT_EQ(qzSetComment(0, 0, 0, "x"), 1);
  EXPECT_EQ(qzSetRmsMultiplier(1), 1);
  // The exception: this setter returns 0 here, just as it does for a channel that can't be
  // monitored, so its result does not tell a caller whether anything was sent.
  EXPECT_EQ(qzSetMonitorChan(1), 0);
}

}  // namespace
}  // namespace getset_test
