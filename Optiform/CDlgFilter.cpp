/*
 * Shows the properties of a digital filter chosen from a list, next to those of the analog filter
 * in front of it, as texts and in two plots. Each list row carries an entry number as item data;
 * FilterOfEntry turns it into a filter number, ShowFilterOfEntry fetches the description and
 * SetFilterInfo spreads it over the edits and plots. m_nFilter holds the chosen entry, or -1 for
 * none, and carries the choice across the refills that filter reports cause. The dialog changes no
 * filter: OK only stores the chosen entry in m_nFilter.
 */
#include "Optiform/CDlgFilter.h"

#include "Optiform/ProcessorLists.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "platform/ui/ReplaceControl.h"

#include <strings.h>

namespace {

// Read-only but still a tab stop, so the values can be reached and copied from the keyboard.
constexpr DWORD kReadOnly = ES_READONLY | WS_TABSTOP;

const DialogTemplate kFilterTemplate{CDlgFilter::kTemplateId, "Filter Properties", 420, 252, {
    {CDlgFilter::kFilterListId, ControlKind::ComboBox, "", 8, 6, 200, 120, WS_TABSTOP | WS_VSCROLL},
    {IDC_STATIC, ControlKind::GroupBox, "Digital Filter", 8, 24, 200, 84},
    {IDC_STATIC, ControlKind::GroupBox, "High Pass Properties", 12, 34, 94, 70},
    {IDC_STATIC, ControlKind::Static, "Filter Type", 16, 44, 60, 8},
    {CDlgFilter::kHiTypeId, ControlKind::Edit, "", 16, 53, 86, 12, kReadOnly},
    {IDC_STATIC, ControlKind::Static, "Corner Freq.", 16, 67, 44, 8},
    {CDlgFilter::kHiFreqId, ControlKind::Edit, "", 16, 76, 44, 12, kReadOnly},
    {IDC_STATIC, ControlKind::Static, "Order", 64, 67, 30, 8},
    {CDlgFilter::kHiOrderId, ControlKind::Edit, "", 64, 76, 38, 12, kReadOnly},
    {IDC_STATIC, ControlKind::GroupBox, "Low Pass Properties", 110, 34, 94, 70},
    {IDC_STATIC, ControlKind::Static, "Filter Type", 114, 44, 60, 8},
    {CDlgFilter::kLoTypeId, ControlKind::Edit, "", 114, 53, 86, 12, kReadOnly},
    {IDC_STATIC, ControlKind::Static, "Corner Freq.", 114, 67, 44, 8},
    {CDlgFilter::kLoFreqId, ControlKind::Edit, "", 114, 76, 44, 12, kReadOnly},
    {IDC_STATIC, ControlKind::Static, "Order", 162, 67, 30, 8},
    {CDlgFilter::kLoOrderId, ControlKind::Edit, "", 162, 76, 38, 12, kReadOnly},
    {IDC_STATIC, ControlKind::GroupBox, "Analog Filter", 212, 24, 200, 84},
    {IDC_STATIC, ControlKind::GroupBox, "High Pass Properties", 216, 34, 94, 70},
    {IDC_STATIC, ControlKind::Static, "Filter Type", 220, 44, 60, 8},
    {CDlgFilter::kPhyHiTypeId, ControlKind::Edit, "", 220, 53, 86, 12, kReadOnly},
    {IDC_STATIC, ControlKind::Static, "Corner Freq.", 220, 67, 44, 8},
    {CDlgFilter::kPhyHiFreqId, ControlKind::Edit, "", 220, 76, 44, 12, kReadOnly},
    {IDC_STATIC, ControlKind::Static, "Order", 268, 67, 30, 8},
    {CDlgFilter::kPhyHiOrderId, ControlKind::Edit, "", 268, 76, 38, 12, kReadOnly},
    {IDC_STATIC, ControlKind::GroupBox, "Low Pass Properties", 314, 34, 94, 70},
    {IDC_STATIC, ControlKind::Static, "Filter Type", 318, 44, 60, 8},
    {CDlgFilter::kPhyLoTypeId, ControlKind::Edit, "", 318, 53, 86, 12, kReadOnly},
    {IDC_STATIC, ControlKind::Static, "Corner Freq.", 318, 67, 44, 8},
    {CDlgFilter::kPhyLoFreqId, ControlKind::Edit, "", 318, 76, 44, 12, kReadOnly},
    {IDC_STATIC, ControlKind::Static, "Order", 366, 67, 30, 8},
    {CDlgFilter::kPhyLoOrderId, ControlKind::Edit, "", 366, 76, 38, 12, kReadOnly},
    {IDC_STATIC, ControlKind::Static, "Front End Amplifier Channels", 8, 114, 200, 8},
    {CDlgFilter::kFrontEndPlotId, ControlKind::Static, "Front End Amplifier Channels", 8, 124, 200, 100},
    {IDC_STATIC, ControlKind::Static, "Analog Input Channels", 212, 114, 200, 8},
    {CDlgFilter::kAnalogInputPlotId, ControlKind::Static, "Analog Input Channels", 212, 124, 200, 100},
    {CDlgFilter::kHelpId, ControlKind::PushButton, "Help", 8, 232, 50, 14, 0, true},
    {IDOK, ControlKind::DefPushButton, "OK", 306, 232, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 362, 232, 50, 14, WS_TABSTOP},
}};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgFilter, CListenerDialog)
  ON_CBN_SELCHANGE(CDlgFilter::kFilterListId, &CDlgFilter::OnSelchangeFilterCombo)
