/*
 * Reports the elements of an XML text to a receiver, one nesting level at a time. Parse copies the
 * text into the stream itself, and ParseLevel moves a window over it: Scan finds an element,
 * ReportTag passes it on and calls ParseLevel again for content that holds further tags. Without a
 * receiver, set before Parse, the text is kept but not scanned.
 */
#include "NexoraSim/config/XmlStream.h"

#include <algorithm>

namespace {
constexpr XmlRange kNoRange{-1, -1};
}  // namespace

// Keeps only a pointer, so the document must outlive the scanner and stay unchanged during a
// parse.
bool XmlTag::SetText(const std::string& document, int32_t base, int32_t length) {
  if (length < 1 || base < 0 || static_cast<size_t>(base) > document.size()) return false;
  document_ = &document;
  base_ = base;
  length_ = length;
  pos_ = 0;
  return true;
}

int32_t XmlTag::Find(std::string_view what, int32_t from) const {
  const int64_t start = int64_t{base_} + from;
  const int64_t size = static_cast<int64_t>(document_->size());
  if (from < 0 || start >= size) return -1;
  // The window is counted from the start of the search: with length 10 and from 6, positions 6 to
  // 15 are searched, so a hit can lie past the level's end.
  const int64_t window = std::min<int64_t>(length_, size - start);
  const std::string_view view(document_->data() + start, static_cast<size_t>(window));
  const size_t found = view.find(what);
  return found == std::string_view::npos ? -1 : from + static_cast<int32_t>(found);
}

std::string XmlTag::Text(const XmlRange& range) const {
  if (range.Length() == 0) return {};
  return document_->substr(static_cast<size_t>(base_) + range.first, static_cast<size_t>(range.Length()));
}

bool XmlTag::IsSkipped() const {
  const std::string name = Text(name_);
  return name.starts_with("?xml") || name.starts_with("!--");
}

bool XmlTag::RangeContains(const XmlRange& range, char what) const {
  if (range.Length() == 0) return false;
  const std::string_view view(document_->data() + base_ + range.first, static_cast<size_t>(range.Length()));
  return view.find(what) != std::string_view::npos;
}

bool XmlTag::Scan() {
  pos_ = 0;
  tag_ = closing_ = XmlRange{0, 0};
  name_ = attributes_ = content_ = kNoRange;
  const int32_t lt = Find("<", 0);
  if (lt < 0) return false;
  const int32_t gt = Find(">", lt);
  if (gt < 0) return false;
  tag_ = {lt, gt};
  if (lt >= gt) return false;

  const bool emptyElement = At(gt - 1) == '/';
  const int32_t tagEnd = emptyElement ? gt - 2 : gt - 1;
  name_ = {lt + 1, tagEnd};
  for (int32_t i = name_.first; i <= name_.last; ++i) {
    if (At(i) == ' ') {
      name_.last = i - 1;
      break;
    }
  }
  // "<a x>" is the shortest tag with attributes: 5 = 1 + 4. "<a />" passes too, but its range {3,
  // 2} has length 0.
  if (tag_.Length() >= name_.Length() + 4) attributes_ = {name_.last + 2, tagEnd};

  if (emptyElement || IsSkipped()) {
    pos_ = gt + 1;
    return true;
  }
  const std::string closing = "</" + Text(name_) + ">";
  const int32_t c = Find(closing, gt);
  if (c < 0) return false;
  const int32_t closingEnd = c + static_cast<int32_t>(closing.size()) - 1;
  closing_ = {c, closingEnd};
  content_ = {gt + 1, c - 1};
  const int32_t next = Find("<", closingEnd);
  // In "<a>5</a>" no tag follows, so the cursor stays on the final ">" at 7, and the next scan
  // finds nothing.
  pos_ = next >= 0 ? next : closingEnd;
  return true;
}

bool XmlStream::Parse(const char* text, int length) {
  if (text == nullptr || length < 1) return false;
  assign(text, static_cast<size_t>(length));
  if (notify_ != nullptr) ParseLevel(0, length, 0);
  return true;
}

bool XmlStream::ParseLevel(int32_t base, int32_t length, int depth) {
  XmlTag tag;
  if (depth >= kMaxDepth) return false;
  while (length >= 1) {
    if (!tag.SetText(*this, base, length) || !tag.Scan()) break;
    if (ReportTag(tag, depth)) break;
    const int32_t k = tag.Cursor();
    // A successful scan leaves the cursor above 0, so the window shrinks each round and the loop
    // ends.
    if (k >= length) break;
    base += k;
    length -= k;
  }
  return tag.Cursor() > tag.TextLength();
}

// Returns true when the enclosing level must stop after this tag.
bool XmlStream::ReportTag(const XmlTag& tag, int depth) {
  if (tag.IsSkipped()) return false;
  const XmlRange& content = tag.ContentRange();
  const std::string name = tag.Text(tag.NameRange());
  const std::string attributes = tag.Text(tag.AttributeRange());
  if (tag.RangeContains(content, '<')) {
    if (!name.empty()) notify_->StartElement(name, attributes);
    const bool overran = ParseLevel(tag.Base() + content.first, content.Length(), depth + 1);
    // Sent even when the depth limit stopped ParseLevel, so starts and ends stay paired.
    if (!name.empty()) notify_->EndElement(name, attributes);
    return overran;
  }
  if (!name.empty()) notify_->LeafElement(name, tag.Text(content), attributes);
  return false;
}
