/*
 * Chooses one text form and one font for all cells of a grid by measuring each cell's value and
 * taking what the tightest cell allows. ForGridCell is the entry for a painting cell: if its text
 * or room differs from the cached fit, Refresh measures the changed cells, Choose derives the
 * common look, and the other cells are invalidated if that look changed. ShownIn then turns the
 * look into that cell's text and font. ForLoneCell uses the same measuring but neither reads nor
 * changes the cached fits and look.
 */
#include "Ohmsweep/GridValueLook.h"

#include <algorithm>

namespace {

// Must stay in descending order: LargestFittingFont takes the first font that fits. Font index i
// above 0 means entry i - 1, so index 1 is height 16 and index 9 is height 6.
constexpr int kSmallerHeights[] = {16, 14, 12, 11, 10, 9, 8, 7, 6};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    // Without a further newline, end becomes the text's size and start passes it, which ends the
    // loop. An empty text still gives one empty line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

CGridValueLook::CGridValueLook() {
  for (int height : kSmallerHeights) {
    smallerFonts_.push_back(std::make_unique<CFont>());
    // A negative height asks for character height instead of cell height, which would include the
    // internal leading.
    smallerFonts_.back()->CreateFont(-height, 0, 0, 0, 100, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "Arial");
  }
}

CGridValueLook::~CGridValueLook() = default;

// The whole text, then its numbers without their units (the lines without a digit), then
// the last number (the impedance) alone; a value is shown whole or not at all.
std::vector<std::string> CGridValueLook::Forms(const std::string& text) {
  // For "7\nkOhm\n12\nkOhm" the forms are the whole text, "7\n12" and "12". A form equal to the
  // one before it is left out, so "12\nkOhm" gives two forms and "12" just one. The result is
  // never empty, which Measure and ShownIn rely on.
  std::vector<std::string> numbers;
  for (const std::string& line : Lines(text))
    if (line.find_first_of("0123456789") != std::string::npos) numbers.push_back(line);
  std::vector<std::string> forms{text};
  std::string joined;
  for (const std::string& number : numbers) joined += (joined.empty() ? "" : "\n") + number;
  if (!joined.empty() && joined != forms.back()) forms.push_back(joined);
  if (!numbers.empty() && numbers.back() != forms.back()) forms.push_back(numbers.back());
  return forms;
}

const CFont* CGridValueLook::Font(const grid::GridCell& cell, int index) const {
  if (index < 0) return nullptr;
  return index == 0 ? cell.valueFont : smallerFonts_[std::size_t(index - 1)].get();
}

// The value font, or the largest smaller one with which every line of the text fits the
// room with a pixel to spare; -1 when even the smallest does not.
int CGridValueLook::LargestFittingFont(const grid::GridCell& cell, CDC& dc, const std::string& text,
                                       const CSize& room) const {
  std::vector<CString> lines;
  for (const std::string& line : Lines(text)) lines.emplace_back(line.c_str());
  for (int index = 0; index <= int(smallerFonts_.size()); ++index) {
    const CFont* font = Font(cell, index);
    // A cell may have no value font; the smaller ones are then still tried.
    if (!font) continue;
    CFont* previous = dc.SelectObject(const_cast<CFont*>(font));
    int width = 0, height = 0;
    for (const CString& line : lines) {
      const CSize extent = dc.GetTextExtent(line);
      width = std::max(width, int(extent.cx));
      height += extent.cy;
    }
    dc.SelectObject(previous);
    // Width is that of the widest line, height the sum of all lines. A room of 40 by 20 therefore
    // takes text up to 38 by 18.
    if (width <= room.cx - 2 && height <= room.cy - 2) return index;
  }
  return -1;
}

CGridValueLook::FontPerForm CGridValueLook::Measure(const grid::GridCell& cell, CDC& dc, const std::string& text,
                                                    const CSize& room) const {
  FontPerForm fonts{};
  const std::vector<std::string> forms = Forms(text);
  // A text with fewer than three forms repeats its last result, so two forms measured as 4 and 1
  // give 4, 1, 1. ShownIn clamps the form number in the same way.
  for (std::size_t form = 0; form < kForms; ++form)
    fonts[form] = form < forms.size() ? LargestFittingFont(cell, dc, forms[form], room) : fonts[form - 1];
  return fonts;
}

void CGridValueLook::Refresh(grid::GridOwner& grid, const grid::GridCell& painted, CDC& dc,
                             const std::string& paintedText, const CSize& paintedRoom, const TextOf& textOf) {
  fits_.resize(grid.model().Count());
  for (uint32_t index = 0; index < fits_.size(); ++index) {
    const grid::GridCell* cell = grid.Cell(index);
    CellFit& fit = fits_[index];
    if (!cell) {
      // An emptied fit has no text, so Choose passes over it.
      fit = {};
      continue;
    }
    // The painting cell's text and room are taken as given, so its cached fit matches exactly what
    // ForGridCell compares at the next paint.
    std::string text = cell == &painted ? paintedText : textOf(cell->channel);
    CSize room = paintedRoom;
    if (cell != &painted) {
      CRect client;
      cell->GetClientRect(&client);
      room = cell->ContentRectFor(dc, client).Size();
    }
    // Measuring tries up to ten fonts per form, so cells whose text and room are unchanged keep
    // their result.
    if (fit.text == text && fit.room == room) continue;
    fit.font = text.empty() ? FontPerForm{} : Measure(*cell, dc, text, room);
    fit.text = std::move(text);
    fit.room = room;
  }
}

CGridValueLook::Look CGridValueLook::Choose() const {
  for (std::size_t form = 0; form < kForms; ++form) {
    Look look{int(form), 0};
    for (const CellFit& fit : fits_) {
      if (fit.text.empty()) continue;
      // A higher index is a smaller font, so the maximum is the largest font that suits every
      // cell: 0, 3 and 2 give 3, which is height 12. One -1 rules the form out, and the loop must
      // stop there, or the next cell's maximum would hide it. If all texts are empty, the result
      // is form 0 with font 0.
      look.font = fit.font[form] < 0 ? -1 : std::max(look.font, fit.font[form]);
      if (look.font < 0) break;
    }
    if (look.font >= 0) return look;
  }
  return {};
}

CGridValueLook::Shown CGridValueLook::ShownIn(const Look& look, const grid::GridCell& cell,
                                              const std::string& text) const {
  if (look.form < 0 || text.empty()) return {};
  const std::vector<std::string> forms = Forms(text);
  return {forms[std::min(std::size_t(look.form), forms.size() - 1)], Font(cell, look.font)};
}

CGridValueLook::Shown CGridValueLook::ForGridCell(grid::GridOwner& grid, const grid::GridCell& cell, CDC& dc,
                                                  const std::string& text, const CRect& content, const TextOf& textOf) {
  // Channels count from 1, the fits from 0.
  const uint32_t index = cell.channel - 1;
  const CSize room = content.Size();
  const bool known = lookKnown_ && index < fits_.size() && fits_[index].text == text && fits_[index].room == room;
  if (!known) {
    Refresh(grid, cell, dc, text, room, textOf);
    const Look look = Choose();
    // The painting cell is left out because it gets the new look from this very call. The others
    // find their refreshed fits when they repaint and do not measure again, provided textOf gives
    // the same text that they pass in.
    if (lookKnown_ && look != look_) {
      for (uint32_t other = 0; other < fits_.size(); ++other)
        if (grid::GridCell* drawn = grid.Cell(other); drawn && drawn != &cell) drawn->Invalidate();
    }
    look_ = look;
    lookKnown_ = true;
  }
  return ShownIn(look_, cell, text);
}

CGridValueLook::Shown CGridValueLook::ForLoneCell(const grid::GridCell& cell, CDC& dc, const std::string& text,
                                                  const CRect& content) {
  if (text.empty()) return {};
  // The form counts before the font size: the whole text in the smallest font wins over a shorter
  // form in a larger one.
  for (const std::string& form : Forms(text)) {
    const int font = LargestFittingFont(cell, dc, form, content.Size());
    if (font >= 0) return {form, Font(cell, font)};
  }
  return {};
}
