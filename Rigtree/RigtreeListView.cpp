/*
 * Shows one list at a time and keeps its rows, selection and look in step with reports from the
 * data thread. ShowList clears and fills the control; WM_USER makes OnUser drain the reader, whose
 * packets reach OnPacket and lead to a refresh, a changed cell or a new selection. User actions go
 * the other way: clicks and keys read the selected rows and broadcast them as packets. Every row
 * carries its identifier as item data, and selection, sorting and properties rely on it, because
 * row numbers change with each sort or refill.
 */
#include "Rigtree/RigtreeListView.h"

#include "Optiform/Optiform.h"
#include "Rigtree/RigtreeResource.h"
#include "Rigtree/RigtreeSettings.h"
#include "Rigtree/core/CategoryTree.h"
#include "Rigtree/core/ListFill.h"
#include "Rigtree/core/SettingsLists.h"
#include "instlib/app/OvoApp.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr COLORREF kHighlight = RGB(0, 120, 215);
constexpr COLORREF kHighlightText = RGB(255, 255, 255);
constexpr COLORREF kWindow = RGB(255, 255, 255);
constexpr COLORREF kWindowText = RGB(0, 0, 0);
constexpr int kCellMargin = 12;  // shortened cells keep 6 px free on each side

instlib::client::DrainRules ListDrainRules() {
  instlib::client::DrainRules rules;
  rules.readOnAfterOverrun = true;  // an overrun is not shown: the list reads on
  return rules;
}

}  // namespace

// The notifications are accepted from the one list control alone, told apart by its identifier.
BEGIN_MESSAGE_MAP(CRigtreeListView, CWnd)
  ON_MESSAGE(WM_USER, &CRigtreeListView::OnUser)
  ON_MESSAGE(WM_LIST_KEY_DONE, &CRigtreeListView::OnKeyDone)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_CONFIG_LIST, &CRigtreeListView::OnItemChanged)
  ON_NOTIFY(NM_CLICK, IDC_CONFIG_LIST, &CRigtreeListView::OnClick)
  ON_NOTIFY(NM_DBLCLK, IDC_CONFIG_LIST, &CRigtreeListView::OnDoubleClick)
  ON_NOTIFY(NM_RCLICK, IDC_CONFIG_LIST, &CRigtreeListView::OnRightClick)
  ON_NOTIFY(LVN_COLUMNCLICK, IDC_CONFIG_LIST, &CRigtreeListView::OnColumnClick)
  ON_NOTIFY(LVN_KEYDOWN, IDC_CONFIG_LIST, &CRigtreeListView::OnKeyDown)
  ON_NOTIFY(NM_CUSTOMDRAW, IDC_CONFIG_LIST, &CRigtreeListView::OnCustomDraw)
  ON_NOTIFY(LVN_BEGINDRAG, IDC_CONFIG_LIST, &CRigtreeListView::OnBeginDrag)
END_MESSAGE_MAP()

CRigtreeListView::CRigtreeListView()
    : m_reader(ListDrainRules()),
      m_refresh([this] { return SetTimer(kRefreshTimer, rigtree::kRefreshDelayMs) != 0; },
                [this] { KillTimer(kRefreshTimer); }, [this] { RefreshList(); }),
      m_pDialogs(std::make_unique<COptiformDialogs>(ReadBrowserSettings().cartType)) {
  // Done in the constructor, before ShowProperties can open a dialog.
  Optiform::Initialize(ProgramInstance());
}

CRigtreeListView::~CRigtreeListView() { StopMonitor(); }

BOOL CRigtreeListView::CreatePane(CWnd* splitter, UINT id) {
  if (!CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 100), splitter, id)) return FALSE;
  // LVS_SHOWSELALWAYS keeps the selected rows visible while the tree has the focus.
  if (!m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 300, 100), this, IDC_CONFIG_LIST))
    return FALSE;
  m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  return TRUE;
}

// The thread is given the window handle, so the pane must have been created before this call.
void CRigtreeListView::OnInitialUpdate() { m_dataThread.Start(m_hWnd, ProgramInstance()); }

void CRigtreeListView::StopMonitor() { m_dataThread.Stop(); }

void CRigtreeListView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // The first size message can arrive while CreatePane is still making the pane, before the list
  // exists.
  if (m_list.IsWindow()) m_list.MoveWindow(0, 0, cx, cy);
  if (CWnd* frame = TopLevelParent(this)) frame->PostMessage(WM_SAVE_PLACEMENT);
}

