/*
 * Runs the raster display's main window: it builds the view, tool bars, status bar and menu,
 * passes commands to the view and its model, and shows on the bars what the view reports. Commands
 * from the menu, the buttons and the accelerators meet in WindowProc, which offers them to the
 * view first and then to OnFrameCommand. The view must exist before the toolbar controls, which
 * start from its model's state. Scale reports and slider moves share the step tables, m_frontEnd
 * and the last slider position. On closing, the data thread stops before the settings are saved.
 */
#include "Raster/MainFrame.h"

#include "Raster/RasterResource.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"

#include <QToolButton>

namespace {

// The separator is pane 0, the one SetStatusText writes to.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
constexpr int kMinWidth = 600;
constexpr int kMinHeight = 300;

}  // namespace

// The resource string holds the status text and the tip, parted by a newline: "Open a file\nOpen"
// gives "Open". Without a newline the tip is empty.
CString CRasterToolBar::OnToolTipText(UINT id) {
  const CString text = LoadResourceString(id);
  const size_t newline = text.find('\n');
  return newline == std::string::npos ? CString() : CString(text.substr(newline + 1));
}

CMainFrame::CMainFrame(unsigned instance, std::vector<std::string> arguments)
    : m_instance(instance), m_arguments(std::move(arguments)), m_workspace(instance) {}

// Also covers a frame that goes away without OnDestroy. After a normal close this is the second
// StopDataThread call, so that method must bear being called twice.
CMainFrame::~CMainFrame() {
  if (m_pView) m_pView->StopDataThread();
}

// Instance 0 has the plain title; instance 2 gets "\Instance2" appended.
BOOL CMainFrame::CreateFrame() {
  std::string title = kTitle;
  if (m_instance != 0) title += "\\Instance" + std::to_string(m_instance);
  return CreateEx(0, title.c_str(), WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 600), nullptr, 0);
}

// Returning -1 makes the window creation fail. The order matters: the toolbar controls read the
// view's model, and the placement is restored before RegisterWorkspace so that the registered
// rectangle is the restored one.
int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetIcon(LoadIcon(IDR_MAINFRAME), FALSE);
  m_menu.LoadMenu(kMainMenu);
  SetMenu(&m_menu);
  GetWidget()->setMinimumSize(kMinWidth, kMinHeight);
  m_pView = std::make_unique<CRasterView>(m_instance);
  if (!m_pView->CreateView(this, this)) return -1;
  if (!CreateBars()) return -1;
  // The font again from one index below.
  m_pView->SetFontIndex(m_pView->Model().FontIndex() - 1);
  m_pView->OnViewCommand(ID_FONT_LARGER, false);
  if (!CreateToolbarControls()) return -1;
  RestoreWorkspacePlacement();
  m_pView->LoadConfig("");
  // Set after the configuration is loaded, so the slider starts on the front-end table whatever a
  // scale report during the load chose.
  m_frontEnd = true;
  RegisterWorkspace();
  Reposition();
  m_pView->Model().UpdateToolbarState();
  m_pView->Model().UpdateLabels();
  ShowChecks();
  return 0;
}

BOOL CMainFrame::CreateBars() {
  const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;
  if (!m_playbackBar.CreateEx(this, TBSTYLE_FLAT, style, CRect(), AFX_IDW_TOOLBAR) ||
      !m_playbackBar.LoadToolBar(kPlaybackBar))
    return FALSE;
  if (!m_channelBar.CreateEx(this, TBSTYLE_FLAT, style, CRect(), ID_CHANNEL_BAR) ||
      !m_channelBar.LoadToolBar(kChannelBar))
    return FALSE;
  if (!m_levelBar.CreateEx(this, TBSTYLE_FLAT, style, CRect(), ID_LEVEL_BAR)) return FALSE;
  if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(kIndicators, int(std::size(kIndicators)))) return FALSE;
  // Each bar is docked beside one that is already in place, which gives the order playback,
  // channel, level.
  DockBarNextTo(&m_channelBar, &m_playbackBar);
  DockBarNextTo(&m_levelBar, &m_channelBar);
  return TRUE;
}

