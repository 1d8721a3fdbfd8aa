/*
 * Runs the rate map on the window's thread, driven by messages the rate thread posts. Each update
 * message smooths the counts into rates and, unless paused, PaintRates writes them into the grid
 * window's table for drawing. Map loads, whether from a button, an announcement or the start, end
 * in ShowMap and Relayout, which begins rates and counts afresh. The thread may start only once
 * m_postTarget is set; Close, OnDestroy and the destructor each stop it.
 */
#include "Heatgrid/HeatgridDlg.h"

#include "ChannelGrid/core/MapLoader.h"
#include "Heatgrid/core/RateScales.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/app/OvoApp.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzSetters.h"
#include "platform/ui/ReplaceControl.h"
#include "platform/ui/TerminationSignals.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

using heatgrid::HeatgridMap;

BEGIN_MESSAGE_MAP(CHeatgridDlg, CDialog)
  ON_MESSAGE(WM_HEATGRID_UPDATE, &CHeatgridDlg::UpdateRates)
  ON_MESSAGE(WM_HEATGRID_MAPFILE, &CHeatgridDlg::OnMapFilePacket)
  ON_MESSAGE(WM_HEATGRID_GONE, &CHeatgridDlg::OnMainProgramGone)
  ON_BN_CLICKED(IDC_RESET, &CHeatgridDlg::OnReset)
  ON_BN_CLICKED(IDC_PAUSE, &CHeatgridDlg::OnPause)
  ON_BN_CLICKED(IDC_LOAD_MAPFILE, &CHeatgridDlg::OnLoadMapfile)
  ON_BN_CLICKED(IDC_DEFAULT_MAPFILE, &CHeatgridDlg::OnDefaultMapfile)
END_MESSAGE_MAP()

namespace {

// How each control follows a change of the dialog's size: the grid stretches, its
// corner labels stay at their corners, the controls below move with the bottom edge and
// stay centred.
struct AnchorRule {
  int id, left, top, right, bottom;
};
// A control added to the template needs a row here too, or it stays put while the others move.
constexpr AnchorRule kAnchorRules[] = {
    {IDC_CORNER_TOP_LEFT, 0, 0, 0, 0},
    {IDC_ACTIVITY, 0, 0, 100, 100},
    {IDC_CORNER_TOP_RIGHT, 100, 0, 100, 0},
    {IDC_CORNER_BOTTOM_LEFT, 0, 100, 0, 100},
    {IDC_CORNER_BOTTOM_RIGHT, 100, 100, 100, 100},
    {IDC_MAX_SCALE_LABEL, 50, 100, 50, 100},
    {IDC_MAX_SCALE_SLIDER, 50, 100, 50, 100},
    {IDC_ECCENTRICITY_LABEL, 50, 100, 50, 100},
    {IDC_ECCENTRICITY_VALUE, 50, 100, 50, 100},
    {IDC_ECCENTRICITY_SLIDER, 50, 100, 50, 100},
    {IDC_TIME_CONSTANT_LABEL, 50, 100, 50, 100},
    {IDC_TIME_CONSTANT_VALUE, 50, 100, 50, 100},
    {IDC_TIME_CONSTANT_SLIDER, 50, 100, 50, 100},
    {IDC_COLOUR_SCALE_LABEL, 50, 100, 50, 100},
    {IDC_COLOUR_ZERO, 50, 100, 50, 100},
    {IDC_COLOUR_BAR, 50, 100, 50, 100},
    {IDC_MAX_SCALE_VALUE, 50, 100, 50, 100},
    {IDC_PAUSE, 50, 100, 50, 100},
    {IDC_RESET, 50, 100, 50, 100},
    {IDC_LOAD_MAPFILE, 50, 100, 50, 100},
    {IDC_MAPFILE_PATH_LABEL, 50, 100, 50, 100},
    {IDC_MAPFILE_PATH, 50, 100, 50, 100},
    {IDC_DEFAULT_MAPFILE, 50, 100, 50, 100},
    {IDC_MAPFILE_DESCRIPTION_LABEL, 50, 100, 50, 100},
    {IDC_MAPFILE_DESCRIPTION, 50, 100, 50, 100},
};

// The program's icon: a small colour map.
QImage ProgramPicture() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  constexpr uint32_t kCells[3][3] = {{40, 90, 140}, {90, 200, 250}, {140, 250, 180}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const heatgrid::Rgb c = heatgrid::ColourAt(kCells[y][x]);
      // Cells of 9 pixels at a pitch of 10 leave a clear line between them: they start at 2, 12
      // and 22, and the last ends at 30, inside the 32.
      painter.fillRect(2 + 10 * x, 2 + 10 * y, 9, 9, QColor(c.red, c.green, c.blue));
    }
  return image;
}

