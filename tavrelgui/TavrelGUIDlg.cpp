/*
 * Turns window messages into calls on the playback model and puts on the controls what the model
 * reports through its view interface. OnInitDialog prepares the controls, checks the first
 * instrument, loads the settings, starts the model and only then the data thread, whose WM_USER
 * messages make OnUser drain the receive ring into the model. SaveSettings runs on OK, cancel and
 * close, while the data folder is written separately by StoreDataFolder. The time fields are read
 * as text when the focus leaves them, and the step count travels through UpdateData.
 */
#include "tavrelgui/TavrelGUIDlg.h"

#include "instlib/app/DlgAbout.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/app/OvoApp.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzInstance.h"

#include <algorithm>
#include <array>

using tavrelgui::ClockFields;
using tavrelgui::ClockParts;
using tavrelgui::PlaybackModel;

BEGIN_MESSAGE_MAP(CTavrelGUIDlg, CDialog)
  ON_MESSAGE(WM_USER, &CTavrelGUIDlg::OnUser)
  ON_MESSAGE(WM_SELECT_FIELD_TEXT, &CTavrelGUIDlg::OnSelectFieldText)
  ON_BN_CLICKED(IDC_START, &CTavrelGUIDlg::OnStart)
  ON_BN_CLICKED(IDC_STEP, &CTavrelGUIDlg::OnStep)
  ON_BN_CLICKED(IDC_REPEAT, &CTavrelGUIDlg::OnRepeat)
  ON_BN_CLICKED(IDC_BROWSE, &CTavrelGUIDlg::OnBrowseFolder)
  ON_CBN_SELCHANGE(IDC_FILE_LIST, &CTavrelGUIDlg::OnFileSelected)
  ON_CBN_DROPDOWN(IDC_FILE_LIST, &CTavrelGUIDlg::OnDropDown)
  ON_CONTROL_RANGE(EN_SETFOCUS, IDC_FROM_HOURS, IDC_TO_SECONDS, &CTavrelGUIDlg::OnFieldFocus)
  ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_FROM_HOURS, IDC_TO_SECONDS, &CTavrelGUIDlg::OnFieldLeft)
END_MESSAGE_MAP()

CTavrelGUIDlg::CTavrelGUIDlg() : CDialog(kTavrelGUITemplate) {
  // The pictures are registered before LoadIcon asks for the first one by its number.
  RegisterTavrelIcons();
  m_hIcon = LoadIcon(IDR_MAINFRAME);
}

void CTavrelGUIDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FROM_HOURS, m_editFromHours);
  DDX_Control(pDX, IDC_FROM_MINUTES, m_editFromMinutes);
  DDX_Control(pDX, IDC_FROM_SECONDS, m_editFromSeconds);
  DDX_Control(pDX, IDC_TO_HOURS, m_editToHours);
  DDX_Control(pDX, IDC_TO_MINUTES, m_editToMinutes);
  DDX_Control(pDX, IDC_TO_SECONDS, m_editToSeconds);
  DDX_Control(pDX, IDC_FILE_LIST, m_comboFiles);
  DDX_Control(pDX, IDC_POSITION_SLIDER, m_sliderPosition);
  DDX_Control(pDX, IDC_SPEED_SLIDER, m_sliderSpeed);
  DDX_Control(pDX, IDC_LENGTH_TEXT, m_textLength);
  DDX_Control(pDX, IDC_POSITION_TEXT, m_textPosition);
  DDX_Control(pDX, IDC_FORMAT_TEXT, m_textFormat);
  DDX_Control(pDX, IDC_START, m_btnStart);
  DDX_Control(pDX, IDC_STEP, m_btnStep);
  DDX_Control(pDX, IDC_BROWSE, m_btnBrowse);
  DDX_Control(pDX, IDC_REPEAT, m_btnRepeat);
  // The only value exchanged here: UpdateData(TRUE) reads the step count from its box and
  // UpdateData(FALSE) writes it there. The other entries only bind controls to members.
  DDX_Text(pDX, IDC_STEP_SAMPLES, m_nStepSamples);
}

