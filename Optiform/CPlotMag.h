#pragma once
// CPlotMag: the straight-line magnitude response of a filter on a logarithmic frequency
// axis, on black. Ten decade columns from 0.001 Hz to 10 MHz and five 20 dB rows with
// 0 dB on the first line; a filter of order n falls n rows per decade. The front end's
// analog filter is drawn in blue-violet, the digital filter in red, and where the two
// pass bands overlap the plot is hatched.

#include "Optiform/OptiformExport.h"
#include "instlib/qzChanRecord.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"

#include <vector>

class OPTIFORM_EXPORT CPlotMag : public CWnd {
 public:
  CPlotMag();
  ~CPlotMag() override;

  // The geometry of a plot of the given size: decade width, row height and where a
  // frequency lies (truncated like the drawing does; `decades` moves along the axis).
  struct Geometry {
    int width = 0;
    int height = 0;
    int decade = 0;  // width / 10
    int row = 0;     // height / 5
    Geometry(int w, int h) : width(w), height(h), decade(w / 10), row(h / 5) {}
    int X(double hz, int decades = 0) const;
    bool Drawable() const { return decade > 0 && row > 0; }
  };

  BOOL CreateEx(DWORD exStyle, const char* title, DWORD style, const CRect& rect, CWnd* parent, UINT id) override;

  // Null: no digital filter. Frequencies in millihertz.
  void SetFilterInfo(const qzFILTDESC* desc);
  // The front end's fixed analog filter: 0.3 Hz first order to 7.5 kHz third order.
  void SetPhyFilterInfo();
  bool ShowsDigitalFilter() const { return m_bDigFilter; }
  // The frequency axis's labels as the last paint placed them: "Hz" first, then the decades
  // whose label fitted.
  struct AxisLabel {
    CString text;
    CRect place;
  };
  const std::vector<AxisLabel>& DrawnXLabels() const { return m_xLabels; }
  // The legends of the curves as the last paint placed them, from the right edge leftwards.
  const std::vector<AxisLabel>& DrawnLegends() const { return m_legendPlaces; }
  bool ShowsPhysicalFilter() const { return m_bPhyFilter; }

 protected:
  void OnPaint() override;

  void DrawGrid(CDC& dc);
  void DrawXLabels(CDC& dc);
  void DrawYLabels(CDC& dc);
  void DrawPhyFilter(CDC& dc);
  void DrawDigFilter(CDC& dc);
  void DrawHiPassFilter(CDC& dc, int hpfreq, int order);
  void DrawLoPassFilter(CDC& dc, int lpfreq, int order);
  void DrawBandPassFilter(CDC& dc, int hpfreq, int hporder, int lpfreq, int lporder, bool physical);
  void DrawBandRejectFilter(CDC& dc, int hpfreq, int hporder, int lpfreq, int lporder);
  void WriteAnalogLabel(CDC& dc);
  void WriteDigitalLabel(CDC& dc, int x, int y);
  void DrawLegends(CDC& dc);
  void CreateFilterRgn(CDC& dc);
  void DeleteRgn();

 private:
  Geometry Plot() const { return Geometry(m_nWidth, m_nHeight); }
  void DrawPolyline(CDC& dc, const std::vector<CPoint>& points);
  void WriteLabel(CDC& dc, int x, int y, const char* text, COLORREF colour, UINT align = TA_LEFT | TA_TOP,
                  bool opaque = false);

  CRect m_rcClient;
  int m_nWidth = 0;
  int m_nHeight = 0;
  bool m_bPhyFilter = false;
  bool m_bDigFilter = false;
  int m_nDecade = 0;
  int m_nRow = 0;
  CRgn m_rgnDigital;
  CRgn m_rgnPhysical;
  CPen m_penDigital;
  CPen m_penAnalog;
  CPen m_penGrid;
  CFont m_font;
  qzFILTDESC m_digFilter{};
  qzFILTDESC m_phyFilter{};
  std::vector<AxisLabel> m_xLabels;
  struct Legend {
    const char* text;
    COLORREF colour;
  };
  std::vector<Legend> m_legends;  // the curves drawn in this paint
  std::vector<AxisLabel> m_legendPlaces;
  CPen* m_penCurve = nullptr;  // the pen of the curve being drawn
  CRgn* m_rgnCurve = nullptr;  // the region it fills
};
