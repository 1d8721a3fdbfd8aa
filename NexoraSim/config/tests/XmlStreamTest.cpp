/*
 * Checks the event order and tolerance of a small XML dialect parser, and the tag scanner with its
 * character ranges. XmlStream reports a parent as a start and an end event around its children,
 * and an element without markup inside as one leaf. Malformed text does not make Parse fail; it
 * ends the affected level, and what was reported before stands. Further tests cover the length
 * argument, the nesting cap and what a tag keeps after refusing a text.
 */
#include "NexoraSim/config/XmlStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Flattens the three callbacks into one list of strings, so that order, values and attributes are
// checked in a single comparison.
class Recorder : public XmlNotify {
public:
  void StartElement(const std::string& name, const std::string& attributes) override {
    events.push_back("start " + name + Attr(attributes));
  }
  void LeafElement(const std::string& name, const std::string& value, const std::string& attributes) override {
    events.push_back("leaf " + name + "=[" + value + "]" + Attr(attributes));
  }
  void EndElement(const std::string& name, const std::string& attributes) override {
    events.push_back("end " + name + Attr(attributes));
  }
  std::vector<std::string> events;

private:
  // Empty attributes add nothing, so a case shows braces only where the tag had attributes.
  static std::string Attr(const std::string& a) { return a.empty() ? "" : " {" + a + "}"; }
};

std::vector<std::string> ParseAll(const std::string& text) {
  Recorder recorder;
  XmlStream stream;
  stream.SetNotify(&recorder);
  // Success is expected for malformed text too, because the cases below differ in their events,
  // not in this result.
  EXPECT_TRUE(stream.Parse(text.c_str(), static_cast<int>(text.size())));
  return recorder.events;
}

struct Case {
  const char* what;
  std::string text;
  std::vector<std::string> events;
};

using V = std::vector<std::string>;