CString Formatted(const char* format, double value) {
  CString text;
  text.Format(format, value);
  return text;
}

}  // namespace

CHeatgridDlg::CHeatgridDlg(const COvoProfile& profile)
    : CDialog(kHeatgridTemplate),
      grid::InstanceMapHost(profile),
      m_map(grid::ReadGridChannels(0), *this),
      m_counts(m_map.Model().Count()),
      m_rates(m_map.Model().Count()) {
  // Only built here, not started: it has no window to post to yet. The counts and rates are sized
  // from the map's model, so m_map must stay declared before them.
  m_thread = std::make_unique<heatgrid::RateThread>(heatgrid::RateChannelsOf(m_map.Model().channels()), m_counts,
                                                    static_cast<heatgrid::IRateWindow&>(*this));
  RegisterIcon(IDR_MAINFRAME, ProgramPicture());
  m_hIcon = LoadIcon(IDR_MAINFRAME);
}

CHeatgridDlg::~CHeatgridDlg() {
  // The thread posts to the window: it ends first.
  m_thread->Stop();
}

BOOL CHeatgridDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CInstanceChecker::SetRunningWindow(m_hWnd);
  // From here OnSize may act, though it still waits until AnchorControls has filled m_anchors.
  m_bInitialised = true;
  AppendAboutEntry(*this, kAboutEntryText);

  const int instance = GetOvoApp() ? GetOvoApp()->GetInstance() : 0;
  CString title = kHeatgridName;
  if (instance != 0) title.Format("%s\\Instance%d", kHeatgridName, instance);
  SetWindowText(title);
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  // The grid window must exist before the first Relayout below, which sizes its table.
  ReplaceWindowControl(*this, m_activity, IDC_ACTIVITY);
  ReplaceWindowControl(*this, m_colourBar, IDC_COLOUR_BAR);
  m_sliderMaxScale.SubclassDlgItem(IDC_MAX_SCALE_SLIDER, this);
  m_sliderEccentricity.SubclassDlgItem(IDC_ECCENTRICITY_SLIDER, this);
  m_sliderTimeConstant.SubclassDlgItem(IDC_TIME_CONSTANT_SLIDER, this);
  AnchorControls();

  // The default grid, not asked about; the other programs are told of it, the stored
  // settings stay for the stored map loaded below.
  m_map.LoadDefault(grid::kRenameNever, false);
  SendMapPacket(grid::kStandardMapPath);
  ShowMap();
  Relayout();

  // Each setter is called directly after its slider is placed, so the member, the label and the
  // thumb agree before the user first scrolls.
  m_sliderMaxScale.SetRange(0, heatgrid::kMaxScalePositions - 1);
  m_sliderMaxScale.SetPos(heatgrid::kMaxScaleStart);
  SetMaxScale(heatgrid::kMaxScaleStart);
  m_sliderEccentricity.SetRange(0, heatgrid::kEccentricityPositions - 1);
  m_sliderEccentricity.SetPos(heatgrid::kEccentricityStart);
  SetEccentricity(heatgrid::kEccentricityStart);
  m_sliderTimeConstant.SetRange(0, heatgrid::kTimeConstantPositions - 1);
  m_sliderTimeConstant.SetPos(heatgrid::kTimeConstantStart);
  SetTimeConstant(heatgrid::kTimeConstantStart);

  // Set before Start, because the thread reads this handle without a lock and may post at once. It
  // is not written again.
  m_postTarget = m_hWnd;
  m_thread->Start();
  const std::string stored = StoredMapPath();
  // The default map is already loaded, so a stored path equal to it needs no second load.
  if (stored != m_map.Path()) {
    m_map.LoadStored(stored);
    ShowMap();
    Relayout();
  }

  CRect place;
  GetWindowRect(&place);
  m_workspace.Register(kHeatgridApplication, -1, place.left, place.top, place.right, place.bottom);
  return TRUE;
}

