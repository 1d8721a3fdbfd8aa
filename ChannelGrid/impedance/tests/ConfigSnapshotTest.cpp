// The configuration snapshot: taken once, sent back record by record with the current
// labels, and the running instruments' adaptive filters.

#include "ChannelGrid/impedance/ConfigSnapshot.h"
#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "instlib/testing/TestInstance.h"

#include <gtest/gtest.h>

#include <cstring>

namespace impedance {
namespace {

using instlib::testing::Packet;

TEST(ConfigSnapshot, RestoreSendsEveryRecordAsTakenWithTodaysLabelsOnlyAfterATake) {
  instlib::testing::TestInstance instance;
  testing::StoredInstruments instruments(instance);
  instruments.Add(1, 3, 0);
  ConfigSnapshot snapshot;
  EXPECT_FALSE(snapshot.Restore());
  EXPECT_TRUE(instance.DrainGlobal().empty());

  ASSERT_TRUE(snapshot.Take());
  instruments.Chan(2).spkopts = 0;                 // what a test changed
  std::strcpy(instruments.Chan(2).label, "new");  // renamed meanwhile
  ASSERT_TRUE(snapshot.Take());                    // the first copy stays
  ASSERT_TRUE(snapshot.Restore());
  std::vector<Packet> sent = instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 4u);
  for (uint32_t chan = 1; chan <= 3; ++chan) {
    const auto* record = reinterpret_cast<const qzPKT_CHANINFO*>(sent[chan - 1].data());
    EXPECT_EQ(record->header.type, qzTYPE_CHANINFO_SET);
    EXPECT_EQ(record->header.dlen, qzCHANSET_DLEN);
    EXPECT_EQ(record->chan, chan);
    EXPECT_EQ(record->spkopts, qzSPKOPT_EXTRACT | qzSPKOPT_AMPLREJ);
  }
  EXPECT_STREQ(reinterpret_cast<const qzPKT_CHANINFO*>(sent[1].data())->label, "new");
  const auto* adaptive = reinterpret_cast<const qzPKT_ADAPTFILTINFO*>(sent[3].data());
  EXPECT_EQ(adaptive->header.type, qzTYPE_ADAPTFILTINFO_SET);
  EXPECT_EQ(adaptive->mode, 2u);
}

}  // namespace
}  // namespace impedance
