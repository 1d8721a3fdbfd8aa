/*
 * Checks how TCFXmlItem turns records into a tree of named values, and how the array makers gather
 * such items. A parent item keeps its children as a QVariantList in its value, and the Type
 * attribute travels beside it, so the helpers unwrap variants to reach children by order or by
 * name. A typical test zeroes a record, sets the field that makes it count as present, wraps it
 * and compares names, types or values. An absent record yields an invalid value, which differs
 * from the valid but empty list of an empty array.
 */
#include "NexoraSim/config/XmlItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "NexoraSim/config/XmlItemMakers.h"

namespace {

// Names come in list order, duplicates included. An item without a list value gives an empty
// result, because toList() on such a variant returns an empty list.
QStringList ChildNames(const TCFXmlItem& item) {
  QStringList names;
  for (const QVariant& child : item.GetValue().toList()) names << ItemOf(child).GetName();
  return names;
}

QString TypeOf(const TCFXmlItem& item) { return item.GetAttributes().value("Type").toString(); }

// Returns the first match. When nothing matches, the result is a default item, so a misspelt name
// shows up as a failed comparison rather than a crash.
TCFXmlItem Child(const TCFXmlItem& item, const QString& name) {
  for (const QVariant& child : item.GetValue().toList())
    if (ItemOf(child).GetName() == name) return ItemOf(child);
  return TCFXmlItem();
}

// Every "Type" in the tree.
void CollectTypes(const TCFXmlItem& item, std::set<QString>& types) {
  if (item.GetAttributes().contains("Type")) types.insert(TypeOf(item));
  // The exact type is tested so that recursion stops at leaves; only a QVariantList holds wrapped
  // items that ItemOf can unpack.
  if (item.GetValue().userType() == QMetaType::QVariantList)
    for (const QVariant& child : item.GetValue().toList()) CollectTypes(ItemOf(child), types);
}

TEST(XmlItem, ItemsTravelInVariantLists) {
  const uint16_t v = 7;
  const QVariant wrapped = ToVariant(TCFXmlItem(&v, "x"));
  EXPECT_STREQ(QMetaType::typeName(wrapped.userType()), "TCFXmlItem");
  const TCFXmlItem copy = ItemOf(QVariantList{wrapped}.first());
  EXPECT_EQ(copy.GetName(), "x");
  EXPECT_EQ(copy.GetValue(), QVariant(7));
  EXPECT_EQ(TypeOf(copy), "UINT16");
}

TEST(XmlItem, RecordsKeepTheirChildOrder) {
  auto chan = std::make_unique<qzPKT_CHANINFO>();
  // A nonzero chan makes the channel present. make_unique zeroes the rest, so without this line
  // there would be no children to list.
  chan->chan = 1;
  const QStringList chanChildren = ChildNames(TCFXmlItem(chan.get(), "c"));
  ASSERT_EQ(chanChildren.size(), 51);
  EXPECT_EQ(chanChildren.mid(0, 6), (QStringList{"chid", "type", "dlen", "instrument", "chan", "proc"}));
  // With 51 children, mid(46) covers indices 46 to 50, the last five names.
  EXPECT_EQ(chanChildren.mid(46), (QStringList{"unitmapping", "spike/hoops", "douttrig/type", "douttrig/chan",
                                               "douttrig/val"}));
  EXPECT_TRUE(chanChildren.contains("spike/amplituderejecet/positive"));

  qzPKT_FILTINFO filter{};
  // A filter counts as present through its header type; its coefficients stay zero here and the
  // children are still written.
  filter.header.type = qzTYPE_FILTINFO_REPORT;
  const QStringList filterChildren = ChildNames(TCFXmlItem(&filter, "f"));
  EXPECT_EQ(filterChildren.mid(filterChildren.size() - 2),
            (QStringList{"filterdesc/digfilt/sos2/b2", "filterdesc/digfilt/gain"}));

  auto wave = std::make_unique<qzPKT_AOUT_WAVEFORM>();
  wave->chan = 1;
  // The record's mode is handed down to the nested wave item, which is why that item lists the
  // phase parameters below.
  wave->mode = qzWAVEMODE_PHASES;
  const QStringList waveChildren = ChildNames(TCFXmlItem(wave.get(), "w"));
  EXPECT_EQ(waveChildren.mid(waveChildren.size() - 3), (QStringList{"active", "wave/mode", "wave"}));
  EXPECT_EQ(ChildNames(Child(TCFXmlItem(wave.get(), "w"), "wave")),
            (QStringList{"offset", "parameters/total", "parameters/seq", "parameters/phases", "parameters/duration",
                         "parameters/amplitude"}));
}

TEST(XmlItem, AbsentRecordsKeepOnlyTheirAttributes) {
  auto chan = std::make_unique<qzPKT_CHANINFO>();
  chan->chan = 0;
  // Capabilities and a label are filled in while chan stays 0, to show that they do not make a
  // channel present.
  chan->chancaps = 0x103;
  std::strcpy(chan->label, "ch1");
  qzPKT_FILTINFO filter{};
  filter.sos1a1 = 1.0;  // coefficients do not make a filter present
  qzPKT_LNC lnc{};
  // Unlike the filter, a line noise record with its report type set is still absent; the noise
  // boundary below behaves the same way.
  lnc.header.type = qzTYPE_LNC_REPORT;
  qzPKT_SS_NOISE_BOUNDARY noise{};
  noise.header.type = qzTYPE_SS_NOISE_BOUNDARY_REPORT;
  auto ntrode = std::make_unique<qzPKT_NTRODEINFO>();
  auto wave = std::make_unique<qzPKT_AOUT_WAVEFORM>();
  qzPKT_SYSINFO sys{};
  sys.sysfreq = 30000;

  const std::vector<std::pair<const char*, TCFXmlItem>> absent = {
      {"channel", TCFXmlItem(chan.get(), "c")}, {"filter", TCFXmlItem(&filter, "f")},
      {"line noise", TCFXmlItem(&lnc, "l")},     {"noise boundary", TCFXmlItem(&noise, "n")},
      {"n-trode", TCFXmlItem(ntrode.get(), "t")}, {"waveform", TCFXmlItem(wave.get(), "w")},
      {"system", TCFXmlItem(&sys, "s")},
  };
  for (const auto& [what, item] : absent) {
    EXPECT_FALSE(item.GetValue().isValid()) << what;
    EXPECT_TRUE(item.GetAttributes().contains("Type")) << what;
  }
  // The label is also an attribute, so it survives even though the absent channel has no children.
  EXPECT_EQ(absent[0].second.GetAttributes().value("label"), QVariant("ch1"));
}

TEST(XmlItem, LabelsAndTextsLoseTheirLastByte) {
  auto chan = std::make_unique<qzPKT_CHANINFO>();
  chan->chan = 3;
  // Fills all 16 bytes and leaves no terminator. Building the item writes a zero over the last
  // byte of the record itself, so the P is lost in the source as well as in the item.
  std::memcpy(chan->label, "ABCDEFGHIJKLMNOP", 16);
  const TCFXmlItem item(chan.get(), "c");
  EXPECT_EQ(item.GetAttributes().value("label"), QVariant("ABCDEFGHIJKLMNO"));
  EXPECT_EQ(Child(item, "label").GetValue(), QVariant("ABCDEFGHIJKLMNO"));
  EXPECT_EQ(chan->label[15], '\0');

  char unit[8];
  std::memcpy(unit, "uVuVuVuV", 8);
  const TCFXmlItem text(unit, 8, "anaunit");
  EXPECT_EQ(text.GetValue(), QVariant("uVuVuVu"));
  EXPECT_EQ(TypeOf(text), "cstring");
}

TEST(XmlItem, WaveformBodyFollowsTheMode) {
  qzWaveformData wave{};
  // The count is deliberately larger than the lists can be: both lists stop at 246 entries, while
  // the count itself is still reported as 300.
  wave.parameters.phases = 300;
  const TCFXmlItem off(&wave, qzWAVEMODE_DISABLED, "wave");
  EXPECT_FALSE(off.GetValue().isValid());
  EXPECT_EQ(TypeOf(off), "qzWaveformData");

  const TCFXmlItem phases(&wave, qzWAVEMODE_PHASES, "wave");
  EXPECT_EQ(Child(phases, "parameters/duration").GetValue().toList().size(), 246);
  EXPECT_EQ(Child(phases, "parameters/amplitude").GetValue().toList().size(), 246);
  EXPECT_EQ(Child(phases, "parameters/phases").GetValue(), QVariant(300));

  EXPECT_EQ(ChildNames(TCFXmlItem(&wave, qzWAVEMODE_SINE, "wave")),
            (QStringList{"offset", "sine/frequency", "sine/amplitude"}));
  // A mode without a body of its own still gives a valid item, holding just the offset.
  EXPECT_EQ(ChildNames(TCFXmlItem(&wave, 9, "wave")), (QStringList{"offset"}));
}

TEST(XmlItem, ScalarTypesFollowTheFields) {
  auto chan = std::make_unique<qzPKT_CHANINFO>();
  chan->chan = 1;
  auto ntrode = std::make_unique<qzPKT_NTRODEINFO>();
  ntrode->ntrode = 1;
  std::set<QString> types;
  CollectTypes(TCFXmlItem(chan.get(), "c"), types);
  CollectTypes(TCFXmlItem(ntrode.get(), "n"), types);
  // The sets must match exactly, so a field whose type changes to one outside this list fails here
  // even if its value still looks right.
  EXPECT_EQ(types, (std::set<QString>{"UINT8", "INT16", "UINT16", "INT32", "UINT32", "cstring", "qzPKT_CHANINFO",
                                      "qzPKT_NTRODEINFO", "qzSCALING", "qzFILTDESC", "qzHOOP",
                                      "qzMANUALUNITMAPPING"}));
  EXPECT_EQ(TypeOf(Child(TCFXmlItem(chan.get(), "c"), "spike/threshold/level")), "INT32");
}

TEST(XmlItemMakers, ArraysLeaveAbsentRecordsOutAndKeepRows) {
  auto chans = std::make_unique<qzPKT_CHANINFO[]>(qzMAX_CHANS);
  // Fills slots 0, 2, 4 and so on up to 542 with channels 1 to 272. Skipping the gaps packs them,
  // so entry 271 comes from slot 542 and holds channel 272.
  for (uint32_t i = 0; i < 272; ++i) chans[i * 2].chan = i + 1;  // every other slot
  QVariant out;
  const TCFXmlItem table = ItemOf(MakeChanInfoArrayItem(out, chans.get(), qzMAX_CHANS, "ChanInfo"));
  const QVariantList entries = table.GetValue().toList();
  ASSERT_EQ(entries.size(), 272);
  EXPECT_EQ(ItemOf(entries[271]).GetName(), "");
  EXPECT_EQ(Child(ItemOf(entries[271]), "chan").GetValue(), QVariant(272u));
  EXPECT_FALSE(table.GetAttributes().contains("Type"));

  auto waves = std::make_unique<qzPKT_AOUT_WAVEFORM[]>(qzMAX_AOUTS * qzMAX_AOUT_TRIGGERS);
  // With five waveforms to a row, slots 0 and 3 both belong to row 0, which therefore has two
  // entries.
  waves[0].chan = 1;
  waves[3].chan = 1;
  const TCFXmlItem grid = ItemOf(MakeAoutWaveformArray2DItem(out, waves.get(), 18, 5, "AnalogOutput/Waveforms", "Waveform"));
  const QVariantList rows = grid.GetValue().toList();
  ASSERT_EQ(rows.size(), 18);
  EXPECT_EQ(ItemOf(rows[0]).GetName(), "Waveform");
  EXPECT_EQ(ItemOf(rows[0]).GetValue().toList().size(), 2);
  // An empty row stays as an empty list; dropping it would shift the rows after it and lose their
  // output number.
  EXPECT_EQ(ItemOf(rows[1]).GetValue(), QVariant(QVariantList{}));

  // C++ has no zero-length arrays, so one element stands behind a count of 0. The result is a
  // valid empty list, not an invalid value.
  int16_t none[1] = {};
  EXPECT_EQ(ItemOf(MakeInt16ArrayItem(out, none, 0, "center")).GetValue(), QVariant(QVariantList{}));
}

}  // namespace
