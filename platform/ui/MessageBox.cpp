/*
 * Turns requests made with MB_, ID and OFN_ constants into Qt message boxes, file dialogs and
 * folder choosers, and turns what the user did back into those constants or UTF-8 paths. A request
 * goes first to an installed responder, then to the answer for runs without a display, and only
 * then to a real modal Qt window; a message box checks even earlier whether the program is ending.
 * The three responders are the shared state and sit behind one mutex, which does not cover the Qt
 * work: that belongs on the GUI thread. CFileDialog stores a request, passes it to ShowFileDialog
 * and takes its path getters from the result.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/App.h"
#include "platform/ui/FolderDialog.h"
#include "platform/ui/TerminationSignals.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/detail/Bridge.h"
#include "platform/ui/detail/FolderChooser.h"
#include "platform/ui/detail/OverOwner.h"
#include "platform/ui/detail/TitleButtons.h"
#include "platform/kernel/Log.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include <mutex>
#include <utility>

namespace {

// Guards the three responders below. It is held only while one is copied or swapped, never while
// one runs: std::mutex is not recursive, so a responder that installs another or opens a further
// box would otherwise deadlock.
std::mutex responderMutex;
MessageBoxResponder messageBoxResponder;
FileDialogResponder fileDialogResponder;
FilesDialogResponder filesDialogResponder;

QWidget* OwnerWidget(CWnd* owner) { return platform::ui::detail::OwnerWindowFor(owner); }

// A box lives on the heap while its loop runs: the window it belongs to may go meanwhile (a
// message handled inside the loop closes it) and takes its children with it, the box too,
// which then ends as though closed unanswered. A box in the asking code's own frame would be
// freed there a second time.
template <class Box>
class BoxWithOwner {
 public:
  template <class... Args>
  explicit BoxWithOwner(Args&&... args) : box_(new Box(std::forward<Args>(args)...)) {}
  // When the owner has already destroyed the box, the QPointer reads null and the delete does
  // nothing; otherwise the box is freed here, once.
  ~BoxWithOwner() { delete box_.data(); }
  BoxWithOwner(const BoxWithOwner&) = delete;
  BoxWithOwner& operator=(const BoxWithOwner&) = delete;

  Box& operator*() const { return *box_; }
  Box* operator->() const { return box_.data(); }
  // Ended by its loop, not gone with its owner.
  bool Answered(int result) const { return !box_.isNull() && result == QDialog::Accepted; }
  // To be asked after exec() and before any further use of the box, since * and -> do not check
  // for null.
  bool Gone() const { return box_.isNull(); }

 private:
  // Qt resets this to null when the box is destroyed, whoever destroys it; a plain pointer would
  // be left dangling.
  QPointer<Box> box_;
};

struct ButtonChoice {
  QMessageBox::StandardButton button;
  int answer;
};

// The order within each list matters, because DefaultMessageBoxAnswer picks by position. No list
// is empty: an unlisted button kind gets the single OK button.
std::vector<ButtonChoice> ButtonsOf(UINT type) {
  switch (type & kMessageBoxButtonsMask) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
  }
}

// The answer as its button reads.
const char* AnswerName(int answer) {
  switch (answer) {
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "OK";
  }
}

// "Name (*.a;*.b)|*.a;*.b|...||" -> "Name (*.a *.b);;..."
QString QtFilter(const std::string& filter) {
  // "Text (*.txt)|*.txt|All (*.*)|*.*||" splits into six parts, the last two empty. The pairs at 0
  // and 2 are used, the empty name at 4 ends the loop, and the result is "Text (*.txt);;All
  // (*.*)". A last name without a pattern part is dropped by the i + 1 test.
  QStringList parts = QString::fromUtf8(filter.c_str()).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    QString name = parts[i];
    // The patterns are added again below, so a name that already shows them is cut at its first
    // parenthesis; otherwise "Text (*.txt)" would become "Text (*.txt) (*.txt)".
    const int paren = name.indexOf('(');
    if (paren >= 0) name = name.left(paren).trimmed();
    out << QStringLiteral("%1 (%2)").arg(name, patterns);
  }
  return out.join(QStringLiteral(";;"));
}

}  // namespace

// Finds the top-level window to open over: the named owner's, else the active modal window, else
// the main window, else null. The two fallbacks leave out self, so that a window looking for its
// owner does not find itself.
QWidget* platform::ui::detail::OwnerWindowFor(CWnd* owner, const QWidget* self) {
  if (owner && owner->GetWidget()) return owner->GetWidget()->window();
  // Comes before the main window, so a box asked for without an owner inside a modal dialog opens
  // over that dialog and not behind it.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != self) return modal;
  CWnd* main = AfxGetMainWnd();
  QWidget* mainWindow = main && main->GetWidget() ? main->GetWidget()->window() : nullptr;
  return mainWindow != self ? mainWindow : nullptr;
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
  std::lock_guard lock(responderMutex);
  // After the swap the parameter holds the earlier responder, which is handed back so that the
  // caller can restore it later.
  std::swap(messageBoxResponder, responder);
  return responder;
}

FileDialogResponder SetFileDialogResponder(FileDialogResponder responder) {
  std::lock_guard lock(responderMutex);
  std::swap(fileDialogResponder, responder);
  return responder;
}

FilesDialogResponder SetFilesDialogResponder(FilesDialogResponder responder) {
  std::lock_guard lock(responderMutex);
  std::swap(filesDialogResponder, responder);
  return responder;
}

int DefaultMessageBoxAnswer(UINT type) {
  const std::vector<ButtonChoice> buttons = ButtonsOf(type);
  // The default bits become a position in the button list, cut to the last button there is.
  // MB_YESNO | MB_DEFBUTTON3 gives index 2, min(2, 1) = 1, and so IDNO.
  const size_t index = (type & kMessageBoxDefaultMask) == MB_DEFBUTTON3   ? 2
                       : (type & kMessageBoxDefaultMask) == MB_DEFBUTTON2 ? 1
                                                                          : 0;
  return buttons[std::min(index, buttons.size() - 1)].answer;
}

// Looks only at the button bits, not at the default bits: plain MB_YESNO gives IDNO here but IDYES
// from DefaultMessageBoxAnswer.
int NoChangeMessageBoxAnswer(UINT type) {
  switch (type & kMessageBoxButtonsMask) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}

int ShowMessageBox(CWnd* owner, const char* text, const char* caption, UINT type) {
  MessageBoxRequest request;
  // A std::string must not be built from a null pointer, so null text becomes empty text.
  request.text = text ? text : "";
  if (caption) request.caption = caption;
  else if (CWinApp* app = AfxGetApp()) request.caption = app->m_pszAppName;
  request.type = type;
  // Tested before the responder is looked up, so an installed responder does not see boxes raised
  // while the program ends.
  if (ProgramEnding()) {
    platform::LogInfo(nullptr, "[message box] %s: %s (not asked: the program is ending)", request.caption.c_str(),
                      request.text.c_str());
    return NoChangeMessageBoxAnswer(type);
  }

  MessageBoxResponder responder;
  {
    std::lock_guard lock(responderMutex);
    responder = messageBoxResponder;
  }
  // The responder's number is returned as it is, without a check that the type has such a button.
  if (responder) return responder(request);
  if (platform::ui::detail::Headless()) {
    // Nobody can answer: the box is taken as closed unanswered. Its default button would be
    // a choice nobody made (and Retry, asked again at once, never ends).
    const int answer = NoChangeMessageBoxAnswer(type);
    platform::LogInfo(nullptr, "[message box] %s: %s (not asked, no display: %s)", request.caption.c_str(),
                      request.text.c_str(), AnswerName(answer));
    return answer;
  }

  BoxWithOwner<platform::ui::detail::LeavesWholeWhenModal<QMessageBox>> box(OwnerWidget(owner));
  platform::ui::detail::OpenOverOwner(*box);
  platform::ui::detail::OfferOnlyUsableTitleButtons(*box);
  box->setWindowTitle(QString::fromUtf8(request.caption.c_str()));
  box->setText(QString::fromUtf8(request.text.c_str()));
  // MB_ICONHAND and MB_ICONSTOP equal MB_ICONERROR, and MB_ICONEXCLAMATION equals MB_ICONWARNING,
  // so these cases cover them too; a second case with the same value would not compile.
  switch (type & kMessageBoxIconMask) {
    case MB_ICONERROR: box->setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box->setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box->setIcon(QMessageBox::Information); break;
    default: break;
  }
  // Done ahead of exec(), since Qt hides a visible widget when its window flags change.
  if (type & MB_TOPMOST) box->setWindowFlag(Qt::WindowStaysOnTopHint);
  const std::vector<ButtonChoice> buttons = ButtonsOf(type);
  QMessageBox::StandardButtons all;
  for (const ButtonChoice& choice : buttons) all |= choice.button;
  box->setStandardButtons(all);
  // Has to follow setStandardButtons: Qt looks the default button up among those the box already
  // has.
  const int defaultAnswer = DefaultMessageBoxAnswer(type);
  for (const ButtonChoice& choice : buttons)
    if (choice.answer == defaultAnswer) box->setDefaultButton(choice.button);
  // Runs a nested event loop, in which the owner, and the box with it, may be destroyed. What
  // follows therefore works on the local button list and asks Gone() first.
  const int pressed = box->exec();
  // Ended because the program ends (TerminationSignals.h), or gone with its owner: nothing is
  // to change.
  if (ProgramEnding() || box.Gone()) return NoChangeMessageBoxAnswer(type);
  for (const ButtonChoice& choice : buttons)
    if (choice.button == pressed) return choice.answer;
  return buttons.size() == 1 ? IDOK : IDCANCEL;
}

// With no owner and no caption, the box opens over the active modal or main window and carries the
// application's name.
int AfxMessageBox(const char* text, UINT type, UINT) { return ShowMessageBox(nullptr, text, nullptr, type); }

std::optional<std::string> ShowFileDialog(CWnd* owner, const FileDialogRequest& request) {
  FileDialogResponder responder;
  {
    std::lock_guard lock(responderMutex);
    responder = fileDialogResponder;
  }
  if (responder) return responder(request);
  if (platform::ui::detail::Headless()) {
    platform::LogInfo(nullptr, "[file dialog] %s cancelled (no display)", request.title.c_str());
    return std::nullopt;
  }
  if (request.folder) {
    BoxWithOwner<platform::ui::detail::FolderChooser> dialog(
        OwnerWidget(owner), QString::fromUtf8(request.title.c_str()), QString::fromUtf8(request.initialFolder.c_str()),
        request.flags);
    platform::ui::detail::OpenOverOwner(*dialog);
    platform::ui::detail::OfferOnlyUsableTitleButtons(*dialog);
    // exec() is the argument, so it finishes before Answered tests the pointer, and || keeps
    // Chosen() from being called on a dialog that is gone. An accepted but empty choice counts as
    // cancel.
    if (!dialog.Answered(dialog->exec()) || dialog->Chosen().isEmpty()) return std::nullopt;
    return dialog->Chosen().toUtf8().toStdString();
  }
  BoxWithOwner<platform::ui::detail::LeavesWholeWhenModal<QFileDialog>> dialog(
      OwnerWidget(owner), QString::fromUtf8(request.title.c_str()), QString::fromUtf8(request.initialFolder.c_str()),
      QtFilter(request.filter));
  platform::ui::detail::OpenOverOwner(*dialog);
  platform::ui::detail::OfferOnlyUsableTitleButtons(*dialog);
  dialog->setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // Only an open dialog with OFN_FILEMUSTEXIST insists on an existing file; saving needs AnyFile
  // so that a new name can be typed.
  dialog->setFileMode(request.open && (request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                           : QFileDialog::AnyFile);
  // The sense is reversed: Qt asks before overwriting unless told not to, while
  // OFN_OVERWRITEPROMPT is what requests the question.
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & OFN_OVERWRITEPROMPT));
  if (!request.defaultExtension.empty())
    dialog->setDefaultSuffix(QString::fromUtf8(request.defaultExtension.c_str()));
  if (!request.fileName.empty()) dialog->selectFile(QString::fromUtf8(request.fileName.c_str()));
  if (!dialog.Answered(dialog->exec()) || dialog->selectedFiles().isEmpty()) return std::nullopt;
  return dialog->selectedFiles().first().toUtf8().toStdString();
}

std::vector<std::string> ShowFilesDialog(CWnd* owner, const FileDialogRequest& request) {
  FilesDialogResponder responder;
  bool single = false;
  {
    std::lock_guard lock(responderMutex);
    responder = filesDialogResponder;
    // Read under the same lock as the responder above, but acted on after its release, because
    // ShowFileDialog takes the mutex itself.
    single = bool(fileDialogResponder);
  }
  if (responder) return responder(request);
  // ShowFileDialog then gives the single responder's answer, or logs the cancel on a run without a
  // display; its optional path becomes a list of one or none.
  if (single || platform::ui::detail::Headless()) {
    const std::optional<std::string> path = ShowFileDialog(owner, request);
    return path ? std::vector<std::string>{*path} : std::vector<std::string>{};
  }
  BoxWithOwner<platform::ui::detail::LeavesWholeWhenModal<QFileDialog>> dialog(
      OwnerWidget(owner), QString::fromUtf8(request.title.c_str()), QString::fromUtf8(request.initialFolder.c_str()),
      QtFilter(request.filter));
  platform::ui::detail::OpenOverOwner(*dialog);
  platform::ui::detail::OfferOnlyUsableTitleButtons(*dialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // Several existing files may be picked whatever the request's flags say; they are not read for
  // this dialog.
  dialog->setFileMode(QFileDialog::ExistingFiles);
  std::vector<std::string> paths;
  if (!dialog.Answered(dialog->exec())) return paths;
  for (const QString& path : dialog->selectedFiles()) paths.push_back(path.toUtf8().toStdString());
  return paths;
}

// Only fills in the request, with null strings taken as empty; nothing is shown before DoModal.
// The parent is kept as a bare pointer, so it must still be valid when DoModal runs.
CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : parent_(parent) {
  m_request.open = openFileDialog != FALSE;
  m_request.defaultExtension = defaultExtension ? defaultExtension : "";
  m_request.fileName = fileName ? fileName : "";
  m_request.flags = flags;
  m_request.filter = filter ? filter : "";
}

// On cancel path_ is left alone, so after an earlier successful run the getters still give that
// run's path.
INT_PTR CFileDialog::DoModal() {
  const std::optional<std::string> chosen = ShowFileDialog(parent_, m_request);
  if (!chosen) return IDCANCEL;
  path_ = *chosen;
  // GetFileExt reads path_, so the path is stored first. With default extension "txt",
  // "/tmp/report" becomes "/tmp/report.txt" and "/tmp/report.dat" stays. This also completes paths
  // that come from a responder, which the Qt dialog's default suffix does not reach.
  if (!m_request.defaultExtension.empty() && GetFileExt().IsEmpty()) path_ += "." + m_request.defaultExtension;
  return IDOK;
}

// Without a slash ReverseFind gives -1, so Mid starts at 0 and the whole path is the name.
CString CFileDialog::GetFileName() const { return path_.Mid(path_.ReverseFind('/') + 1); }

// The dot is sought in the name alone, so the folder in "/a.b/report" does not supply an
// extension. The last dot counts: "data.tar.gz" gives "gz" here and "data.tar" from GetFileTitle.
CString CFileDialog::GetFileExt() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

// The closing slash is left off: "/home/docs/a.txt" gives "/home/docs". A bare file name gives an
// empty string.
CString CFileDialog::GetFolderPath() const {
  const int slash = path_.ReverseFind('/');
  return slash < 0 ? CString() : path_.Left(slash);
}
