// The digital-output program beside the real main program running headless on its
// simulated instrument (four digital outputs, channels 537 to 540): held still, the main
// program leaves the program's switches in the global transmit ring to be read; one copy
// runs per instance; the program closes with the main program.

#include "instlib/qzLib.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"
#include "utilities/testing/SmallInstrument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;
using utilities::testing::OutputRequest;
using utilities::testing::WaitFor;
using utilities::testing::WorkspaceEntriesOf;

constexpr uint32_t kPinwriterKind = 19;

TEST(PinwriterProgram, SwitchesTheFourOutputsOffAndRunsOncePerInstance) {
  platform::testing::TestEnvironment env;
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  std::vector<uint16_t> outputs;
  for (uint32_t k = 1; k <= 4; ++k) outputs.push_back(uint16_t(qzGetLocalChan(qzGetNthDigitalOutChan(k))));
  ASSERT_THAT(outputs, ElementsAre(537, 538, 539, 540));

  ASSERT_TRUE(utilities::testing::HoldStill(*nexora));
  auto pinwriter = utilities::testing::StartProgram("Pinwriter");
  ASSERT_TRUE(pinwriter);
  std::vector<OutputRequest> sent;
  const bool opened = WaitFor([&] {
    sent = utilities::testing::OutputRequests(instlib::testing::PeekGlobalRing(0));
    return sent.size() >= 4 || !pinwriter->IsRunning();
  });
  ASSERT_EQ(kill(nexora->Pid(), SIGCONT), 0);
  ASSERT_TRUE(opened);
  EXPECT_THAT(sent, ElementsAre(OutputRequest{537, 0}, OutputRequest{538, 0}, OutputRequest{539, 0},
                                OutputRequest{540, 0}));
  ASSERT_TRUE(WaitFor([] { return WorkspaceEntriesOf(kPinwriterKind).size() == 1; }));

  auto second = utilities::testing::StartProgram("Pinwriter");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_THAT(WorkspaceEntriesOf(kPinwriterKind), SizeIs(1));
  EXPECT_TRUE(pinwriter->IsRunning());

  utilities::testing::EndMainProgram(*nexora);
  EXPECT_EQ(pinwriter->Wait(), 0);
  EXPECT_TRUE(platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Pinwritr\\Window", "Show"));
}

}  // namespace