END_MESSAGE_MAP()

CDlgFilter::CDlgFilter(CWnd* parent, int index, CString mode)
    : CListenerDialog(kFilterTemplate, parent), m_nFilter(index), m_strMode(std::move(mode)) {
  // Read before the window exists: DDX_Text later copies these strings into the analog filter's
  // edits.
  ReadPhysicalFilterFromTessaly();
}

CDlgFilter::~CDlgFilter() = default;

void CDlgFilter::DoDataExchange(CDataExchange* pDX) {
  CListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kFilterListId, m_comboFilters);
  DDX_Control(pDX, kHiTypeId, m_editHiType);
  DDX_Control(pDX, kHiFreqId, m_editHiFreq);
  DDX_Control(pDX, kHiOrderId, m_editHiOrder);
  DDX_Control(pDX, kLoTypeId, m_editLoType);
  DDX_Control(pDX, kLoFreqId, m_editLoFreq);
  DDX_Control(pDX, kLoOrderId, m_editLoOrder);
  DDX_Text(pDX, kPhyHiTypeId, m_strPhyHiType);
  DDX_Text(pDX, kPhyHiFreqId, m_strPhyHiFreq);
  DDX_Text(pDX, kPhyHiOrderId, m_strPhyHiOrder);
  DDX_Text(pDX, kPhyLoTypeId, m_strPhyLoType);
  DDX_Text(pDX, kPhyLoFreqId, m_strPhyLoFreq);
  DDX_Text(pDX, kPhyLoOrderId, m_strPhyLoOrder);
}

// Letter case does not matter. Any other mode string, an empty one included, gives the list of
// sampling presets.
bool CDlgFilter::IsResearchMode() const { return strcasecmp(m_strMode.c_str(), "Research") == 0; }

// Channel 1 stands for the analog filter of all channels. Frequencies arrive in millihertz: a high
// pass of 300 shows as "0.3 Hz", a low pass of 7500000 as "7500 Hz", whole hertz only. The
// description starts zeroed, so values the query does not fill in show as 0. The type texts are
// fixed and not taken from the description.
void CDlgFilter::ReadPhysicalFilterFromTessaly() {
  qzFILTDESC phy{};
  qzGetAinpCaps(1, nullptr, nullptr, &phy);
  m_strPhyHiFreq.Format("%0.1f Hz", phy.hpfreq / 1000.0);
  m_strPhyHiOrder.Format("%i", int(phy.hporder));
  m_strPhyHiType = "Butterworth";
  m_strPhyLoFreq.Format("%i Hz", int(phy.lpfreq / 1000));
  m_strPhyLoOrder.Format("%i", int(phy.lporder));
  m_strPhyLoType = "Butterworth";
}

