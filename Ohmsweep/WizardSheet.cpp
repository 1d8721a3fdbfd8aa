/*
 * Shows a sequence of wizard pages one at a time in a single dialog window. Activate builds a
 * WizardPage for the current entry of pages_; that page drives the window through the IWizardSheet
 * calls, and the window hands timer ticks, the stop button and cancellation back to it. A page
 * moves on by posting a message and the operator by clicking, and both routes end in OnNext or
 * OnFinish. The array fields are a view of the session's ArrayInfo, so edits are copied back
 * before a finish on that page and before another record is loaded.
 */
#include "Ohmsweep/WizardSheet.h"

#include "platform/ui/DialogItems.h"

#include <algorithm>

namespace {

constexpr UINT WM_WIZARD_PRESS = WM_USER + 120;
constexpr int kArrayControls[] = {IDC_PAGE_SERIAL_LABEL,        IDC_PAGE_SERIAL,   IDC_PAGE_DATE_LABEL,
                                  IDC_PAGE_DATE,                IDC_PAGE_STERILIZATION_LABEL,
                                  IDC_PAGE_STERILIZATION,       IDC_PAGE_COMMENTS_LABEL,
                                  IDC_PAGE_COMMENTS,            IDC_PAGE_OPT_OUT};
// KillPageTimers stops just these ids, so a timer a page can start must be listed here; one left
// out would keep ticking into the page that follows.
constexpr uint32_t kPageTimers[] = {ohmsweep::kTimerRecording,        ohmsweep::kTimerRestore,
                                    ohmsweep::kTimerStartCollection,  ohmsweep::kTimerPollCollection,
                                    ohmsweep::kTimerHeadstageCollect, ohmsweep::kTimerCollectLimit,
                                    ohmsweep::kTimerWatchdog};

}  // namespace

BEGIN_MESSAGE_MAP(CWizardSheet, CDialog)
  ON_BN_CLICKED(ID_WIZNEXT, &CWizardSheet::OnNextClicked)
  ON_BN_CLICKED(ID_WIZFINISH, &CWizardSheet::OnFinish)
  ON_BN_CLICKED(IDC_STOP_RECORDING, &CWizardSheet::OnStopRecording)
  ON_BN_CLICKED(IDC_PAGE_OPT_OUT, &CWizardSheet::OnOptOut)
  ON_CBN_SELCHANGE(IDC_PAGE_SERIAL, &CWizardSheet::OnSerialChosen)
  ON_EN_KILLFOCUS(IDC_PAGE_DATE, &CWizardSheet::OnArrayFieldLeft)
  ON_EN_KILLFOCUS(IDC_PAGE_COMMENTS, &CWizardSheet::OnArrayFieldLeft)
  ON_MESSAGE(WM_WIZARD_PRESS, &CWizardSheet::OnPress)
END_MESSAGE_MAP()

CWizardSheet::CWizardSheet(ohmsweep::RunSession& session, std::vector<uint32_t> pages,
                           const ohmsweep::PageLimits& limits, CWnd* parent)
    : CDialog(kWizardPageTemplate, parent), session_(session), pages_(std::move(pages)), limits_(limits) {
  // The session outlives the sheet, so a cancel left from an earlier wizard must not count against
  // this one.
  session_.ClearCancelled();
}

CWizardSheet::~CWizardSheet() = default;

void CWizardSheet::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_PAGE_SERIAL, serials_);
  DDX_Control(pDX, IDC_PAGE_STERILIZATION, sterilizations_);
  DDX_Control(pDX, IDC_PAGE_PROGRESS, progress_);
}

BOOL CWizardSheet::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the list and progress members. It has to
  // come before Activate, because the first page may use them at once.
  CDialog::OnInitDialog();
  // Without this check Activate(0) would index an empty vector. An empty sequence ends as
  // finished, not as cancelled.
  if (pages_.empty()) {
    EndDialog(ID_WIZFINISH);
    return TRUE;
  }
  Activate(0);
  return TRUE;
}

