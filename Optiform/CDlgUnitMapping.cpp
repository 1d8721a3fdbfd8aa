/*
 * Edits, for one channel, what each of five units becomes: another unit, itself or noise. The
 * list's text is the working copy: LoadUnitMappings fills it, the spin and the left and right keys
 * rewrite the selected row's second cell, and SaveUnitMappings parses it back on OK or Apply.
 * Units count from 1 on screen and from 0 in the instrument's table, and noise takes the position
 * after the last unit.
 */
#include "Optiform/CDlgUnitMapping.h"

#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzSetters.h"
#include "platform/ui/Metrics.h"

#include <algorithm>
#include <cstdlib>

namespace {

using U = CDlgUnitMapping;
using K = ControlKind;

// Written into the list and compared again by BecomesOf, so both sides have to use this one text.
constexpr char kNoise[] = "Noise";
constexpr int16_t kNoiseOverride = 254;
constexpr int kUnits = 5;

const DialogTemplate kUnitMappingTemplate{U::kTemplateId, "Unit Mapping", 164, 124, {
    {U::kListId, K::ListView, "", 7, 7, 150, 90, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP},
    // After the list, so it lies above the list's cells.
    {U::kSpinId, K::Spin, "", 142, 20, 10, 10, UDS_ARROWKEYS},
    {IDOK, K::DefPushButton, "OK", 7, 104, 46, 14, WS_TABSTOP},
    {U::kApplyId, K::PushButton, "Apply", 59, 104, 46, 14, WS_TABSTOP},
    {IDCANCEL, K::PushButton, "Cancel", 111, 104, 46, 14, WS_TABSTOP},
}};

CString UnitText(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgUnitMapping, CDialog)
  ON_BN_CLICKED(CDlgUnitMapping::kApplyId, &CDlgUnitMapping::OnBtnApply)
  ON_NOTIFY(LVN_ITEMCHANGED, CDlgUnitMapping::kListId, &CDlgUnitMapping::OnLvnItemchangedLstUnitMaps)
  ON_NOTIFY(LVN_KEYDOWN, CDlgUnitMapping::kListId, &CDlgUnitMapping::OnLvnKeydownLstUnitMaps)
  ON_NOTIFY(UDN_DELTAPOS, CDlgUnitMapping::kSpinId, &CDlgUnitMapping::OnDeltaposSpin)
END_MESSAGE_MAP()

CDlgUnitMapping::CDlgUnitMapping(CWnd* parent, int channel) : CDialog(kUnitMappingTemplate, parent), m_nChannel(channel) {}

CDlgUnitMapping::~CDlgUnitMapping() = default;

void CDlgUnitMapping::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kListId, m_listUnits);
  DDX_Control(pDX, kSpinId, m_spin);
}