BOOL CDlgFilter::OnInitDialog() {
  CListenerDialog::OnInitDialog();
  FillNameCombo();
  // The list must be filled by now, as the row is looked up by item data. An index of -1 turns
  // into 0xFFFFFFFF, which none of the preset rows 0 to 7 carries.
  m_comboFilters.SetCurSelUnlessModified(optiform::RowOfItemData(m_comboFilters, uint32_t(m_nFilter)));
  // Both plots take their places in the window before ShowFilterOfEntry hands them a filter.
  ReplaceWindowControl(*this, m_plotFrontEnd, kFrontEndPlotId);
  ReplaceWindowControl(*this, m_plotAnalogInput, kAnalogInputPlotId);
  ShowFilterOfEntry(uint32_t(m_nFilter));
  m_comboFilters.SetFocus();
  // FALSE keeps the focus on the list, where it was just set.
  return FALSE;
}

void CDlgFilter::FillNameCombo() {
  m_comboFilters.ResetContent();
  // Looked up again at each fill, so the list and the later description queries refer to the same
  // processor. With 0 the list stays empty, no entry counts as listed, and ShowFilterOfEntry
  // blanks the display.
  m_nProc = optiform::FirstRunningProcessor();
  if (m_nProc == 0) return;
  if (IsResearchMode()) {
    optiform::FillFilterList(m_comboFilters, m_nProc);
    return;
  }
  // Row r stands for preset r + 1.
  for (uint32_t row = 0; row < 8; ++row) m_comboFilters.SetItemData(m_comboFilters.AddString(qzGetSamplingPresetLabel(row + 1)), row);
}

// In research mode the item data is the filter number itself. Otherwise it is a preset row: entry
// 0 asks for the filter of preset 1, entry 7 for that of preset 8.
uint32_t CDlgFilter::FilterOfEntry(uint32_t itemData) const {
  return IsResearchMode() ? itemData : qzGetSamplingPresetFilter(itemData + 1);
}

void CDlgFilter::ShowFilterOfEntry(uint32_t itemData) {
  // The filter of the processor the list came from, so texts and plots match the list.
  // An entry the list does not hold shows no filter.
  qzFILTDESC desc{};
  const bool listed = optiform::RowOfItemData(m_comboFilters, itemData) >= 0;
  // The listed test comes first, so an entry such as -1 is never turned into a filter number or
  // asked for. After a failed query the description is zeroed again, since the call may have left
  // part of it filled, and SetFilterInfo takes a zeroed one as no filter.
  if (!listed || qzGetFilterDesc(m_nProc, FilterOfEntry(itemData), &desc) != 0) desc = qzFILTDESC{};
  SetFilterInfo(desc);
}

void CDlgFilter::SetFilterInfo(const qzFILTDESC& desc) {
  // Copied first because the plots are given the address of m_filter; desc is a local variable of
  // ShowFilterOfEntry and is gone once that returns.
  m_filter = desc;
  // Equal corner frequencies mean there is no filter to show, as with a zeroed description where
  // both are 0. A filter with only a low pass, say 0 and 250000, still differs and is shown, its
  // high pass side reading "0 Hz".
  if (desc.hpfreq != desc.lpfreq) {
    SetHiType(desc.hptype);
    SetHiFreq(desc.hpfreq);
    SetHiOrder(desc.hporder);
    SetLoType(desc.lptype);
    SetLoFreq(desc.lpfreq);
    SetLoOrder(desc.lporder);
    m_plotFrontEnd.SetFilterInfo(&m_filter);
    m_plotFrontEnd.SetPhyFilterInfo();
    m_plotAnalogInput.SetFilterInfo(&m_filter);
    return;
  }
  // Without a filter the texts are emptied rather than left at the previous filter's values, and
  // the plots get a null filter.
  for (SmartEdit* edit : {&m_editHiType, &m_editHiFreq, &m_editHiOrder, &m_editLoType, &m_editLoFreq, &m_editLoOrder})
    edit->SetTextUnlessModified("");
  m_plotFrontEnd.SetPhyFilterInfo();
  m_plotFrontEnd.SetFilterInfo(nullptr);
  m_plotAnalogInput.SetFilterInfo(nullptr);
}