// Needs index < pages_.size(). Assigning page_ destroys the page before it, so this must not run
// while a method of that page is still on the stack. OnSetActive comes last, when page_ already
// points to the new page, so that calls coming back through the window reach the right one.
void CWizardSheet::Activate(std::size_t index) {
  KillPageTimers();
  index_ = index;
  page_ = std::make_unique<ohmsweep::WizardPage>(pages_[index], *this, session_, limits_);
  page_->OnSetActive();
}

void CWizardSheet::KillPageTimers() {
  for (uint32_t id : kPageTimers) CWnd::KillTimer(id);
}

void CWizardSheet::SetText(const std::string& text) { GetDlgItem(IDC_PAGE_MESSAGE)->SetWindowText(text.c_str()); }

void CWizardSheet::SetButtons(uint32_t buttons) {
  CWnd* next = GetDlgItem(ID_WIZNEXT);
  CWnd* finish = GetDlgItem(ID_WIZFINISH);
  // Finish takes the place of Next. For a value that is neither kButtonNext nor kButtonFinish,
  // Next stays visible but disabled, and that disabled state is what OnNextClicked tests.
  next->ShowWindow(buttons == ohmsweep::kButtonFinish ? SW_HIDE : SW_SHOW);
  next->EnableWindow(buttons == ohmsweep::kButtonNext);
  finish->ShowWindow(buttons == ohmsweep::kButtonFinish ? SW_SHOW : SW_HIDE);
}

// The page presses its sheet's buttons by message, so the page whose timer decided it
// has returned before the next page replaces it.
void CWizardSheet::PressNext() { PostMessage(WM_WIZARD_PRESS, ID_WIZNEXT); }
void CWizardSheet::PressFinish() { PostMessage(WM_WIZARD_PRESS, ID_WIZFINISH); }

// Runs from the message loop. It calls OnNext directly and not OnNextClicked, so a page can move
// on by itself while its Next button is disabled.
LRESULT CWizardSheet::OnPress(WPARAM button, LPARAM) {
  if (button == WPARAM(ID_WIZNEXT)) OnNext();
  else OnFinish();
  return 0;
}

// The operator's press counts only while the page offers Next: a press that arrives after
// the page that offered it has gone must not end the page that came next.
void CWizardSheet::OnNextClicked() {
  if (CWnd* next = GetDlgItem(ID_WIZNEXT); next && next->IsWindowEnabled()) OnNext();
}

void CWizardSheet::OnNext() {
  // With three pages, index_ 2 gives 3 < 3, which is false, so Next on the last page finishes the
  // wizard.
  if (index_ + 1 < pages_.size()) Activate(index_ + 1);
  else OnFinish();
}

void CWizardSheet::OnFinish() {
  // Copied only on the array page: elsewhere the controls may never have been filled, and reading
  // them would blank the session's values.
  if (page_ && page_->Kind() == ohmsweep::kPageArrayInfo) TakeArrayFields();
  KillPageTimers();
  EndDialog(ID_WIZFINISH);
}

void CWizardSheet::OnCancel() {
  KillPageTimers();
  // The page handles the cancel when there is one; before the first page exists the session is
  // marked here instead.
  if (page_) page_->OnCancel();
  else session_.SetCancelled();
  EndDialog(IDCANCEL);
}

// Closes with the same code as a cancel, so a caller can tell the two apart only by what the
// session holds. The page's OnCancel is not called.
void CWizardSheet::EndFailed(const std::string& why) {
  session_.Fail(why);
  KillPageTimers();
  EndDialog(IDCANCEL);
}

void CWizardSheet::OnTimer(UINT_PTR id) {
  if (page_) page_->OnTimer(uint32_t(id));
}

void CWizardSheet::ShowProgress(int maximum) {
  progress_.SetRange32(0, maximum);
  progress_.SetPos(0);
  progress_.ShowWindow(SW_SHOW);
}

void CWizardSheet::SetProgress(int position) { progress_.SetPos(position); }

void CWizardSheet::ShowStopRecording() {
  CWnd* button = GetDlgItem(IDC_STOP_RECORDING);
  button->SetWindowText("Stop Recording");
  button->ShowWindow(SW_SHOW);
}

