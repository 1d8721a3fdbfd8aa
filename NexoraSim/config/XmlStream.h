#pragma once
// A small reader for parameter files: it scans the text element by element and
// reports elements to a receiver. It knows elements, empty elements, raw attribute
// text, the XML declaration and comments; values and attribute texts stay raw.

#include <cstdint>
#include <string>
#include <string_view>

// Receiver of parse events, called synchronously in document order.
class XmlNotify {
public:
  virtual ~XmlNotify() = default;
  // The start of an element that contains child elements.
  virtual void StartElement(const std::string& name, const std::string& attributes) = 0;
  // An element without child elements (an empty element has the empty value).
  virtual void LeafElement(const std::string& name, const std::string& value,
                           const std::string& attributes) = 0;
  // The end of an element that contains child elements.
  virtual void EndElement(const std::string& name, const std::string& attributes) = 0;
};

// Inclusive positions in a scanner's text; -1 means none.
struct XmlRange {
  int32_t first = -1;
  int32_t last = -1;
  int32_t Length() const { return (first >= 0 && last >= 0 && first <= last) ? last - first + 1 : 0; }
};

// The scanner of one nesting level. Its text is a window into the one document
// buffer: `length` characters from `base`, so no level copies the document.
class XmlTag {
public:
  // Points the scanner at the document from `base`; a length below 1 is refused and
  // leaves the scanner unchanged.
  bool SetText(const std::string& document, int32_t base, int32_t length);
  // Scans the next tag from the start of the text; false when none can be read.
  bool Scan();

  int32_t Cursor() const { return pos_; }
  int32_t TextLength() const { return length_; }
  int32_t Base() const { return base_; }
  const XmlRange& TagRange() const { return tag_; }
  const XmlRange& ClosingRange() const { return closing_; }
  const XmlRange& NameRange() const { return name_; }
  const XmlRange& AttributeRange() const { return attributes_; }
  const XmlRange& ContentRange() const { return content_; }

  std::string Text(const XmlRange& range) const;
  // Declarations and comments are read over and reported as nothing.
  bool IsSkipped() const;
  // Whether `what` occurs inside the range.
  bool RangeContains(const XmlRange& range, char what) const;

private:
  // A search from `from` looks at `length_` characters (fewer at the document's end).
  int32_t Find(std::string_view what, int32_t from) const;
  char At(int32_t pos) const { return (*document_)[static_cast<size_t>(base_) + pos]; }

  const std::string* document_ = nullptr;
  int32_t base_ = 0;
  int32_t length_ = 0;
  int32_t pos_ = 0;
  XmlRange tag_, closing_, name_, attributes_, content_;
};

// Holds the text last parsed and reports its elements to the receiver.
class XmlStream : public std::string {
public:
  // Nesting deeper than this is read over: a hostile file cannot exhaust the stack.
  static constexpr int kMaxDepth = 256;

  XmlStream() = default;
  virtual ~XmlStream() = default;

  void SetNotify(XmlNotify* notify) { notify_ = notify; }
  // False for a null text or a length below 1; malformed text is no failure.
  bool Parse(const char* text, int length);

private:
  // Returns true when the level's last scan left its cursor beyond its length.
  bool ParseLevel(int32_t base, int32_t length, int depth);
  bool ReportTag(const XmlTag& tag, int depth);

  XmlNotify* notify_ = nullptr;
};