void CDlgFilter::GetTypeName(unsigned type, CString* name) {
  switch (type & 0xF00) {
    case 0x100: *name = "Butterworth"; break;
    case 0x200: *name = "Chebychev"; break;
    case 0x400: *name = "Bessel"; break;
    case 0x800: *name = "elliptical"; break;
    default: *name = "<none>"; break;
  }
}

namespace {
void ShowType(SmartEdit& edit, unsigned type) {
  CString name;
  CDlgFilter::GetTypeName(type, &name);
  edit.SetTextUnlessModified(name);
}
// Whole hertz, with the fraction cut off: 250000 shows as "250 Hz" and 7500 as "7 Hz".
void ShowFrequency(SmartEdit& edit, unsigned millihertz) {
  CString text;
  text.Format("%d Hz", int(millihertz / 1000));
  edit.SetTextUnlessModified(text);
}
void ShowOrder(SmartEdit& edit, unsigned order) {
  CString text;
  text.Format("%d ", int(order));
  edit.SetTextUnlessModified(text);
}
}  // namespace

void CDlgFilter::SetHiType(unsigned type) { ShowType(m_editHiType, type); }
void CDlgFilter::SetHiFreq(unsigned millihertz) { ShowFrequency(m_editHiFreq, millihertz); }
void CDlgFilter::SetHiOrder(unsigned order) { ShowOrder(m_editHiOrder, order); }
void CDlgFilter::SetLoType(unsigned type) { ShowType(m_editLoType, type); }
void CDlgFilter::SetLoFreq(unsigned millihertz) { ShowFrequency(m_editLoFreq, millihertz); }
void CDlgFilter::SetLoOrder(unsigned order) { ShowOrder(m_editLoOrder, order); }

void CDlgFilter::OnSelchangeFilterCombo() {
  const int row = m_comboFilters.GetCurSel();
  // The entry is kept, not the row, since rows are rebuilt by FillNameCombo. With no row selected
  // m_nFilter becomes -1 while the texts and plots stay as they were.
  m_nFilter = row < 0 ? -1 : int(m_comboFilters.GetItemData(row));
  if (row >= 0) ShowFilterOfEntry(uint32_t(m_nFilter));
}

// Refilling drops the selection, so the entry is looked up again by its item data, and its
// properties are read anew because the report may have changed them. If the entry is no longer
// listed, nothing is selected and the display goes blank, but m_nFilter keeps its value, so a
// later report that lists the entry again selects it again.
void CDlgFilter::ProcessPktFilterRep() {
  FillNameCombo();
  // The operator's entry stays chosen; its modified mark stays as it was.
  m_comboFilters.SetCurSel(optiform::RowOfItemData(m_comboFilters, uint32_t(m_nFilter)));
  ShowFilterOfEntry(uint32_t(m_nFilter));
  m_comboFilters.SetFocus();
}

// Reads the list instead of relying on m_nFilter, which may still name an entry that a report has
// removed; in that case no row is selected and the result is -1.
void CDlgFilter::Save() {
  const int row = m_comboFilters.GetCurSel();
  m_nFilter = row < 0 ? -1 : int(m_comboFilters.GetItemData(row));
}

void CDlgFilter::OnOK() {
  // Saved before the base class ends the dialog, while the list can still be asked for its
  // selection.
  Save();
  CListenerDialog::OnOK();
}
