/*
 * Runs the grid window: it creates the cells, lays them out from the model, and turns menu
 * commands, keys and mouse events into changes of that model. The model holds labels, positions
 * and selection; after a change SyncCells copies labels and selection into the cells, and
 * RepositionCells recomputes their rectangles. Selection keys are turned into command ids and take
 * the same path through OnCommand as the menu. Map loads end in AfterMapLoaded, which brings the
 * cells into line with the new map. cells_ and rects_ are indexed like the model, from 0, while
 * channels count from 1, and a cell pointer may be null where the default map has no cell.
 */
#include "ChannelGrid/GridOwner.h"

#include "ChannelGrid/GridResource.h"
#include "ChannelGrid/GridToolPictures.h"
#include "ChannelGrid/MapInfoDialog.h"
#include "ChannelGrid/core/MapLoader.h"
#include "ChannelGrid/core/SelectionPackets.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzGetters.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzSetters.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/WindowClass.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

#include <cstring>
#include <utility>

namespace grid {
namespace {

constexpr int kSingleProgram = 3;
constexpr int kWindowColour = 5;
// The label band needs this much room in the second cell before the title may grow.
constexpr int kTitleGrowthMinWidth = 9;

struct FontSpec {
  int height, width;
  const char* face;
};
// Entries 0 to 6 are the label sizes that ChangeTitleSize steps through, smallest first; entry 7
// is the value font. Reordering them changes what labelFontLevel and kValueFont select.
constexpr FontSpec kFonts[GridOwner::kFontCount] = {
    {-6, -6, "FrameFont"}, {-8, -6, "FrameFont"}, {-10, -8, "FrameFont"}, {-12, -8, "FrameFont"},
    {-14, -8, "FrameFont"}, {-16, -8, "Arial"},    {-18, -8, "Arial"},     {-18, -8, "Arial"},
};

// A text of a box as one line of a log.
std::string OneLine(const std::string& text) {
  // A run of line breaks becomes one space, written at the last break of the run: "a\r\n\r\nb"
  // gives "a b". A break at the very end leaves a trailing space.
  std::string line;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\r' && text[k] != '\n')
      line += text[k];
    else if (k + 1 == text.size() || (text[k + 1] != '\r' && text[k + 1] != '\n'))
      line += ' ';
  }
  return line;
}

// The top-level window the grid lies in: the program's main window.
CWnd* MainWindowOf(CWnd& window) {
  CWnd* top = &window;
  while (CWnd* parent = top->GetParent()) top = parent;
  return top;
}

}  // namespace

GridOwner::GridOwner(const COvoProfile& profile, GridChannels channels)
    : InstanceMapHost(profile), profile_(profile), model_(std::move(channels)) {
  // Both vectors get their full size here, so they can be indexed by any model index before a cell
  // exists; the cells themselves start as null pointers.
  cells_.resize(model_.Count());
  rects_.resize(model_.Count());
}

// The windows are destroyed while the cell objects, the fonts and the model they refer to still
// exist.
GridOwner::~GridOwner() {
  for (auto& cell : cells_)
    if (cell && cell->GetSafeHwnd()) cell->DestroyWindow();
}

