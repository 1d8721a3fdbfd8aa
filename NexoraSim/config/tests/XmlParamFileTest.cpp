/*
 * Covers the parameter tree that XmlParamFile builds from XML text and reads or changes through
 * colon-separated paths. Parsing sends stream events to the tree: parents become child nodes, and
 * leaves become entries of the node that encloses them. The first path component names the root,
 * the last one an entry, and those between walk down the child nodes. Other tests write values,
 * save and reload them, and check what failed loads and failed number conversions leave behind.
 */
#include "NexoraSim/config/XmlParamFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NexoraSim/config/tests/TempDir.h"

namespace {

using V = std::vector<std::string>;

// Does in memory what a load needs: the tree is emptied first, since parsing adds to what is
// there, and it must be the receiver before Parse runs or the events would go nowhere.
void Parse(XmlParamFile& file, const std::string& text) {
  file.params.Clear();
  file.stream.SetNotify(&file.params);
  file.stream.Parse(text.c_str(), static_cast<int>(text.size()));
}

std::string Get(const XmlParamFile& file, const char* path) {
  std::string value;
  return file.GetString(path, value, "<none>") ? value : "<none>";
}

TEST(ParamTree, LooksUpValuesByPath) {
  struct Case {
    const char* what;
    std::string text;
    const char* path;
    std::string expected;
  };
  // Leaves and nodes treat duplicates differently: a repeated leaf overwrites its entry, while a
  // repeated parent adds a second node and lookups stop at the first.
  const std::vector<Case> cases = {
      {"blanks kept", "<a><b>1</b><c> 2 </c></a>", "a:c", " 2 "},
      {"last duplicate leaf wins", "<a><b>1</b><b>2</b></a>", "a:b", "2"},
      {"first of two same-named nodes", "<a><x><k>1</k></x><x><k>2</k></x></a>", "a:x:k", "1"},
      {"an entry is no node", "<a><x>1</x></a>", "a:x:y", "<none>"},
      {"a wrong root name finds nothing", "<a><b>1</b></a>", "z:b", "<none>"},
      {"case matters", "<a><b>1</b></a>", "a:B", "<none>"},
      {"a one-component path reads the root's entry", "<a><b>1</b></a>", "b", "1"},
      {"an empty path fails", "<a><b>1</b></a>", "", "<none>"},
      {"carriage returns between lines are ignored", "<a>\r\n<b>1</b>\r\n<n>\r\n<k>2</k>\r\n</n>\r\n</a>\r\n",
       "a:n:k", "2"},
      {"a second top-level element merges into the root", "<a><b>1</b></a><z><c>2</c></z>", "z:b", "1"},
  };
  for (const Case& c : cases) {
    // A new file for each case keeps one tree from leaking into the next lookup.
    XmlParamFile file;
    Parse(file, c.text);
    EXPECT_EQ(Get(file, c.path), c.expected) << c.what;
  }
}

TEST(ParamTree, SecondTopLevelElementRenamesRootAndKeepsChildren) {
  XmlParamFile file;
  // The root is a single node, so the second top-level element takes it over: its name becomes z,
  // while n from the first element stays reachable under the new name.
  Parse(file, "<a><n><k>1</k></n></a><z><c>2</c></z>");
  EXPECT_EQ(file.params.Root().name, "z");
  EXPECT_EQ(Get(file, "z:c"), "2");
  EXPECT_EQ(Get(file, "z:n:k"), "1");
}

TEST(ParamTree, ParentLinksStayValidAcrossManySiblings) {
  std::string text = "<root>";
  // Each s is a separate node because same-named parents are not merged. Growing to 200 siblings
  // would expose parent pointers left dangling if adding a child moved the earlier ones.
  for (int i = 0; i < 200; ++i) text += "<s><t><k>" + std::to_string(i) + "</k></t></s>";
  text += "</root>";
  XmlParamFile file;
  Parse(file, text);
  const XmlParamNode& root = file.params.Root();
  ASSERT_EQ(root.children.size(), 200u);
  int i = 0;
  for (const XmlParamNode& sibling : root.children) {
    EXPECT_EQ(sibling.parent, &root);
    ASSERT_EQ(sibling.children.size(), 1u);
    const XmlParamNode& inner = sibling.children.front();
    EXPECT_EQ(inner.parent, &sibling);
    EXPECT_EQ(inner.entries.at("k").value, std::to_string(i++));
  }
  // Each end event steps back to the parent, so a balanced document leaves no open node.
  EXPECT_EQ(file.params.current, nullptr);
}

TEST(ParamTree, LeafOutsideEveryElementIsIgnored) {
  XmlParamFile file;
  Parse(file, "<k>1</k>");
  EXPECT_TRUE(file.params.Root().entries.empty());
  EXPECT_TRUE(file.params.Root().name.empty());
}

TEST(SplitParamPath, CutsAtEverySeparator) {
  // A trailing separator adds no empty component, but a leading or doubled one does: "a:" gives
  // one component and ":a" gives two.
  const std::vector<std::pair<const char*, V>> cases = {
      {"a:b:c", V{"a", "b", "c"}}, {"a::b", V{"a", "", "b"}}, {"a:", V{"a"}},
      {"a", V{"a"}},               {":a", V{"", "a"}},         {"", V{}},
  };
  for (const auto& [text, expected] : cases) {
    // The old content must vanish, also for empty and null input, so a reused vector cannot carry
    // components over.
    V components{"stale"};
    SplitParamPath(text, components);
    EXPECT_EQ(components, expected) << text;
  }
  V components{"stale"};
  SplitParamPath(nullptr, components);
  EXPECT_TRUE(components.empty());
}

TEST(ParamFile, SetSaveLoadRoundTrip) {
  TempDir dir;
  const std::string path = dir.File("session.xml");
  XmlParamFile file;
  // No parse comes first: the path alone names the root and creates the nodes it needs.
  EXPECT_TRUE(file.SetValue("Session:Name", "run 1"));
  EXPECT_TRUE(file.SetValue("Session:Amp:Gain", "2.5"));
  EXPECT_TRUE(file.SetValue("Session:Amp:Bits", "16"));
  EXPECT_TRUE(file.SetValue("Session:Name", "run 2"));
  ASSERT_TRUE(file.Save(path.c_str()));
  // Entries are written before child nodes and in name order, so Bits precedes Gain although it
  // was set later. The second Session:Name replaced the first.
  EXPECT_EQ(TempDir::Read(path),
            "<Session>\n<Name>run 2</Name>\n<Amp>\n<Bits>16</Bits>\n<Gain>2.5</Gain>\n</Amp>\n</Session>\n");

  XmlParamFile loaded;
  ASSERT_TRUE(loaded.Load(path.c_str()));
  EXPECT_EQ(Get(loaded, "Session:Name"), "run 2");
  EXPECT_EQ(Get(loaded, "Session:Amp:Gain"), "2.5");
  EXPECT_EQ(loaded.params.Root().children.size(), 1u);
  EXPECT_EQ(std::filesystem::directory_iterator(dir.Path())->path().filename(), "session.xml");
}

TEST(ParamFile, SetValueRenamesRootAndCreatesNodes) {
  XmlParamFile file;
  Parse(file, "<a><k0>0</k0><x><k>1</k></x></a>");
  // The first component renames the root instead of having to match it, and what the root already
  // holds stays.
  EXPECT_TRUE(file.SetValue("b:k", "v"));
  EXPECT_EQ(file.params.Root().name, "b");
  EXPECT_EQ(Get(file, "b:k"), "v");
  EXPECT_EQ(Get(file, "b:k0"), "0");
  // The existing x is reused and only y is created, so x:k survives and the root still has one
  // child.
  EXPECT_TRUE(file.SetValue("b:x:y:z", "deep"));
  EXPECT_EQ(Get(file, "b:x:y:z"), "deep");
  EXPECT_EQ(Get(file, "b:x:k"), "1");
  EXPECT_EQ(file.params.Root().children.size(), 1u);
  EXPECT_TRUE(file.SetValue("top", "r"));
  EXPECT_EQ(Get(file, "top"), "r");
  EXPECT_FALSE(file.SetValue("", "nothing"));
  EXPECT_FALSE(file.SetValue(nullptr, "nothing"));
}

TEST(ParamFile, ValueHoldingALessThanSignIsLostOnReload) {
  TempDir dir;
  const std::string path = dir.File("p.xml");
  XmlParamFile file;
  // Values are written without escaping. On reload the less-than sign makes k look like a parent
  // whose inner element never closes, so k returns as an empty node instead of an entry.
  file.SetValue("a:k", "x<y");
  ASSERT_TRUE(file.Save(path.c_str()));
  EXPECT_NE(TempDir::Read(path).find("<k>x<y</k>"), std::string::npos);
  XmlParamFile loaded;
  ASSERT_TRUE(loaded.Load(path.c_str()));
  EXPECT_EQ(Get(loaded, "a:k"), "<none>");
  const XmlParamNode* node = loaded.params.FindNode(V{"a", "k"});
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->entries.empty());
}