// ---- Filling ----

void CRigtreeListView::ClearList() {
  m_list.DeleteAllItems();
  while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
  // Fill uses this count as the index of the next column, so it has to start again from zero.
  m_nColumns = 0;
}

void CRigtreeListView::ShowList(int value) {
  ClearList();
  // Stored before the range check: after a value such as -1 the list is empty, and a later
  // RefreshList leaves it empty too.
  m_nValue = value;
  if (value < 0 || value > rigtree::kLastListKind) return;
  Fill(rigtree::BuildList(value, ReadBrowserSettings()));
}

void CRigtreeListView::Fill(const rigtree::ListContents& contents) {
  ++m_nFills;
  m_bSettingsList = contents.settings;
  for (const std::string& heading : contents.columns) m_list.InsertColumn(m_nColumns++, heading.c_str(), LVCFMT_LEFT);
  // A sort column left from a wider list shows no arrow: column 4 does not exist in a list of
  // three.
  if (m_nColumns > m_sort.column) ShowSortArrow();
  for (const rigtree::ListRow& row : contents.rows) {
    const int item = m_list.InsertItem(m_list.GetItemCount(), row.text.c_str());
    m_list.SetItemIcon(item, LoadIcon(UINT(row.icon)));
    m_list.SetItemData(item, row.id);
    // Cell 0 goes to column 1, since column 0 holds the row's text. With three columns, cells 0
    // and 1 are shown and further ones are dropped.
    for (std::size_t c = 0; c < row.cells.size() && int(c) + 1 < m_nColumns; ++c)
      m_list.SetItemText(item, int(c) + 1, row.cells[c].c_str());
  }
  // Incomplete contents keep the rows inserted so far but get no fitting, stored selection or
  // sorting.
  if (!contents.complete) return;
  if (m_list.GetView() == LV_VIEW_DETAILS) AutoSizeColumns();
  LoadChannelSelection();
  if (contents.sortAgain && m_sort.column != 0) SortRows();
}

// Each column takes the widest of its cells, its heading and 10 pixels. With cells fitted to 50
// and a heading to 58, column 0 becomes 58 wide, while column 1 becomes 62 because of the margin.
void CRigtreeListView::AutoSizeColumns() {
  for (int c = 0; c < m_nColumns; ++c) {
    m_list.SetColumnWidth(c, LVSCW_AUTOSIZE);
    // The cells are drawn with their margin, which the fitting does not know of.
    const int cells = m_list.GetColumnWidth(c) + (c > 0 ? kCellMargin : 0);
    m_list.SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
    m_list.SetColumnWidth(c, std::max({cells, m_list.GetColumnWidth(c), 10}));
  }
}

// The selections other programs broadcast last, as if they had just arrived.
void CRigtreeListView::LoadChannelSelection() {
  for (uint32_t p = 1; p <= 3; ++p) {
    // A processor that is not running is passed over; the others go through the same path as a
    // live selection packet.
    if (qzGetInstrumentState(p) != qzINSTRUMENT_RUNNING) continue;
    qzPKT_CHAN_SELECTION stored{};
    if (qzGetChanSelection(&stored, p, 0) == 0) ApplyChanSelection(&stored, sizeof stored);
  }
}

// Identifiers in row order: entry n belongs to row n, which is how ApplyToRows maps its result
// back to the list.
std::vector<uint32_t> CRigtreeListView::RowIds() const {
  std::vector<uint32_t> ids;
  for (int i = 0; i < m_list.GetItemCount(); ++i) ids.push_back(uint32_t(m_list.GetItemData(i)));
  return ids;
}

// ---- Reports ----

LRESULT CRigtreeListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Must be a named object that lives until the return; a temporary would end before the message
  // is handled.
  const UnsentRequestsOfMessage change;
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  TellUnsentRequestsAfter(*this, message, wParam);
  return result;
}

LRESULT CRigtreeListView::OnUser(WPARAM code, LPARAM) {
  if (code == 0) {
    m_reader.Drain(*this);
  } else if (code == 2) {
    if (CWnd* frame = TopLevelParent(this)) frame->PostMessage(WM_CLOSE);
  }
  // Runs after the drain and for every code, including those that have no action here.
  m_dataThread.ClearPending();
  return 0;
}