BOOL GridOwner::Create(CWnd* parent, const CRect& rect, UINT id) {
  return CreateEx(0, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

BOOL GridOwner::PreCreateWindow(CREATESTRUCT& cs) {
  static const char* className = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
  cs.lpszClass = className;
  cs.style &= ~WS_BORDER;
  return className != nullptr;
}

// The order matters. Fonts come before the cells that point at them, and the cells exist before
// SyncCells marks the stored selection in them. The stored map comes last, replacing the default
// one the cells were made from.
int GridOwner::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  // Cells drawing as data arrives change many at a time: shown together, not one by one.
  ShowChildrenAsOnePicture();
  CreateFonts();
  labelFontLevel = 0;
  CreateCells();
  LoadStoredSelection(model_);
  SyncCells();
  magnifier_.Create(this);
  popupLabel_.Create(CPoint(0, 0), this, display::CPopupText::kInsideParent, 0);
  LoadMapFromSettings();
  // Set only after the stored map is loaded, so that AfterMapLoaded does not replace the stored
  // selection with the home channel or broadcast it during creation.
  created = true;
  return 0;
}

void GridOwner::CreateFonts() {
  for (int n = 0; n < kFontCount; ++n)
    fonts_[size_t(n)].CreateFont(kFonts[n].height, kFonts[n].width, 0, 0, 100, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0,
                                 kFonts[n].face);
  // The magnifier stays at the largest label font; ChangeTitleSize changes the cells only.
  magnifier_.labelFont = &fonts_[kLargestLabelFont];
  magnifier_.valueFont = &fonts_[kValueFont];
}

// Cells are made from the default map, without renaming and without announcing it through the
// loader. A map loaded later moves these cells but creates no new ones.
void GridOwner::CreateCells() {
  int mode = kRenameNever;
  grid::LoadDefaultMap(model_, *this, mode, false);
  if (AnnouncesDefaultGridAtCreation()) SendMapPacket(kStandardMapPath);
  // The rectangles must be filled in first, as each cell is created at rects_[index].
  LayoutCells();
  for (uint32_t index = 0; index < model_.Count(); ++index) {
    // The entry stays null here, which is why loops over the cells test the pointer.
    if (!model_.HasCell(index)) continue;
    auto cell = std::make_unique<GridCell>();
    cell->Create(this, index + 1, rects_[index]);
    cell->SetWindowText(model_.channels().labels[index].c_str());
    cell->labelFont = &fonts_[0];
    cell->valueFont = &fonts_[kValueFont];
    cells_[index] = std::move(cell);
  }
}

void GridOwner::LayoutCells() {
  CRect client;
  GetClientRect(&client);
  for (uint32_t index = 0; index < model_.Count(); ++index) {
    // The sizes are clamped at 0 before the cast to unsigned, where a width of -1 would otherwise
    // become 4294967295.
    const grid::CellRect r = LayoutCell(model_.PositionOf(index), model_.extent, uint32_t(std::max(0, client.Width())),
                                        uint32_t(std::max(0, client.Height())));
    rects_[index] = CRect(r.left, r.top, r.right, r.bottom);
  }
}

void GridOwner::RepositionCells() {
  LayoutCells();
  // Without a window only the rectangles are refreshed.
  if (!GetSafeHwnd()) return;
  for (uint32_t index = 0; index < model_.Count(); ++index) {
    GridCell* cell = Cell(index);
    if (!cell) continue;
    cell->MoveWindow(rects_[index]);
    cell->Invalidate();
  }
  if (magnifier_.GetSafeHwnd()) magnifier_.Invalidate();
}

LRESULT GridOwner::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Declared before the message is handled and alive until the return, so it spans both the
  // handler and TellUnsentRequests.
  const UnsentRequestsOfMessage change;
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  TellUnsentRequests(message, wParam);
  return result;
}

void GridOwner::TellUnsentRequests(UINT message, WPARAM wParam) {
  // ShowStoredValues is virtual and called through the lambda, so a derived program's controls are
  // restored too.
  TellUnsentRequestsAfter(*this, message, wParam, {.showStoredValues = [this] { ShowStoredValues(); }});
}

// A label the map renamed in the cells before the instrument took it goes back too.
void GridOwner::ShowStoredValues() {
  std::vector<std::string>& labels = model_.channels().labels;
  for (uint32_t chan = 1; chan <= labels.size(); ++chan) {
    // One byte longer than the 16 characters copied, and the length is bounded by strnlen, so a
    // label that fills all 16 is taken whole. Where the call fails, the model keeps its present
    // label.
    char label[17] = {};
    if (qzGetChanLabel(chan, label, nullptr, nullptr, 0) == qzRESULT_OK)
      labels[chan - 1].assign(label, strnlen(label, 16));
  }
  SyncCells();
}

