// The browser beside the real main program running headless on its simulated
// instrument, started as the desktop starts it: it restores the saved list, displays a
// channel whose sampling matches no preset without changing it, runs once per instance,
// and closes with the main program, keeping its settings.

#include "instlib/qzLib.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using ::testing::SizeIs;
using utilities::testing::WaitFor;
using utilities::testing::WorkspaceEntriesOf;

constexpr uint32_t kRigtreeKind = 0;
constexpr const char kWindowKey[] = "Software\\Veltrane\\Rigtree\\Window";

bool Sampling(uint32_t chan, uint32_t filter, uint32_t group) {
  uint32_t f = 0, g = 0;
  return qzGetAinpSampling(chan, &f, &g) == 0 && f == filter && g == group;
}

size_t SamplingRequests(const std::vector<instlib::testing::Packet>& sent) {
  size_t count = 0;
  for (const auto& packet : sent)
    if (instlib::testing::Header(packet)->type == qzTYPE_CHANINFO_SAMPLING_SET) ++count;
  return count;
}

TEST(RigtreeProgram, ShowsTheSavedListWithoutChangingTheInstrumentAndClosesWithTheMainProgram) {
  platform::testing::TestEnvironment env;
  auto registry = platform::RegistryTree::CurrentUser();
  registry.SetString(kWindowKey, "Selection", "Front End Amp");
  registry.SetDword(kWindowKey, "View", 1);
  registry.SetDword(kWindowKey, "ViewFullRow", 1);
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);

  // Filter 2 at group 1 is no sampling preset.
  const uint32_t chan = qzGetNthFrontEndChan(3);
  ASSERT_EQ(qzSetAinpSampling(chan, 2, 1), 0);
  ASSERT_TRUE(WaitFor([&] { return Sampling(chan, 2, 1); }));

  // Held still, the main program leaves whatever the browser sends in the ring.
  ASSERT_TRUE(utilities::testing::HoldStill(*nexora));
  auto rigtree = utilities::testing::StartProgram("Rigtree");
  ASSERT_TRUE(rigtree);
  const bool shown = WaitFor([&] { return WorkspaceEntriesOf(kRigtreeKind).size() == 1 || !rigtree->IsRunning(); });
  const size_t requests = SamplingRequests(instlib::testing::PeekGlobalRing(0));
  ASSERT_EQ(kill(nexora->Pid(), SIGCONT), 0);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(rigtree->IsRunning());
  EXPECT_EQ(requests, 0u);
  EXPECT_TRUE(Sampling(chan, 2, 1));

  auto second = utilities::testing::StartProgram("Rigtree");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_THAT(WorkspaceEntriesOf(kRigtreeKind), SizeIs(1));

  utilities::testing::EndMainProgram(*nexora);
  EXPECT_EQ(rigtree->Wait(), 0);
  EXPECT_EQ(registry.QueryString(kWindowKey, "Selection").value_or("?"), "Front End Amp");
  EXPECT_EQ(registry.QueryDword(kWindowKey, "View").value_or(9), 1u);
  EXPECT_EQ(registry.QueryDword(kWindowKey, "ViewFullRow").value_or(9), 1u);
  EXPECT_TRUE(registry.QueryDword(kWindowKey, "Show"));
}

}  // namespace
