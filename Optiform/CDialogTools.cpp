/*
 * Builds the frame of a display window (tool bar, optional status bar, menu) and turns its
 * commands into flag changes and calls to virtual hooks. A view command flips its flag through the
 * setter, which also updates the tool bar button, and then calls the hook, so the hook sees the
 * new state. Channel commands let the tool bar move its selection and pass the selected item data
 * to ChannelChanged. Nothing here stores that value in m_nChannel; the derived dialog does, and
 * the broadcast reads it from there.
 */
#include "Optiform/CDialogTools.h"

#include "Optiform/OptiformResource.h"
#include "instlib/qzChannels.h"
#include "instlib/qzLimits.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzRings.h"

using namespace optiform;

namespace {

const std::vector<MenuTemplate> kDisplayMenu = {
    {0, "&File", {{ID_APP_EXIT, "E&xit", {}}}},
    {0,
     "&Edit",
     {{ID_NTRODE_PROPERTIES, "N-Trode Properties...", {}}, {ID_CHANNEL_PROPERTIES, "Channel Properties...", {}}}},
    {0,
     "&View",
     {{ID_VIEW_TOOLBAR, "&Toolbar", {}},
      {ID_VIEW_STATUS_BAR, "&Status Bar", {}},
      {ID_VIEW_TOOLTIP, "Tool Tip", {}},
      {ID_VIEW_CONTINUOUS, "Continuous", {}},
      {ID_VIEW_CLASSIFICATION, "Classification", {}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About Tessaly Suite", {}}}},
};

constexpr DWORD kToolBarStyle =
    WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
constexpr int kStretchPaneWidth = 20;

}  // namespace

BEGIN_MESSAGE_MAP(CDialogTools, CDialog)
  ON_COMMAND(ID_VIEW_TOOLBAR, &CDialogTools::OnViewToolbar)
  ON_COMMAND(ID_VIEW_STATUS_BAR, &CDialogTools::OnViewStatusBar)
  ON_CBN_SELCHANGE(ID_NTRODE_SELECTION, &CDialogTools::OnChangeChannel)
  ON_COMMAND(ID_NEXT_KEY, &CDialogTools::OnIncrementChannel)
  ON_COMMAND(ID_NEXT, &CDialogTools::OnIncrementChannel)
  ON_COMMAND(ID_BACK_KEY, &CDialogTools::OnDecrementChannel)
  ON_COMMAND(ID_BACK, &CDialogTools::OnDecrementChannel)
  ON_COMMAND(ID_NTRODE_PROPERTIES, &CDialogTools::OnNTrodeProperties)
  ON_COMMAND(ID_CHANNEL_PROPERTIES, &CDialogTools::OnChannelProperties)
  ON_COMMAND(ID_VIEW_TOOLTIP, &CDialogTools::OnViewTooltip)
  ON_COMMAND(ID_VIEW_CONTINUOUS, &CDialogTools::OnShowContinuous)
  ON_COMMAND(ID_VIEW_CLASSIFICATION, &CDialogTools::OnViewClassification)
  ON_COMMAND(ID_PERSIST, &CDialogTools::OnPersist)
  ON_COMMAND(ID_BROADCAST, &CDialogTools::OnBroadcast)
  ON_MESSAGE(WM_INITMENU, &CDialogTools::OnInitMenu)
END_MESSAGE_MAP()

CDialogTools::CDialogTools(const DialogTemplate& dialogTemplate, CWnd* parent, const UINT* indicators,
                           int indicatorCount)
    : CDialog(dialogTemplate, parent), Optiform() {
  // Copied, so the caller's array need not outlive the constructor. A null pointer or a count of 0
  // leaves the list empty, which later means no status bar.
  if (indicators && indicatorCount > 0) m_vIndicators.assign(indicators, indicators + indicatorCount);
}

CDialogTools::~CDialogTools() = default;

// The derived dialog must set the tool bar's show flags before calling this, because CreateEx
// builds the buttons from them and the menu is trimmed by them below.
BOOL CDialogTools::OnInitDialog() {
  CDialog::OnInitDialog();
  // The owner is set before the bar exists, so that its commands come to this dialog's message map
  // from the start.
  m_wndToolBar.SetOwner(this);
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, kToolBarStyle, CRect(), AFX_IDW_TOOLBAR)) return -1;
  if (!m_vIndicators.empty()) {
    m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR);
    m_wndStatusBar.SetIndicators(m_vIndicators.data(), int(m_vIndicators.size()));
    // Pane 0 becomes a stretching separator and loses its indicator id in the bar; m_vIndicators
    // keeps that id for RepositionControlBars.
    m_wndStatusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, kStretchPaneWidth);
    for (int pane = 1; pane < int(m_vIndicators.size()); ++pane) m_wndStatusBar.SetPaneText(pane, " ");
  }
  RepositionControlBars();
  m_menu.LoadMenu(kDisplayMenu);
  // Entries without a matching button are taken out of the menu. OnInitMenu tests the same flag
  // before it checks the classification entry.
  if (!m_wndToolBar.m_bShowClassification) m_menu.DeleteMenu(ID_VIEW_CLASSIFICATION, MF_BYCOMMAND);
  if (!m_wndToolBar.m_bShowNTrodeProperties) m_menu.DeleteMenu(ID_NTRODE_PROPERTIES, MF_BYCOMMAND);
  return TRUE;
}

