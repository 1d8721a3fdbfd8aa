/*
 * Stands in for the owner of the display windows and lets tests read back what those windows
 * painted. Queries are answered from public fields that a test changes directly, while
 * notifications are appended to one list of strings, so a test can compare their order as well as
 * their number. Status texts are kept apart from that list, with only the latest one per pane. The
 * pixel helpers force full alpha, so colours compare by red, green and blue alone.
 */
#pragma once
// A host window for the display windows in tests: it carries what a program's main dialog
// gives them (filter, units, persistence, status panes, hoop hooks) and records the calls.

#include "Single/display/SpikeDisplayHost.h"
#include "instlib/qzConfigImage.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"

#include <QImage>

#include <array>
#include <string>
#include <vector>

namespace display::testing {

class CTestHost : public CWnd, public ISpikeDisplayHost {
 public:
  CTestHost() {
    colours = qzDefaultColorTable;
    // Units 0 to 5 take colour entries 57 to 62, so unit 1 is drawn in entry 58.
    for (int unit = 0; unit < 6; ++unit) pens[unit] = CPen(PS_SOLID, 1, colours.colors[57 + unit]);
    noisePen = CPen(PS_SOLID, 1, colours.colors[73]);
  }
  BOOL Create(int width, int height) {
    return CreateEx(0, "Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
  }

  uint32_t GetVisibleUnits() const override { return visibleUnits; }
  bool GetShowNoise() const override { return showNoise; }
  CString GetAnaUnits() const override { return "uV"; }
  int GetPersist() const override { return persist; }
  void SetPersist(int on) override {
    persist = on;
    calls.push_back("persist " + std::to_string(on));
  }
  void OnCheckPersist() override { calls.push_back("check persist"); }
  void DisplayMessage(CString text, int pane) override {
    // A pane number outside 0 to 4 is dropped.
    if (pane >= 0 && pane < 5) panes[size_t(pane)] = text;
  }
  void BeginHoopEdit() override { calls.push_back("begin hoop edit"); }
  void OnHoopsChanged(int dragging) override {
    // Repeats in a row are logged once: dragging values 1, 1, 0 leave two entries.
    if (calls.empty() || calls.back() != "hoops changed " + std::to_string(dragging))
      calls.push_back("hoops changed " + std::to_string(dragging));
  }

  qzCOLORTABLE colours;
  CPen pens[6];
  CPen noisePen;
  // Bit 31 is set too, but noise stays hidden until showNoise is also true.
  uint32_t visibleUnits = 0xFFFFFFFF;
  bool showNoise = false;
  int persist = 0;
  std::array<CString, 5> panes;
  std::vector<std::string> calls;
};

inline QRgb Rgb(COLORREF colour) { return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }
inline QRgb PixelOf(const CWnd& window, int x, int y) { return window.GetPaintedImage().pixel(x, y) | 0xFF000000u; }

// How many pixels of a column (or, with `row`, of a row) have the colour.
inline int CountInColumn(const QImage& image, int x, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) count += (image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u);
  return count;
}
inline int CountInRow(const QImage& image, int y, QRgb colour) {
  int count = 0;
  for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u);
  return count;
}

}  // namespace display::testing
