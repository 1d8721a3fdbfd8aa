/*
 * Tests XmlDocument, the tree that configuration files are written to and read from. Most tests
 * open a root element in memory, add or read elements by path, and inspect the resulting DOM.
 * Groups work like a stack: BeginGroup descends along a path, EndGroup leaves that path as a
 * whole, and closing the outermost one with true saves the file. EndGroup returns true on failure,
 * whereas BeginGroup returns true when something on the path had to be created. The later tests
 * cover refused input and saves that fail.
 */
#include "NexoraSim/config/XmlDocument.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "NexoraSim/config/tests/TempDir.h"

namespace {

TCFXmlItem Named(const QString& name, int value) {
  const int32_t field = value;
  return TCFXmlItem(&field, name);
}

// A fresh in-memory document with the root element "r" open.
struct OpenDoc {
  XmlDocument doc{QStringLiteral("/nonexistent/never-saved.xml"), false};
  OpenDoc() { doc.BeginGroup(QStringLiteral("r")); }
  QDomElement Root() const { return doc.Document().documentElement(); }
};

// Looks at direct child elements only and skips text nodes.
QStringList ChildTags(const QDomElement& e) {
  QStringList tags;
  for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) tags << c.tagName();
  return tags;
}

TEST(XmlDocument, ListsBecomeArraysOnlyWhenHomogeneous) {
  struct Case {
    const char* what;
    QVariantList list;
    QStringList tags;
    QString type;
  };
  // A list is marked as an array when it has at least two valid entries with the same tag. Unnamed
  // entries take the list's name plus "_item", and invalid ones are dropped before that decision.
  const std::vector<Case> cases = {
      {"one entry", {1}, {"L_item"}, ""},
      {"empty", {}, {}, ""},
      {"two unnamed", {1, 2}, {"L_item", "L_item"}, "Array"},
      {"invalid entries skipped", {QVariant(), 1, QVariant(), 2}, {"L_item", "L_item"}, "Array"},
      {"mixed names", {ToVariant(Named("a", 1)), ToVariant(Named("b", 2)), ToVariant(Named("b", 3))},
       {"a", "b", "b"}, ""},
      {"named alike", {ToVariant(Named("w", 1)), ToVariant(Named("w", 2))}, {"w", "w"}, "Array"},
  };
  for (const Case& c : cases) {
    OpenDoc d;
    d.doc.AddElement(QStringLiteral("L"), QString(), QVariant(), c.list);
    const QDomElement list = d.Root().firstChildElement(QStringLiteral("L"));
    EXPECT_EQ(ChildTags(list), c.tags) << c.what;
    EXPECT_EQ(list.attribute(QStringLiteral("Type")), c.type) << c.what;
  }
}

TEST(XmlDocument, ReadsBackWhatItWrote) {
  OpenDoc d;
  d.doc.AddElement(QStringLiteral("one"), QString(), QVariant(), QVariantList{7});
  d.doc.AddElement(QStringLiteral("none"), QString(), QVariant(), QVariantList{});
  d.doc.AddElement(QStringLiteral("flat"), QString(), QVariant(), QVariantList{1, 2, 3});
  d.doc.AddElement(QStringLiteral("nested"), QString(), QVariant(),
                   QVariantList{QVariantList{1, 2}, QVariantList{3, 4}});
  d.doc.AddElement(QStringLiteral("text"), QString(), QVariant(), QStringLiteral("a & b"));

  auto read = [&](const char* path) {
    d.doc.BeginGroup(QString::fromLatin1(path));
    const QVariant v = d.doc.ReadValue(QStringLiteral("default"));
    // Closes the path without saving and leaves the root open for the next read.
    d.doc.EndGroup(false);
    return v;
  };
  // A single entry gets no array marker when written, so it comes back as the element's markup and
  // not as a list. Entries of marked arrays come back as strings, whatever type they were written
  // with.
  EXPECT_EQ(read("one").toString().simplified(), QStringLiteral("<one> <one_item>7</one_item> </one>"));
  EXPECT_EQ(read("none"), QVariant(QStringLiteral("default")));
  EXPECT_EQ(read("flat"), QVariant(QVariantList{"1", "2", "3"}));
  EXPECT_EQ(read("nested"), QVariant(QVariantList{QVariantList{"1", "2"}, QVariantList{"3", "4"}}));
  EXPECT_EQ(read("text"), QVariant(QStringLiteral("a & b")));
}

TEST(XmlDocument, ArrayMarkerIgnoresLetterCase) {
  for (const char* marker : {"Array", "ARRAY", "array"}) {
    // Braces are needed here: with parentheses this line would declare a function.
    XmlDocument doc{QString()};
    ASSERT_TRUE(doc.SetContentText(QStringLiteral("<r Type='%1'><x>1</x><x>2</x></r>").arg(marker)));
    doc.BeginGroup(QStringLiteral("r"));
    EXPECT_EQ(doc.ReadValue(), QVariant(QVariantList{"1", "2"})) << marker;
  }
}