BOOL CTavrelGUIDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CInstanceChecker::SetRunningWindow(m_hWnd);
  AppendAboutEntry(*this, kAboutEntryText);

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  m_hPause = LoadIcon(IDI_PAUSE);
  m_hPlay = LoadIcon(IDI_PLAY);
  m_btnStart.SetIcon(m_hPlay);
  m_btnStep.SetIcon(LoadIcon(IDI_STEP));
  m_btnRepeat.SetIcon(LoadIcon(IDI_REPEAT));

  m_model.ReadSampleRate();
  m_sliderSpeed.SetRange(0, tavrelgui::kSpeedSliderMax);
  m_sliderSpeed.SetPos(tavrelgui::kSpeedSliderRealTime);
  for (CEdit* field : TimeFields()) field->LimitText(2);

  // Only a player plays files back: anything else ends the program, saying why.
  if (!PlaybackModel::FirstInstrumentIsPlayer()) {
    MessageBox(kNotAPlayerText, kErrorCaption, MB_OK | MB_ICONSTOP);
    // Leaves before settings are loaded or the data thread starts. EndDialog does not pass through
    // OnCancel, so SaveSettings cannot overwrite stored values with defaults. CTavrelGUIApp turns
    // this code into exit code 1.
    EndDialog(kEndedNotAPlayer);
    return TRUE;
  }
  LoadSettings();
  // Start comes after LoadSettings, which gives the model the saved folder. When Start reports
  // another folder, that one is stored at once.
  if (m_model.Start().folderChanged) StoreDataFolder();
  // Started last, so that the model is set up before the first message makes OnUser drain data
  // into it.
  m_dataThread.Start(m_hWnd);

  CString title = kDialogTitle;
  // Instance 2 gets the title "Tavrel File Control\In2"; instance 0 keeps the plain title.
  if (COvoApp* app = GetOvoApp(); app && app->GetInstance() != 0) title.Format("%s\\In%d", kDialogTitle, app->GetInstance());
  SetWindowText(title);
  return TRUE;
}

// ---- settings ----

void CTavrelGUIDlg::LoadSettings() {
  COvoApp* app = GetOvoApp();
  if (!app) return;
  CString general;
  app->GetInstanceSection(general, "General");
  m_btnRepeat.SetCheck(app->GetProfileInt(general, "Repeat", 1) ? BST_CHECKED : BST_UNCHECKED);
  const UINT step = app->GetProfileInt(general, "Step", 10000);
  // A stored step of 0 becomes 1, so loading never leaves the step count at zero; with nothing
  // stored it is 10000.
  m_nStepSamples = step == 0 ? 1 : step;
  m_model.SetDataFolder(app->GetProfileString(general, "LastLocation", "").GetString());
  UpdateData(FALSE);
  // Placed even when nothing was saved: then at the work area's top-left corner.
  RestoreWindowPosition(this, SW_HIDE);
}

void CTavrelGUIDlg::SaveSettings() {
  COvoApp* app = GetOvoApp();
  if (!app) return;
  SaveWindowPosition(this);
  CString general;
  app->GetInstanceSection(general, "General");
  app->WriteProfileInt(general, "Repeat", RepeatIsDown() ? 1 : 0);
  // A zero step is not written, so the value stored earlier stays.
  if (m_nStepSamples != 0) app->WriteProfileInt(general, "Step", int(m_nStepSamples));
}

void CTavrelGUIDlg::StoreDataFolder() {
  COvoApp* app = GetOvoApp();
  if (!app) return;
  CString general;
  app->GetInstanceSection(general, "General");
  app->WriteProfileString(general, "LastLocation", m_model.DataFolder().c_str());
}

// ---- closing ----