BOOL CDlgUnitMapping::OnInitDialog() {
  CDialog::OnInitDialog();
  // The list's client area lies inside its sunken edge.
  CRect client;
  m_listUnits.GetClientRect(&client);
  const int width = client.Width() - 2 * GetSystemMetrics(SM_CXEDGE);
  m_listUnits.InsertColumn(0, "Unit", LVCFMT_LEFT, width / 2);
  // The second column takes the remainder, so an odd width loses no pixel: 151 splits into 75 and
  // 76.
  m_listUnits.InsertColumn(1, "Becomes", LVCFMT_LEFT, width - width / 2);
  m_spin.SetRange32(1, kNoisePosition);
  LoadUnitMappings();
  m_listUnits.SetExtendedStyle(m_listUnits.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_listUnits.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  // Needs the columns and rows in place, since it measures a cell and reads its value.
  PlaceSpinOver(0);
  return TRUE;
}

void CDlgUnitMapping::LoadUnitMappings() {
  m_listUnits.DeleteAllItems();
  qzMANUALUNITMAPPING mapping[kUnits] = {};
  // A channel that cannot be read shows every unit staying itself.
  if (qzGetChanUnitMapping(uint32_t(m_nChannel), mapping) != qzRESULT_OK)
    for (int unit = 0; unit < kUnits; ++unit) mapping[unit].nOverride = int16_t(unit);
  for (int unit = 1; unit <= kUnits; ++unit) {
    const int row = m_listUnits.InsertItem(unit - 1, UnitText(unit));
    // An override of 2 shows as 3. The noise override 254 becomes 255 here, hence the comparison
    // with one more below.
    const int becomes = mapping[unit - 1].nOverride + 1;
    m_listUnits.SetItemText(row, 1, becomes == kNoiseOverride + 1 ? CString(kNoise) : UnitText(becomes));
  }
}

void CDlgUnitMapping::SaveUnitMappings() {
  qzMANUALUNITMAPPING mapping[kUnits] = {};
  // The table is read first because nOverride is the one field changed; the rest of each record
  // goes back as it came. If the read fails, nothing is written.
  if (qzGetChanUnitMapping(uint32_t(m_nChannel), mapping) != qzRESULT_OK) return;
  for (int unit = 1; unit <= kUnits; ++unit) {
    int row = -1;
    // Rows are found by their unit text, so the result does not depend on the row order. A unit
    // without a row is mapped to itself.
    for (int i = 0; i < m_listUnits.GetItemCount() && row < 0; ++i)
      if (m_listUnits.GetItemText(i, 0) == UnitText(unit)) row = i;
    if (row < 0) {
      mapping[unit - 1].nOverride = int16_t(unit - 1);
      continue;
    }
    const int becomes = BecomesOf(row);
    mapping[unit - 1].nOverride = becomes == kNoisePosition ? kNoiseOverride : int16_t(becomes - 1);
  }
  qzSetChanUnitMapping(uint32_t(m_nChannel), mapping);
}

int CDlgUnitMapping::BecomesOf(int row) const {
  const CString text = m_listUnits.GetItemText(row, 1);
  return text == kNoise ? kNoisePosition : std::atoi(text.c_str());
}

void CDlgUnitMapping::ShowBecomes(int row, int value) {
  m_listUnits.SetItemText(row, 1, value > kUnits ? CString(kNoise) : UnitText(value));
}

// Moves the single spin control to the right end of the row's second cell, going from list to
// screen to dialog coordinates, and loads it with the row's value so that its arrows continue from
// there.
void CDlgUnitMapping::PlaceSpinOver(int row) {
  CRect cell;
  if (!m_listUnits.GetSubItemRect(row, 1, LVIR_BOUNDS, cell)) return;
  CPoint topRight(cell.right, cell.top);
  m_listUnits.ClientToScreen(&topRight);
  ScreenToClient(&topRight);
  CRect spin;
  m_spin.GetClientRect(&spin);
  m_spin.SetWindowPos(nullptr, topRight.x - spin.Width(), topRight.y, spin.Width(), cell.Height(), SWP_NOZORDER);
  m_spin.SetPos32(BecomesOf(row));
}

void CDlgUnitMapping::OnLvnItemchangedLstUnitMaps(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // Losing the selection is reported as well; the spin follows the row that gains it.
  if (change->uNewState & LVIS_SELECTED) PlaceSpinOver(change->iItem);
  *result = 0;
}

void CDlgUnitMapping::OnDeltaposSpin(NMHDR* header, LRESULT* result) {
  // The up-down moves by its step within 1 to 6 once this returns.
  const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  *result = 0;
  const int row = m_listUnits.GetNextItem(-1, LVNI_SELECTED);
  // The notice carries the old position and the step, so the new value is worked out here: at 6, a
  // step of 1 gives 7 and is held to 6, which shows as noise.
  if (row >= 0) ShowBecomes(row, std::clamp(change->iPos + change->iDelta, 1, kNoisePosition));
}

void CDlgUnitMapping::OnLvnKeydownLstUnitMaps(NMHDR* header, LRESULT* result) {
  const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
  *result = 0;
  const int row = m_listUnits.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0 || (key->wVKey != VK_LEFT && key->wVKey != VK_RIGHT)) return;
  const int value = BecomesOf(row) + (key->wVKey == VK_LEFT ? -1 : 1);
  // A step past either end is ignored, with no wrap-around; from noise, the left key leads back to
  // unit 5.
  if (value < 1 || value > kNoisePosition) return;
  ShowBecomes(row, value);
  m_spin.SetPos32(value);  // the arrows go on from the value shown
}

void CDlgUnitMapping::OnBtnApply() { SaveUnitMappings(); }

void CDlgUnitMapping::OnOK() { OnOk(); }

void CDlgUnitMapping::OnOk() {
  // Saving reads the list's text, so it has to come before the base class closes the dialog.
  SaveUnitMappings();
  CDialog::OnOK();
}
