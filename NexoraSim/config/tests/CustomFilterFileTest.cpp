/*
 * Writes filter files to a temporary folder, loads them into a simulated instance and checks the
 * packets and messages that result. FilterXml gives a valid band-pass file with chosen elements
 * changed or left out, and Write stores it. LoadCustomFilterXml then either reports a problem or
 * queues a packet for each instrument in state 3. DrainGlobal takes the queued packets, and
 * AsFilter turns one back into a record.
 */
#include "NexoraSim/config/CustomFilterFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NexoraSim/config/tests/RecordedMessages.h"
#include "NexoraSim/config/tests/TempDir.h"
#include "instlib/qzSystemRecords.h"
#include "instlib/testing/TestInstance.h"

namespace {

using instlib::testing::Packet;
using Fields = std::map<std::string, std::optional<std::string>>;

// A valid band-pass file; `changes` replace values, nullopt leaves an element out.
std::string FilterXml(const Fields& changes = {}) {
  Fields f = {{"Filter_label", "Spikes 250"},    {"Filtertype", "Band-pass"}, {"Low_frequency", "250"},
              {"High_frequency", "7500.5"},      {"SOS_order", "2"},          {"Calc_type", "Butterworth"},
              {"Gain", "0.75"},                  {"SOS_1:a1", "-1.5"},        {"SOS_1:a2", "0.5"},
              {"SOS_1:b1", "2"},                 {"SOS_1:b2", "1"},           {"SOS_2:a1", "-1.25"},
              {"SOS_2:a2", "0.25"},              {"SOS_2:b1", "-2"},          {"SOS_2:b2", "1"}};
  // A key that no list below names is stored but never written, so a misspelt change leaves the
  // file valid.
  for (const auto& [key, value] : changes) f[key] = value;
  auto leaf = [&f](const std::string& key, const std::string& name) -> std::string {
    // An empty string still writes the element, with nothing in it, while nullopt drops it; the
    // loader reports the two differently.
    return f[key] ? "<" + name + ">" + *f[key] + "</" + name + ">\n" : "";
  };
  std::string xml = "<?xml version=\"1.0\"?>\n<Custom_NSP_Filter>\n";
  for (const char* key : {"Filter_label", "Filtertype", "Low_frequency", "High_frequency", "SOS_order", "Calc_type",
                          "Gain"})
    xml += leaf(key, key);
  xml += "<BA_coefficients>\n";
  for (const char* sos : {"SOS_1", "SOS_2"}) {
    xml += std::string("<") + sos + ">\n";
    for (const char* c : {"a1", "a2", "b1", "b2"}) xml += leaf(std::string(sos) + ":" + c, c);
    xml += std::string("</") + sos + ">\n";
  }
  return xml + "</BA_coefficients>\n</Custom_NSP_Filter>\n";
}

qzPKT_FILTINFO AsFilter(const Packet& p) {
  qzPKT_FILTINFO f{};
  EXPECT_EQ(p.size() * 4, sizeof f);
  // Packet sizes are in 32-bit words. Copying the smaller size lets a packet of the wrong length
  // fail the check above without reading past its end or overrunning the record.
  std::memcpy(&f, p.data(), std::min(sizeof f, p.size() * 4));
  return f;
}

class CustomFilterFile : public ::testing::Test {
protected:
  std::string Write(const std::string& text, const std::string& name = "filter.xml") {
    const std::string path = instance.environment().folder() + "/" + name;
    TempDir::Write(path, text);
    return path;
  }

