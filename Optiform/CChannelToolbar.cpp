/*
 * Runs a toolbar whose first slot holds a drop-down list of channels, followed by Back, Next and a
 * choice of optional buttons. CreateEx lays the buttons out once from the m_bShow flags, so the
 * flags must be set before it, and then puts the list over slot 0. Each row carries a data value,
 * by default its row number, which also serves as the channel number when its picture is chosen.
 * Methods that return a channel give uint64_t(-1) for none. SetButtonsState derives Back, Next and
 * the N-trode button from the row count and the selection.
 */
#include "Optiform/CChannelToolbar.h"

#include "Optiform/OptiformArt.h"
#include "Optiform/OptiformResource.h"
#include "Optiform/OptiformStrings.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <vector>

using namespace optiform;

namespace {

constexpr int kComboWidth = 150;  // at 96 dots per inch
constexpr int kComboDroppedHeight = 200;
constexpr int kToolTipChars = 79;

// The 14 is the number of ids listed and must change with the list. PlaceButtons then replaces
// this layout with the buttons actually shown.
const ToolBarTemplate kChannelToolbar{
    IDR_CHANNEL_TOOLBAR,
    CSize(16, 15),
    {ID_NTRODE_SELECTION, ID_BACK, ID_NEXT, ID_NTRODE_PROPERTIES, ID_CHANNEL_PROPERTIES, ID_PERSIST, ID_VIEW_TOOLTIP,
     ID_VIEW_CONTINUOUS, ID_VIEW_CLASSIFICATION, ID_VIEW_PROPERTIES, ID_BROADCAST, ID_HIDE_CONTINUOUS,
     ID_HIDE_CLASSIFICATION, ID_HIDE_PROPERTIES},
    14,
    &ChannelToolbarPicture,
};

// The chooser's pictures in image-list order: index 0 is icon 180, 1 is 179, ...
constexpr std::array<UINT, 10> kComboIcons = {
    IDI_CHANNEL, IDI_DIMMED_CHANNEL,           IDI_SPIKES_CONTINUOUS, IDI_CONTINUOUS,    IDI_SPIKES,
    IDI_NOTHING, IDI_NTRODE_SPIKES_CONTINUOUS, IDI_NTRODE_CONTINUOUS, IDI_NTRODE_SPIKES, IDI_NTRODE_NOTHING};

// An optional button: its picture in the bitmap and whether it is a check button.
struct OptionalButton {
  UINT id;
  int image;
  bool check;
};

}  // namespace

// Until CreateCombo has filled the picture indices, ChannelIconIndex yields -1.
CChannelToolbar::CChannelToolbar() { std::fill(std::begin(m_nIconIndex), std::end(m_nIconIndex), -1); }

CChannelToolbar::~CChannelToolbar() = default;

// The order matters: PlaceButtons creates the slot that CreateCombo measures and covers. The font
// size is in tenths of a point, so 85 is 8.5 points; the list uses the same m_font.
BOOL CChannelToolbar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect borders, UINT id) {
  if (!CToolBar::CreateEx(parent, ctrlStyle, style, borders, id) || !LoadToolBar(kChannelToolbar)) return FALSE;
  m_font.CreatePointFont(85, "Toolbar Font");
  SetFont(&m_font);
  PlaceButtons();
  CreateCombo();
  return TRUE;
}

// The three fixed buttons, then the groups of the shown buttons; each group's separator
// stays when the group is empty.
void CChannelToolbar::PlaceButtons() {
  const std::vector<std::vector<std::pair<int, OptionalButton>>> groups = {
      {{m_bShowNTrodeProperties, {ID_NTRODE_PROPERTIES, 3, false}},
       {m_bShowChannelProperties, {ID_CHANNEL_PROPERTIES, 4, false}}},
      {{m_bShowPersist, {ID_PERSIST, 5, true}}},
      {{m_bShowToolTip, {ID_VIEW_TOOLTIP, 6, true}},
       {m_bShowContinuous, {ID_VIEW_CONTINUOUS, 7, true}},
       {m_bShowClassification, {ID_VIEW_CLASSIFICATION, 8, true}},
       {m_bShowProperties, {ID_HIDE_PROPERTIES, 9, true}}},
      {{m_bShowBroadcast, {ID_BROADCAST, 10, false}}},
  };
  std::vector<UINT> ids = {ID_NTRODE_SELECTION, ID_BACK, ID_NEXT};
  std::vector<OptionalButton> placed;
  for (size_t group = 0; group < groups.size(); ++group) {
    // Four groups always give three separators. With every flag off the bar has 3 + 3 = 6 entries,
    // with every flag on 3 + 3 + 8 = 14.
    if (group > 0) ids.push_back(ID_SEPARATOR);
    for (const auto& [shown, button] : groups[group]) {
      if (!shown) continue;
      ids.push_back(button.id);
      placed.push_back(button);
    }
  }
  SetButtons(ids.data(), int(ids.size()));
  // A second pass is needed because a button's index is known only once SetButtons has placed them
  // all. Picture numbers are given explicitly, so hiding one button does not shift the pictures of
  // those after it. Check buttons start pressed.
  for (const OptionalButton& button : placed) {
    const int index = CommandToIndex(button.id);
    SetButtonInfo(index, button.id, button.check ? TBBS_CHECKBOX | TBBS_CHECKED : TBBS_BUTTON, button.image);
  }
}