// ---- size ----

void CHeatgridDlg::AnchorControls() {
  // The dialog can be resized from here on, never below its template's size.
  QWidget* widget = GetWidget();
  const QSize size = widget->size();
  widget->setMinimumSize(size);
  widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  widget->setWindowFlags(widget->windowFlags() | Qt::WindowMinMaxButtonsHint);
  // The same measure WM_SIZE reports.
  m_startClient = CSize(size.width(), size.height());
  // The start rectangles are kept in client coordinates, which MoveWindow takes for a child, while
  // GetWindowRect gives screen ones.
  for (const AnchorRule& rule : kAnchorRules) {
    CWnd* control = GetDlgItem(rule.id);
    if (!control) continue;
    CRect rect;
    control->GetWindowRect(&rect);
    CPoint topLeft = rect.TopLeft(), bottomRight = rect.BottomRight();
    ScreenToClient(&topLeft);
    ScreenToClient(&bottomRight);
    m_anchors.push_back({rule.id, rule.left, rule.top, rule.right, rule.bottom,
                         CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y)});
  }
}

// Places are worked out from the start layout, not the last one, so rounding never adds up. With
// dx 41 a centred control moves 41 * 50 / 100 = 20, the grid's right edge moves 41, and at dx 0
// both are back at their start.
void CHeatgridDlg::MoveAnchoredControls(int cx, int cy) {
  const int dx = cx - m_startClient.cx, dy = cy - m_startClient.cy;
  for (const Anchor& a : m_anchors) {
    CWnd* control = GetDlgItem(a.id);
    if (!control) continue;
    const CRect r(a.start.left + dx * a.left / 100, a.start.top + dy * a.top / 100,
                  a.start.right + dx * a.right / 100, a.start.bottom + dy * a.bottom / 100);
    control->MoveWindow(r);
  }
}

void CHeatgridDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // A minimised window reports a size of 0, which would crush the controls and also clear the
  // rates through Relayout.
  if (!m_bInitialised || m_anchors.empty() || type == SIZE_MINIMIZED) return;
  MoveAnchoredControls(cx, cy);
  Relayout();
}

void CHeatgridDlg::Relayout() {
  const heatgrid::DoubledSize size = m_map.Size();
  const heatgrid::CornerLabels labels = heatgrid::CornerLabelsOf(size);
  // The bottom-left label is not set here: it keeps the template's (0, 0) for each map size.
  SetDlgItemText(IDC_CORNER_BOTTOM_RIGHT, labels.bottomRight.c_str());
  SetDlgItemText(IDC_CORNER_TOP_LEFT, labels.topLeft.c_str());
  SetDlgItemText(IDC_CORNER_TOP_RIGHT, labels.topRight.c_str());
  m_activity.SetGridSize(size);
  // Both must go: counts left from the old layout would flow into the new rates at the next
  // update.
  m_rates.Reset();
  m_counts.ClearAll();
}

void CHeatgridDlg::ShowMap() {
  SetDlgItemText(IDC_MAPFILE_PATH, m_map.Path().c_str());
  SetDlgItemText(IDC_MAPFILE_DESCRIPTION, m_map.Description().c_str());
}

// ---- rates ----