bool CRigtreeListView::OnPacket(const qzPKT_HEADER& packet) {
  // Packets without this bit in chid are ignored, though they still count as handled.
  if (!(packet.chid & 0x8000)) return true;
  switch (rigtree::RouteReport(packet.type)) {
    case rigtree::ReportAction::ScheduleRefresh: m_refresh.Schedule(); break;
    case rigtree::ReportAction::RefreshNow: RefreshList(); break;
    case rigtree::ReportAction::ApplySelection:
      // dlen counts 32-bit words after the header: a dlen of 10 means the header plus 40 bytes.
      ApplyChanSelection(&packet, qzPKT_HEADER_SIZE + std::size_t(packet.dlen) * 4);
      break;
    case rigtree::ReportAction::SpikeLength: UpdateGlobalSettingsCells(); break;
    case rigtree::ReportAction::FilterReport: {
      // Remembers the first selected row by its position, for RefreshList to select once the
      // delayed refresh runs. Without a selection the flag is cleared, so no old position is used.
      const int first = m_list.GetNextItem(-1, LVNI_SELECTED);
      m_bRestoreRow = first >= 0;
      m_nRestoreRow = std::max(first, 0);
      m_refresh.Schedule();
      break;
    }
    case rigtree::ReportAction::None: break;
  }
  return true;
}

void CRigtreeListView::OnTimer(UINT_PTR id) {
  if (id == kRefreshTimer) m_refresh.TimerFired();
  CWnd::OnTimer(id);
}

// Rewrites the cells of the single row in place, which spares a refill and leaves selection and
// scrolling alone.
void CRigtreeListView::UpdateGlobalSettingsCells() {
  if (m_nValue != rigtree::kGlobalSettings || m_list.GetItemCount() == 0) return;
  const std::vector<std::string> cells = rigtree::GlobalSettingsCells();
  for (std::size_t c = 0; c < cells.size(); ++c) m_list.SetItemText(0, int(c) + 1, cells[c].c_str());
}