BOOL CMainFrame::CreateToolbarControls() {
  CFont barFont;
  barFont.CreatePointFont(85, "Toolbar Font");
  // Turns a button of the bar into a separator of the given width and returns its rectangle, where
  // a control can then be placed. The width must be set before the rectangle is read.
  auto slot = [](CToolBar& bar, UINT id, int width) {
    const int index = bar.CommandToIndex(id);
    bar.SetButtonInfo(index, id, TBBS_SEPARATOR, width);
    CRect rect;
    bar.GetItemRect(index, &rect);
    return rect;
  };
  // 80 pixels of the dialog font the bar was designed with (6 pixels a character), in the
  // font drawn here, so "  2 sec/div" shows whole.
  CRect rect = slot(m_playbackBar, ID_RATE, 80 * DialogBaseUnits().cx / 6);
  // The height of a drop-down combo box includes its opened list, so the rectangle is made 200
  // pixels high.
  rect.bottom = rect.top + 200;
  if (!m_rate.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, rect, &m_playbackBar, ID_RATE)) return FALSE;
  for (const char* text : raster::kRateTexts) m_rate.AddString(text);
  if (!m_selected.Create(WS_CHILD | WS_VISIBLE | ES_READONLY, slot(m_playbackBar, ID_SELECTED_LINE, 80), &m_playbackBar,
                         ID_SELECTED_LINE))
    return FALSE;
  slot(m_playbackBar, ID_SELECTED_GAP, 21);
  for (UINT id : {ID_PLAY, ID_SCROLL, ID_PAUSE, ID_SINGLE_LINE, ID_SPLIT})
    m_playbackBar.SetButtonStyle(m_playbackBar.CommandToIndex(id), TBBS_CHECKBOX);
  // Split with LFP is never offered.
  slot(m_playbackBar, ID_SPLIT_LFP, 1);
  for (UINT id : {ID_SHOW_EVENTS, ID_SHOW_CONTINUOUS, ID_RAW})
    m_channelBar.SetButtonStyle(m_channelBar.CommandToIndex(id), TBBS_CHECKBOX);
  if (!m_scale.Create(WS_CHILD | WS_VISIBLE | ES_READONLY, slot(m_channelBar, ID_SCALE_TEXT, 65), &m_channelBar,
                      ID_SCALE_TEXT))
    return FALSE;
  m_scale.SetWindowText("None");
  m_scale.EnableWindow(FALSE);
  if (!m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_NOTICKS, slot(m_channelBar, ID_SCALE_SLIDER, 50), &m_channelBar,
                       ID_SCALE_SLIDER))
    return FALSE;
  // The 17 positions 0 to 16 match the 17 entries of a step table.
  m_slider.SetRange(0, 16);
  m_slider.SetPageSize(1);
  m_slider.EnableWindow(FALSE);
  slot(m_channelBar, ID_SCALE_GAP, 6);
  // These buttons are only hidden; copy and about, for example, are still handled in
  // OnFrameCommand when their commands come from elsewhere.
  for (UINT id : {ID_APP_ABOUT, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_FILE_PRINT})
    if (QWidget* button = m_channelBar.GetButtonWidget(id)) button->hide();
  for (CWnd* control : std::initializer_list<CWnd*>{&m_rate, &m_selected, &m_scale}) control->SetFont(&barFont);
  // The bar's font is larger than the dialog font the slot was measured in: the slot takes
  // what the widest rate needs beside the arrow in that font, so every rate shows whole.
  if (const int needed = m_rate.GetWidget()->sizeHint().width(); needed > rect.Width())
    slot(m_playbackBar, ID_RATE, needed);
  // The sort button sorts by channel; its arrow offers the other orders.
  if (auto* sort = qobject_cast<QToolButton*>(m_channelBar.GetButtonWidget(ID_SORT))) {
    // With MenuButtonPopup, a click on the button itself still sends ID_SORT, while the arrow
    // opens this menu, whose choices reach the frame as WM_COMMAND.
    m_sortMenu.CreatePopupMenu();
    for (const MenuTemplate& item : kSortMenu) m_sortMenu.AppendMenu(MF_STRING, item.id, item.text);
    m_sortMenu.AttachTo(this, WM_COMMAND);
    sort->setMenu(m_sortMenu.GetQMenu());
    sort->setPopupMode(QToolButton::MenuButtonPopup);
  }
  // The controls now exist, so they are brought in line with the model. OnLineMode takes 0 for
  // single line and 1 for split.
  const raster::RasterModel& model = m_pView->Model();
  ShowPlayButtons(model.Buttons());
  OnLineMode(model.SingleLine() ? 0 : 1);
  m_rate.SetCurSel(raster::RateIndex(model.Rate()));
  return TRUE;
}

