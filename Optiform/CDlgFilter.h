#pragma once
// CDlgFilter: choose a continuous or spike filter by looking at it. In "Research" mode
// the list holds "<none>" and the running processor's digital filters; in any other mode
// the eight sampling presets. The chosen filter's high- and low-pass properties are shown
// beside the front end's analog filter, with two magnitude plots: the front end with the
// digital filter over it, and the digital filter alone. It sends nothing: the caller
// reads GetFilter after OK (a filter number, or a preset row).

#include "Optiform/CListenerDialog.h"
#include "Optiform/CPlotMag.h"
#include "Optiform/SmartControls.h"

class OPTIFORM_EXPORT CDlgFilter : public CListenerDialog {
 public:
  static constexpr int kTemplateId = 140;
  static constexpr int kHiTypeId = 1250;
  static constexpr int kHiOrderId = 1251;
  static constexpr int kLoTypeId = 1252;
  static constexpr int kLoOrderId = 1253;
  static constexpr int kLoFreqId = 1254;
  static constexpr int kHiFreqId = 1255;
  static constexpr int kPhyHiTypeId = 1256;
  static constexpr int kPhyHiFreqId = 1257;
  static constexpr int kPhyHiOrderId = 1258;
  static constexpr int kPhyLoTypeId = 1259;
  static constexpr int kPhyLoFreqId = 1260;
  static constexpr int kPhyLoOrderId = 1261;
  static constexpr int kFrontEndPlotId = 1263;
  static constexpr int kAnalogInputPlotId = 1264;
  static constexpr int kHelpId = 1265;
  static constexpr int kFilterListId = 1271;

  CDlgFilter(CWnd* parent, int index, CString mode);
  ~CDlgFilter() override;

  // After OK: the chosen filter number ("Research") or preset row; -1 for none.
  int GetFilter() const { return m_nFilter; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void ProcessPktConfig(const qzPKT_CHANINFO&) override {}
  void ProcessPktFilterRep() override;

  void FillNameCombo();
  void SetFilterInfo(const qzFILTDESC& desc);
  void SetHiType(unsigned type);
  void SetHiFreq(unsigned millihertz);
  void SetHiOrder(unsigned order);
  void SetLoType(unsigned type);
  void SetLoFreq(unsigned millihertz);
  void SetLoOrder(unsigned order);
  static void GetTypeName(unsigned type, CString* name);
  void Save();

  CPlotMag& FrontEndPlot() { return m_plotFrontEnd; }
  CPlotMag& AnalogInputPlot() { return m_plotAnalogInput; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnSelchangeFilterCombo();
  DECLARE_MESSAGE_MAP()

 private:
  bool IsResearchMode() const;
  void ReadPhysicalFilterFromTessaly();
  // The digital filter a list entry stands for.
  uint32_t FilterOfEntry(uint32_t itemData) const;
  void ShowFilterOfEntry(uint32_t itemData);

  int m_nFilter;
  CString m_strMode;
  uint32_t m_nProc = 0;  // the processor the list was filled from
  qzFILTDESC m_filter{};
  CString m_strPhyHiType, m_strPhyHiFreq, m_strPhyHiOrder;
  CString m_strPhyLoType, m_strPhyLoFreq, m_strPhyLoOrder;
  SmartComboBox m_comboFilters;
  SmartEdit m_editHiType, m_editHiFreq, m_editHiOrder;
  SmartEdit m_editLoType, m_editLoFreq, m_editLoOrder;
  CPlotMag m_plotFrontEnd;
  CPlotMag m_plotAnalogInput;
};