TEST(ParamFile, FailuresAreReportedAndKeepWhatWasThere) {
  TempDir dir;
  XmlParamFile file;
  Parse(file, "<a><b>1</b></a>");
  // A load that cannot read its file leaves the tree as it was; only a successful one replaces it.
  EXPECT_FALSE(file.Load(dir.File("missing.xml").c_str()));
  EXPECT_EQ(Get(file, "a:b"), "1");
  EXPECT_FALSE(file.Save(dir.File("no-such-folder/p.xml").c_str()));
  // Loading an existing file replaces the tree.
  const std::string path = dir.File("other.xml");
  TempDir::Write(path, "<z><c>3</c></z>");
  ASSERT_TRUE(file.Load(path.c_str()));
  EXPECT_EQ(Get(file, "a:b"), "<none>");
  EXPECT_EQ(Get(file, "z:c"), "3");
}

TEST(ParamGetters, ReadWholeNumbersOnly) {
  struct Case {
    std::string text;
    bool uintOk;
    unsigned uintValue;
    bool doubleOk;
    double doubleValue;
  };
  // The whole text must be a number, with surrounding blanks allowed for doubles. 4294967296 is 2
  // to the power 32, one more than a 32-bit unsigned can hold, so only the double read accepts it.
  const std::vector<Case> cases = {
      {"250", true, 250, true, 250.0},
      {" 7500.5 ", false, 0, true, 7500.5},
      {"1e3", false, 0, true, 1000.0},
      {"-0.25", false, 0, true, -0.25},
      {"abc", false, 0, false, 0},
      {"12abc", false, 0, false, 0},
      {"", false, 0, false, 0},
      {"-1", false, 0, true, -1.0},
      {"4294967296", false, 0, true, 4294967296.0},
      {"nan", false, 0, false, 0},
      {"1 2", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    XmlParamFile file;
    file.SetValue("p:v", c.text);
    // 77 appears in no case, so finding it afterwards proves that a failed read left the output
    // untouched.
    unsigned u = 77;
    double d = 77.0;
    EXPECT_EQ(GetParamUInt(file.params, V{"p", "v"}, u), c.uintOk) << c.text;
    EXPECT_EQ(u, c.uintOk ? c.uintValue : 77u) << c.text;
    EXPECT_EQ(GetParamDouble(file.params, V{"p", "v"}, d), c.doubleOk) << c.text;
    EXPECT_EQ(d, c.doubleOk ? c.doubleValue : 77.0) << c.text;
  }
  XmlParamFile file;
  file.SetValue("p:v", "5");
  double d = 1.0;
  EXPECT_FALSE(GetParamDouble(file.params, V{}, d));
  // GetDouble differs from GetParamDouble on failure: it stores the given default, so d becomes
  // -1.
  EXPECT_FALSE(file.GetDouble("p:missing", d, -1.0));
  EXPECT_EQ(d, -1.0);
  EXPECT_TRUE(file.GetDouble("p:v", d, -1.0));
  EXPECT_EQ(d, 5.0);
}

}  // namespace