LRESULT CHeatgridDlg::UpdateRates(WPARAM, LPARAM) {
  // The message carries no data; the counts object itself supplies the number of intervals to
  // smooth over. This runs before the pause check so that rates stay current and the picture is up
  // to date soon after Pause is cleared.
  m_rates.Update(m_counts, m_counts.TakeIntervals(), m_timeConstant);
  if (Paused()) return 0;  // the rates follow the data, the picture stays
  heatgrid::PaintRates(m_rates.Rates(), m_map.Positions(), m_maxScale, m_eccentricity, m_activity.Grid());
  m_activity.InterpolateAndDraw();
  return 0;
}

bool CHeatgridDlg::Paused() const { return IsDlgButtonChecked(IDC_PAUSE) == BST_CHECKED; }

void CHeatgridDlg::OnReset() {
  m_rates.Reset();
  m_activity.Draw();
}

void CHeatgridDlg::OnPause() { m_activity.Draw(); }

// The next update that paints picks up the new scale. Its label stands at the right end of the
// colour bar, so 32 there reads as the bar's top rate.
void CHeatgridDlg::SetMaxScale(int position) {
  m_maxScale = heatgrid::MaxScaleAt(position);
  SetDlgItemText(IDC_MAX_SCALE_VALUE, Formatted("%.0f", m_maxScale));
}

void CHeatgridDlg::SetEccentricity(int position) {
  m_eccentricity = heatgrid::EccentricityAt(position);
  SetDlgItemText(IDC_ECCENTRICITY_VALUE, Formatted("%.2f", m_eccentricity));
  // The bar needs its own copy, since it paints without asking the dialog.
  m_colourBar.SetEccentricity(m_eccentricity);
}

void CHeatgridDlg::SetTimeConstant(int position) {
  m_timeConstant = heatgrid::TimeConstantAt(position);
  SetDlgItemText(IDC_TIME_CONSTANT_VALUE, Formatted("%.2f", m_timeConstant));
}

void CHeatgridDlg::OnHScroll(UINT code, UINT pos, CWnd* scrollBar) {
  CDialog::OnHScroll(code, pos, scrollBar);
  // The end of a drag brings no new position; the earlier codes have already delivered it.
  if (code == TB_ENDTRACK || !scrollBar) return;
  switch (scrollBar->GetDlgCtrlID()) {
    case IDC_MAX_SCALE_SLIDER:
      // The position is read from the slider because pos holds it only for the thumb codes, not
      // for keys or page clicks.
      SetMaxScale(m_sliderMaxScale.GetPos());
      break;
    case IDC_TIME_CONSTANT_SLIDER:
      SetTimeConstant(m_sliderTimeConstant.GetPos());
      // The time constant alters how later counts are smoothed, not the colours, so no repaint is
      // needed.
      return;
    case IDC_ECCENTRICITY_SLIDER:
      SetEccentricity(m_sliderEccentricity.GetPos());
      break;
    default:
      return;
  }
  if (Paused()) m_activity.Draw();
}

// ---- the rate thread's messages (posted from its thread) ----

void CHeatgridDlg::UpdateDue() { ::PostMessage(m_postTarget, WM_HEATGRID_UPDATE, 0, 0); }

void CHeatgridDlg::MapAnnounced(const std::string& path) {
  {
    // A path cannot travel safely in a posted message, so it is queued, and queued before the post
    // so that the handler finds it.
    std::lock_guard lock(m_mapsMutex);
    m_announcedMaps.push_back(path);
  }
  ::PostMessage(m_postTarget, WM_HEATGRID_MAPFILE, grid::kRenameReceived, 0);
}

// A box open now (a map question, say) goes first: the dialog closes from its own loop.
void CHeatgridDlg::MainProgramGone() {
  // The lambda copies the handle rather than this, so it does not depend on the dialog when it
  // runs.
  EndBoxesThen([target = m_postTarget] { ::PostMessage(target, WM_HEATGRID_GONE, 0, 0); });
}