// Makes each cell's caption and selected flag equal to the model's. Only differences are written,
// so a cell whose selection did not change is not invalidated for it.
void GridOwner::SyncCells() {
  for (uint32_t index = 0; index < model_.Count(); ++index) {
    GridCell* cell = Cell(index);
    if (!cell) continue;
    const CString label = model_.channels().labels[index].c_str();
    if (cell->GetWindowText() != label) cell->SetWindowText(label);
    if (cell->selected != model_.IsSelected(index)) {
      cell->selected = model_.IsSelected(index);
      cell->Invalidate();
    }
  }
}

void GridOwner::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RepositionCells();
}

void GridOwner::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(client, GetSysColor(kWindowColour));
}

// Maps.

void GridOwner::AfterMapLoaded() {
  // Once the window is fully created, a new map restarts the selection at the model's home channel
  // and tells the other programs. This comes before SyncCells so that the cells show the new
  // selection.
  if (created && model_.selectionOn) {
    model_.Select(model_.home);
    BroadcastSelection(Ring::Local);
  }
  SyncCells();
  RepositionCells();
}

void GridOwner::LoadDefaultMap(int mode, bool announce) {
  grid::LoadDefaultMap(model_, *this, mode, announce);
  AfterMapLoaded();
}

void GridOwner::LoadMapFile(const std::string& path, int mode, bool announce) {
  grid::LoadMapFile(model_, *this, path, mode, announce);
  AfterMapLoaded();
}

void GridOwner::LoadMapFromSettings() {
  const std::string stored = StoredMapPath();
  // In both cases the default map loaded by CreateCells simply stays.
  if (stored == "N/A" || stored == kStandardMapPath) return;
  LoadStoredMap(model_, *this, stored);
  // The selection the window sends with the map it had is no change of its operator's.
  const qzRepeatedRequests again;
  AfterMapLoaded();
}

void GridOwner::OnMapFilePacket(const std::string& name) {
  // If the loader does not take the map, neither the cells nor the selection are touched.
  if (!LoadAnnouncedMap(model_, *this, name)) return;
  // Another program announced the map: nobody here changed the selection sent with it.
  const qzRepeatedRequests again;
  AfterMapLoaded();
}

void GridOwner::ShowMapfileInfo() {
  CMapInfo dialog(this, model_.mapPath.c_str(), model_.mapDescription.c_str());
  dialog.DoModal();
}