void CTavrelGUIDlg::OnOK() {
  SaveSettings();
  // A time field being typed in is applied as when it is left; the dialog stays.
  CWnd* focus = CWnd::GetFocus();
  // Moving the focus to the file list makes a time field lose it, which runs OnFieldLeft; the next
  // line gives the focus back. CDialog::OnOK is not called, as it would end the dialog.
  m_comboFiles.SetFocus();
  if (focus) focus->SetFocus();
}

void CTavrelGUIDlg::OnCancel() {
  SaveSettings();
  // The data thread posts to this window, so it is stopped before the base class ends the dialog.
  // OnUser takes this same path when the main program is gone.
  m_dataThread.Stop();
  CDialog::OnCancel();
}

void CTavrelGUIDlg::OnClose() {
  // SaveSettings writes m_nStepSamples and not the box's text, so a step count just typed has to
  // be fetched first.
  UpdateData(TRUE);
  SaveSettings();
  CDialog::OnClose();
}

void CTavrelGUIDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if (IsAboutEntry(id)) {
    CDlgAbout about(this, kAboutApplicationLine);
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
}

// ---- the data thread ----

LRESULT CTavrelGUIDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Created before the handler runs and kept until the function returns, so it spans whatever the
  // message sends. The telling comes after the result is known and does not change it.
  const UnsentRequestsOfMessage change;
  const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
  TellUnsentRequestsAfter(*this, message, wParam, {.showStoredValues = [this] { m_model.ShowStoredSettings(); }});
  return result;
}

LRESULT CTavrelGUIDlg::OnUser(WPARAM code, LPARAM) {
  if (code == qzRESULT_OK)
    m_reader.Drain(m_model);
  else if (code == qzRESULT_NO_MAIN_PROGRAM)
    OnCancel();
  // Reached for every code, also those without a branch above, and for data only once the drain
  // has finished.
  m_dataThread.ClearPending();
  return 0;
}

// ---- the operator ----

void CTavrelGUIDlg::OnStart() { m_model.OnStart(); }

void CTavrelGUIDlg::OnStep() {
  // When the step box does not hold a valid number the exchange fails, and the model is not asked
  // to step.
  if (!UpdateData(TRUE)) return;
  m_model.OnStep(m_nStepSamples);
}

void CTavrelGUIDlg::OnRepeat() { m_model.OnRepeat(); }

void CTavrelGUIDlg::OnFileSelected() { m_model.OnFileSelected(m_comboFiles.GetCurSel()); }

// Long file names are shown whole: the list drops down as wide as its widest entry.
void CTavrelGUIDlg::OnDropDown() {
  CClientDC dc(&m_comboFiles);
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  int widest = 0;
  for (int i = 0; i < m_comboFiles.GetCount(); ++i) {
    CString text;
    m_comboFiles.GetLBText(i, text);
    // One average character is added to each entry as a margin: a text 200 wide with an average of
    // 6 counts as 206.
    widest = std::max(widest, int(dc.GetTextExtent(text).cx + metrics.tmAveCharWidth));
  }
  // The list's borders and scroll bar take their share of the width: with edges of 2 and a bar of
  // 17, 206 becomes 227. The width is only ever raised here, so shorter names later do not narrow
  // the list.
  widest += 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL);
  if (widest > m_comboFiles.GetDroppedWidth()) m_comboFiles.SetDroppedWidth(widest);
}

void CTavrelGUIDlg::OnBrowseFolder() {
  CFolderDialog dialog(kFolderPrompt, m_model.DataFolder().c_str(), this,
                       BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON);
  if (dialog.DoModal() != IDOK) return;
  m_model.OnFolderChosen(dialog.GetFolderPath().GetString());
  // Stores what the model holds after OnFolderChosen, not the dialog's path directly. A cancelled
  // dialog has already returned and changes neither.
  StoreDataFolder();
}

