/*
 * Keeps a list of units in step with the channel selection on the local ring. Outward, a click or
 * the key timer ends in BroadcastSelection, which takes a snapshot of the list with Rows and sends
 * the packets built from it. Inward, live and stored packets both pass through
 * ProcessPktChanSelection, which applies them to the list in one update. The derived view supplies
 * the meaning of a row through RowUnit, so each row's item data must be valid whenever the
 * selection is read.
 */
#include "ListenerView/UnitListFormView.h"

#include "instlib/app/OvoApp.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"

#include <QEvent>

namespace {

constexpr int kProgramSingle = 3;

}  // namespace

CUnitListFormView::CUnitListFormView(UINT templateId, UINT listId, int initialSortColumn)
    : CListenerFormView(templateId), m_sort{initialSortColumn}, m_nListId(listId) {}

BOOL CUnitListFormView::CreateList(DWORD style) {
  CRect client;
  GetClientRect(&client);
  return m_list.Create(style | WS_CHILD | WS_VISIBLE | LVS_REPORT, client, this, m_nListId);
}

// The vector has one entry per list row in list order, so an index into it is also a list row;
// ProcessPktChanSelection relies on this.
std::vector<listener::UnitRow> CUnitListFormView::Rows() const {
  std::vector<listener::UnitRow> rows;
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    listener::UnitRow row = RowUnit(m_list.GetItemData(i));
    row.selected = m_list.GetItemState(i, LVIS_SELECTED) != 0;
    rows.push_back(row);
  }
  return rows;
}

void CUnitListFormView::BroadcastSelection(uint32_t channel) {
  const std::vector<listener::UnitRow> rows = Rows();
  int selected = 0;
  // This counts the selected rows of all instruments, including those that are not running and get
  // no packet.
  for (const listener::UnitRow& row : rows) selected += row.selected;
  auto packets = listener::BuildUnitSelectionPackets(rows, channel, m_numbering);
  SetStatusText(listener::SelectedUnitsText(selected));
  qzSetMonitorChan(channel, 0);
  for (qzPKT_CHAN_SELECTION& packet : packets) qzSendLocalPacket(&packet.header, 0);
}

void CUnitListFormView::SendSelectionOfCaret() {
  const int first = m_list.GetNextItem(-1, LVNI_SELECTED);
  int last = first;
  // With nothing selected, first is -1, the loop does not run, and the selection is announced with
  // channel 0.
  for (int i = first; i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED)) last = i;
  const int row = listener::CaretRow(first, last, m_list.GetSelectionMark());
  BroadcastSelection(row >= 0 ? RowUnit(m_list.GetItemData(row)).channel : 0);
}

void CUnitListFormView::ShowStoredSelection() {
  for (uint32_t instrument = 1; instrument <= listener::kSelectionInstruments; ++instrument) {
    if (!m_numbering.IsRunning(instrument)) continue;
    qzPKT_CHAN_SELECTION stored{};
    // A stored selection takes the same path as a live packet; an instrument whose selection
    // cannot be read leaves the list as it is.
    if (qzGetChanSelection(&stored, instrument, 0) == 0) ProcessPktChanSelection(&stored.header);
  }
}

void CUnitListFormView::ProcessPktChanSelection(const qzPKT_HEADER* packet) {
  // The header gives the payload length in 4-byte words, so a dlen of 4 means 16 bytes after the
  // header.
  const std::size_t size = qzPKT_HEADER_SIZE + 4u * packet->dlen;
  const listener::SelectionMirror mirror = listener::MirrorUnitSelection(packet, size, Rows(), m_numbering);
  // One update of the list, however many rows the packet names. Without a focus of its
  // own, the focus goes to the last row it selects.
  std::vector<CListCtrl::ItemSelection> rows;
  rows.reserve(mirror.changes.size());
  int focus = mirror.focusRow;
  for (const auto& change : mirror.changes) {
    rows.push_back({change.row, change.selected});
    // Later selected rows overwrite earlier ones, which leaves the last. The test is on the
    // mirror's own focus row, since the local one changes in this loop.
    if (mirror.focusRow < 0 && change.selected) focus = change.row;
  }
  m_list.SetItemsSelected(rows, focus);
  m_list.UpdateWindow();
}