bool GridOwner::AskYesNo(const std::string& text, const std::string& caption) {
  if (unattended) {
    LogUnattended(caption + ": \"" + OneLine(text) +
                  "\" answered No without asking, as nobody attends this run: the electrode names stay as they are");
    return false;
  }
  // Any result other than Yes, such as a closed box, counts as No.
  return MessageBox(text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void GridOwner::ShowError(const std::string& text, const std::string& caption) {
  if (unattended) {
    LogUnattended(caption + ": " + OneLine(text));
    return;
  }
  MessageBox(text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// Selection.

void GridOwner::BroadcastSelection(Ring ring) { grid::BroadcastSelection(model_, ring); }

void GridOwner::OnChanSelection(const void* packet, std::size_t size) {
  // A received selection is shown but not broadcast again, so it does not echo between programs.
  if (ApplySelectionPacket(model_, packet, size)) SyncCells();
}

// Returns true when the id is a selection command, even if nothing changed; OnCommand then looks
// no further.
bool GridOwner::HandleSelectionCommand(UINT id) {
  struct Move {
    UINT id;
    int dx, dy;
    bool extend;
  };
  // Up is +1 in y and down is -1, the reverse of window coordinates. The extend flag marks the
  // Shift variants.
  static constexpr Move kMoves[] = {
      {ID_SELECT_UP, 0, 1, false},   {ID_SELECT_DOWN, 0, -1, false}, {ID_SELECT_LEFT, -1, 0, false},
      {ID_SELECT_RIGHT, 1, 0, false}, {ID_EXTEND_UP, 0, 1, true},     {ID_EXTEND_DOWN, 0, -1, true},
      {ID_EXTEND_LEFT, -1, 0, true},  {ID_EXTEND_RIGHT, 1, 0, true},
  };
  for (const Move& move : kMoves) {
    if (move.id != id) continue;
    // Only a move that changed something is broadcast, but the cells are synchronised either way.
    if (model_.MoveSelection(move.dx, move.dy, move.extend)) BroadcastSelection(Ring::Local);
    SyncCells();
    return true;
  }
  switch (id) {
    case ID_SELECT_ALL:
    case ID_EDIT_SELECT_ALL:
      // With selection off the command is used up without effect.
      if (!model_.selectionOn) return true;
      model_.SelectAll();
      BroadcastSelection(Ring::Local);
      break;
    case ID_CHANNEL_SELECTION:
      model_.ToggleSelection();
      BroadcastSelection(Ring::Local);
      // Moves and invalidates all cells, so they are redrawn even where their selected flag did
      // not change.
      RepositionCells();
      break;
    case ID_BROADCAST_SELECTION:
    case ID_BROADCAST_SELECTION_TOOL:
      BroadcastSelection(Ring::Global);
      RepositionCells();
      break;
    default:
      return false;
  }
  SyncCells();
  return true;
}

bool GridOwner::HandleSelectionKey(UINT key) {
  // GetKeyState reports a key that is down in its high bit, which makes the value negative.
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  UINT command = 0;
  switch (key) {
    case VK_UP:
      command = shift ? ID_EXTEND_UP : ID_SELECT_UP;
      break;
    case VK_DOWN:
      command = shift ? ID_EXTEND_DOWN : ID_SELECT_DOWN;
      break;
    case VK_LEFT:
      command = shift ? ID_EXTEND_LEFT : ID_SELECT_LEFT;
      break;
    case VK_RIGHT:
      command = shift ? ID_EXTEND_RIGHT : ID_SELECT_RIGHT;
      break;
    case 'A':
      // A plain A leaves the command at 0, so the key goes on to the default handling.
      if (GetKeyState(VK_CONTROL) < 0) command = ID_EDIT_SELECT_ALL;
      break;
    default:
      break;
  }
  if (command == 0) return false;
  // OnCommand is virtual, so a derived program sees a key just as it sees the menu item.
  OnCommand(MAKEWPARAM(command, 0), 0);
  return true;
}

void GridOwner::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // Pressing Shift starts the extension before any arrow key arrives that extends it. Messages
  // with a repeat count above 1 do not start it anew.
  if (key == VK_SHIFT && repeat <= 1) model_.StartExtension();
  if (HandleSelectionKey(key)) return;
  CWnd::OnKeyDown(key, repeat, flags);
}

bool GridOwner::OnWidgetEvent(QEvent* event) {
  if (event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Letting go of Shift broadcasts the selection as it now stands. Qt also reports releases
    // while a held key repeats, and these are left out.
    if (key->key() == Qt::Key_Shift && !key->isAutoRepeat()) BroadcastSelection(Ring::Local);
  } else if (event->type() == QEvent::ContextMenu) {
    const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
    // The items sit in submenu 0 of the returned menu, which has to outlive the tracking call.
    std::unique_ptr<CMenu> menu = BuildContextMenu(CPoint(at.x(), at.y()));
    // Owned by the main window, whose frame hands the view its commands and then shows
    // the tool bar's checks as they became.
    menu->GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), MainWindowOf(*this));
    return true;
  }
  return CWnd::OnWidgetEvent(event);
}

// Commands.

void GridOwner::ToggleMagnify() {
  // Magnifying and popup labels exclude each other: switching either one on switches the other
  // off.
  magnify = !magnify;
  if (magnify)
    popupLabels = false;
  else
    magnifier_.HidePopup();
}

void GridOwner::TogglePopupLabels() {
  popupLabels = !popupLabels;
  if (popupLabels) {
    magnify = false;
    magnifier_.HidePopup();
  }
}

// Only the sign of the step counts: above 0 goes one font up, anything else one down, held within
// 0 and 6.
void GridOwner::ChangeTitleSize(int step) {
  if (step > 0) {
    // The second cell, index 1, stands for the whole grid. At 57 wide it leaves 57 - 48 = 9 and is
    // still too narrow; at 58 the title may grow. A grid with fewer than two channels counts as
    // narrow.
    const bool narrow =
        model_.Count() < 2 || rects_[1].right - rects_[1].left - GridCell::kLabelMinWidth <= kTitleGrowthMinWidth;
    if (narrow && !titleGrowsAtAnyWidth) return;
    labelFontLevel = std::min(labelFontLevel + 1, kLargestLabelFont);
  } else {
    labelFontLevel = std::max(labelFontLevel - 1, 0);
  }
  for (auto& cell : cells_)
    if (cell) cell->labelFont = &fonts_[size_t(labelFontLevel)];
  Invalidate();
  for (auto& cell : cells_)
    if (cell) cell->Invalidate();
}

BOOL GridOwner::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Selection commands are tried first; ids that neither they nor the switch below know go to the
  // base class.
  if (HandleSelectionCommand(id)) return TRUE;
  switch (id) {
    case ID_LOAD_MAPFILE:
    case ID_LOAD_MAPFILE_TOOL: {
      CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST,
                         "CMP-Files (*.cmp)|*.cmp|All Files (*.*)|*.*||", this);
      // A map chosen by the operator may ask about renaming and is announced, unlike the default
      // map at creation. A cancelled dialog changes nothing.
      if (dialog.DoModal() == IDOK) LoadMapFile(std::string(dialog.GetPathName().GetString()), kRenameAsk, true);
      return TRUE;
    }
    case ID_LOAD_DEFAULT_MAPFILE:
    case ID_LOAD_DEFAULT_MAPFILE_TOOL:
      LoadDefaultMap(kRenameAsk, true);
      return TRUE;
    case ID_MAPFILE_INFO:
    case ID_MAPFILE_INFO_TOOL:
      ShowMapfileInfo();
      return TRUE;
    case ID_OPEN_NEURAL_CHANNEL:
      OpenNeuralChannel();
      return TRUE;
    case ID_REFRESH_SCREEN:
      Invalidate();
      return TRUE;
    case ID_MAGNIFY:
    case ID_MAGNIFY_TOOL:
      ToggleMagnify();
      return TRUE;
    case ID_POPUP_LABELS:
      TogglePopupLabels();
      return TRUE;
    case ID_TITLE_LARGER:
      ChangeTitleSize(+1);
      return TRUE;
    case ID_TITLE_SMALLER:
      ChangeTitleSize(-1);
      return TRUE;
    case ID_HOLD:
      // Cells skip their painting while hold is set, so the invalidation matters most when it is
      // released: each cell then draws its current state.
      hold = !hold;
      for (auto& cell : cells_)
        if (cell) cell->Invalidate();
      return TRUE;
    default:
      return CWnd::OnCommand(wParam, lParam);
  }
}