void CMainFrame::RestoreWorkspacePlacement() { RestoreFramePlacement(this, m_arguments); }

void CMainFrame::RegisterWorkspace() {
  CRect place;
  GetWindowRect(&place);
  m_workspace.Register(kLauncherRaster, -1, place.left, place.top, place.right, place.bottom);
}

// Lays the bars along the frame's edges and gives the space left over to the view. It must run
// again whenever a bar or one of its buttons appears or disappears, or the frame changes size.
void CMainFrame::Reposition() {
  RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, ID_RASTER_VIEW);
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  Reposition();
  // While the workspace number is 0, a size change only lays out the bars; otherwise the new
  // rectangle is registered as well.
  if (m_workspace.Number() != 0) RegisterWorkspace();
}

// The window still exists here, so its position can be read. The thread is stopped first, the
// settings then go to the instance's own "General" section, and the workspace is released only
// after the saving.
void CMainFrame::OnDestroy() {
  if (m_pView) {
    m_pView->StopDataThread();
    SaveWindowPosition(this);
    if (const COvoApp* app = GetOvoApp()) {
      CString section;
      app->GetInstanceSection(section, "General");
      const raster::RasterModel& model = m_pView->Model();
      app->WriteProfileInt(section, "SingleLineMode", model.SingleLine() ? 1 : 0);
      app->WriteProfileInt(section, "LFPMode", 0);
      app->WriteProfileInt(section, "DisplayScrolled", model.Scrolling() ? 1 : 0);
      app->WriteProfileInt(section, "DisplayRate", model.Rate());
      app->WriteProfileInt(section, "LabelWidth", m_pView->LabelWidth());
      app->WriteProfileInt(section, "FontSize", model.FontIndex());
    }
    m_pView->SaveConfig("");
  }
  m_workspace.Release();
  CWnd::OnDestroy();
}

// ---- What the view tells ----

void CMainFrame::OnLineMode(int mode) {
  CToolBarCtrl& bar = m_playbackBar.GetToolBarCtrl();
  bar.CheckButton(ID_SINGLE_LINE, mode == 0);
  bar.CheckButton(ID_SPLIT, mode == 1);
  // These channel bar items are visible in single line mode only, and hiding them changes the
  // bar's layout, hence the Reposition.
  for (UINT id : {ID_SHOW_EVENTS, ID_SHOW_CONTINUOUS, ID_SCALE_GAP})
    if (QWidget* button = m_channelBar.GetButtonWidget(id)) button->setVisible(mode == 0);
  Reposition();
}