void CChannelToolbar::CreateCombo() {
  GetToolBarCtrl().SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
  const int dpi = GetWidget()->logicalDpiX();
  // For a separator the last argument is its width in pixels, not a picture. It scales with the
  // screen: 150 at 96 dpi, 225 at 144. GetItemRect must come afterwards to see this width.
  SetButtonInfo(0, ID_NTRODE_SELECTION, TBBS_SEPARATOR, kComboWidth * dpi / 96);
  CRect rect;
  GetItemRect(0, &rect);
  rect.top -= 1;
  // The height given to a drop-down list includes its opened part, so it is far taller than the
  // toolbar.
  rect.bottom = rect.top + kComboDroppedHeight;
  m_wndCombo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, rect, this,
                    ID_NTRODE_SELECTION);
  m_wndCombo.SetFont(&m_font);
  m_pImageList = std::make_unique<CImageList>();
  m_pImageList->Create(16, 16, ILC_COLOR24 | ILC_MASK, 30, 2);
  // The positions in kComboIcons are the ones ChannelIconIndex selects by, so the two must be
  // changed together.
  for (size_t i = 0; i < kComboIcons.size(); ++i) m_nIconIndex[i] = m_pImageList->Add(LibraryIcon(kComboIcons[i]));
  // The list is handed a plain pointer; m_pImageList keeps ownership and has to live as long as
  // the list shows pictures.
  m_wndCombo.SetImageList(m_pImageList.get());
}

// Appends a row. A data of -1 stands for the row number and an icon of -1 for the picture matching
// the channel; data is settled first because the picture depends on it. The third row added with
// both defaults gets data 2 and the picture of channel 2.
int CChannelToolbar::AddChannel(CString name, uint64_t data, int icon) {
  const int row = m_wndCombo.GetCount();
  if (row < 0) return -1;
  if (data == uint64_t(-1)) data = uint64_t(row);
  if (icon == -1) icon = ChannelIconIndex(data);
  COMBOBOXEXITEM item;
  item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
  item.iItem = row;
  item.pszText = name.c_str();
  item.iImage = icon;
  item.iSelectedImage = icon;
  item.lParam = LPARAM(data);
  const int added = m_wndCombo.InsertItem(&item);
  // A new row can make Next usable: the selected row may have been the last until now.
  SetButtonsState();
  return added;
}

void CChannelToolbar::ClearChannels() {
  m_wndCombo.ResetContent();
  SetButtonsState();
}

// A row out of range leaves the selection alone and returns uint64_t(-1). Otherwise the full
// 64-bit data comes back, unlike GetSelectedChannel, which keeps the low 32 bits.
uint64_t CChannelToolbar::SelectChannel(int row) {
  if (row < 0 || row >= m_wndCombo.GetCount()) return uint64_t(-1);
  m_wndCombo.SetCurSel(row);
  SetButtonsState();
  return uint64_t(m_wndCombo.GetItemData(row));
}

uint64_t CChannelToolbar::SelectItemData(int data) {
  for (int row = 0; row < m_wndCombo.GetCount(); ++row) {
    // Only the low 32 bits are compared, as a signed number, and the first match wins: stored data
    // 0x100000005 matches 5.
    if (int32_t(uint32_t(m_wndCombo.GetItemData(row))) != data) continue;
    m_wndCombo.SetCurSel(row);
    return uint64_t(int64_t(data));
  }
  return uint64_t(-1);
}

uint64_t CChannelToolbar::GetSelectedChannel() const {
  const int row = m_wndCombo.GetCurSel();
  if (row < 0) return uint64_t(-1);
  // The low 32 bits are sign-extended, so 0x80000000 comes back as 0xFFFFFFFF80000000.
  return uint64_t(int64_t(int32_t(uint32_t(m_wndCombo.GetItemData(row)))));
}