void CDialogTools::InitMenu() { SetMenu(&m_menu); }

void CDialogTools::DoDataExchange(CDataExchange*) {}

// The first indicator names the window that takes the rest of the client area.
void CDialogTools::RepositionControlBars() {
  // A size message can arrive before OnInitDialog has made the bar; there is nothing to lay out
  // then.
  if (!m_wndToolBar.GetWidget()) return;
  RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST,
                 m_vIndicators.empty() ? 0 : m_vIndicators.front());
}

void CDialogTools::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  RepositionControlBars();
}

void CDialogTools::DisplayMessage(CString text, int pane) {
  // Also covers a dialog without a status bar: its indicator list is empty, so each pane number is
  // refused.
  if (pane < 0 || pane >= int(m_vIndicators.size()) || !m_wndStatusBar.GetWidget()) return;
  m_wndStatusBar.SetPaneText(pane, text.IsEmpty() ? CString(" ") : text);
}

// ---- view flags ----

void CDialogTools::SetPersist(int on) {
  m_bPersist = on;
  m_wndToolBar.ViewPersist(on);
}

void CDialogTools::SetShowToolTip(int on) {
  m_bShowToolTip = on;
  m_wndToolBar.ViewToolTip(on);
}

void CDialogTools::SetShowContinuous(int on) {
  m_bShowContinuous = on;
  m_wndToolBar.ViewContinuous(on);
}

void CDialogTools::SetShowClassification(int on) {
  m_bShowClassification = on;
  m_wndToolBar.ViewClassification(on);
}

void CDialogTools::SetShowProperties(int on) {
  m_bShowProperties = on;
  m_wndToolBar.ViewProperties(on);
}

// Unlike the setters above, this one calls its hook itself, after the flag is stored.
void CDialogTools::SetShowToolbar(int on) {
  m_wndToolBar.ShowWindow(on ? SW_SHOW : SW_HIDE);
  m_bShowToolbar = on;
  ShowToolbar(on);
}

void CDialogTools::SetShowStatusBar(int on) {
  m_wndStatusBar.ShowWindow(on ? SW_SHOW : SW_HIDE);
  m_bShowStatusBar = on;
}

// ---- hooks (the derived dialog does the work) ----

void CDialogTools::ChannelChanged(uint64_t) {}
void CDialogTools::NTrodeProperties() {}
void CDialogTools::ChannelProperties() {}
void CDialogTools::OnCheckPersist() {}
void CDialogTools::ShowToolbar(int) {}
void CDialogTools::ShowStatusBar(int) {}
void CDialogTools::ShowToolTip(int) {}
void CDialogTools::ShowContinuous() {}
void CDialogTools::ShowClassification() {}
void CDialogTools::ShowProperties() {}