void CWizardSheet::OnStopRecording() {
  if (page_) page_->OnStopRecording();
}

void CWizardSheet::ShowArrayFields() {
  for (int id : kArrayControls) GetDlgItem(id)->ShowWindow(SW_SHOW);
  // The page's one-line message keeps to the room above the fields.
  const CRect message = ItemRect(*this, IDC_PAGE_MESSAGE);
  // The height runs from the message's top to the first label's top: tops of 20 and 60 give 40.
  // The lower bound of 0 keeps a label placed above the message from giving a negative height.
  MoveItem(*this, IDC_PAGE_MESSAGE, message.left, message.top, message.Width(),
           std::max(0, int(ItemRect(*this, IDC_PAGE_SERIAL_LABEL).top - message.top)));
  static_cast<CButton*>(GetDlgItem(IDC_PAGE_OPT_OUT))->SetCheck(session_.OptOut() ? BST_CHECKED : BST_UNCHECKED);
  // Filling comes before the texts are set, because ResetContent also clears the edit part of a
  // combo box.
  FillArrayLists();
  if (!session_.LoadArrayRecord(session_.Array().serialNumber)) TellNoRecord();
  // Read after the load, so the controls show what the session holds once the record has been
  // looked up.
  const ohmsweep::ArrayInfo& info = session_.Array();
  serials_.SetWindowText(info.serialNumber.c_str());
  GetDlgItem(IDC_PAGE_DATE)->SetWindowText(info.implantDate.c_str());
  sterilizations_.SetWindowText(info.sterilization.c_str());
  GetDlgItem(IDC_PAGE_COMMENTS)->SetWindowText(info.comment.c_str());
}

// The lists are read anew each time: never the same item twice.
void CWizardSheet::FillArrayLists() {
  serials_.ResetContent();
  for (const std::string& item : ohmsweep::ListItems(session_.Store().BinaryText("General", "SerialNumbers")))
    serials_.AddString(item.c_str());
  sterilizations_.ResetContent();
  for (const std::string& item : ohmsweep::ListItems(session_.Store().BinaryText("General", "Sterilizations")))
    sterilizations_.AddString(item.c_str());
}

void CWizardSheet::OnSerialChosen() {
  const int chosen = serials_.GetCurSel();
  // GetCurSel gives a negative index when nothing is selected.
  if (chosen < 0) return;
  CString serial;
  // Taken from the list by index, because the edit part can still hold the previous text while the
  // selection change is being reported.
  serials_.GetLBText(chosen, serial);
  // Must come before the load: it saves what was typed, the comment included, and run afterwards
  // it would overwrite the loaded date and sterilization with the old ones still on screen.
  TakeArrayFields();
  if (!session_.LoadArrayRecord(std::string(serial))) TellNoRecord();
  const ohmsweep::ArrayInfo& info = session_.Array();
  GetDlgItem(IDC_PAGE_DATE)->SetWindowText(info.implantDate.c_str());
  sterilizations_.SetWindowText(info.sterilization.c_str());
}

void CWizardSheet::OnArrayFieldLeft() { TakeArrayFields(); }

void CWizardSheet::TellNoRecord() { MessageBox(ohmsweep::kNoArrayRecordText, kTitle, MB_OK | MB_ICONEXCLAMATION); }

// Copies the four texts as they stand, so a field left empty empties the session's value too.
void CWizardSheet::TakeArrayFields() {
  ohmsweep::ArrayInfo& info = session_.Array();
  info.serialNumber = std::string(serials_.GetWindowText());
  info.implantDate = std::string(GetDlgItem(IDC_PAGE_DATE)->GetWindowText());
  info.sterilization = std::string(sterilizations_.GetWindowText());
  info.comment = std::string(GetDlgItem(IDC_PAGE_COMMENTS)->GetWindowText());
}

void CWizardSheet::OnOptOut() {
  session_.SetOptOut(static_cast<CButton*>(GetDlgItem(IDC_PAGE_OPT_OUT))->GetCheck() == BST_CHECKED);
}