TEST(XmlDocument, PathsCreateWhatIsMissingAndGroupsCloseTheirElements) {
  OpenDoc d;
  // The index counts from 0, so asking for B<2> creates three B elements. Asking for B<1>
  // afterwards finds it in place and returns false.
  EXPECT_TRUE(d.doc.BeginGroup(QStringLiteral("A/B<2>")));
  d.doc.EndGroup(false);
  EXPECT_EQ(ChildTags(d.Root().firstChildElement(QStringLiteral("A"))), (QStringList{"B", "B", "B"}));
  EXPECT_FALSE(d.doc.BeginGroup(QStringLiteral("A/B<1>")));
  d.doc.EndGroup(false);
  // Only the root is open again: a new path lands below it.
  d.doc.AddElement(QStringLiteral("C"));
  EXPECT_EQ(ChildTags(d.Root()), (QStringList{"A", "C"}));
}

TEST(XmlDocument, ScalarTextReplacesChildrenAndListsMergeWithThem) {
  OpenDoc d;
  d.doc.AddElement(QStringLiteral("e"), QString(), QVariant(), QVariantList{1, 2});
  d.doc.AddElement(QStringLiteral("e"), QString(), QVariant(), QVariantList{5, 6, 7});
  const QDomElement e = d.Root().firstChildElement(QStringLiteral("e"));
  // The second list reuses the two existing entries and adds one; appending would have given five.
  // The handle e refers to the live node, so it also shows the later change to plain text.
  EXPECT_EQ(ChildTags(e).size(), 3);
  EXPECT_EQ(e.firstChildElement().text(), QStringLiteral("5"));
  d.doc.AddElement(QStringLiteral("e"), QString(), QVariant(), QStringLiteral("plain"));
  EXPECT_TRUE(ChildTags(e).isEmpty());
  EXPECT_EQ(e.text(), QStringLiteral("plain"));
}

TEST(XmlDocument, TextTurnsIntoMarkupOnlyWhenAskedTo) {
  struct Case {
    const char* what;
    QString text;
    XmlDocument::Text kind;
    QStringList tags;
    QString readBack;
  };
  const std::vector<Case> cases = {
      {"plain text that looks like markup", "<a><b>1</b></a>", XmlDocument::Text::Plain, {}, "<a><b>1</b></a>"},
      {"markup", "<a><b>1</b></a>", XmlDocument::Text::Markup, {"b"}, ""},
      {"markup that is not well-formed", "1 < 2", XmlDocument::Text::Markup, {}, "1 < 2"},
  };
  for (const Case& c : cases) {
    OpenDoc d;
    d.doc.AddElement(QStringLiteral("v"), QString(), QVariant(), c.text, c.kind);
    const QDomElement v = d.Root().firstChildElement(QStringLiteral("v"));
    EXPECT_EQ(ChildTags(v), c.tags) << c.what;
    // An empty readBack means that the case does not check the value.
    if (!c.readBack.isEmpty()) {
      d.doc.BeginGroup(QStringLiteral("v"));
      EXPECT_EQ(d.doc.ReadValue().toString(), c.readBack) << c.what;
      d.doc.EndGroup(false);
    }
  }
}

TEST(XmlDocument, AttributesAreTypedByTheirVariant) {
  OpenDoc d;
  XmlAttributes attributes;
  attributes.insert("i", -5);
  // Too large for a signed 32-bit integer, so it must be written as unsigned to keep its value.
  attributes.insert("u", 4000000000u);
  attributes.insert("s", QStringLiteral("x y"));
  attributes.insert("d", 0.5);
  d.doc.BeginElement(QStringLiteral("a"), attributes, QVariant());
  EXPECT_EQ(d.doc.GetAttribute("i"), "-5");
  EXPECT_EQ(d.doc.GetAttribute("u"), "4000000000");
  EXPECT_EQ(d.doc.GetAttribute("s"), "x y");
  EXPECT_EQ(d.doc.GetAttribute("d"), "0.5");
  EXPECT_EQ(d.doc.GetAttribute("missing"), "");
  d.doc.EndGroup(false);
}