// The selection goes into the global ring, so the instrument side echoes it to every PC
// of the instrument network. A channel outside the system's channels sends nothing.
void CDialogTools::BroadcastChannelSelection() {
  const int channel = m_nChannel;
  if (channel < 1 || channel > int(qzMAX_CHANS)) return;
  // The processor counts from 1, so a channel that yields 0 belongs to none and is not sent.
  const uint32_t processor = qzGetChanProc(uint32_t(channel));
  if (processor < 1 || processor > qzMAX_INSTRUMENTS) return;
  qzPKT_CHAN_SELECTION packet;
  qzInitChanSelectionPacket(&packet, processor, uint32_t(channel - 1));
  // Channels count from 1 and the entries from 0: channel 5 marks entry 4.
  packet.selected[channel - 1] = qzCHAN_SELECTED;
  qzSendPacket(&packet.header, 0);
}

// ---- commands ----

void CDialogTools::OnViewToolbar() {
  // The window toggles by its visibility and the flag by its own value. Show or hide the bar
  // through SetShowToolbar or this command, so that the two stay in step.
  m_wndToolBar.ShowWindow(m_wndToolBar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
  m_bShowToolbar = !m_bShowToolbar;
  ShowToolbar(m_bShowToolbar);
}

void CDialogTools::OnViewStatusBar() {
  m_wndStatusBar.ShowWindow(m_wndStatusBar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
  m_bShowStatusBar = !m_bShowStatusBar;
}

// The tool bar handles the pick first, then its selection is read. The hook receives -1 as an
// unsigned 64-bit value when no row is selected.
void CDialogTools::OnChangeChannel() {
  m_wndToolBar.ChangeChannel();
  ChannelChanged(m_wndToolBar.GetSelectedChannel());
}

// The keys have command ids of their own, but the message map sends them to the same handlers as
// the next and back buttons.
const AcceleratorTable& CDialogTools::KeypadAccelerators() {
  static const AcceleratorTable table = {{VK_ADD, 0, ID_NEXT_KEY}, {VK_SUBTRACT, 0, ID_BACK_KEY}};
  return table;
}

// The hook is called after each step, even when the selection could not move, so ChannelChanged
// must cope with the same channel twice.
void CDialogTools::OnIncrementChannel() {
  m_wndToolBar.IncrementChannel();
  ChannelChanged(m_wndToolBar.GetSelectedChannel());
}

void CDialogTools::OnDecrementChannel() {
  m_wndToolBar.DecrementChannel();
  ChannelChanged(m_wndToolBar.GetSelectedChannel());
}

void CDialogTools::OnNTrodeProperties() { NTrodeProperties(); }
void CDialogTools::OnChannelProperties() { ChannelProperties(); }

void CDialogTools::OnViewTooltip() {
  SetShowToolTip(!m_bShowToolTip);
  ShowToolTip(m_bShowToolTip);
}

void CDialogTools::OnShowContinuous() {
  // The setter runs first so that the hook can read the new flag; the layout runs last so that it
  // takes in what the hook showed or hid.
  SetShowContinuous(!m_bShowContinuous);
  ShowContinuous();
  RepositionControlBars();
}

void CDialogTools::OnViewClassification() {
  SetShowClassification(!m_bShowClassification);
  ShowClassification();
  RepositionControlBars();
}

void CDialogTools::OnShowProperties() { ShowProperties(); }

void CDialogTools::OnPersist() {
  SetPersist(!m_bPersist);
  OnCheckPersist();
  RepositionControlBars();
}

void CDialogTools::OnBroadcast() { BroadcastChannelSelection(); }

// The check marks are set from the flags each time the menu is about to open, so the setters need
// not touch the menu.
LRESULT CDialogTools::OnInitMenu(WPARAM, LPARAM) {
  const auto check = [this](UINT id, int on) {
    m_menu.CheckMenuItem(id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  };
  check(ID_VIEW_TOOLBAR, m_bShowToolbar);
  check(ID_VIEW_STATUS_BAR, m_bShowStatusBar);
  check(ID_VIEW_TOOLTIP, m_bShowToolTip);
  check(ID_VIEW_CONTINUOUS, m_bShowContinuous);
  if (m_wndToolBar.m_bShowClassification) check(ID_VIEW_CLASSIFICATION, m_bShowClassification);
  return 0;
}