void CTavrelGUIDlg::OnHScroll(UINT code, UINT pos, CWnd* scrollBar) {
  // Only dragging and its end are handled here. The handlers below read the slider itself, because
  // pos carries the position only with the thumb codes and not with TB_ENDTRACK.
  if ((code != TB_THUMBTRACK && code != TB_ENDTRACK) || !scrollBar) return CDialog::OnHScroll(code, pos, scrollBar);
  if (scrollBar->GetDlgCtrlID() == IDC_SPEED_SLIDER) {
    // The speed reaches the model once, on release; the position slider below also reports each
    // step of the drag.
    if (code == TB_ENDTRACK) m_model.OnSpeedReleased(m_sliderSpeed.GetPos());
  } else if (scrollBar->GetDlgCtrlID() == IDC_POSITION_SLIDER) {
    const int position = m_sliderPosition.GetPos();
    if (code == TB_THUMBTRACK)
      m_model.OnPositionTracked(position);
    else
      m_model.OnPositionReleased(position);
  }
}

std::array<CEdit*, 6> CTavrelGUIDlg::TimeFields() {
  return {&m_editFromHours, &m_editFromMinutes, &m_editFromSeconds, &m_editToHours, &m_editToMinutes, &m_editToSeconds};
}

namespace {
// The message map's range runs from 1012 to 1019 and so also takes in 1013, the format text, and
// the unassigned 1014. These two tests keep such ids out of the focus handlers.
bool IsFromField(UINT id) { return id == UINT(IDC_FROM_HOURS) || id == UINT(IDC_FROM_MINUTES) || id == UINT(IDC_FROM_SECONDS); }
bool IsToField(UINT id) { return id == UINT(IDC_TO_HOURS) || id == UINT(IDC_TO_MINUTES) || id == UINT(IDC_TO_SECONDS); }
}  // namespace

// Selected once the focus has moved (a click would otherwise place the caret after it).
void CTavrelGUIDlg::OnFieldFocus(UINT id) {
  if (IsFromField(id) || IsToField(id)) PostMessage(WM_SELECT_FIELD_TEXT, id);
}

LRESULT CTavrelGUIDlg::OnSelectFieldText(WPARAM id, LPARAM) {
  // The id comes back from OnFieldFocus through wParam; 0 to -1 selects the whole text, so typing
  // replaces it.
  if (auto* field = dynamic_cast<CEdit*>(GetDlgItem(int(id)))) field->SetSel(0, -1);
  return 0;
}

void CTavrelGUIDlg::OnFieldLeft(UINT id) {
  // Focus lost while the dialog is hidden is not an operator's edit and must not send a range to
  // the model.
  if (!(IsFromField(id) || IsToField(id)) || !IsWindowVisible()) return;
  CString text;
  GetDlgItemText(int(id), text);
  // Texts shorter than two characters, the empty one included, are padded before the fields are
  // read, so the model receives the padded text.
  if (text.GetLength() < 2) SetDlgItemText(int(id), tavrelgui::PaddedField(text.GetString()).c_str());
  const ClockFields from = ReadFields(IDC_FROM_HOURS, IDC_FROM_MINUTES, IDC_FROM_SECONDS);
  const ClockFields to = ReadFields(IDC_TO_HOURS, IDC_TO_MINUTES, IDC_TO_SECONDS);
  // Both ends are handed over in either case; the method chosen tells the model which end was
  // edited.
  if (IsFromField(id))
    m_model.OnFromFieldsLeft(from, to);
  else
    m_model.OnToFieldsLeft(from, to);
}

ClockFields CTavrelGUIDlg::ReadFields(int hoursId, int minutesId, int secondsId) const {
  CString hours, minutes, seconds;
  GetDlgItemText(hoursId, hours);
  GetDlgItemText(minutesId, minutes);
  GetDlgItemText(secondsId, seconds);
  return {hours.GetString(), minutes.GetString(), seconds.GetString()};
}

