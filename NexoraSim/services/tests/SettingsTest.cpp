/*
 * Checks colour parsing, the options as they travel between WindowOptionsValues and the registry,
 * the timer action that storing them returns, and the decision to autoload. The fixture gives each
 * test a profile for instance 1 and a separate machine-wide settings file, in which SetCartType
 * chooses the installation. Options are stored through one NexoraSettings object and read through
 * another, so the values must pass through the registry.
 */
#include "NexoraSim/services/Autoload.h"
#include "NexoraSim/services/ColorValue.h"
#include "NexoraSim/services/NexoraSettings.h"
#include "NexoraSim/services/tests/ScriptedQuestions.h"
#include "instlib/app/OvoProfile.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace nexora {
namespace {

TEST(ParseColor, DecimalComponentsAndHexadecimal) {
  struct Case {
    const char* text;
    uint32_t colour;  // 0x00BBGGRR
  };
  // Hexadecimal text is read as red, green, blue and turned round: 0x0000FF is blue and gives
  // 0xFF0000. Decimal parts may have blanks around them, so 1, 2, 3 gives 0x030201. Grey 0x808080
  // answers a part outside 0 to 255, a missing part, empty text and the prefix 0X. A top byte is
  // dropped from 0x7F123456, but the larger 0xAABBCCDD gives white, not its own lower bytes. A
  // bare 0x counts as zero and gives black.
  const Case cases[] = {
      {"0x00FF00", 0x00FF00},  {"0x0000FF", 0xFF0000},   {"255,0,0", 0x0000FF},     {"0,0,255", 0xFF0000},
      {"300,0,0", 0x808080},   {"255,0", 0x808080},      {"0X00FF00", 0x808080},   {"-1,0,0", 0x808080},
      {"", 0x808080},          {" 1, 2 ,3", 0x030201},   {"0xAABBCCDD", 0xFFFFFF}, {"0x1000000FF", 0xFFFFFF},
      {"0x7F123456", 0x563412}, {"0x", 0x000000},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColor(c.text), c.colour) << c.text;
}

class Settings : public ::testing::Test {
 protected:
  // The variable leads the machine-wide settings to a file of this test. TearDown removes it
  // again, since the environment is shared by all tests of the process.
  void SetUp() override {
    machine = env.folder() + "/machine";
    setenv("VELTRANE_MACHINE_CONFIG", machine.c_str(), 1);
  }
  void TearDown() override { unsetenv("VELTRANE_MACHINE_CONFIG"); }
  // Writes to the machine's tree, while Global and Own read the current user's.
  void SetCartType(const char* kind) {
    platform::RegistryTree(machine, false).SetString("Software\\Veltrane\\GlobalSettings", "CartType", kind);
  }
  std::optional<std::string> Global(const char* entry) {
    return platform::RegistryTree::CurrentUser().QueryString("Software\\Veltrane\\GlobalSettings", entry);
  }
  std::optional<uint32_t> Own(const char* value) {
    return platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Nexora\\Settings\\Instance1", value);
  }