std::tm CUnitListFormView::Now() const {
  if (m_now) return m_now();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// The other option is cleared even when this one is being switched off, so a second call leaves
// both off.
void CUnitListFormView::ToggleAllUnits() {
  m_options.unclassifiedUnits = false;
  m_options.allUnits = !m_options.allUnits;
}

void CUnitListFormView::ToggleUnclassifiedUnits() {
  m_options.allUnits = false;
  m_options.unclassifiedUnits = !m_options.unclassifiedUnits;
}

void CUnitListFormView::OnColumnClick(int column) {
  // The click is recorded before the comparison is looked up, so a column that does not sort still
  // becomes the sorted one, and the next click on another column starts at direction +1.
  m_sort.Click(column);
  // Going through LPARAM keeps the sign, so a direction of -1 reaches the comparison as -1.
  if (PFNLVCOMPARE compare = ColumnCompare(column)) m_list.SortItems(compare, DWORD_PTR(LPARAM(m_sort.direction)));
}

void CUnitListFormView::OnRowDoubleClick(int item) {
  if (item < 0) return;
  // Single attaches to the instance this program works on.
  const COvoApp* app = GetOvoApp();
  LaunchProgram(kProgramSingle, RowUnit(m_list.GetItemData(item)).channel, qzLAUNCH_NORMAL, app ? app->GetInstance() : 0);
}

LRESULT CUnitListFormView::OnListNotify(NMHDR* header) {
  switch (header->code) {
    case NM_CLICK: {
      const int item = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
      // A click beside the rows has item -1 and is announced without a focused channel.
      BroadcastSelection(item >= 0 ? RowUnit(m_list.GetItemData(item)).channel : 0);
      break;
    }
    case NM_DBLCLK: OnRowDoubleClick(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem); break;
    case LVN_KEYDOWN:
      m_keys.OnKey();
      // Setting the timer again under the same id restarts its interval, so a held arrow key puts
      // the announcement off until the keys rest.
      SetTimer(listener::kKeyTimerId, listener::kKeyTimerMs);
      break;
    case LVN_COLUMNCLICK: OnColumnClick(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem); break;
    case NM_CUSTOMDRAW: {
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
      if (draw->nmcd.dwDrawStage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM) || DrawnColumn() < 0 ||
          draw->iSubItem != DrawnColumn())
        return CDRF_DODEFAULT;
      DrawCell(draw);
      // Tells the list not to draw its own text over the cell just drawn.
      return CDRF_SKIPDEFAULT;
    }
    default: break;
  }
  return 0;
}

LRESULT CUnitListFormView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->idFrom == m_nListId) return OnListNotify(header);
  }
  return CListenerFormView::WindowProc(message, wParam, lParam);
}

void CUnitListFormView::OnTimer(UINT_PTR id) {
  if (id != listener::kKeyTimerId) return CListenerFormView::OnTimer(id);
  // While Shift is down (a negative key state) the timer keeps running, so a range still being
  // extended is not announced yet.
  if (!m_keys.OnTick(GetKeyState(VK_SHIFT) < 0)) return;
  KillTimer(listener::kKeyTimerId);
  SendSelectionOfCaret();
}

bool CUnitListFormView::OnWidgetEvent(QEvent* event) {
  if (event->type() == QEvent::Show) {
    CRect client;
    GetClientRect(&client);
    // OnSize skips the layout while the view is hidden, so the current size is sent again here.
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELONG(WORD(client.Width()), WORD(client.Height())));
  }
  return CListenerFormView::OnWidgetEvent(event);
}

void CUnitListFormView::OnSize(UINT type, int cx, int cy) {
  CListenerFormView::OnSize(type, cx, cy);
  if (type == SIZE_MINIMIZED || !IsWindowVisible() || !m_list.GetSafeHwnd()) return;
  CRect place;
  m_list.GetWindowRect(&place);
  CPoint corner(place.left, place.top);
  ScreenToClient(&corner);
  // The list keeps its top left corner and stretches to the right and bottom edges. With the
  // corner at (0, 40), a client area of 300 x 200 gives a list of 300 x 160; a height of 30 gives
  // 0 rather than -10.
  m_list.MoveWindow(corner.x, corner.y, std::max(0, cx - corner.x), std::max(0, cy - corner.y));
}
