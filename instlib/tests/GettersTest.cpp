// Getters: (getter, record state) -> (result code, outputs), one table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "instlib/tests/ConfigWorld.h"

namespace getset_test {
namespace {

// Outputs of a call, written as text so that one table can hold every getter.
template <typename... T>
std::string Out(const T&... values) {
  // Each value is followed by one space, so Out(6, 2) builds "6 2 " before the last space is cut.
  // A uint8_t would be written as a character, so a caller has to convert it to int first.
  std::ostringstream s;
  ((s << values << ' '), ...);
  std::string text = s.str();
  // Without values the text is empty, and pop_back on an empty string is undefined behaviour.
  if (!text.empty()) text.pop_back();
  return text;
}

// What a row's call brings back. outputs stays "" where the call passes null pointers or leaves
// its buffers unread, so that only the code is tested.
struct Result {
  int code;
  std::string outputs;
};

struct GetterCase {
  const char* what;
  // Edits the image before the call. Null means that the system of BuildSystem is used as it
  // stands, and the test then skips the call.
  std::function<void(ConfigWorld&)> state;
  std::function<Result()> call;
  int code;
  std::string outputs;
};
// Makes gtest describe a failing row by its purpose. It must stay in the namespace of GetterCase
// to be found.
void PrintTo(const GetterCase& c, std::ostream* os) { *os << c.what; }


// Each row runs in a fixture object of its own with a newly created instance, so a state may spoil
// records freely, for example by clearing the whole system record.
class Getter : public ConfigWorld, public ::testing::WithParamInterface<GetterCase> {};

TEST_P(Getter, GivesTheCodeAndOutputsOfItsRule) {
  const GetterCase& c = GetParam();
  if (c.state) c.state(*this);
  // Code and outputs are both compared, so a row that expects a refusal can also fix what happens
  // to the caller's variables.
  const Result r = c.call();
  EXPECT_EQ(r.code, c.code) << c.what;
  EXPECT_EQ(r.outputs, c.outputs) << c.what;
}

// Marks an output that a getter did not write. A getter that delivered this very number would be
// taken for one that left it alone, so a row using One cannot expect it.
constexpr uint32_t kUntouched = 0xEEEEEEEE;

// A getter of one 32-bit output, which keeps its marker value when the call fails.
Result One(const std::function<int(uint32_t*)>& get) {
  uint32_t v = kUntouched;
  const int rc = get(&v);
  // The dash keeps an untouched output apart from a delivered 0: a refused qzGetChanCaps gives
  // "-", while the automatic threshold that is off gives "0".
  return {rc, v == kUntouched ? "-" : std::to_string(v)};
}

// The codes follow a pattern. The rows expect 6 for a channel that is out of range or absent, 7
// for a missing capability, 5 for a bad processor, bank or group number, 9 for a missing system or
// file record and 13 for an n-trode that is out of range or absent. Where two rules could apply,
// the row fixes which is tested first: n-trode 0 with feature space 6 gives 13 and not 7.
const GetterCase kCases[] = {
    // The family rule on the channel getters.
    {"channel 0 is refused", nullptr, [] { return One([](uint32_t* v) { return qzGetChanCaps(0, v); }); }, 6, "-"},
    {"channel 597 is refused", nullptr, [] { return One([](uint32_t* v) { return qzGetChanCaps(597, v); }); }, 6,
     "-"},
    {"an absent channel record", nullptr, [] { return One([](uint32_t* v) { return qzGetChanCaps(11, v); }); }, 6,
     "-"},
    {"channel capabilities", nullptr, [] { return One([](uint32_t* v) { return qzGetChanCaps(1, v); }); }, 0,
     "263"},
    {"digital-input capabilities", nullptr, [] { return One([](uint32_t* v) { return qzGetDinpCaps(7, v); }); },
     0, "8"},
    {"spike capabilities need spike processing", nullptr,
     [] { return One([](uint32_t* v) { return qzGetAinpSpikeCaps(2, v); }); }, 7, "-"},
    {"spike capabilities", nullptr, [] { return One([](uint32_t* v) { return qzGetAinpSpikeCaps(1, v); }); }, 0,
     "65537"},
    {"threshold without the threshold capability", nullptr,
     [] {
       // Starts at 0, and the expected "0" shows that the refused call left it so. The stored
       // level is read only in the next row, from channel 1.
       int32_t level = 0;
       return Result{qzGetAinpSpikeThreshold(2, &level), Out(level)};
     },
     7, "0"},
    {"threshold", nullptr,
     [] {
       int32_t level = 0;
       return Result{qzGetAinpSpikeThreshold(1, &level), Out(level)};
     },
     0, "-250"},
    {"label with null outputs", nullptr, [] { return Result{qzGetChanLabel(1, nullptr, nullptr, nullptr), ""}; }, 0,
     ""},
    {"a label that fills its field is cut and terminated",
     [](ConfigWorld& w) { std::memset(w.Chan(1).label, 'x', 16); },
     [] {
       char label[17];
       // Removes any NUL the getter did not write itself. The field holds 16 letters and no
       // terminator, so a length of 15 shows that the getter gave up the last letter for its own
       // NUL.
       std::memset(label, 'y', sizeof label);
       const int rc = qzGetChanLabel(1, label, nullptr, nullptr);
       return Result{rc, Out(std::strlen(label))};
     },
     0, "15"},
    {"location with its bank label", nullptr,
     [] {
       uint32_t proc = 0, bank = 0, term = 0;
       char label[16] = "?";
       // The record holds only the bank number. The label comes from the bank table, where bank 1
       // of processor 1 is "Front End A".
       const int rc = qzGetChanLocation(1, &proc, &bank, label, &term);
       return Result{rc, Out(proc, bank, label, term)};
     },
     0, "1 1 Front End A 1"},
    {"location of a record naming bank 0 reads no bank table", [](ConfigWorld& w) { w.Chan(1).bank = 0; },
     [] {
       // Starts as "?" so that the expected "[]" proves the getter cleared the label. The brackets
       // make an empty label visible in the compared text.
       char label[16] = "?";
       const int rc = qzGetChanLocation(1, nullptr, nullptr, label, nullptr);
       return Result{rc, Out("[" + std::string(label) + "]")};
     },
     0, "[]"},
    {"location of a record naming processor 7 and bank 40",
     [](ConfigWorld& w) {
       // Both numbers come from the record and lie outside the system, so they must not be used as
       // table indexes. The call still succeeds, with an empty label.
       w.Chan(1).proc = 7;
       w.Chan(1).bank = 40;
     },
     [] {
       char label[16] = "?";
       const int rc = qzGetChanLocation(1, nullptr, nullptr, label, nullptr);
       return Result{rc, Out("[" + std::string(label) + "]")};
     },
     0, "[]"},
    {"display ranges", nullptr,
     [] {
       int32_t a = 0, b = 0, c = 0, d = 0;
       // The outputs are, in this order, the sampling minimum and maximum, the spike maximum and
       // the line-noise maximum; the four different values in the record would reveal a swap.
       const int rc = qzGetAinpDisplay(1, &a, &b, &c, &d);
       return Result{rc, Out(a, b, c, d)};
     },
     0, "-2000 2000 600 300"},
    {"display ranges of an output", nullptr,
     [] { return Result{qzGetAinpDisplay(4, nullptr, nullptr, nullptr, nullptr), ""}; }, 6, ""},
    {"sampling", nullptr,
     [] {
       uint32_t f = 0, g = 0;
       const int rc = qzGetAinpSampling(1, &f, &g);
       return Result{rc, Out(f, g)};
     },
     0, "6 2"},
    {"sampling of a digital input", nullptr, [] { return Result{qzGetAinpSampling(6, nullptr, nullptr), ""}; }, 7,
     ""},
    {"scaling of a digital output", nullptr, [] { return Result{qzGetAinpScaling(8, nullptr), ""}; }, 7, ""},
    {"hoops need the hoop capability", nullptr,
     [] {
       qzHOOP hoops[5][4];
       return Result{qzGetAinpSpikeHoops(3, hoops), ""};
     },
     7, ""},
    {"amplitude rejection",
     [](ConfigWorld& w) {
       // Added with OR so that the extraction and sorting bits of channel 1 stay. The enabled
       // output is derived from this option bit, while the two limits are fields of their own.
       w.Chan(1).spkopts |= qzSPKOPT_AMPLREJ;
       w.Chan(1).amplrejpos = 900;
       w.Chan(1).amplrejneg = -800;
     },
     [] {
       qzAMPLREJ a{};
       const int rc = qzGetAinpAmplitudeReject(1, &a);
       return Result{rc, Out(a.enabled, a.positive, a.negative)};
     },
     0, "1 900 -800"},
    {"automatic threshold off", nullptr,
     [] { return One([](uint32_t* v) { return qzGetAinpAutoThreshold(1, v); }); }, 0, "0"},
    {"analog-output options as system-wide channels",
     [](ConfigWorld& w) {
       w.Chan(4).monitorLow = 1;  // processor 2
       // monitorLow is a processor index counted from 0 and monitorHigh a channel of that
       // processor. 1 and 2 mean channel 2 of processor 2, which is 8 + 2 = 10 system-wide.
       w.Chan(4).monitorHigh = 2;
       w.Chan(4).douttrigProc = 0;
       w.Chan(4).douttrigChan = 3;
       w.Chan(4).monitorOffset = -5;
     },
     [] {
       uint32_t opts = 0, mon = 0, trig = 0;
       int32_t value = 0;
       const int rc = qzGetAoutOptions(4, &opts, &mon, &trig, &value);
       return Result{rc, Out(opts, mon, trig, value)};
     },
     0, "68 10 3 -5"},
    {"digital-output monitor as a sample count",
     [](ConfigWorld& w) {
       // This option changes the meaning of the two monitor words: they are the halves of one
       // 32-bit count. High 0x1234 and low 0x5678 give 0x12345678, which is 305419896.
       w.Chan(8).doutopts = 0x40000;
       w.Chan(8).monitorLow = 0x5678;
       w.Chan(8).monitorHigh = 0x1234;
     },
     [] {
       uint32_t monitor = 0;
       const int rc = qzGetDoutOptions(8, nullptr, &monitor, nullptr, nullptr, nullptr, nullptr);
       return Result{rc, Out(monitor)};
     },
     0, "305419896"},
    {"digital-output monitor as a channel", [](ConfigWorld& w) { w.Chan(8).monitorHigh = 1; w.Chan(8).monitorLow = 1; },
     [] {
       // Without the option bit of the row above, the same two words name a channel: low 1 is
       // processor 2 and high 1 its first channel, so 8 + 1 = 9.
       uint32_t monitor = 0;
       const int rc = qzGetDoutOptions(8, nullptr, &monitor, nullptr, nullptr, nullptr, nullptr);
       return Result{rc, Out(monitor)};
     },
     0, "9"},
    {"output index counts the outputs before the channel",
     [](ConfigWorld& w) { w.Chan(5).aoutcaps |= qzAOUT_WAVEFORMS; },
     [] { return One([](uint32_t* v) { return qzGetAoutIndex(5, v); }); }, 0, "1"},
    {"output index needs the waveform capability", nullptr,
     [] { return One([](uint32_t* v) { return qzGetAoutIndex(5, v); }); }, 7, "-"},
    {"output index of channel 597", nullptr, [] { return One([](uint32_t* v) { return qzGetAoutIndex(597, v); }); },
     6, "-"},
    {"waveform trigger 5", nullptr,
     [] { return Result{qzGetAoutWaveform(4, 5, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ""}; }, 7,
     ""},
    {"waveform record absent", nullptr,
     [] { return Result{qzGetAoutWaveform(4, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ""}; }, 6,
     ""},
    {"waveform with a channel trigger",
     [](ConfigWorld& w) {
       // The first index counts the waveform outputs, and channel 4 is the first of them; the
       // second index is the trigger number passed to the getter. The header must be filled in, as
       // an empty record is answered with 6.
       qzPKT_AOUT_WAVEFORM& wf = w.cfg->waveform[0][2];
       SetConfigHeader(wf, qzTYPE_AOUT_WAVEFORM_REPORT, 0);
       wf.mode = 2;
       wf.repeats = 4;
       wf.trigType = qzTRIGTYPE_CHANNEL;
       // Counted from 0, so 1 is processor 2. With trigChan 2 the getter returns channel 10, not
       // the stored 2.
       wf.trigProc = 1;
       wf.trigChan = 2;
       wf.trigValue = 3;
     },
     [] {
       uint16_t mode = 0, chan = 0, value = 0;
       uint32_t repeats = 0;
       uint8_t type = 0;
       const int rc = qzGetAoutWaveform(4, 2, &mode, &repeats, &type, &chan, &value, nullptr);
       // type is a uint8_t, which the stream would write as a character; the cast makes it the
       // number 3.
       return Result{rc, Out(mode, repeats, int(type), chan, value)};
     },
     0, "2 4 3 10 3"},
    // Processor-level records.
    {"processor 0", nullptr, [] { return Result{qzGetProcInfo(0, nullptr), ""}; }, 5, ""},
    {"processor 3 absent", nullptr, [] { return Result{qzGetProcInfo(3, nullptr), ""}; }, 5, ""},
    {"processor record from its identification code", nullptr,
     [] {
       // The getter copies the record from the identification code on, without the fields before
       // it. The code is then at byte 0, the text at 4 and the channel count at 72. The expected
       // 1799 is 0x0707 in decimal.
       uint8_t rec[108];
       const int rc = qzGetProcInfo(1, rec);
       uint32_t code, chans;
       // The bytes are copied into integers because a byte array need not be aligned for a
       // uint32_t.
       std::memcpy(&code, rec, 4);
       std::memcpy(&chans, rec + 72, 4);
       return Result{rc, Out(code, reinterpret_cast<const char*>(rec + 4), chans)};
     },
     0, "1799 Zephon NSP 7.0 8"},
    {"bank 5 of a 4-bank processor", nullptr, [] { return Result{qzGetBankInfo(1, 5, nullptr), ""}; }, 5, ""},
    {"a bank count beyond the table", [](ConfigWorld& w) { w.cfg->procinfo[0].bankcount = 40; },
     [] { return Result{qzGetBankInfo(1, 23, nullptr), ""}; }, 5, ""},
    {"bank label", nullptr,
     [] {
       uint8_t rec[92];
       const int rc = qzGetBankInfo(1, 3, rec);
       // The label starts at byte 68 of the 92 copied, so this check also fixes the layout a
       // caller relies on.
       return Result{rc, Out(reinterpret_cast<const char*>(rec + 68))};
     },
     0, "Audio Out"},
    {"filter 33", nullptr, [] { return Result{qzGetFilterDesc(1, 33, nullptr), ""}; }, 5, ""},
    {"a group with period 0",
     [](ConfigWorld& w) { SetConfigHeader(w.cfg->groupinfo[0][1], qzTYPE_GROUPINFO_REPORT, 0); },
     [] { return Result{qzGetSampleGroupInfo(1, 2, nullptr, nullptr, nullptr), ""}; }, 5, ""},
    {"group information",
     [](ConfigWorld& w) {
       qzPKT_GROUPINFO& g = w.cfg->groupinfo[0][1];
       SetConfigHeader(g, qzTYPE_GROUPINFO_REPORT, 0);
       SetText(g.label, "1 kS/s");
       // Must not be 0: the row above has the same header but no period and is answered with 5.
       g.period = 30;
       g.length = 2;
     },
     [] {
       char label[16] = "";
       uint32_t period = 0, length = 0;
       const int rc = qzGetSampleGroupInfo(1, 2, label, &period, &length);
       return Result{rc, Out(label, period, length)};
     },
     0, "1 kS/s 30 2"},
    {"a group list longer than the record is capped",
     [](ConfigWorld& w) {
       qzPKT_GROUPINFO& g = w.cfg->groupinfo[0][4];
       SetConfigHeader(g, qzTYPE_GROUPINFO_REPORT, 0);
       // More than the record can hold. The getter must cut the count to 272, so index 271, filled
       // below, is the last entry that may be copied. The period stays 0 here, which the list
       // getter accepts.
       g.length = 600;
       g.list[271] = 77;
     },
     [] {
       // Sized for the 600 entries the record claims, so copying too many would stay inside the
       // buffer and show up as a changed list[272]. That entry must keep 65535.
       std::vector<uint16_t> list(600, 0xFFFF);
       uint32_t length = 0;
       const int rc = qzGetSampleGroupList(1, 5, &length, list.data());
       return Result{rc, Out(length, list[271], list[272])};
     },
     0, "272 77 65535"},
    {"group 9", nullptr, [] { return Result{qzGetSampleGroupList(1, 9, nullptr, nullptr), ""}; }, 5, ""},
    {"adaptive filter needs no record", nullptr,
     [] { return One([](uint32_t* v) { return qzGetAdaptFilter(2, v, nullptr, nullptr, nullptr); }); }, 0, "0"},
    {"reference filter of processor 4", nullptr,
     [] { return Result{qzGetRefElecFilter(4, nullptr, nullptr), ""}; }, 5, ""},
    {"line-noise record absent", nullptr,
     [] { return Result{qzGetLncParameters(1, nullptr, nullptr, nullptr), ""}; }, 9, ""},
    {"line-noise of processor 0 reads no table", nullptr,
     [] { return Result{qzGetLncParameters(0, nullptr, nullptr, nullptr), ""}; }, 5, ""},
    // System and single records.
    {"sample clock", nullptr, [] { return One([](uint32_t* v) { return qzGetSysFreq(v); }); }, 0, "30000"},
    {"spike length", nullptr,
     [] {
       uint32_t len = 0, pre = 0, freq = 0;
       const int rc = qzGetSpikeLength(&len, &pre, &freq);
       return Result{rc, Out(len, pre, freq)};
     },
     0, "48 10 30000"},
    {"spike bytes", nullptr, [] { return One([](uint32_t* v) { return qzGetSpikeByteCount(v); }); }, 0, "112"},
    {"spike length without a system record", [](ConfigWorld& w) { w.cfg->sysinfo.header.chid = 0; },
     [] { return One([](uint32_t* v) { return qzGetSpikeLength(v, nullptr, nullptr); }); }, 9, "-"},
    {"run level before the first report zeroes its outputs", [](ConfigWorld& w) { w.cfg->sysinfo = {}; },
     [] {
       // Starts at 5 so that the zeros prove a write. This getter clears its outputs although it
       // returns 9, whereas qzGetSpikeLength leaves them alone with the same code.
       uint32_t a = 5, b = 5, c = 5;
       const int rc = qzGetSystemRunLevel(&a, &b, &c);
       return Result{rc, Out(a, b, c)};
     },
     9, "0 0 0"},
    {"run level", [](ConfigWorld& w) { w.cfg->sysinfo.runflags = 2; },
     [] {
       uint32_t a = 0, b = 0, c = 0;
       const int rc = qzGetSystemRunLevel(&a, &b, &c);
       return Result{rc, Out(a, b, c)};
     },
     0, "50 2 0"},
    {"channel count of the present processors", nullptr,
     [] { return One([](uint32_t* v) { return qzGetChanCount(v); }); }, 0, "10"},
    {"statistics words in record order",
     [](ConfigWorld& w) {
       w.cfg->statistics.autoalg = 4;
       w.cfg->statistics.waveSampleSize = 12;
     },
     [] {
       uint32_t v[12] = {};
       // The nulls skip seven outputs in the middle. Checking v[1] and v[11] is enough to notice a
       // parameter that slipped, since autoalg belongs in the second place and waveSampleSize in
       // the last.
       const int rc = qzGetSSStatistics(&v[0], &v[1], &v[2], nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, &v[10], &v[11]);
       return Result{rc, Out(v[1], v[11])};
     },
     0, "4 12"},
    {"noise boundary of a channel beyond the total count", [](ConfigWorld& w) { w.status->counts.total = 5; },
     [] { return Result{qzGetSSNoiseBoundary(9, nullptr, nullptr, nullptr, nullptr), ""}; }, 6, ""},
    {"noise boundary of an output", nullptr,
     [] { return Result{qzGetSSNoiseBoundary(4, nullptr, nullptr, nullptr, nullptr), ""}; }, 6, ""},
    {"noise boundary lengths",
     [](ConfigWorld& w) {
       // The getter returns the length of each axis vector. (3, 4, 0) has length 5, (0, 0, 2) has
       // length 2 and (0, 1, 0) has length 1.
       qzPKT_SS_NOISE_BOUNDARY& nb = w.cfg->noiseBoundary[0];
       nb.axes[0][0] = 3;
       nb.axes[0][1] = 4;
       nb.axes[1][2] = 2;
       nb.axes[2][1] = 1;
     },
     [] {
       float c[3], l[3];
       const int rc = qzGetSSNoiseBoundaryByAngles(1, c, l, nullptr);
       return Result{rc, Out(l[0], l[1], l[2])};
     },
     0, "5 2 1"},
    // N-trodes.
    {"n-trode 257", nullptr,
     [] { return Result{qzGetNTrodeInfo(257, nullptr, nullptr, nullptr, nullptr, nullptr), ""}; }, 13, ""},
    {"n-trode 2 absent", nullptr,
     [] { return Result{qzGetNTrodeInfo(2, nullptr, nullptr, nullptr, nullptr, nullptr), ""}; }, 13, ""},
    {"n-trode", nullptr,
     [] {
       char label[16];
       uint16_t site = 0, chans[4] = {}, fs = 0;
       const int rc = qzGetNTrodeInfo(3, label, nullptr, &site, chans, &fs);
       // The label holds a space itself, so the expected text reads as "tetrode 3", then site 2,
       // channels 1 and 2, and feature space 1.
       return Result{rc, Out(label, site, chans[0], chans[1], fs)};
     },
     0, "tetrode 3 2 1 2 1"},
    {"n-trode ellipses of feature space 6", nullptr,
     [] { return Result{qzGetNTrodeEllipses(1, 6, nullptr), ""}; }, 7, ""},
    {"n-trode range before feature space", nullptr,
     [] { return Result{qzGetNTrodeEllipses(0, 6, nullptr), ""}; }, 13, ""},
    {"n-trode ellipses", nullptr,
     [] {
       qzMANUALUNITMAPPING e[5];
       // The second argument chooses the feature space, the first index of ellipses in the record;
       // e then holds the ellipses of that space alone. BuildSystem fills only space 1, so 11
       // shows that the right one was taken.
       const int rc = qzGetNTrodeEllipses(1, 1, e);
       return Result{rc, Out(e[0].valid, e[0].center[0])};
     },
     0, "1 11"},
    // Recording, playback, video.
    {"file configuration absent", nullptr, [] { return Result{qzGetFileCfg(nullptr), ""}; }, 9, ""},
    {"playback absent", nullptr,
     [] { return Result{qzGetTavrelConfig(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ""}; }, 9,
     ""},
    {"a playback file name without its NUL comes back as 967 characters",
     [](ConfigWorld& w) {
       SetConfigHeader(w.cfg->tavrel, qzTYPE_TAVREL_REPORT, 0);
       // Leaves no NUL anywhere in the field, so the end of the name has to come from the getter.
       std::memset(w.cfg->tavrel.filename, 'f', sizeof w.cfg->tavrel.filename);
       w.cfg->tavrel.flags = 3;
       w.cfg->tavrel.fileLength = 90000;
       w.cfg->tavrel.endTime = 60000;
     },
     [] {
       std::vector<char> name(1000, 'z');
       uint16_t flags = 0;
       uint64_t length = 0, end = 0;
       const int rc = qzGetTavrelConfig(name.data(), nullptr, &flags, &length, nullptr, &end, nullptr);
       // 967 characters and their NUL take bytes 0 to 967. name[968] must still be the z of the
       // buffer, which shows that the getter stopped there.
       return Result{rc, Out(std::strlen(name.data()), flags, length, end, name[968])};
     },
     0, "967 3 90000 60000 z"},
    {"video source 2", nullptr, [] { return Result{qzGetVideoSource(nullptr, nullptr, 2), ""}; }, 5, ""},
    {"video source without a rate", nullptr, [] { return Result{qzGetVideoSource(nullptr, nullptr, 1), ""}; }, 5,
     ""},
    {"video source",
     [](ConfigWorld& w) {
       SetText(w.cfg->videoSource.name, "camera");
       // A rate other than 0 is what makes the source present; the row above leaves it at 0 and
       // gets 5. The value is exact in binary, so it prints as 29.5.
       w.cfg->videoSource.fps = 29.5f;
     },
     [] {
       char name[16];
       uint32_t bits = 0;
       const int rc = qzGetVideoSource(name, &bits, 1);
       float fps;
       // The rate comes back through a uint32_t pointer as the bit pattern of a float, not as a
       // rounded number, so the bits are copied into a float before printing.
       std::memcpy(&fps, &bits, 4);
       return Result{rc, Out(name, fps)};
     },
     0, "camera 29.5"},
    {"tracked object 21", nullptr, [] { return Result{qzGetTrackObj(nullptr, nullptr, nullptr, 21), ""}; }, 5, ""},
    {"tracked object without a type", nullptr,
     [] { return Result{qzGetTrackObj(nullptr, nullptr, nullptr, 20), ""}; }, 5, ""},
};
// Rows are numbered from 0 in table order, so a single one is run with a filter such as
// Table/Getter.GivesTheCodeAndOutputsOfItsRule/row3, the channel capabilities.
INSTANTIATE_TEST_SUITE_P(Table, Getter, ::testing::ValuesIn(kCases), RowName());

TEST_F(ConfigWorld, RmsMultiplierIsTheImagesWord) {
  // A value other than the -6.25 returned without an instance, so a getter that ignored the image
  // would fail. It is exact in binary, which allows a comparison by equality.
  cfg->rmsMultiplier = -4.5f;
  EXPECT_EQ(qzGetRmsMultiplier(), -4.5f);
}

TEST(GettersClosed, EveryGetterAnswersOneWithoutAnOpenInstance) {
  // Only the private environment is set up and no instance is created in it, so the getters find
  // nothing open.
  platform::testing::TestEnvironment env;
  uint32_t v = 0;
  EXPECT_EQ(qzGetChanCaps(1, &v), 1);
  EXPECT_EQ(qzGetChanCaps(0, &v), 1);  // not open is tested first
  EXPECT_EQ(qzGetProcInfo(1, nullptr), 1);
  EXPECT_EQ(qzGetSysFreq(&v), 1);
  EXPECT_EQ(qzGetNTrodeInfo(1, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(qzGetSSDetect(&v, &v), 1);
  // This getter returns the value itself and has no result code, so without an instance it can
  // only answer with a default.
  EXPECT_EQ(qzGetRmsMultiplier(), -6.25f);
}

}  // namespace
}  // namespace getset_test
