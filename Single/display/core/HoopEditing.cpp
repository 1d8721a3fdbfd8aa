/*
 * Turns pointer positions over a spike window into changes of the hoop table, and the table back
 * into pixels and text. A drag has a fixed order: HitTest stores the selection and drag mode,
 * BeginDrag fills a slot if an add box was hit, and Drag reads that state on each move. Hoops are
 * kept in data units, and PlaceOf derives their rows afresh from the current scaling. eraseRect
 * carries the covered area from one move to the next.
 */
#include "Single/display/core/HoopEditing.h"

#include <algorithm>
#include <cstdio>

namespace display {

namespace {

// Units count from 0 here but their bits from 1: mask 4 has bit 2 set and edits unit 1 only.
bool EditsUnit(uint32_t editMask, int unit) { return (editMask >> (unit + 1)) & 1u; }

int32_t ClampData(int64_t value) { return fixed16::Saturate(value); }

// Text beyond 127 characters is cut off. The values pass through C varargs, so strings must come
// as c_str() and types must match the format.
std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

CRect AddBoxRect(int unit, const ScalingGeometry& geometry) {
  const int x = geometry.width - 12;
  // Unit 0 starts 52 rows above the bottom and unit 4 starts 12 above it, stacked without gaps.
  const int y = geometry.bottom + 10 * unit - 52;
  return CRect(x, y, x + 10, y + 10);
}

HoopPlace HoopEditor::PlaceOf(const Hoop& hoop, const ScalingGeometry& geometry, const SpikeXScale& x) const {
  return HoopPlace{fixed16::Apply(hoop.sampleIndex, x.xScale), geometry.RowUnclipped(hoop.max),
                   geometry.RowUnclipped(hoop.min)};
}

bool HoopEditor::HasHoops() const {
  // The first slot is enough to test because valid hoops are packed to the front.
  return std::any_of(hoops.begin(), hoops.end(), [](const auto& unit) { return unit[0].valid != 0; });
}

Hoop* HoopEditor::Selected() {
  return selectedUnit >= 0 && selectedUnit < kHoopUnits && selectedHoop >= 0 && selectedHoop < kHoopsPerUnit
             ? &hoops[size_t(selectedUnit)][size_t(selectedHoop)]
             : nullptr;
}

const Hoop* HoopEditor::Selected() const { return const_cast<HoopEditor*>(this)->Selected(); }

HoopCursor HoopEditor::HitTest(CPoint pointer, uint32_t editMask, const ScalingGeometry& geometry,
                               const SpikeXScale& x) {
  // A miss leaves nothing selected, while dragMode keeps its former value.
  selectedUnit = selectedHoop = -1;
  if (editMask == 0) return HoopCursor::Cross;
  for (int u = 0; u < kHoopUnits; ++u) {
    if (!EditsUnit(editMask, u)) continue;
    for (int h = 0; h < kHoopsPerUnit; ++h) {
      const Hoop& hoop = hoops[size_t(u)][size_t(h)];
      if (!hoop.valid) continue;
      const HoopPlace place = PlaceOf(hoop, geometry, x);
      if (pointer.x < place.x || pointer.x > place.x + 5) continue;
      HoopCursor cursor;
      // The resize grips lie outside the hoop, so even a very flat one can still be moved whole.
      // With rows 100 to 120, rows 96 to 99 take the top, 100 to 120 the whole and 121 to 124 the
      // bottom.
      if (pointer.y >= place.topRow - 4 && pointer.y <= place.topRow - 1) {
        dragMode = kDragTop;
        cursor = HoopCursor::SizeNS;
      } else if (pointer.y >= place.topRow && pointer.y <= place.bottomRow) {
        dragMode = kDragWhole;
        cursor = HoopCursor::SizeAll;
      } else if (pointer.y >= place.bottomRow + 1 && pointer.y <= place.bottomRow + 4) {
        dragMode = kDragBottom;
        cursor = HoopCursor::SizeNS;
      } else {
        continue;
      }
      selectedUnit = u;
      selectedHoop = h;
      return cursor;
    }
  }
  // The add boxes: their hit rows lie three pixels below the drawn boxes.
  if (pointer.x >= geometry.width - 12 && pointer.y >= geometry.bottom - 49 && pointer.y <= geometry.bottom) {
    // The row test above keeps k within 0 to 4: bottom - 49 gives 0 and bottom itself gives 49 /
    // 10 = 4.
    const int k = (pointer.y - geometry.bottom + 49) / 10;
    if (EditsUnit(editMask, k) && HasRoom(k)) {
      dragMode = kDragWhole;
      selectedUnit = k;
      return HoopCursor::SizeAll;
    }
  }
  return HoopCursor::Cross;
}

CPoint HoopEditor::BeginDrag(CPoint pointer, const ScalingGeometry& geometry, const SpikeXScale& x) {
  if (selectedUnit < 0 || selectedUnit >= kHoopUnits) return pointer;
  auto& unit = hoops[size_t(selectedUnit)];
  if (selectedHoop < 0) {
    // The last slot is the fallback when the first three are taken; HitTest offers the add box
    // only while that slot is free.
    selectedHoop = kHoopsPerUnit - 1;
    for (int h = 0; h < kHoopsPerUnit - 1; ++h)
      if (!unit[size_t(h)].valid) {
        selectedHoop = h;
        break;
      }
    Hoop& hoop = unit[size_t(selectedHoop)];
    const int64_t value = geometry.DataAt(pointer.y);
    // The index goes to the instrument and the classifier: it must lie within the spike.
    hoop.sampleIndex = int16_t(std::clamp(x.ClampedSampleAt(pointer.x), 0, int(INT16_MAX)));
    // A new hoop reaches a tenth of the range to each side: at value 200 with a range of 1000 it
    // spans 100 to 300.
    hoop.max = ClampData(value + geometry.dataRange / 10);
    hoop.min = ClampData(value - geometry.dataRange / 10);
    hoop.valid = 1;
  }
  const HoopPlace place = PlaceOf(unit[size_t(selectedHoop)], geometry, x);
  const int px = place.x + 2;
  // Drag sets the held edge or the centre straight to the pointer's value, so the pointer is first
  // put there; otherwise the hoop would jump on the first move.
  const int py = dragMode == kDragBottom ? place.bottomRow
                 : dragMode == kDragTop  ? place.topRow
                                         : (place.topRow + place.bottomRow) / 2;
  eraseRect = CRect(px - 1, place.topRow - 3, px + 3, place.bottomRow + 4);
  offScreen = false;
  return CPoint(px, py);
}

CRect HoopEditor::Drag(CPoint pointer, bool inside, const ScalingGeometry& geometry, const SpikeXScale& x) {
  const CRect before = eraseRect;
  if (!Selected()) return before;
  const int64_t value = geometry.DataAt(pointer.y);
  offScreen = false;
  Hoop* hoop = Selected();
  if (dragMode == kDragBottom) {
    // The limits cannot meet or cross: with max 500 and the pointer at 600, min becomes 499.
    hoop->min = ClampData(std::min<int64_t>(value, int64_t(hoop->max) - 1));
  } else if (dragMode == kDragTop) {
    hoop->max = ClampData(std::max<int64_t>(value, int64_t(hoop->min) + 1));
  } else {
    if (inside) {
      // Coming back inside revives a hoop taken out earlier. It sits just behind the valid ones,
      // so making it valid keeps them packed.
      hoop->valid = 1;
      hoop->sampleIndex = int16_t(std::clamp(x.ClampedSampleAt(pointer.x), 0, int(INT16_MAX)));
    } else {
      offScreen = true;
      if (hoop->valid) TakeOutSelected();
      // Fetched again because the selection may have moved to another slot, and the old pointer
      // would then refer to a neighbour shifted into its place.
      hoop = Selected();
    }
    // The height is taken before min changes. With height 201 and value 50, min becomes -50 and
    // max 151.
    const int64_t height = int64_t(hoop->max) - hoop->min;
    hoop->min = ClampData(value - height / 2);
    hoop->max = ClampData(int64_t(hoop->min) + height);
  }
  const HoopPlace place = PlaceOf(*hoop, geometry, x);
  eraseRect = CRect(place.x + 1, place.topRow - 3, place.x + 5, place.bottomRow + 4);
  return before;
}

void HoopEditor::TakeOutSelected() {
  auto& unit = hoops[size_t(selectedUnit)];
  int lastValid = -1;
  while (lastValid + 1 < kHoopsPerUnit && unit[size_t(lastValid + 1)].valid) ++lastValid;
  if (selectedHoop > lastValid) {
    unit[size_t(selectedHoop)].valid = 0;
    return;
  }
  // Closes the gap and parks the hoop behind the rest with its limits kept, so a drag can bring it
  // back. Taking B from A B C leaves A C B, with B invalid and selectedHoop at 2.
  Hoop taken = unit[size_t(selectedHoop)];
  for (int h = selectedHoop; h < lastValid; ++h) unit[size_t(h)] = unit[size_t(h + 1)];
  taken.valid = 0;
  taken.sampleIndex = 0;
  unit[size_t(lastValid)] = taken;
  selectedHoop = lastValid;
}

PointerReadOut MakePointerReadOut(const HoopEditor& editor, CPoint pointer, const ScalingGeometry& geometry,
                                  const SpikeXScale& x, const std::string& units, int toolTipUnit) {
  PointerReadOut out;
  const Hoop* hoop = editor.Selected();
  if (hoop && editor.offScreen) {
    out.message = "Hoop dragged off the screen; it will be deleted.";
  } else if (hoop) {
    const auto physical = [&](int32_t value) {
      // Multiplies in 64 bits before dividing: 500 in a data range of 1000 with a physical range
      // of 8000 gives 4000.
      return int(int64_t(value) * geometry.physicalRange / std::max<int32_t>(1, geometry.dataRange));
    };
    out.unit = Format("Unit %i", editor.selectedUnit + 1);
    out.hoop = Format("Hoop %i", editor.selectedHoop + 1);
    out.value = Format(" %i to %i %s", physical(hoop->min), physical(hoop->max), units.c_str());
    // Each sample lasts a thirtieth of a millisecond, so index 15 reads 0.50 ms.
    out.time = Format("%4.2f ms", hoop->sampleIndex * 0.0333333);
  } else {
    out.value = Format("%i %s", int(geometry.ValueAt(pointer.y)), units.c_str());
    out.time = Format("%4.2f ms", x.TimeMsAt(pointer.x));
  }
  if (toolTipUnit >= 0) {
    out.tip1 = out.value;
    out.tip2 = " " + out.time;
  } else {
    if (out.unit.empty() && out.hoop.empty()) {
      out.tip1 = " ";
    } else {
      out.tipUnit = editor.selectedUnit + 1;
      out.tip1 = out.unit + " " + out.hoop;
    }
    out.tip2 = out.value + " " + out.time;
  }
  return out;
}

}  // namespace display