std::unique_ptr<CMenu> GridOwner::BuildContextMenu(CPoint screenPoint) {
  // Kept because the chosen command arrives later without a position; CellsAtMenuPoint reads it
  // then.
  menuPoint_ = screenPoint;
  auto popup = std::make_unique<CMenu>();
  popup->CreatePopupMenu();
  // Offered only with selection off, when the cell under the menu point decides which channel
  // opens.
  if (!model_.selectionOn) {
    popup->AppendMenu(MF_STRING, ID_OPEN_NEURAL_CHANNEL, "Open Neural Channel...");
    popup->AppendMenu(MF_SEPARATOR);
  }
  popup->AppendMenu(MF_STRING, ID_LOAD_MAPFILE, "Load Mapfile...");
  popup->AppendMenu(MF_STRING, ID_LOAD_DEFAULT_MAPFILE, "Load Default Mapfile");
  popup->AppendMenu(MF_STRING, ID_MAPFILE_INFO, "Mapfile Information...");
  popup->AppendMenu(MF_SEPARATOR);
  popup->AppendMenu(MF_STRING, ID_CHANNEL_SELECTION, "Channel Selection");
  popup->AppendMenu(MF_STRING, ID_SELECT_ALL, "Select &All");
  popup->AppendMenu(MF_STRING, ID_BROADCAST_SELECTION, "Broadcast Channel Selection");
  popup->AppendMenu(MF_SEPARATOR);
  popup->AppendMenu(MF_STRING, ID_POPUP_LABELS, "Show Popup Labels");
  popup->AppendMenu(MF_STRING, ID_MAGNIFY, "Magnify Current Channel");
  popup->AppendMenu(MF_STRING, ID_REFRESH_SCREEN, "Refresh Screen");
  // Programs add their items after the shared ones and before the marks are set below.
  AppendProgramMenuItems(*popup);
  popup->CheckMenuItem(ID_CHANNEL_SELECTION, model_.selectionOn ? MF_CHECKED : MF_UNCHECKED);
  popup->CheckMenuItem(ID_POPUP_LABELS, popupLabels ? MF_CHECKED : MF_UNCHECKED);
  popup->CheckMenuItem(ID_MAGNIFY, !popupLabels && magnify ? MF_CHECKED : MF_UNCHECKED);
  // The map and broadcast items show their tool-bar pictures, ticked or not.
  for (const auto& [id, tool] :
       {std::pair{ID_LOAD_MAPFILE, GridTool::OpenMap}, std::pair{ID_LOAD_DEFAULT_MAPFILE, GridTool::DefaultMap},
        std::pair{ID_MAPFILE_INFO, GridTool::MapInfo}, std::pair{ID_BROADCAST_SELECTION, GridTool::Broadcast}})
    popup->SetMenuItemBitmaps(id, MF_BYCOMMAND, GridToolPicture(tool), GridToolPicture(tool));
  // The items are wrapped in an outer menu as its only entry. The popup is moved into it, so marks
  // and pictures must be set before this point.
  auto menu = std::make_unique<CMenu>();
  menu->CreatePopupMenu();
  menu->AppendMenu(MF_POPUP, std::move(popup), "");
  return menu;
}