void CMainFrame::OnContinuousScale(const raster::ContinuousScale& scale) {
  // Kinds 0 and 3 use the front-end table, kinds 1 and 4 the analog input table. Any other kind
  // stays with the table in use: kind 2 while m_frontEnd is true takes the front-end one.
  const bool frontEnd = scale.kind == 0 || scale.kind == 3 || (scale.kind != 1 && scale.kind != 4 && m_frontEnd);
  raster::StepTable& steps = frontEnd ? m_frontEndSteps : m_analogInSteps;
  // Channel 1 stands for the front end, and the first analog input for the other case. If that
  // lookup gives 0, the calls below use channel 1 instead.
  const uint32_t scaled = frontEnd ? 1 : qzGetNthAnalogInChan(1, m_instance);
  qzSCALING scaling{};
  qzGetAinpScaling(scaled ? scaled : 1, &scaling, m_instance);
  if (scale.kind == 0 || scale.kind == 1) {
    // All three arrays are needed for the call, but only the 17 values of stepsA are kept. If both
    // attempts fail, the table keeps its earlier values.
    int32_t steps23[23], stepsA[17], stepsB[17];
    // The current channel may be none or no analog input: then the table of the kind's
    // first channel.
    const uint32_t current = m_pView ? m_pView->Model().CurrentChannel() : 0;
    if (qzGetAinpDisplaySteps(current, steps23, stepsA, stepsB, m_instance) == 0 ||
        qzGetAinpDisplaySteps(scaled ? scaled : 1, steps23, stepsA, stepsB, m_instance) == 0)
      std::copy(stepsA, stepsA + 17, steps.begin());
  }
  // One byte longer than the source and zeroed, so the text is terminated even when the unit fills
  // its whole field.
  char unit[sizeof scaling.anaunit + 1] = {};
  std::memcpy(unit, scaling.anaunit, sizeof scaling.anaunit);
  const raster::ScaleControlsState state = raster::ScaleControls(scale, steps, unit);
  if (state.frontEnd) m_frontEnd = *state.frontEnd;
  // A report may come before CreateToolbarControls has run. The table and m_frontEnd are already
  // updated by then; only the display is skipped.
  if (!m_scale.IsWindow()) return;
  m_scale.SetWindowText(state.text.c_str());
  m_scale.EnableWindow(state.editEnabled);
  m_slider.EnableWindow(state.sliderEnabled);
  m_slider.SetPos(state.sliderPosition);
  // Remembered so that a later scroll message at this same position does not count as a move by
  // the user.
  m_lastSliderPosition = state.sliderPosition;
}

void CMainFrame::SetSelectedLineText(const std::string& text) {
  if (m_selected.IsWindow()) m_selected.SetWindowText(text.c_str());
}

// On shows as checked, Mixed as pressed but unchecked, Off as neither. None also disables the
// button, whatever the enabled argument says.
void CMainFrame::ShowToggle(UINT id, raster::TriState state, bool enabled) {
  CToolBarCtrl& bar = m_channelBar.GetToolBarCtrl();
  bar.CheckButton(id, state == raster::TriState::On);
  bar.PressButton(id, state == raster::TriState::Mixed);  // the third state
  bar.EnableButton(id, state != raster::TriState::None && enabled);
}

void CMainFrame::SetToggles(const raster::ToggleStates& toggles) {
  // Kept even when the bar does not exist yet, because OnToggle needs the state from before a
  // click.
  m_toggles = toggles;
  if (!m_channelBar.IsWindow()) return;
  ShowToggle(ID_SHOW_EVENTS, toggles.events, toggles.eventsEnabled);
  ShowToggle(ID_SHOW_CONTINUOUS, toggles.continuous, toggles.continuousEnabled);
  ShowToggle(ID_RAW, toggles.raw, true);
}

void CMainFrame::UpdateLoadLevel(unsigned level) {
  if (!m_levelBar.IsWindow()) return;
  // Levels above 3 are shown as 3, so 7 becomes 3 before the cast to the enumeration.
  m_levelBar.Update(qzLevelOfConcern(std::min(level, 3u)));
  m_levelBar.UpdateWindow();
}

void CMainFrame::SetStatusText(const std::string& text) {
  if (m_statusBar.IsWindow()) m_statusBar.SetPaneText(0, text.c_str());
}

// ---- The slider ----

void CMainFrame::OnHScroll(UINT code, UINT, CWnd* scrollBar) {
  if (scrollBar == &m_slider) OnSliderScroll(code);
}

// While the thumb moves, each new position restarts the timer, so the range is applied only once
// the slider rests: 5, 6, 7 in quick succession apply 7 alone. Releasing the thumb cancels the
// wait and applies the position at once, even if the timer has already applied it. Without a
// timer, each new position is applied directly.
void CMainFrame::OnSliderScroll(UINT code) {
  const int position = m_slider.GetPos();
  if (code == TB_ENDTRACK) {
    if (m_sliderTimer) KillTimer(kTimerSlider);
    m_sliderTimer = false;
    ApplySlider(position);
  } else if (position != m_lastSliderPosition) {
    m_lastSliderPosition = position;
    m_sliderTimer = SetTimer(kTimerSlider, kSliderSettleMs) != 0;
    if (!m_sliderTimer) ApplySlider(position);
  }
}

void CMainFrame::OnTimer(UINT_PTR id) {
  if (id != kTimerSlider) return CWnd::OnTimer(id);
  // Windows timers repeat until killed, and this one must fire only once per pause.
  KillTimer(kTimerSlider);
  m_sliderTimer = false;
  ApplySlider(m_slider.GetPos());
}