TEST(XmlDocument, SavesOnTheOutermostCloseAndLoadsTheSavedFile) {
  TempDir dir;
  const QString path = QString::fromStdString(dir.File("a.xml"));
  {
    XmlDocument doc(path, false);
    doc.BeginGroup("TCF", "Version", 12);
    EXPECT_TRUE(doc.AddElement("S/v", QString(), QVariant(), "ü"));
    EXPECT_FALSE(doc.EndGroup(true));
  }
  const std::string text = TempDir::Read(path.toStdString());
  // Searching backwards from position 0 can match only at the start, so nothing may precede the
  // declaration.
  EXPECT_EQ(text.rfind("<?xml version='1.0' encoding='UTF-8'?>", 0), 0u) << text;
  EXPECT_NE(text.find("<TCF Version=\"12\">\n <S>\n  <v>\xC3\xBC</v>"), std::string::npos) << text;

  XmlDocument loaded(path, true);
  EXPECT_FALSE(loaded.LoadFailed());
  EXPECT_FALSE(loaded.BeginGroup("TCF"));
  EXPECT_EQ(loaded.GetAttribute("Version"), "12");
  loaded.BeginGroup("S/v");
  EXPECT_EQ(loaded.ReadValue().toString(), QString::fromUtf8("ü"));
  // TCF is still open, so this closes an inner group; only the next call closes the outermost one.
  loaded.EndGroup(true);
  EXPECT_FALSE(loaded.EndGroup(false));
  // Closing with nothing open saves again; an unnamed document cannot save.
  EXPECT_FALSE(loaded.EndGroup(true));
  XmlDocument unnamed{QString()};
  EXPECT_TRUE(unnamed.EndGroup(true));
}

TEST(XmlDocument, RefusesBrokenFilesAndDocumentTypes) {
  TempDir dir;
  const std::vector<std::string> contents = {
      "<r><a>1</a>",
      "<!DOCTYPE r [<!ENTITY e \"x\">]><r><a>&e;</a></r>",
      "<?xml version='1.0'?><!DOCTYPE r><r><a>1</a></r>",
  };
  for (const std::string& content : contents) {
    const std::string path = dir.File("bad.xml");
    TempDir::Write(path, content);
    XmlDocument doc(QString::fromStdString(path), true);
    EXPECT_TRUE(doc.LoadFailed()) << content;
    // A refused file leaves an empty document behind: the path has to be created, and its value is
    // invalid.
    EXPECT_TRUE(doc.BeginGroup("r/a")) << content;
    EXPECT_FALSE(doc.ReadValue().isValid()) << content;
  }
  XmlDocument missing(QString::fromStdString(dir.File("missing.xml")), true);
  EXPECT_TRUE(missing.LoadFailed());
}

// `depth` nested elements, closed or not.
std::string Nested(int depth, bool closed = true) {
  std::string text;
  for (int k = 0; k < depth; ++k) text += "<a>";
  // Without closing tags the text is not well-formed either, so a refusal of it does not prove the
  // depth check by itself; the closed variant does.
  for (int k = 0; closed && k < depth; ++k) text += "</a>";
  return text;
}

// The tree builder recurses per level: nesting deeper than the format ever goes is
// refused before it runs, and the deepest nesting allowed still loads.
TEST(XmlDocument, NestingDeeperThanTheFormatIsRefusedBeforeTheTreeIsBuilt) {
  XmlDocument deepest(QString(), false);
  EXPECT_TRUE(deepest.SetContentText(QString::fromStdString(Nested(XmlDocument::kMaxDepth))));
  XmlDocument deeper(QString(), false);
  EXPECT_FALSE(deeper.SetContentText(QString::fromStdString(Nested(XmlDocument::kMaxDepth + 1))));
  EXPECT_TRUE(deeper.LoadFailed());

  // Deep enough to exhaust any thread's stack, and left unclosed.
  TempDir dir;
  const std::string path = dir.File("deep.xml");
  TempDir::Write(path, Nested(100000, false));
  XmlDocument doc(QString::fromStdString(path), true);
  EXPECT_TRUE(doc.LoadFailed());
}

// Writes "new" over a file holding "old" and returns whether EndGroup reported failure.
bool SaveOver(const std::string& path) {
  XmlDocument doc(QString::fromStdString(path), false);
  doc.BeginGroup("r");
  // The 4096 characters make the file larger than the 1024-byte limit set by the test below.
  doc.AddElement("v", QString(), QVariant(), QString(4096, QLatin1Char('n')));
  return doc.EndGroup(true);
}

TEST(XmlDocument, AFailedSaveKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("keep.xml");
  TempDir::Write(path, "old");

  // A full disk: writes beyond a small size limit fail.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. When it is
  // ignored, the write fails with an error that the save can report.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again without privileges.
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool failed = SaveOver(path);
  // The limit applies to the whole process, so it is lifted before the checks, whose own output
  // could otherwise fail as well.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_TRUE(failed);
  EXPECT_EQ(TempDir::Read(path), "old");

  EXPECT_TRUE(SaveOver(dir.File("no-such-folder/keep.xml")));
  if (geteuid() != 0) {  // permissions do not stop root
    // The folder becomes read-only while the old file keeps its own permissions. The save must
    // still fail, because it needs to create an entry in the folder.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_TRUE(SaveOver(path));
    // Write permission is needed again for the last save and for TempDir to remove the folder.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(TempDir::Read(path), "old");
  }
  // With the obstacles gone the same save succeeds, which shows that the failures above came from
  // them.
  EXPECT_FALSE(SaveOver(path));
  EXPECT_NE(TempDir::Read(path), "old");
}

}  // namespace
