#pragma once
// How the impedance grid's cells draw their values: every cell of one grid in the same
// form and the same font, so that neighbours never differ in size. A value text has up to
// three forms, the longest first: the whole text, its numbers without their units, the
// impedance alone. The grid takes the longest form in which every cell's value fits its
// cell, and in it the largest font with which every one fits, a pixel to spare; when no
// form fits every cell, the cells show only their colours. A cell shown on its own (the
// magnifier) takes the longest form and largest font that fit it alone.

#include "ChannelGrid/GridOwner.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGridValueLook {
 public:
  // What a cell draws: `text` in `font`; no font: only the cell's colour.
  struct Shown {
    std::string text;
    const CFont* font = nullptr;
  };
  // The value text a channel's cell draws ("" while it has no value).
  using TextOf = std::function<std::string(uint32_t channel)>;

  CGridValueLook();
  ~CGridValueLook();

  // The forms of a value text, the longest first.
  static std::vector<std::string> Forms(const std::string& text);

  // A cell of `grid` paints `text` in `content`. When its text or room is not the one the
  // grid's look was chosen with, every cell's text (`textOf`) and room are looked at anew
  // and the look chosen again; if that changes it, the other cells are painted again.
  Shown ForGridCell(grid::GridOwner& grid, const grid::GridCell& cell, CDC& dc, const std::string& text,
                    const CRect& content, const TextOf& textOf);
  Shown ForLoneCell(const grid::GridCell& cell, CDC& dc, const std::string& text, const CRect& content);

 private:
  static constexpr std::size_t kForms = 3;
  // Per form, the index of the largest font with which it fits (0: the value font); -1: none.
  using FontPerForm = std::array<int, kForms>;
  struct CellFit {
    std::string text;
    CSize room;
    FontPerForm font{};
  };
  struct Look {
    int form = -1;  // -1: only the colours
    int font = -1;
    bool operator==(const Look&) const = default;
  };

  const CFont* Font(const grid::GridCell& cell, int index) const;
  int LargestFittingFont(const grid::GridCell& cell, CDC& dc, const std::string& text, const CSize& room) const;
  FontPerForm Measure(const grid::GridCell& cell, CDC& dc, const std::string& text, const CSize& room) const;
  void Refresh(grid::GridOwner& grid, const grid::GridCell& painted, CDC& dc, const std::string& paintedText,
               const CSize& paintedRoom, const TextOf& textOf);
  Look Choose() const;
  Shown ShownIn(const Look& look, const grid::GridCell& cell, const std::string& text) const;

  std::vector<std::unique_ptr<CFont>> smallerFonts_;  // for values too wide for the value font
  std::vector<CellFit> fits_;                         // by cell index
  Look look_;
  bool lookKnown_ = false;
};