// Everything worth keeping is read first, because ShowList deletes the rows. The order afterwards
// matters too: channels are selected again, then settings rows, then the scroll position and the
// remembered row.
void CRigtreeListView::RefreshList() {
  m_nTopRow = m_list.GetTopIndex();
  ReadSelection();
  // A copy is needed: filling applies the stored broadcasts, and that overwrites
  // m_selection.focus.
  const rigtree::ListSelection kept = m_selection;
  ShowList(m_nValue);
  if (!kept.ids.empty()) {
    const rigtree::Processors procs = rigtree::Processors::Read();
    // The packets are applied to this list alone and not sent, so a refresh causes no broadcast.
    for (const qzPKT_CHAN_SELECTION& packet : rigtree::BuildSelectionPackets(procs, kept.ids, kept.focus))
      ApplyChanSelection(&packet, sizeof packet);
  }
  // The rows of settings lists are selected again by their identifiers.
  const std::vector<uint32_t> ids = RowIds();
  for (uint32_t id : kept.ids)
    if (id > rigtree::kFirstSettingsId)
      for (std::size_t row = 0; row < ids.size(); ++row)
        if (ids[row] == id) m_list.SetItemState(int(row), LVIS_SELECTED, LVIS_SELECTED);
  const int count = m_list.GetItemCount();
  // Scrolls by showing the last row of the old page. With top row 10 and 20 rows a page that is
  // row 29; if just 25 rows are left it is row 24.
  if (count > 0) m_list.EnsureVisible(std::min(count - 1, m_list.GetCountPerPage() + m_nTopRow - 1), TRUE);
  if (m_bRestoreRow) {
    // Used once, so the next refresh does not force the same row again.
    m_bRestoreRow = false;
    if (m_nRestoreRow < count) m_list.SetItemState(m_nRestoreRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

// ---- Selection ----

void CRigtreeListView::ReadSelection() {
  m_selection.ids.clear();
  int first = -1, last = -1;
  for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED)) {
    m_selection.ids.push_back(uint32_t(m_list.GetItemData(i)));
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) {
    m_selection.focus = 0;
    return;
  }
  // The selection mark is where a range began, so the focus goes to the opposite end. Rows 3 to 7
  // marked at 3 give row 7; marked at 7 they give row 3.
  const int focusRow = first == m_list.GetSelectionMark() ? last : first;
  m_selection.focus = uint32_t(m_list.GetItemData(focusRow));
}

void CRigtreeListView::BroadcastChannelSelection(int mode) {
  // Reads the rows as they are now, replacing whatever a caller put into m_selection.
  ReadSelection();
  const rigtree::Processors procs = rigtree::Processors::Read();
  std::vector<qzPKT_CHAN_SELECTION> packets = rigtree::BuildSelectionPackets(procs, m_selection.ids, m_selection.focus);
  const unsigned instance = ProgramInstance();
  // Mode 0, used by clicks, keys and Select All, also moves the monitor channel; without packets
  // it stays where it was.
  if (mode == 0 && !packets.empty()) qzSetMonitorChan(m_selection.focus);  // outputs following the selection
  // A packet a full ring refused after the library's retries is told once this message
  // is handled (WindowProc).
  for (qzPKT_CHAN_SELECTION& packet : packets)
    mode == 0 ? qzSendLocalPacket(&packet.header, instance) : qzSendPacket(&packet.header, instance);
}

void CRigtreeListView::ApplyChanSelection(const void* packet, std::size_t size) {
  // The present focus goes in and the resulting one comes back through ApplyToRows.
  ApplyToRows(rigtree::ApplySelectionPacket(rigtree::Processors::Read(), RowIds(), m_selection.focus, packet, size));
}

void CRigtreeListView::ApplyToRows(const rigtree::AppliedSelection& applied) {
  for (std::size_t row = 0; row < applied.rows.size(); ++row) {
    if (applied.rows[row] == rigtree::RowChange::Select)
      m_list.SetItemState(int(row), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    else if (applied.rows[row] == rigtree::RowChange::Deselect)
      m_list.SetItemState(int(row), 0, LVIS_SELECTED);
  }
  m_selection.focus = applied.focus;
  // Comes last because each row selected above took the focus in turn, and one row holds it at a
  // time.
  if (applied.focusRow >= 0) m_list.SetItemState(applied.focusRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CRigtreeListView::SelectAll() {
  m_selection.ids.clear();
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    m_list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    m_selection.ids.push_back(uint32_t(m_list.GetItemData(i)));
  }
  // Rows of a settings list are selected but never broadcast from here.
  if (!m_bSettingsList) BroadcastChannelSelection(0);
}

void CRigtreeListView::OnItemChanged(NMHDR*, LRESULT* result) {
  // Posted, so the frame updates its button after the list has finished its change, not in the
  // middle of it.
  if (CWnd* frame = TopLevelParent(this)) frame->PostMessage(WM_UPDATE_COMMANDS);
  if (result) *result = 0;
}

void CRigtreeListView::OnClick(NMHDR* header, LRESULT* result) {
  const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
  // With Shift down a click sends nothing; OnKeyDone keeps the same rule.
  if (!m_bSettingsList && GetKeyState(VK_SHIFT) >= 0) {
    m_selection.focus = click->iItem >= 0 ? uint32_t(m_list.GetItemData(click->iItem)) : 0;
    BroadcastChannelSelection(0);
  }
  if (result) *result = 0;
}

// The pop-up menu at the cursor; its commands go to the main window.
void CRigtreeListView::OnRightClick(NMHDR*, LRESULT* result) {
  CMenu popup;
  popup.CreatePopupMenu();
  popup.AppendMenu(MF_STRING, ID_PROPERTIES_POPUP, "Properties");
  popup.AppendMenu(MF_STRING, ID_BROADCAST_SELECTIONS, "Broadcast Selections");
  CPoint at;
  GetCursorPos(&at);
  // The frame owns the menu, so its RunCommand gets the choice and sends it back to OnCommand
  // here.
  popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, TopLevelParent(this));
  if (result) *result = 0;
}

void CRigtreeListView::OnDoubleClick(NMHDR*, LRESULT* result) {
  ShowProperties();
  if (result) *result = 0;
}

// The list moves its selection after it told the key: the broadcast waits for that.
void CRigtreeListView::OnKeyDown(NMHDR*, LRESULT* result) {
  PostMessage(WM_LIST_KEY_DONE);
  if (result) *result = 0;
}

LRESULT CRigtreeListView::OnKeyDone(WPARAM, LPARAM) {
  if (!m_bSettingsList && GetKeyState(VK_SHIFT) >= 0) BroadcastChannelSelection(0);
  return 0;
}

BOOL CRigtreeListView::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_SELECT_ALL: SelectAll(); return TRUE;
    case ID_BROADCAST_CHANNEL_SELECTIONS:
    // Both commands use mode 1, which sends with qzSendPacket and leaves the monitor channel
    // alone.
    case ID_BROADCAST_SELECTIONS: BroadcastChannelSelection(1); return TRUE;
    case ID_PROPERTIES:
    case ID_PROPERTIES_POPUP: ShowProperties(); return TRUE;
    default: return CWnd::OnCommand(wParam, lParam);
  }
}