LRESULT CHeatgridDlg::OnMapFilePacket(WPARAM, LPARAM) {
  std::vector<std::string> paths;
  {
    std::lock_guard lock(m_mapsMutex);
    // The swap keeps the lock short: loading may open a box, and the rate thread must not wait on
    // it. One message can take several paths; if two were queued, the first message loads both and
    // the second finds nothing.
    paths.swap(m_announcedMaps);
  }
  for (const std::string& path : paths) {
    // A map that was not taken leaves the grid, rates and counts running as they are.
    if (!m_map.LoadAnnounced(path)) continue;
    ShowMap();
    Relayout();
  }
  return 0;
}

LRESULT CHeatgridDlg::OnMainProgramGone(WPARAM, LPARAM) {
  Close();
  return 0;
}

// ---- maps ----

bool CHeatgridDlg::AskYesNo(const std::string& text, const std::string& caption) {
  return MessageBox(text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CHeatgridDlg::ShowError(const std::string& text, const std::string& caption) {
  MessageBox(text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CHeatgridDlg::OnLoadMapfile() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "CMP-Files (*.cmp)|*.cmp|All Files (*.*)|*.*||",
                     this);
  if (dialog.DoModal() != IDOK) return;
  const std::string path = dialog.GetPathName().GetString();
  // Shows the chosen path while loading; ShowMap then puts back whatever path the map really
  // holds.
  SetDlgItemText(IDC_MAPFILE_PATH, path.c_str());
  m_map.LoadFile(path, grid::kRenameAsk, true);
  ShowMap();
  Relayout();
}

void CHeatgridDlg::OnDefaultMapfile() {
  m_map.LoadDefault(grid::kRenameAsk, true);
  ShowMap();
  Relayout();
}

LRESULT CHeatgridDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Must be a named object made before the dispatch, so that it lives across the handler; a
  // temporary would end at its own semicolon.
  const UnsentRequestsOfMessage change;
  const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
  // Once the main program has gone the window closes, and nothing it sent matters now.
  if (message != WM_HEATGRID_GONE) TellUnsentRequestsAfter(*this, message, wParam);
  return result;
}

// ---- the grid window's mouse ----

void CHeatgridDlg::ChannelClicked(uint32_t index) {
  // Indices count from 0 and the instrument's channels from 1, so index 0 selects channel 1.
  const uint32_t channel = index + 1;
  qzSetMonitorChan(channel, 0);
  grid::SendFocusPacket(m_map.Model(), channel);
}

void CHeatgridDlg::ChannelDoubleClicked(uint32_t index) {
  // Passing the instance on makes Single start for the same one as this window.
  const int instance = GetOvoApp() ? GetOvoApp()->GetInstance() : 0;
  // A failed start is silent.
  if (programFolder.empty())
    LaunchProgram(kSingleProgram, index + 1, qzLAUNCH_NORMAL, instance);
  else
    LaunchProgramFrom(programFolder, kSingleProgram, index + 1, qzLAUNCH_NORMAL, instance);
}

// ---- keys and closing ----

BOOL CHeatgridDlg::PreTranslateMessage(MSG* msg) {
  // The dialog's own handling would turn Escape into a cancel, and OnCancel closes the window, so
  // both keys are swallowed before they get there.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

void CHeatgridDlg::OnOK() {}  // Enter never closes the rate map

void CHeatgridDlg::OnCancel() { Close(); }

// Stop and Release run again in OnDestroy, and Stop once more in the destructor, so both must bear
// repeated calls. EndDialog only hides a dialog that is not modal, hence the separate
// DestroyWindow.
void CHeatgridDlg::Close() {
  m_thread->Stop();
  m_workspace.Release();
  if (IsModal())
    EndDialog(IDCANCEL);
  else
    DestroyWindow();
}

void CHeatgridDlg::OnDestroy() {
  // The thread and the workspace entry end with the window, however it goes.
  m_thread->Stop();
  m_workspace.Release();
  CDialog::OnDestroy();
}

void CHeatgridDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if (IsAboutEntry(id)) {
    CDlgAbout about(this);
    about.DoModal();
    return;
  }
  // Moving, sizing and closing from the system menu depend on this call.
  CDialog::OnSysCommand(id, lParam);
}