CString CChannelToolbar::GetSelectedChannelName() const {
  CString name;
  const int row = m_wndCombo.GetCurSel();
  if (row >= 0) m_wndCombo.GetLBText(row, name);
  return name;
}

// Stops at the last row instead of wrapping round; with nothing selected it starts at the first
// row.
void CChannelToolbar::IncrementChannel() {
  const int count = m_wndCombo.GetCount();
  const int row = m_wndCombo.GetCurSel();
  if (count <= 0) return;
  if (row < 0)
    m_wndCombo.SetCurSel(0);
  else if (row + 1 < count)
    m_wndCombo.SetCurSel(row + 1);
  SetButtonsState();
}

void CChannelToolbar::DecrementChannel() {
  const int row = m_wndCombo.GetCurSel();
  // Row 0 and no selection (-1) both stay as they are.
  if (row > 0) m_wndCombo.SetCurSel(row - 1);
  SetButtonsState();
}

void CChannelToolbar::ChangeChannel() {
  if (m_wndCombo.GetCurSel() >= 0 && m_wndCombo.GetCount() >= 2) SetButtonsState();
}

int CChannelToolbar::ChannelIconIndex(uint64_t channel) const {
  // A number that does not fit 32 bits is looked up as channel 0.
  const uint32_t chan = channel <= UINT32_MAX ? uint32_t(channel) : 0;
  const bool spikes = qzIsSpikeExtractionEnabled(chan);
  const bool continuous = qzIsContStreamEnabled(chan);
  uint32_t group = 0;
  // Group 0 means the channel is in no N-trode, and a failed query is treated the same way.
  if (qzGetChanNTrodeGroup(chan, &group) != 0) group = 0;
  const bool ntrode = group != 0;
  // Positions in the image list (kComboIcons).
  int position = 5;
  // Positions 2 to 5 are for single channels and 6 to 9 for N-trode members in the same order,
  // four further on. A channel of group 3 with spikes only gets 8, IDI_NTRODE_SPIKES.
  if (spikes && continuous)
    position = ntrode ? 6 : 2;
  else if (spikes)
    position = ntrode ? 8 : 4;
  else if (continuous)
    position = ntrode ? 7 : 3;
  else
    position = ntrode ? 9 : 5;
  return m_nIconIndex[position];
}

void CChannelToolbar::SetButtonsState() {
  CToolBarCtrl& buttons = GetToolBarCtrl();
  // All three go off first, so the early return for an empty or unselected list leaves them off.
  // With three rows, row 0 enables Next only, row 1 both and row 2 Back only; a single selected
  // row enables neither.
  buttons.EnableButton(ID_BACK, FALSE);
  buttons.EnableButton(ID_NEXT, FALSE);
  buttons.EnableButton(ID_NTRODE_PROPERTIES, FALSE);
  const int count = m_wndCombo.GetCount();
  const int row = m_wndCombo.GetCurSel();
  if (count <= 0 || row < 0) return;
  buttons.EnableButton(ID_NTRODE_PROPERTIES, TRUE);
  if (row != 0) buttons.EnableButton(ID_BACK, TRUE);
  if (row != count - 1) buttons.EnableButton(ID_NEXT, TRUE);
}

void CChannelToolbar::EnableChannelProperties(int on) {
  m_bChannelProperties = on;
  GetToolBarCtrl().EnableButton(ID_CHANNEL_PROPERTIES, on != 0);
  GetToolBarCtrl().EnableButton(ID_BROADCAST, on != 0);
}

void CChannelToolbar::ShowPressed(UINT id, int on) {
  const int index = CommandToIndex(id);
  // A button that was not placed has a negative index and is skipped, so the View methods may be
  // called for hidden buttons. The check style is passed again each time because the call sets the
  // whole style.
  if (index >= 0) SetButtonStyle(index, TBBS_CHECKBOX | (on ? TBBS_CHECKED : 0));
}

void CChannelToolbar::ViewPersist(int on) { ShowPressed(ID_PERSIST, on); }
void CChannelToolbar::ViewToolTip(int on) { ShowPressed(ID_VIEW_TOOLTIP, on); }
void CChannelToolbar::ViewContinuous(int on) { ShowPressed(ID_VIEW_CONTINUOUS, on); }
void CChannelToolbar::ViewClassification(int on) { ShowPressed(ID_VIEW_CLASSIFICATION, on); }
void CChannelToolbar::ViewProperties(int on) { ShowPressed(ID_HIDE_PROPERTIES, on); }

CString CChannelToolbar::OnToolTipText(UINT id) {
  // Id 0 has no text to look up; other texts are cut to 79 characters.
  if (id == 0) return CString();
  return LibraryString(id).Left(kToolTipChars);
}