// ---- Sorting and drawing ----

void CRigtreeListView::OnColumnClick(NMHDR* header, LRESULT* result) {
  SortByColumn(reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
  if (result) *result = 0;
}

void CRigtreeListView::SortByColumn(int column) {
  m_sort.Click(column);
  SortRows();
}

void CRigtreeListView::ShowSortArrow() { m_list.SetSortArrow(m_sort.column, m_sort.ascending ? 1 : -1); }

void CRigtreeListView::SortRows() {
  ShowSortArrow();
  // Rows sort by the text of the sort column; their item data stays their identifier.
  struct Order {
    // The sort callback receives item data, not row numbers, so the texts are looked up by
    // identifier. Every row is entered before sorting, because at() throws for a missing key; rows
    // sharing an identifier would share the last one's text.
    std::unordered_map<uint32_t, std::string> texts;
    bool ascending;
  } order{{}, m_sort.ascending};
  for (int i = 0; i < m_list.GetItemCount(); ++i)
    order.texts[uint32_t(m_list.GetItemData(i))] = std::string(m_list.GetItemText(i, m_sort.column));
  m_list.SortItems(
      [](LPARAM a, LPARAM b, LPARAM data) {
        const auto& o = *reinterpret_cast<const Order*>(data);
        const int c = rigtree::CompareNatural(o.texts.at(uint32_t(a)), o.texts.at(uint32_t(b)));
        // Descending order just flips the sign: -1 becomes 1, and equal texts stay equal.
        return o.ascending ? c : -c;
      },
      DWORD_PTR(&order));
}

void CRigtreeListView::OnCustomDraw(NMHDR* header, LRESULT* result) {
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
  *result = CDRF_DODEFAULT;
  // Column 0, with its icon, is left to the list's own drawing.
  if (draw->iSubItem < 1 || !draw->nmcd.hdc) return;
  CDC& dc = *draw->nmcd.hdc;
  const int item = int(draw->nmcd.dwItemSpec);
  // In plain details the cells beyond column 0 stay white even when their row is selected.
  const bool highlighted = (draw->nmcd.uItemState & LVIS_SELECTED) && m_look == ListLook::FullRowDetails;
  const CRect cell = draw->nmcd.rc;
  dc.FillSolidRect(cell, highlighted ? kHighlight : kWindow);
  const CString text = m_list.GetItemText(item, draw->iSubItem);
  if (!text.IsEmpty()) {
    // Measures with the device context being drawn on, so the shortened text fits the font in use.
    const rigtree::ShortText shown = rigtree::ShortenText(
        std::string(text), cell.Width(), kCellMargin,
        [&dc](std::string_view t) { return int(dc.GetTextExtent(CString(std::string(t))).cx); });
    dc.SetTextColor(highlighted ? kHighlightText : kWindowText);
    dc.SetBkMode(TRANSPARENT);
    // A cell from 200 to 300 gets its text between 206 and 294.
    CRect inner(cell.left + kCellMargin / 2, cell.top, cell.right - kCellMargin / 2, cell.bottom);
    // DT_NOPREFIX shows an ampersand in a label as it is instead of underlining the next letter.
    dc.DrawText(CString(shown.text), &inner, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
  }
  *result = CDRF_SKIPDEFAULT;
}

void CRigtreeListView::SetLook(ListLook look) {
  // Kept apart from the control's view, because both details looks use LV_VIEW_DETAILS and differ
  // in the drawing alone.
  m_look = look;
  switch (look) {
    case ListLook::Icons: m_list.SetView(LV_VIEW_ICON); break;
    case ListLook::List: m_list.SetView(LV_VIEW_LIST); break;
    case ListLook::Details:
    case ListLook::FullRowDetails:
      m_list.SetView(LV_VIEW_DETAILS);
      AutoSizeColumns();
      break;
  }
  // Changing between the two details looks leaves the view the same, so the cells must be redrawn
  // explicitly.
  m_list.Invalidate();
}

// ---- Properties ----

void CRigtreeListView::ShowProperties() {
  // The choice is made from the rows selected at this moment; a refusal also travels as a choice,
  // and the opener shows its message.
  ReadSelection();
  const rigtree::DialogChoice choice = rigtree::ChooseDialog(m_selection.ids, ReadBrowserSettings(),
                                                             rigtree::InstanceFacts(&ReadSpikeSortingValue));
  if (m_pDialogs) m_pDialogs->Open(choice, this);
}
