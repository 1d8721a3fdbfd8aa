#pragma once
// The preview window: the last 1024 preview reports of a channel as columns behind a
// moving cursor. Mode 0 shows the continuous band with a class row beneath, mode 1 the raw
// band beside the line-noise waveform of the last line-noise preview.

#include "Single/display/core/PreviewColumns.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzEventRecords.h"
#include "platform/ui/Wnd.h"

#include <array>

namespace display {

class CPrevDisp : public CWnd {
 public:
  static constexpr const char* kClassName = "qzPreviewDisplay";

  void SetColorTable(const qzCOLORTABLE* table) { colourTable_ = table; }
  // Forgets every column; repaints.
  void Reset();
  void SetMode(int mode);
  int GetMode() const { return mode_; }
  // Each non-zero range replaces its own; repaints.
  void SetRanges(int mode1Range, int mode0Range, int traceRange);
  void AddPreview(const qzPKT_PREVIEW* preview, BOOL gridMark);
  // `clock` and `lineFrequency` (Hz) set how many of the 300 samples make the trace.
  void AddLncPreview(const qzPKT_LNC_PREVIEW* preview, uint32_t clock, uint32_t lineFrequency);
  int TracePoints() const { return traceCount_; }

  // A strip of columns: left, width, middle row, half height.
  struct Panel {
    int left = 4, width = 0, middle = 0, half = 0;
  };
  // The panels of a window of this size: the raw strip A (mode 1), the line-noise trace
  // beside it, and the continuous strip B (mode 0) with the class row beneath.
  struct Panels {
    Panel stripA, trace, stripB;
    int classRow = 0;
  };
  static Panels PanelsFor(int width, int height);
  const Panel& StripA() const { return stripA_; }
  const Panel& StripB() const { return stripB_; }
  const Panel& Trace() const { return trace_; }
  int ClassRow() const { return classRow_; }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(CREATESTRUCT* cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;

 private:
  COLORREF Colour(int entry) const;
  // Draws the new column of the shown mode and moves both cursors on.
  void AddColumn(CDC& dc, const PreviewRings::Entry& entry);
  void Layout(int width, int height);
  void DrawMode0Column(CDC& dc, int x, const PreviewRings::Entry& entry);
  void DrawMode1Column(CDC& dc, int x, const PreviewRings::Entry& entry);
  void DrawColumnGrid(CDC& dc, int x, const Panel& panel, bool gridMark, bool mode1);
  void DrawTracePanel(CDC& dc, bool clear);
  void RebuildColumns(CDC& dc, const Panel& panel, int cursor, bool mode1);
  static int Advance(int cursor, const Panel& panel);

  const qzCOLORTABLE* colourTable_ = nullptr;
  int width_ = 0, height_ = 0;
  Panel stripA_, trace_, stripB_;
  int classRow_ = 0;
  int mode1Range_ = 1, mode0Range_ = 1, traceRange_ = 1;
  int mode_ = 0;
  PreviewRings rings_;
  std::array<int16_t, 300> traceSamples_{};
  int cursor0_ = 4, cursor1_ = 4;
  int traceCount_ = 0;
};

}  // namespace display