  instlib::testing::TestInstance instance;
  RecordedMessages recorder;
};

TEST_F(CustomFilterFile, EachProblemIsNamedAndNothingIsSent) {
  // An instrument that would be sent packets must be running, or the empty queue at the end would
  // prove nothing.
  instance.SetInstrumentState(1, 3);
  struct Case {
    Fields changes;
    std::string reason;
  };
  // One character more than the 15 a label may have.
  const std::string tooLong(16, 'x');
  // Each case changes one element of a valid file, so the reason reported belongs to that change.
  // A frequency of -1 and an order, gain or coefficient of 100 count as not given, compared as
  // numbers: -1 and -1.0 are both caught. In the last case, 1e300 is far beyond what the 32-bit
  // frequency field could hold and must be refused as out of range.
  const std::vector<Case> cases = {
      {{{"Filter_label", std::nullopt}}, "Unable to read filter label."},
      {{{"Filter_label", ""}}, "Filter label is either empty or over 15 characters long."},
      {{{"Filter_label", tooLong}}, "Filter label is either empty or over 15 characters long."},
      {{{"Filtertype", std::nullopt}}, "Unable to read filter type."},
      {{{"Filtertype", ""}}, "No filter type listed."},
      {{{"Low_frequency", std::nullopt}}, "Unable to read low frequency of filter."},
      {{{"Low_frequency", "25O"}}, "Unable to read low frequency of filter."},
      {{{"Low_frequency", "-1.0"}}, "No low frequency listed in file (must have a value even if not used)."},
      {{{"High_frequency", std::nullopt}}, "Unable to read high frequency of filter."},
      {{{"High_frequency", "-1"}}, "No high frequency listed in file (must have a value even if not used)."},
      {{{"SOS_order", std::nullopt}}, "Unable to read order of filter."},
      {{{"SOS_order", "2.5"}}, "Unable to read order of filter."},
      {{{"SOS_order", "100"}}, "No filter order listed in file."},
      {{{"Calc_type", std::nullopt}}, "Unable to read filter calculation type."},
      {{{"Calc_type", ""}}, "No filter calculation type (like Butterworth) listed."},
      {{{"Gain", std::nullopt}}, "Unable to read gain of filter."},
      {{{"Gain", "100.0"}}, "No gain listed in file."},
      {{{"SOS_2:b2", std::nullopt}}, "Unable to read a filter coefficient."},
      {{{"SOS_1:a2", "abc"}}, "Unable to read a filter coefficient."},
      {{{"SOS_2:a1", "100"}}, "At least one filter coefficient is missing."},
      {{{"Low_frequency", "0"}}, "Low frequency of filter must be above 0 and at most 15000 Hz."},
      {{{"High_frequency", "15000.001"}}, "High frequency of filter must be above 0 and at most 15000 Hz."},
      {{{"Low_frequency", "1e300"}}, "Low frequency of filter must be above 0 and at most 15000 Hz."},
  };
  for (const Case& c : cases) {
    recorder.messages.clear();
    const std::string path = Write(FilterXml(c.changes));
    EXPECT_FALSE(LoadCustomFilterXml(path.c_str(), 0, recorder)) << c.reason;
    ASSERT_EQ(recorder.messages.size(), 1u) << c.reason;
    EXPECT_EQ(recorder.messages[0].text, "Digital Filter XML File " + path + " is invalid: " + c.reason);
    EXPECT_FALSE(recorder.messages[0].fileError) << c.reason;
  }
  EXPECT_TRUE(instance.DrainGlobal().empty());
}

TEST_F(CustomFilterFile, UnknownTypeAndMissingFileAreRefused) {
  instance.SetInstrumentState(1, 3);
  // Types are matched with case, so band-pass is not Band-pass. The string from Write is a
  // temporary that lives until the whole call ends, which keeps the c_str pointer valid.
  EXPECT_FALSE(LoadCustomFilterXml(Write(FilterXml({{"Filtertype", "band-pass"}})).c_str(), 0, recorder));
  const std::string missing = instance.environment().folder() + "/missing.xml";
  EXPECT_FALSE(LoadCustomFilterXml(missing.c_str(), 0, recorder));
  ASSERT_EQ(recorder.messages.size(), 2u);
  EXPECT_EQ(recorder.messages[0].text, "Invalid Filter Type!");
  EXPECT_EQ(recorder.messages[1].text,
            "Digital Filter XML File " + missing + " is invalid: Unable to read filter label.");
  EXPECT_TRUE(instance.DrainGlobal().empty());
}

TEST_F(CustomFilterFile, SendsTheFilterToEveryRunningInstrument) {
  instance.SetInstrumentState(1, 3);
  // State 1 gets no packet, so the two expected are for instruments 1 and 3, which the header
  // counts from 0 as 0 and 2.
  instance.SetInstrumentState(2, 1);
  instance.SetInstrumentState(3, 3);
  const std::string label(15, 'L');
  ASSERT_TRUE(LoadCustomFilterXml(Write(FilterXml({{"Filter_label", label}})).c_str(), 2, recorder));
  EXPECT_TRUE(recorder.messages.empty());
  const std::vector<Packet> sent = instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(instlib::testing::Header(sent[0])->instrument, 0);
  EXPECT_EQ(instlib::testing::Header(sent[1])->instrument, 2);
  const qzPKT_FILTINFO f = AsFilter(sent[1]);
  EXPECT_EQ(f.header.chid, 0x8000);
  EXPECT_EQ(f.header.type, 0xA3);
  // The record is 136 bytes: a 16-byte header and 120 bytes of payload, which is 30 words of 4
  // bytes.
  EXPECT_EQ(f.header.dlen, 30);
  EXPECT_EQ(f.proc, 1u);
  // Index 2 gives filter 13 + 2 = 15.
  EXPECT_EQ(f.filter, 15u);
  EXPECT_EQ(std::string(f.desc.label, strnlen(f.desc.label, 16)), label);
  // The longest label fills bytes 0 to 14 and must leave the last byte as terminator.
  EXPECT_EQ(f.desc.label[15], '\0');
  // Frequencies are sent in thousandths of a hertz: 250 becomes 250000 and 7500.5 becomes 7500500.
  // In a band-pass file the low frequency goes to the high-pass corner.
  EXPECT_EQ(f.desc.hpfreq, 250000u);
  EXPECT_EQ(f.desc.lpfreq, 7500500u);
  EXPECT_EQ(f.desc.hporder, 2u);
  EXPECT_EQ(f.desc.lporder, 2u);
  EXPECT_EQ(f.desc.hptype, 0x102u);
  EXPECT_EQ(f.desc.lptype, 0x102u);
  EXPECT_EQ(f.gain, 0.75);
  const double expected[8] = {-1.5, 0.5, 2, 1, -1.25, 0.25, -2, 1};
  const double got[8] = {f.sos1a1, f.sos1a2, f.sos1b1, f.sos1b2, f.sos2a1, f.sos2a2, f.sos2b1, f.sos2b2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

// A low-pass file takes its one corner from the low frequency, a high-pass file from the high one.
// Band-reject swaps the corners of band-pass: it passes what lies above 7,500.5 Hz or below 250
// Hz, so the high frequency goes to hpfreq. A corner that the type does not use stays zero in all
// three fields.
TEST_F(CustomFilterFile, FilterTypeChoosesTheCorners) {
  instance.SetInstrumentState(1, 3);
  struct Case {
    const char* type;
    const char* calc;
    uint32_t hpfreq, hporder, hptype, lpfreq, lporder, lptype;
  };
  // Low 250 Hz, high 7,500.5 Hz, order 2 in every file; unused corners may hold 0.
  const std::vector<Case> cases = {
      {"Low-pass", "Butterworth", 0, 0, 0, 250000, 2, 0x102},
      {"High-pass", "Butterworth", 7500500, 2, 0x102, 0, 0, 0},
      {"Band-pass", "Chebyshev", 250000, 2, 0, 7500500, 2, 0},
      {"Band-reject", "Butterworth", 7500500, 2, 0x102, 250000, 2, 0x102},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(
        LoadCustomFilterXml(Write(FilterXml({{"Filtertype", c.type}, {"Calc_type", c.calc}})).c_str(), 0, recorder));
    const std::vector<Packet> sent = instance.DrainGlobal();
    ASSERT_EQ(sent.size(), 1u) << c.type;
    const qzFILTDESC d = AsFilter(sent[0]).desc;
    EXPECT_EQ(std::vector<uint32_t>({d.hpfreq, d.hporder, d.hptype, d.lpfreq, d.lporder, d.lptype}),
              std::vector<uint32_t>({c.hpfreq, c.hporder, c.hptype, c.lpfreq, c.lporder, c.lptype}))
        << c.type;
  }
  // A high-pass file need not state a usable low frequency.
  EXPECT_TRUE(LoadCustomFilterXml(Write(FilterXml({{"Filtertype", "High-pass"}, {"Low_frequency", "0"}})).c_str(), 0,
                                  recorder));
  // The recorder is not cleared in this test, so this covers all five loads.
  EXPECT_TRUE(recorder.messages.empty());
}

// No instrument state is set, so there is no receiver; a valid file still counts as loaded.
TEST_F(CustomFilterFile, NoRunningInstrumentSendsNothingAndSucceeds) {
  EXPECT_TRUE(LoadCustomFilterXml(Write(FilterXml()).c_str(), 0, recorder));
  EXPECT_TRUE(instance.DrainGlobal().empty());
  EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(CustomFilterFile, FailedFilesLeaveNoGapInTheNumbers) {
  instance.SetInstrumentState(1, 3);
  const std::vector<std::string> paths = {Write(FilterXml(), "1.xml"), Write(FilterXml({{"Gain", "x"}}), "2.xml"),
                                          Write(FilterXml(), "3.xml")};
  // The index goes up on success alone: 1.xml gets 0, 2.xml fails at 1, and 3.xml takes 1 again,
  // giving filters 13 and 14.
  unsigned index = 0;
  for (const std::string& path : paths)
    if (LoadCustomFilterXml(path.c_str(), index, recorder)) ++index;
  const std::vector<Packet> sent = instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(AsFilter(sent[0]).filter, 13u);
  EXPECT_EQ(AsFilter(sent[1]).filter, 14u);
  EXPECT_EQ(recorder.messages.size(), 1u);
}

}  // namespace