// ---- what the model shows ----

void CTavrelGUIDlg::ShowControls(bool paused, bool enabled) {
  // The button shows what a click will do, not the present state: play while paused, pause while
  // playing.
  m_btnStart.SetIcon(paused ? m_hPlay : m_hPause);
  m_btnBrowse.EnableWindow(paused);
  m_comboFiles.EnableWindow(paused);
  // Paused and enabled opens everything. Playing and enabled leaves the two sliders and the start
  // button. Paused but not enabled leaves only the folder button and the file list, so another
  // file can still be chosen.
  const bool editable = paused && enabled;
  m_btnStep.EnableWindow(editable);
  for (CEdit* field : TimeFields()) field->EnableWindow(editable);
  m_sliderPosition.EnableWindow(enabled);
  m_sliderSpeed.EnableWindow(enabled);
  m_btnStart.EnableWindow(enabled);
}

void CTavrelGUIDlg::EnableFolderButton() { m_btnBrowse.EnableWindow(TRUE); }

void CTavrelGUIDlg::EnableFileList() { m_comboFiles.EnableWindow(TRUE); }

void CTavrelGUIDlg::ShowPosition(const std::string& text, int sliderPosition) {
  m_textPosition.SetWindowText(text.c_str());
  m_sliderPosition.SetPos(sliderPosition);
}

void CTavrelGUIDlg::ShowPositionText(const std::string& text) { m_textPosition.SetWindowText(text.c_str()); }

void CTavrelGUIDlg::MovePositionSlider(int sliderPosition) { m_sliderPosition.SetPos(sliderPosition); }

// A field keeps what the operator typed while it holds the same number.
void CTavrelGUIDlg::ShowField(CEdit& field, uint64_t value) {
  CString text;
  field.GetWindowText(text);
  if (!tavrelgui::FieldNeedsRewrite(text.GetString(), value)) return;
  CString shown;
  // At least two digits: 5 is shown as "05" and 12 as "12".
  shown.Format("%02llu", static_cast<unsigned long long>(value));
  field.SetWindowText(shown);
}

void CTavrelGUIDlg::ShowRange(const tavrelgui::RangeDisplay& range) {
  ShowField(m_editFromHours, range.from.hours);
  ShowField(m_editFromMinutes, range.from.minutes);
  ShowField(m_editFromSeconds, range.from.seconds);
  ShowField(m_editToHours, range.to.hours);
  ShowField(m_editToMinutes, range.to.minutes);
  ShowField(m_editToSeconds, range.to.seconds);
  m_textLength.SetWindowText(range.lengthText.c_str());
  // Tick marks only at both ends; the band is the play range.
  m_sliderPosition.SetRange(0, range.sliderMax);
  m_sliderPosition.ClearTics();
  // Set after the range, because the band's ends are positions on the new scale from 0 to
  // sliderMax. TRUE redraws the slider with both in place.
  m_sliderPosition.SetSelection(range.selectionStart, range.selectionEnd, TRUE);
}

void CTavrelGUIDlg::ShowFormat(const std::string& text) { m_textFormat.SetWindowText(text.c_str()); }

void CTavrelGUIDlg::ShowSpeed(int sliderPosition) { m_sliderSpeed.SetPos(sliderPosition); }

void CTavrelGUIDlg::ShowFileList(const std::vector<std::string>& names, int selected) {
  // Emptied first, since AddString only appends. A selected of -1 leaves no entry chosen.
  m_comboFiles.ResetContent();
  for (const std::string& name : names) m_comboFiles.AddString(name.c_str());
  m_comboFiles.SetCurSel(selected);
}

bool CTavrelGUIDlg::RepeatIsDown() const { return m_btnRepeat.GetCheck() == BST_CHECKED; }

int CTavrelGUIDlg::PositionSliderPosition() const { return m_sliderPosition.GetPos(); }
