#pragma once
// The hoops of units 1 to 5 as a spike window shows and edits them: where they lie on the
// window, which one the pointer is over, and how a drag creates, moves, resizes and
// deletes them. The valid hoops of a unit stay at the front of its four slots.

#include "Single/display/core/ScalingGeometry.h"
#include "platform/ui/Types.h"

#include <array>
#include <cstdint>
#include <string>

namespace display {

constexpr int kHoopUnits = 5;
constexpr int kHoopsPerUnit = 4;

struct Hoop {
  uint16_t valid = 0;
  int16_t sampleIndex = 0;
  int32_t min = 0;  // data units
  int32_t max = 0;
};
using HoopTable = std::array<std::array<Hoop, kHoopsPerUnit>, kHoopUnits>;

// What a drag takes hold of.
enum HoopDragMode : int { kDragBottom = -1, kDragWhole = 0, kDragTop = 1 };
enum class HoopCursor { Cross, SizeNS, SizeAll };

// Where a hoop lies: x is its left edge (the bar is at x + 2, two pixels wide).
struct HoopPlace {
  int x;
  int topRow;
  int bottomRow;
};

// The add box of unit u (0 to 4): 10 x 10 pixels at the window's right edge.
CRect AddBoxRect(int unit, const ScalingGeometry& geometry);

class HoopEditor {
 public:
  HoopTable hoops{};
  int selectedUnit = -1;  // 0 to 4
  int selectedHoop = -1;  // -1 with a selected unit: a new hoop of that unit
  int dragMode = kDragWhole;
  bool offScreen = false;  // the last drag move took the hoop out of the window
  CRect eraseRect;         // the 4-pixel-wide area the dragged hoop covers on the window

  HoopPlace PlaceOf(const Hoop& hoop, const ScalingGeometry& geometry, const SpikeXScale& x) const;
  bool HasHoops() const;
  // Whether unit u (0 to 4) has room for another hoop.
  bool HasRoom(int unit) const { return !hoops[size_t(unit)][kHoopsPerUnit - 1].valid; }

  // Selects the hoop end, hoop or add box under the pointer among the units of the edit
  // mask (bit u + 1 for unit u); the cursor to show.
  HoopCursor HitTest(CPoint pointer, uint32_t editMask, const ScalingGeometry& geometry, const SpikeXScale& x);
  // Starts dragging the selection, making the new hoop first when the add box was hit.
  // -> the client point the pointer moves to (on the part being dragged).
  CPoint BeginDrag(CPoint pointer, const ScalingGeometry& geometry, const SpikeXScale& x);
  // Follows the pointer; `inside`: the pointer lies in the window. -> the area the hoop
  // covered before the move.
  CRect Drag(CPoint pointer, bool inside, const ScalingGeometry& geometry, const SpikeXScale& x);
  // The selected hoop; null while none (or only the add box) is selected.
  Hoop* Selected();
  const Hoop* Selected() const;

 private:
  void TakeOutSelected();
};

// The texts a pointer move over a spike window shows: status panes 0 to 4 (a message,
// the unit, the hoop, the value, the time) and the tool tip's first two parts, whose first
// part may take a unit's colour (tipUnit 1 to 5, else 0: unchanged).
struct PointerReadOut {
  std::string message;
  std::string unit;
  std::string hoop;
  std::string value;
  std::string time;
  std::string tip1;
  std::string tip2;
  int tipUnit = 0;
};
// `toolTipUnit`: the unit of a one-unit window, -1 for none.
PointerReadOut MakePointerReadOut(const HoopEditor& editor, CPoint pointer, const ScalingGeometry& geometry,
                                  const SpikeXScale& x, const std::string& units, int toolTipUnit);

}  // namespace display