// Single.

void GridOwner::LaunchSingle(uint32_t channel) {
  // An empty folder leaves finding the program to LaunchProgram; otherwise the given folder is
  // passed along.
  if (programFolder.empty())
    LaunchProgram(kSingleProgram, channel, qzLAUNCH_NORMAL, profile_.GetInstance());
  else
    LaunchProgramFrom(programFolder, kSingleProgram, channel, qzLAUNCH_NORMAL, profile_.GetInstance());
}

// Besides launching the program this makes the channel the monitored one, which LaunchSingle alone
// does not do.
void GridOwner::StartSingle(uint32_t channel) {
  LaunchSingle(channel);
  qzSetMonitorChan(channel, 0);
}

// Finds the existing cells whose rectangle holds the menu point, in rising index order. The
// rectangles are relative to the grid and the point is in screen coordinates, so both corners are
// converted first. The right and bottom edges do not belong to a rectangle.
std::vector<uint32_t> GridOwner::CellsAtMenuPoint() const {
  std::vector<uint32_t> found;
  for (uint32_t index = 0; index < model_.Count(); ++index) {
    if (!cells_[index]) continue;
    CPoint topLeft = rects_[index].TopLeft(), bottomRight = rects_[index].BottomRight();
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    if (CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y).PtInRect(menuPoint_)) found.push_back(index);
  }
  return found;
}