void CMainFrame::ApplySlider(int position) {
  const raster::StepTable& steps = m_frontEnd ? m_frontEndSteps : m_analogInSteps;
  // The clamp keeps the index inside the 17 entries of the table.
  if (m_pView) m_pView->SetDisplayRange(steps[size_t(std::clamp(position, 0, 16))]);
}

// ---- Commands ----

void CMainFrame::ShowPlayButtons(const raster::RasterModel::PlayButtons& buttons) {
  CToolBarCtrl& bar = m_playbackBar.GetToolBarCtrl();
  bar.CheckButton(ID_PLAY, buttons.play);
  bar.CheckButton(ID_SCROLL, buttons.scroll);
  bar.CheckButton(ID_PAUSE, buttons.pause);
}

// The button has already flipped when this runs, so "checked" is the state after the click, while
// m_toggles still holds the state before it. For events, Mixed always turns on. The other two pass
// Mixed on to the model unchanged; otherwise they pass On or Off as the button now shows.
void CMainFrame::OnToggle(UINT id) {
  raster::RasterModel& model = m_pView->Model();
  const bool checked = m_channelBar.GetToolBarCtrl().IsButtonChecked(id);
  using raster::TriState;
  if (id == ID_SHOW_EVENTS) {
    const bool on = m_toggles.events == TriState::Mixed || checked;
    model.ToggleEvents(on);
    model.UpdateToolbarState();
    return;
  }
  const TriState before = id == ID_RAW ? m_toggles.raw : m_toggles.continuous;
  const TriState state = before == TriState::Mixed ? TriState::Mixed : checked ? TriState::On : TriState::Off;
  if (id == ID_RAW)
    model.ToggleRaw(state);
  else
    model.ToggleContinuous(state);
  m_pView->Painter().Redraw();
}