TEST(XmlStream, ReportsElementsOfTheDialect) {
  // An opening tag pairs with the first closing tag of the same name. In the case of an a inside
  // an a, the outer one therefore closes early, its content holds an unclosed a, and no leaf is
  // reported. Likewise a comment stops at its first '>', which exposes the b element behind it.
  const std::vector<Case> cases = {
      {"leaves keep their blanks", "<a><b>1</b><c> 2 </c></a>", V{"start a", "leaf b=[1]", "leaf c=[ 2 ]", "end a"}},
      {"empty element with attributes", "<a><b x='1'/></a>", V{"start a", "leaf b=[] {x='1'}", "end a"}},
      {"empty elements first and after a sibling", "<a><b/><c>2</c><d/></a>",
       V{"start a", "leaf b=[]", "leaf c=[2]", "leaf d=[]", "end a"}},
      {"attributes on a parent and a leaf", "<a k=\"v\"><b n=2>x</b></a>",
       V{"start a {k=\"v\"}", "leaf b=[x] {n=2}", "end a {k=\"v\"}"}},
      {"text around children is ignored", "<a>text<b>1</b>more</a>", V{"start a", "leaf b=[1]", "end a"}},
      {"an element cannot hold its own name", "<a><a>1</a></a>", V{"start a", "end a"}},
      {"declaration and comments report nothing",
       "<?xml version=\"1.0\"?>\n<!-- top --><a><!-- inner --><b>1</b></a><!-- tail -->",
       V{"start a", "leaf b=[1]", "end a"}},
      {"a comment ends at its first '>'", "<a><!-- x > <b>1</b> --><c>2</c></a>",
       V{"start a", "leaf b=[1]", "leaf c=[2]", "end a"}},
      {"tab and line break join the name", "<a\tx>1</a\tx><b\n>2</b\n>", V{"leaf a\tx=[1]", "leaf b\n=[2]"}},
      {"entities stay raw", "<a>&lt;&amp;</a>", V{"leaf a=[&lt;&amp;]"}},
      {"an element with no name reports only its children", "<a><><c>1</c></></a>",
       V{"start a", "leaf c=[1]", "end a"}},
      {"top-level siblings", "<a>1</a>\r\n<b>2</b>\r\n", V{"leaf a=[1]", "leaf b=[2]"}},
      {"a missing closing tag ends its level only", "<a><b>1</b><c>2</a><z>3</z>",
       V{"start a", "leaf b=[1]", "end a", "leaf z=[3]"}},
      {"an unclosed document reports nothing", "<a><b>1", V{}},
      {"a '<' without '>'", "<a><b>1</b><c</a>", V{"start a", "leaf b=[1]", "end a"}},
      {"markup outside the dialect stops the level", "<a><![CDATA[x]]><b>1</b></a>", V{"start a", "end a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseAll(c.text), c.events) << c.what;
}

TEST(XmlStream, RefusesEmptyInputAndHonoursTheLength) {
  Recorder recorder;
  XmlStream stream;
  stream.SetNotify(&recorder);
  EXPECT_FALSE(stream.Parse(nullptr, 5));
  EXPECT_FALSE(stream.Parse("", 0));
  EXPECT_FALSE(stream.Parse("<a>1</a>", -1));
  EXPECT_TRUE(recorder.events.empty());

  // The first element is exactly 8 characters long, so b lies outside the given length. The
  // stream, read as a string, holds just those 8.
  EXPECT_TRUE(stream.Parse("<a>1</a><b>2</b>", 8));
  EXPECT_EQ(recorder.events, V{"leaf a=[1]"});
  EXPECT_EQ(static_cast<const std::string&>(stream), "<a>1</a>");
}

TEST(XmlStream, WithoutReceiverParsesSilently) {
  XmlStream stream;
  EXPECT_TRUE(stream.Parse("<a><b>1</b></a>", 15));
}

// Each level gets its own name, e0, e1 and so on, because an element cannot hold another of the
// same name.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e" + std::to_string(i) + ">";
  text += "v";
  for (int i = depth - 1; i >= 0; --i) text += "</e" + std::to_string(i) + ">";
  return text;
}

TEST(XmlStream, NestingIsReadToItsCapAndNoDeeper) {
  const int cap = XmlStream::kMaxDepth;
  const V atCap = ParseAll(Nested(cap));
  // At the cap, the cap - 1 outer elements give a start and an end each and the innermost gives
  // one leaf, which follows all the starts at index cap - 1.
  ASSERT_EQ(atCap.size(), static_cast<size_t>(2 * (cap - 1) + 1));
  EXPECT_EQ(atCap[cap - 1], "leaf e" + std::to_string(cap - 1) + "=[v]");

  const V beyond = ParseAll(Nested(cap + 1));
  // One level more makes the element at the cap a parent too. It still gives a start and an end,
  // but its child is not reported, so there are 2 * cap events and no leaf.
  ASSERT_EQ(beyond.size(), static_cast<size_t>(2 * cap));
  for (const std::string& event : beyond) EXPECT_EQ(event.rfind("leaf", 0), std::string::npos);

  // A hostile depth neither exhausts the stack nor reports past the cap.
  EXPECT_EQ(ParseAll(Nested(5000)).size(), static_cast<size_t>(2 * cap));
}

TEST(XmlTag, RefusesATextShorterThanOneAndKeepsItsState) {
  const std::string document = "<a>1</a>";
  XmlTag tag;
  EXPECT_EQ(tag.NameRange().first, -1);
  ASSERT_TRUE(tag.SetText(document, 0, 8));
  ASSERT_TRUE(tag.Scan());
  // A refused text must not disturb the earlier scan. Positions count from 0 and ranges include
  // both ends, so the closing tag runs from 4 to 7.
  EXPECT_FALSE(tag.SetText(document, 0, 0));
  EXPECT_EQ(tag.TextLength(), 8);
  EXPECT_EQ(tag.Text(tag.NameRange()), "a");
  EXPECT_EQ(tag.Text(tag.ContentRange()), "1");
  EXPECT_EQ(tag.ClosingRange().first, 4);
  EXPECT_EQ(tag.ClosingRange().last, 7);
  EXPECT_EQ(tag.Cursor(), 7);  // no further "<": the closing tag's last character
}

}  // namespace