  // Declared before the profile, so it is set up first and taken down last.
  platform::testing::TestEnvironment env;
  std::string machine;
  COvoProfile profile{"Nexora", 1};
};

TEST_F(Settings, DefaultsWhenNothingIsStored) {
  NexoraSettings settings(profile);
  EXPECT_EQ(settings.sortLogRule.GetValue(), 0u);
  EXPECT_EQ(settings.autoloadPrompt.GetValue(), 1u);
  // The default is rule 1, for which WorkspaceRestoreWanted asks the user.
  EXPECT_EQ(settings.workspaceRule.GetValue(), uint32_t(kWorkspacePrompt));
  const WindowOptionsValues v = LoadWindowOptions(settings, profile);
  EXPECT_EQ(v.m_bMultiSingle, 1);
  EXPECT_EQ(v.m_bMultiRigtree, 0);
  EXPECT_EQ(v.m_bMeridane, 1);  // the default installation
  EXPECT_EQ(v.m_nAnainUI, 0);
  EXPECT_EQ(v.m_nImpedanceType, 1);
  EXPECT_EQ(v.m_bImpedanceSwitchCheck, 0);
  EXPECT_EQ(v.m_bAutoloadPrompt, 1);
  EXPECT_EQ(v.m_nWorkspaceRule, 1);
}

TEST_F(Settings, OptionsRoundTripThroughTheRegistry) {
  // The default installation would leave the timer untouched. This cart type is what makes kStart
  // possible below.
  SetCartType("research");
  // The values differ from the defaults where the test above states them, such as 0 for
  // m_bMultiSingle and 2 for m_nWorkspaceRule. An option that was not stored would therefore show
  // as its default.
  WindowOptionsValues v;
  v.m_bMultiRigtree = 1;
  v.m_bMultiPanel = 1;
  v.m_bMultiSingle = 0;
  v.m_nSortLogRule = 2;
  v.m_bPcaLog = 1;
  v.m_nFileUI = 1;
  v.m_nSingleUI = 1;
  v.m_nImpedanceType = 0;
  v.m_nAnainUI = 1;
  v.m_bImpedanceSwitchCheck = 1;
  v.m_nWorkspaceRule = 2;
  v.m_strAutoloadFile = "/data/rig.tcf";
  v.m_bAutoloadEnabled = 1;
  v.m_bAutoloadPrompt = 0;
  {
    // The inner block destroys this object before anything is read back, so no value can come from
    // its memory.
    NexoraSettings settings(profile);
    EXPECT_EQ(StoreWindowOptions(v, settings, profile), SwitchCheckTimer::kStart);
  }
  EXPECT_EQ(Own("SrtChngRule"), 2u);
  EXPECT_EQ(Own("WorkspaceRule"), 2u);
  // Choices are stored as words, not as their index: 1 becomes TOC or On Window here, and
  // impedance type 0 becomes PatientCable.
  EXPECT_EQ(Global("FileUI"), "TOC");                          // common to all instances
  EXPECT_EQ(Global("SingleUI"), "On Window");
  EXPECT_EQ(Global("ImpedanceType\\Instance1"), "PatientCable");  // per instance
  EXPECT_EQ(Global("ImpedanceSwitchCheck\\Instance1"), "1");
  // The window switches go to the keys of the programs they concern, outside Nexora's own key.
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Panel\\Window", "MultiWnd"), 1u);
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Single\\Window", "MultiWnd"), 0u);

  NexoraSettings again(profile);
  const WindowOptionsValues read = LoadWindowOptions(again, profile);
  EXPECT_EQ(read.m_bMultiRigtree, 1);
  EXPECT_EQ(read.m_bMultiPanel, 1);
  // Never set above, so storing its neighbours must not switch it on.
  EXPECT_EQ(read.m_bMultiRaster, 0);
  EXPECT_EQ(read.m_bMultiSingle, 0);
  EXPECT_EQ(read.m_nSortLogRule, 2);
  EXPECT_EQ(read.m_bPcaLog, 1);
  EXPECT_EQ(read.m_nFileUI, 1);
  EXPECT_EQ(read.m_nSingleUI, 1);
  EXPECT_EQ(read.m_nImpedanceType, 0);
  // Not set above either: it follows the research cart type, where the default installation gives
  // 1.
  EXPECT_EQ(read.m_bMeridane, 0);
  EXPECT_EQ(read.m_nAnainUI, 1);
  EXPECT_EQ(read.m_bImpedanceSwitchCheck, 1);
  EXPECT_EQ(read.m_nWorkspaceRule, 2);
  EXPECT_EQ(read.m_strAutoloadFile, "/data/rig.tcf");
  EXPECT_EQ(read.m_bAutoloadEnabled, 1);
  EXPECT_EQ(read.m_bAutoloadPrompt, 0);
}

TEST_F(Settings, TheSwitchCheckTimerIsTouchedOnlyOnOtherInstallations) {
  struct Case {
    const char* cart;
    int check;
    SwitchCheckTimer timer;
  };
  // The first two installations leave the timer alone with the check off or on, and the name is
  // recognised in capitals too. On the research cart the check alone decides between stop and
  // start.
  const Case cases[] = {
      {"mindara", 0, SwitchCheckTimer::kUntouched}, {"MERIDANE", 1, SwitchCheckTimer::kUntouched},
      {"research", 0, SwitchCheckTimer::kStop},     {"research", 1, SwitchCheckTimer::kStart},
  };
  for (const Case& c : cases) {
    SetCartType(c.cart);
    NexoraSettings settings(profile);
    // Loads everything first and changes one option, so that storing writes the other options back
    // as they were.
    WindowOptionsValues v = LoadWindowOptions(settings, profile);
    v.m_bImpedanceSwitchCheck = c.check;
    EXPECT_EQ(StoreWindowOptions(v, settings, profile), c.timer) << c.cart << " " << c.check;
  }
}

TEST_F(Settings, AutoloadFollowsItsSwitches) {
  struct Case {
    DWORD enabled, prompt;
    const char* file;
    bool answer;
    std::vector<std::string> questions;
    std::string outcome;
  };
  // The switches are asked in order. Disabled ends it at once, even with a file and a yes waiting.
  // An empty file name leads to choosing one, without the prompt. With a file, a no ends it and a
  // yes loads it. In the last case the prompt is off, so the file loads although the scripted
  // answer is no.
  const Case cases[] = {
      {0, 1, "/a.tcf", true, {}, ""},
      {1, 1, "", true, {}, "choose"},
      {1, 1, "/a.tcf", false, {"AutoLoad /a.tcf?"}, ""},
      {1, 1, "/a.tcf", true, {"AutoLoad /a.tcf?"}, "load /a.tcf"},
      {1, 0, "/a.tcf", false, {}, "load /a.tcf"},
  };
  for (const Case& c : cases) {
    NexoraSettings settings(profile);
    // The cases share one registry, so each sets all three values and inherits nothing from the
    // one before.
    settings.autoloadEnabled.SetValue(c.enabled);
    settings.autoloadPrompt.SetValue(c.prompt);
    settings.autoloadFilename.SetValue(c.file);
    testing::ScriptedQuestions questions(c.answer);
    std::string outcome;
    // An outcome that stays empty means that neither callback ran.
    RunAutoload(settings, questions, [&] { outcome = "choose"; }, [&](const std::string& f) { outcome = "load " + f; });
    std::vector<std::string> asked;
    for (const auto& question : questions.asked) {
      asked.push_back(question.text);
      // No caption was passed, which stands for the application's name.
      EXPECT_FALSE(question.caption);
    }
    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(outcome, c.outcome);
  }
}

}  // namespace
}  // namespace nexora
