// Waveform configuration files: the document a save writes, what a load sends, and the
// files a load refuses.

#include "Optiform/tests/AnalogOutWorld.h"
#include "Optiform/wcf/WCFUtils.h"

#include <QDomDocument>
#include <QFile>

#include <fstream>

namespace optiform_test {
namespace {

// Saved documents are read back with Qt's DOM and hand-made files are written as plain text, so
// neither side of a check goes through the XmlDocument class that WCFUtils itself uses.
class WaveformFileTest : public AnalogOutWorld {
 protected:
  // Only joins the names and creates no folder, which the write into "no/such/folder" relies on.
  std::string PathOf(const char* name) const { return instance->environment().folder() + "/" + name; }

  static QDomDocument Parse(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    // After a failure the caller goes on with an empty document.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(&file));
    return doc;
  }
  static std::vector<QDomElement> Children(const QDomElement& parent) {
    std::vector<QDomElement> children;
    // Takes direct child elements in document order; text and comments between them are skipped,
    // so sizes count elements only.
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) children.push_back(e);
    return children;
  }
  static QDomElement At(const QDomElement& from, const QString& path) {
    QDomElement e = from;
    // Follows the first child of each name. A missing step gives a null element, and every further
    // step stays null, so a wrong path ends in empty text and a failed comparison, not a crash.
    for (const QString& name : path.split('/')) e = e.firstChildElement(name);
    return e;
  }
  std::string WriteFile(const char* name, const std::string& text) {
    const std::string path = PathOf(name);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is returned. An existing file of that name is overwritten.
    std::ofstream(path) << text;
    return path;
  }
  // A file of one waveform item whose fields are given as XML.
  std::string WaveformItemFile(const std::string& fields) {
    // Waveform carries no Type="Array" here, which is the form a save gives to a single item.
    return WriteFile("crafted.wcf", "<?xml version='1.0' encoding='UTF-8'?>\n<WCF Version=\"1\"><Waveforms><Waveform>"
                                    "<Waveform_item Type=\"qzPKT_AOUT_WAVEFORM\">" +
                                        fields + "</Waveform_item></Waveform></Waveforms></WCF>");
  }
};

// Saves slots 1 and 3 of one output, checks the document element by element, then loads it onto an
// output of processor 2. The gaps at slots 0, 2 and 4 show that slot numbers survive, and the two
// modes cover both kinds of wave data.
TEST_F(WaveformFileTest, ASavedFileLoadsOntoAnOutputOfAnotherProcessor) {
  qzPKT_AOUT_WAVEFORM& phases = StoreWaveform(kOut1, 1, qzWAVEMODE_PHASES);
  SetPhases(phases, {{30, 655}, {60, -327}, {30, 0}});
  phases.wave.offset = 65;
  phases.repeats = 7;
  phases.trigType = qzWAVETRIG_DINP_RISING;
  phases.trigChan = 4;
  // Set to 1 so that the 0 expected in the file proves that saving clears it.
  phases.active = 1;
  qzPKT_AOUT_WAVEFORM& sine = StoreWaveform(kOut1, 3, qzWAVEMODE_SINE);
  sine.wave.offset = -1310;
  sine.wave.sine = {25, 6553};
  sine.trigType = qzWAVETRIG_ROI;
  sine.trigChan = 0;
  sine.trigValue = 515;
  // Read from the lowest byte up, this is 07, 02, 01, 00, which the file shows as 7.02.01.00.
  cfg->procinfo[0].idcode = 0x00010207;

  const std::string path = PathOf("two.wcf");
  WCFUtils file(false, 0);
  ASSERT_EQ(file.WriteWCF(path.c_str(), kOut1), 0);
  EXPECT_EQ(file.FileName(), path);

  const QDomDocument doc = Parse(path);
  const QDomElement root = doc.documentElement();
  EXPECT_EQ(root.tagName(), "WCF");
  EXPECT_EQ(root.attribute("Version"), "1");
  EXPECT_EQ(Children(root).size(), 2u);
  const QDomElement waveform = At(root, "Waveforms/Waveform");
  EXPECT_EQ(waveform.attribute("Type"), "Array");
  const auto items = Children(waveform);
  ASSERT_EQ(items.size(), 2u);
  for (const QDomElement& item : items) {
    EXPECT_EQ(item.tagName(), "Waveform_item");
    EXPECT_EQ(item.attribute("Type"), "qzPKT_AOUT_WAVEFORM");
    // The file keeps the packet type of the stored record, 51 (0x33). Loading replaces it with
    // qzTYPE_AOUT_WAVEFORM_SET.
    EXPECT_EQ(At(item, "type").text(), "51");
    EXPECT_EQ(At(item, "active").text(), "0");
    EXPECT_EQ(At(item, "chid").attribute("Type"), "UINT16");
  }
  EXPECT_EQ(At(items[0], "number").text(), "1");
  EXPECT_EQ(At(items[1], "number").text(), "3");
  std::vector<std::string> names;
  for (const QDomElement& e : Children(items[0])) names.push_back(e.tagName().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"chid", "type", "dlen", "instrument", "chan", "repeats", "trigger", "number",
                                         "active", "wave"}));
  EXPECT_EQ(At(items[0], "wave").attribute("Type"), "qzWaveformData");
  EXPECT_EQ(At(items[0], "wave/mode").text(), "1");
  // With three phases the list is marked as an array; a single phase is written without the mark,
  // as the next test checks.
  EXPECT_EQ(At(items[0], "wave/parameters/duration").attribute("Type"), "Array");
  EXPECT_EQ(Children(At(items[0], "wave/parameters/amplitude")).size(), 3u);
  EXPECT_EQ(At(items[0], "wave/parameters/amplitude/amplitude_item").attribute("Type"), "INT16");
  EXPECT_EQ(At(items[1], "wave/sine/amplitude").text(), "6553");
  EXPECT_EQ(At(root, "Session/Version/Protocol").text(), "4.1");
  EXPECT_EQ(At(root, "Session/Version/Tessaly").text(), "7.7.0");
  EXPECT_EQ(At(root, "Session/Version/NSP").text(), "7.02.01.00");
  EXPECT_EQ(At(root, "Session/Version/ID").text(), "Test Processor One");
  EXPECT_FALSE(At(root, "Session/Author").text().isEmpty());
  EXPECT_EQ(At(root, "Session/Date").text().size(), 23);  // yyyy-MM-ddTHH:mm:ss.zzz

  // One option bit that loading must clear and one that it must keep.
  Chan(kFarOut).aoutopts = qzAOUTOPT_CONTINUOUS | qzAOUTOPT_FOLLOW_SELECTION;
  // Drops anything sent so far, so that the requests checked below come from the load alone.
  TakeSent();
  ASSERT_EQ(file.ReadWCF(path.c_str(), kFarOut), 0);
  const Sent sent = TakeRequests();
  // The order matters: both waveforms go out before the option change that switches the output to
  // waveform play.
  EXPECT_EQ(sent.types, (std::vector<uint16_t>{qzTYPE_AOUT_WAVEFORM_SET, qzTYPE_AOUT_WAVEFORM_SET,
                                               qzTYPE_CHANINFO_AOUT_SET}));
  ASSERT_EQ(sent.waveforms.size(), 2u);
  // Taken by value, since the fields that loading may change are overwritten with the saved ones
  // before the comparison.
  for (qzPKT_AOUT_WAVEFORM w : sent.waveforms) {
    EXPECT_EQ(w.header.chid, qzCHID_CONFIG);
    EXPECT_EQ(w.header.dlen, 252);
    EXPECT_EQ(w.header.instrument, 1);  // processor 2
    EXPECT_EQ(w.chan, 3);
    EXPECT_EQ(w.active, 0);
    // Everything else as saved.
    const qzPKT_AOUT_WAVEFORM& saved = Slot(kOut1, w.trigNum);
    w.header = saved.header;
    w.chan = saved.chan;
    w.active = saved.active;
    // Compares whole records byte for byte, so the unused phases must be zero on both sides and no
    // level may have been cut to the target's range.
    EXPECT_EQ(std::memcmp(&w, &saved, sizeof w), 0) << "slot " << int(w.trigNum);
  }
  EXPECT_EQ(sent.waveforms[0].trigNum, 1);
  EXPECT_EQ(sent.waveforms[1].trigNum, 3);
  ASSERT_EQ(sent.options.size(), 1u);
  // CONTINUOUS is gone, FOLLOW_SELECTION is kept and 0x200 is added.
  EXPECT_EQ(sent.options[0].aoutopts, 0x200u | qzAOUTOPT_FOLLOW_SELECTION);
  EXPECT_EQ(sent.options[0].chan, 3u);
}