void CMainFrame::ToggleBar(UINT id) {
  CWnd& bar = id == ID_VIEW_PLAYBACK_BAR  ? static_cast<CWnd&>(m_playbackBar)
              : id == ID_VIEW_CHANNEL_BAR ? static_cast<CWnd&>(m_channelBar)
              : id == ID_VIEW_LEVEL_BAR   ? static_cast<CWnd&>(m_levelBar)
                                          : static_cast<CWnd&>(m_statusBar);
  // Any id other than the three tool bars' means the status bar, so callers must pass one of the
  // four bar ids.
  bar.ShowWindow(bar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
  Reposition();
}

void CMainFrame::ShowChecks() {
  m_menu.CheckMenuItem(ID_VIEW_PLAYBACK_BAR, m_playbackBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
  m_menu.CheckMenuItem(ID_VIEW_CHANNEL_BAR, m_channelBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
  m_menu.CheckMenuItem(ID_VIEW_LEVEL_BAR, m_levelBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
  m_menu.CheckMenuItem(ID_VIEW_STATUS_BAR, m_statusBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
}

void CMainFrame::OpenFile(bool save) {
  const char* filter = "Raster Configuration File (*.rcf)|*.rcf||";
  // The first argument is true for an open dialog, hence the negation. Cancelling leaves both the
  // configuration and the file untouched.
  CFileDialog dialog(!save, "rcf", nullptr,
                     save ? OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT
                          : OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                     filter, this);
  if (dialog.DoModal() != IDOK) return;
  if (save)
    m_pView->SaveConfig(dialog.GetPathName());
  else
    m_pView->LoadConfig(dialog.GetPathName());
}

void CMainFrame::OnFrameCommand(UINT id, WORD code) {
  raster::RasterModel& model = m_pView->Model();
  CToolBarCtrl& bar = m_playbackBar.GetToolBarCtrl();
  switch (id) {
    // The model gets the button's new state and answers with the state of all three, which is then
    // shown, so the model decides which buttons stay down.
    case ID_PLAY: ShowPlayButtons(model.Play(bar.IsButtonChecked(ID_PLAY))); break;
    case ID_SCROLL: ShowPlayButtons(model.Scroll(bar.IsButtonChecked(ID_SCROLL))); break;
    case ID_PAUSE: ShowPlayButtons(model.Pause(bar.IsButtonChecked(ID_PAUSE))); break;
    case ID_SINGLE_LINE:
    case ID_SPLIT:
      // Clicking the mode already in use releases its button. It is checked again, so that one of
      // the pair stays down, and the model is not called.
      if (bar.IsButtonChecked(id))
        model.SetLineMode(id == ID_SINGLE_LINE);
      else
        bar.CheckButton(id, TRUE);
      break;
    case ID_RATE:
      // Other notifications of the list, such as its opening, are ignored, as is a selection of
      // -1, which means none. The list was filled from kRateTexts, so its index also serves for
      // kRates.
      if (code == CBN_SELCHANGE && m_rate.GetCurSel() >= 0) {
        m_pView->SetRate(raster::kRates[size_t(m_rate.GetCurSel())]);
        m_pView->SetFocus();
      }
      break;
    case ID_SHOW_EVENTS:
    case ID_SHOW_CONTINUOUS:
    case ID_RAW: OnToggle(id); break;
    case ID_VIEW_PLAYBACK_BAR:
    case ID_VIEW_CHANNEL_BAR:
    case ID_VIEW_LEVEL_BAR:
    case ID_VIEW_STATUS_BAR: ToggleBar(id); break;
    case ID_FILE_OPEN: OpenFile(false); break;
    case ID_FILE_SAVE: OpenFile(true); break;
    // Posted rather than sent, so this command finishes, including ShowChecks, before the window
    // closes.
    case ID_APP_EXIT: PostMessage(WM_CLOSE); break;
    case ID_EDIT_COPY:
      if (CWnd* focus = CWnd::GetFocus()) focus->SendMessage(WM_COPY);
      break;
    case ID_APP_ABOUT: {
      CDlgAbout about;
      about.DoModal();
      break;
    }
    default: break;
  }
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && m_pView) {
    const UINT id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    const bool checked = m_channelBar.GetToolBarCtrl().IsButtonChecked(id);
    // The ids of the rate list, the selected line and the scale text go straight to
    // OnFrameCommand, because their messages are control notifications and not commands for the
    // view. Everything else reaches the frame only if the view declines it.
    if (id == ID_RATE || id == ID_SELECTED_LINE || id == ID_SCALE_TEXT || !m_pView->OnViewCommand(id, checked))
      OnFrameCommand(id, code);
    ShowChecks();
    return 0;
  }
  if (message == WM_INITMENU) ShowChecks();
  if (message == WM_RASTER_RATE) {
    // wParam is an index into the rate list, not a rate. Selecting by code sends no CBN_SELCHANGE,
    // so the rate is not set a second time.
    m_rate.SetCurSel(int(wParam));
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// The accelerators.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  UINT command = 0;
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // Plus and minus are taken as characters, so they work wherever the keyboard layout puts them;
  // the other keys are matched by key code.
  if (msg->message == WM_CHAR && (msg->wParam == '+' || msg->wParam == '-')) {
    command = msg->wParam == '+' ? ID_LARGER_LINES : ID_SMALLER_LINES;
  } else if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      // Without Ctrl the command stays 0 and the key goes on to the base class, so a plain A is
      // handled as usual.
      case 'A': command = ctrl ? ID_EDIT_SELECT_ALL : 0; break;
      case 'C':
        command = ctrl ? ID_EDIT_COPY : 0;
        break;
      case 'O': command = ctrl ? ID_FILE_OPEN : 0; break;
      case 'S': command = ctrl ? ID_FILE_SAVE : 0; break;
      case VK_DELETE: command = ID_DELETE_LINES; break;
      case VK_DOWN: command = ID_MOVE_DOWN; break;
      case VK_UP: command = ID_MOVE_UP; break;
      case VK_F5: command = ID_UPDATE_DISPLAY; break;
      case VK_INSERT:
        command = ctrl ? ID_EDIT_COPY : ID_CHOOSE;
        break;
      default: break;
    }
  }
  if (command == 0) return CWnd::PreTranslateMessage(msg);
  // Sent to the frame itself, so an accelerator takes the same path through WindowProc as a menu
  // choice. Returning TRUE then keeps the key from the focused control.
  SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return TRUE;
}