void GridOwner::OpenNeuralChannel() {
  if (!model_.selectionOn) {
    const std::vector<uint32_t> under = CellsAtMenuPoint();
    // If several cells overlap there, the lowest index wins; index 0 starts channel 1.
    if (!under.empty()) StartSingle(under.front() + 1);
    return;
  }
  // With selection on, the menu point plays no part and each selected channel is started in turn.
  for (uint32_t channel : model_.SelectedChannels()) StartSingle(channel);
}

// Cells.

void GridOwner::OnCellMouseMove(GridCell& cell, CPoint point) {
  // Capture keeps the moves coming to this cell after the pointer has left it, which is how the
  // test at the end can notice that. A capture held by another window is not taken away.
  if (!GetCapture()) cell.SetCapture();
  CPoint screen = point;
  cell.ClientToScreen(&screen);
  const uint32_t index = cell.channel - 1;
  if (magnify && Magnifies(cell)) {
    magnifier_.SetWindowPos(nullptr, screen.x, screen.y, kMagnifiedSize, kMagnifiedSize, SWP_NOZORDER | SWP_NOACTIVATE);
    // The magnifier takes on the cell's channel, state, label and content before ShowPopup,
    // because that call paints at once.
    magnifier_.channel = cell.channel;
    magnifier_.selected = cell.selected;
    magnifier_.SetWindowText(model_.channels().labels[index].c_str());
    CopyToMagnifier(cell, magnifier_);
    magnifier_.ShowPopup();
    ::SetCursor(nullptr);
  } else if (popupLabels && !magnifier_.IsWindowVisible()) {
    CPoint inGrid = screen;
    ScreenToClient(&inGrid);
    // The label is a child of the grid, so it is placed in grid coordinates, 20 below the pointer.
    popupLabel_.SetWindowPos(nullptr, inGrid.x, inGrid.y + 20, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    // The text is set only when the label appears; further moves just shift it. It must therefore
    // be hidden on leaving a cell, or the next cell would show the old text.
    if (!popupLabel_.IsWindowVisible()) {
      popupLabel_.SetWindowText(PopupLabelText(cell));
      popupLabel_.GetWidget()->raise();  // over the cells
      popupLabel_.ShowWindow(SW_SHOWNA);
    }
  }
  CRect client;
  cell.GetClientRect(&client);
  // Tested after the popups were placed, so a move that ends outside the cell takes back whatever
  // was just shown.
  if (!client.PtInRect(point)) {
    ReleaseCapture();
    if (popupLabel_.IsWindowVisible()) popupLabel_.Hide();
    if (magnifier_.IsWindowVisible()) {
      magnifier_.HidePopup();
      ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    }
  }
}

void GridOwner::OnCellLeave(GridCell& cell) {
  // Only this cell's own capture is released. The magnifier is not hidden here; OnCellMouseMove
  // does that when a point falls outside the cell.
  if (GetCapture() == &cell) ReleaseCapture();
  if (popupLabel_.IsWindowVisible()) popupLabel_.Hide();
}

void GridOwner::OnCellClick(GridCell& cell, UINT flags) {
  SetFocus();  // the selection keys go on from the clicked cell
  const bool changed = model_.Click(cell.channel, (flags & MK_CONTROL) != 0, (flags & MK_SHIFT) != 0);
  SyncCells();
  // A click that changed nothing neither reaches the program's hook nor is broadcast. Otherwise
  // the cells are already synchronised when the hook runs.
  if (!changed) return;
  OnCellSelected(cell);
  BroadcastSelection(Ring::Local);
}

void GridOwner::OnCellDoubleClick(GridCell& cell) {
  // The previous focus, if there is one, goes out before Single starts; the whole selection
  // follows afterwards. With selection off, only Single is started.
  if (model_.selectionOn && model_.previousFocus != 0) SendFocusPacket(model_, model_.previousFocus);
  if (cell.channel != 0) StartSingle(cell.channel);
  if (model_.selectionOn) BroadcastSelection(Ring::Local);
}

}  // namespace grid