// Covers the small cases of the format: lists of one entry, which lose their array mark, and an
// output without waveforms, which still saves successfully but cannot be loaded.
TEST_F(WaveformFileTest, OneWaveformOnePhaseAndNoneAtAll) {
  SetPhases(StoreWaveform(kOut1, 0, qzWAVEMODE_PHASES), {{90, 100}});
  // Without this header the processor lookup fails, so the NSP and ID elements must be left out
  // while the save still succeeds.
  cfg->procinfo[0].header = qzPKT_HEADER{};  // processor 1 unknown
  const std::string one = PathOf("one.wcf");
  WCFUtils file(false, 0);
  ASSERT_EQ(file.WriteWCF(one.c_str(), kOut1), 0);
  QDomElement root = Parse(one).documentElement();
  const QDomElement waveform = At(root, "Waveforms/Waveform");
  EXPECT_FALSE(waveform.hasAttribute("Type"));
  ASSERT_EQ(Children(waveform).size(), 1u);
  const QDomElement duration = At(waveform, "Waveform_item/wave/parameters/duration");
  EXPECT_FALSE(duration.hasAttribute("Type"));
  EXPECT_EQ(Children(duration).size(), 1u);
  std::vector<std::string> version;
  for (const QDomElement& e : Children(At(root, "Session/Version"))) version.push_back(e.tagName().toStdString());
  EXPECT_EQ(version, (std::vector<std::string>{"Protocol", "Tessaly"}));

  const std::string none = PathOf("none.wcf");
  ASSERT_EQ(file.WriteWCF(none.c_str(), kOut2), 0);
  root = Parse(none).documentElement();
  // The element is written even when it has no items, so the load finds a proper waveform file and
  // answers kNoWaveforms, not kNotWaveformFile.
  EXPECT_TRUE(At(root, "Waveforms/Waveform").isElement());
  EXPECT_TRUE(Children(At(root, "Waveforms/Waveform")).empty());
  TakeSent();
  EXPECT_EQ(file.ReadWCF(none.c_str(), kOut1), wcf::kNoWaveforms);
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(WaveformFileTest, OnlyOutputsAreSavedAndLoaded) {
  WCFUtils file(false, 0);
  const std::string path = PathOf("input.wcf");
  EXPECT_EQ(file.WriteWCF(path.c_str(), 1), wcf::kNotAnOutput);
  // The channel is checked before a document is opened, so a refused save leaves no file behind.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  Chan(kOut2).aoutcaps = 0;  // no waveform slots
  EXPECT_EQ(file.WriteWCF(path.c_str(), kOut2), wcf::kNotAnOutput);
  EXPECT_EQ(file.WriteWCF(PathOf("no/such/folder/x.wcf").c_str(), kOut1), wcf::kCannotWrite);
  // A valid file is needed from here on, so that the refusals below can only be due to the
  // channel.
  SetPhases(StoreWaveform(kOut1, 0, qzWAVEMODE_PHASES), {{90, 100}});
  ASSERT_EQ(file.WriteWCF(path.c_str(), kOut1), 0);
  // In turn: an input, channel zero, a number outside the channels, and the output whose
  // capabilities were cleared above.
  for (uint32_t target : {1u, 0u, 600u, kOut2}) EXPECT_EQ(file.ReadWCF(path.c_str(), uint16_t(target)), wcf::kNotAnOutput);
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(WaveformFileTest, FilesThatAreRefusedSendNothing) {
  // A complete record for slot 2. Its nonzero chan matters: a record with chan 0 is skipped as
  // empty and would give kNoWaveforms, not kBadWaveform.
  const std::string good =
      "<chid>32768</chid><type>51</type><dlen>252</dlen><chan>6</chan><number>2</number>"
      "<trigger><type>1</type><channel>3</channel></trigger>";
  struct Row {
    const char* what;
    std::string text;
    int result;
  };
  const std::string head = "<?xml version='1.0'?>";
  // The truncated file does start with the right root, but it is not well formed, so it counts as
  // unreadable and none of its content is used.
  const Row rows[] = {
      {"no XML", "this is not XML <<", wcf::kCannotRead},
      {"another document", head + "<TCF Version=\"12\"/>", wcf::kNotWaveformFile},
      {"truncated", head + "<WCF><Waveforms><Waveform><Waveform_item>", wcf::kCannotRead},
      {"no waveform", head + "<WCF Version=\"1\"><Waveforms><Waveform/></Waveforms></WCF>", wcf::kNoWaveforms},
  };
  WCFUtils file(false, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(file.ReadWCF(WriteFile("refused.wcf", row.text).c_str(), kOut1), row.result);
  }
  EXPECT_EQ(file.ReadWCF(PathOf("missing.wcf").c_str(), kOut1), wcf::kCannotRead);
  // Each entry breaks one rule of IsValidRecord. The phase counts 300 and 0 lie on either side of
  // the allowed 1 to 246.
  const char* badFields[] = {
      "<number>7</number>",                                        // no such slot
      "<wave><mode>3</mode></wave>",                               // no such mode
      "<wave><mode>1</mode><parameters><phases>300</phases></parameters></wave>",
      "<wave><mode>1</mode><parameters><phases>0</phases></parameters></wave>",
      "<trigger><type>9</type></trigger>",                         // no such trigger
  };
  for (const char* bad : badFields) {
    SCOPED_TRACE(bad);
    // The later element of a name is ignored: put the bad field first.
    EXPECT_EQ(file.ReadWCF(WaveformItemFile(std::string(bad) + good).c_str(), kOut1), wcf::kBadWaveform);
  }
  // One check at the end covers every refused file above.
  EXPECT_TRUE(TakeSent().empty());
}

// The crafted record has a header and channel that do not fit the target, levels beyond its range
// and more list entries than its phase count. The load accepts it, but the request must carry
// corrected values.
TEST_F(WaveformFileTest, TheHeaderIsRebuiltAndLevelsHeldToTheOutput) {
  // Sets the digital maximum to 16000, so levels are held to -16000..16000.
  SetScaling(Chan(kOut2).physcalout, 16000, 5000, "mV");
  // The list has three entries but phases says 2, so the third pair, 90 and 77, must not reach the
  // request.
  const std::string path = WaveformItemFile(
      "<chid>1</chid><type>35</type><dlen>65535</dlen><instrument>2</instrument><chan>99</chan><number>4</number>"
      "<active>1</active><wave><mode>1</mode><offset>-20000</offset><parameters><total>1</total><phases>2</phases>"
      "<duration Type=\"Array\"><duration_item>30</duration_item><duration_item>60</duration_item>"
      "<duration_item>90</duration_item></duration>"
      "<amplitude Type=\"Array\"><amplitude_item>32767</amplitude_item><amplitude_item>-5</amplitude_item>"
      "<amplitude_item>77</amplitude_item></amplitude></parameters></wave>");
  WCFUtils file(false, 0);
  ASSERT_EQ(file.ReadWCF(path.c_str(), kOut2), 0);
  const Sent sent = TakeRequests();
  ASSERT_EQ(sent.waveforms.size(), 1u);
  const qzPKT_AOUT_WAVEFORM& w = sent.waveforms[0];
  EXPECT_EQ(w.header.chid, qzCHID_CONFIG);
  EXPECT_EQ(w.header.type, qzTYPE_AOUT_WAVEFORM_SET);
  EXPECT_EQ(w.header.dlen, 252);
  // The file said instrument 2 and chan 99; both are replaced by the address of the target output.
  EXPECT_EQ(w.header.instrument, 0);
  EXPECT_EQ(w.chan, 7);
  // Slot and active flag are taken from the file, unlike the address.
  EXPECT_EQ(w.trigNum, 4);
  EXPECT_EQ(w.active, 1);
  // -20000 is raised to the lower limit, and the first amplitude, 32767, is lowered to 16000. The
  // second, -5, is in range and stays.
  EXPECT_EQ(w.wave.offset, -16000);
  EXPECT_EQ(w.wave.parameters.amplitude[0], 16000);
  EXPECT_EQ(w.wave.parameters.amplitude[1], -5);
  EXPECT_EQ(w.wave.parameters.duration[1], 60);
  EXPECT_EQ(w.wave.parameters.duration[2], 0);  // beyond the phase count
  EXPECT_EQ(w.wave.parameters.amplitude[2], 0);
}

}  // namespace
}  // namespace optiform_test
