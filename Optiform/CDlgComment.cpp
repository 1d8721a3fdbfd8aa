/*
 * Takes a free-text comment and passes it to qzSetComment with the time read in OnInitDialog. Each
 * edit change reaches OnChangeComment, which holds the text to m_nLimit bytes, keeps a copy in
 * m_strComment and calls OnOK itself once the text ends in an empty line. OnOK and OnCancel both
 * end in Finish. There a modeless dialog sets m_bFinished and queues its own deletion, and the
 * flag makes messages that still arrive before the deletion do nothing.
 */
#include "Optiform/CDlgComment.h"

#include "instlib/qzGetters.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"
#include "platform/ui/WindowThread.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace {

const DialogTemplate kCommentTemplate{176, "Comment", 220, 92, {
    {CDlgComment::kCommentEditId, ControlKind::Edit, "", 7, 7, 206, 56, ES_MULTILINE | WS_VSCROLL | WS_TABSTOP},
    {IDOK, ControlKind::DefPushButton, "Ok", 56, 70, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 114, 70, 50, 14, WS_TABSTOP},
}};

// The comment edit has no want-return style: Enter presses OK, Ctrl+Enter breaks the line.
class CommentEdit : public CEdit {
 public:
  // Null when the edit has no widget or one of another class, so callers test the result.
  QPlainTextEdit* Editor() const { return dynamic_cast<QPlainTextEdit*>(GetWidget()); }

  void MoveCaretToEnd() {
    if (QPlainTextEdit* editor = Editor()) {
      editor->selectAll();
      editor->ensureCursorVisible();
      editor->moveCursor(QTextCursor::End);
      editor->ensureCursorVisible();
    }
  }

 protected:
  // Both Enter keys are swallowed by returning true, otherwise the editor would add its own line
  // break as well. OK is posted rather than called, so the dialog ends after this key event has
  // returned and not inside the edit's own handler.
  bool OnWidgetEvent(QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (key->modifiers() & Qt::ControlModifier) {
          if (QPlainTextEdit* editor = Editor()) editor->insertPlainText("\n");
        } else if (CWnd* dialog = GetParent()) {
          dialog->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        return true;
      }
    }
    return CEdit::OnWidgetEvent(event);
  }
};

// "ab\r\n\r\n" matches, "ab\r\n" does not. A text of two line breaks alone matches too;
// PrepareText then leaves nothing and the dialog closes without sending.
bool EndsWithEmptyLine(const CString& text) {
  return text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgComment, CDialog)
  ON_EN_CHANGE(CDlgComment::kCommentEditId, &CDlgComment::OnChangeComment)
END_MESSAGE_MAP()

CDlgComment::CDlgComment(CWnd* parent, const char* text, unsigned int value, int x, int y)
    : CDialog(kCommentTemplate, parent), Optiform(), m_strComment(text), m_nValue(value), m_nX(x), m_nY(y),
      m_edit(std::make_unique<CommentEdit>()) {}

CDlgComment::~CDlgComment() {
  // The edit goes before the dialog's window: let it drop the widget first.
  if (m_edit) m_edit->Detach();
}

BOOL CDlgComment::CreateModeless(CWnd* parent) {
  m_bDeleteWhenDone = true;
  return CreateBlockingOwner(parent);
}

// A spike length of 48 gives 96 bytes; 64 would give 128 and is held to 127. A failed query or a
// length of 0 also gives 127.
int CDlgComment::TextLimit() {
  uint32_t spikeLength = 0;
  if (qzGetSpikeLength(&spikeLength, nullptr, nullptr, 0) != 0 || spikeLength == 0) return kMaxCommentBytes;
  return int(std::min<uint32_t>(2 * spikeLength, kMaxCommentBytes));
}

CString CDlgComment::PrepareText(const CString& text) {
  CString out;
  // Carriage returns go first, so the trim below sees plain line feeds: "a\r\nb\r\n\r\n" becomes
  // "a\nb\n\n" and then "a\nb".
  for (char c : text)
    if (c != '\r') out.push_back(c);
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' || out.back() == '\v' ||
                          out.back() == '\f'))
    out.pop_back();
  return out;
}

void CDlgComment::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kCommentEditId, *m_edit);
  DDX_Text(pDX, kCommentEditId, m_strComment);
}

BOOL CDlgComment::OnInitDialog() {
  qzGetRecBufferTime(&m_nCommentTime, 0);
  m_nLimit = TextLimit();
  CDialog::OnInitDialog();
  m_edit->SetFocus();
  static_cast<CommentEdit*>(m_edit.get())->MoveCaretToEnd();
  if (m_nX >= 0 && m_nY >= 0) SetWindowPos(nullptr, m_nX, m_nY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return FALSE;  // the focus is set
}

void CDlgComment::OnChangeComment() {
  if (m_bFinished || !m_edit->IsWindow()) return;
  QPlainTextEdit* editor = static_cast<CommentEdit*>(m_edit.get())->Editor();
  if (!editor) return;
  const std::string text = editor->toPlainText().toStdString();
  // The limit counts UTF-8 bytes, not characters. With a limit of 96, a two-byte character in
  // bytes 96 and 97 is dropped whole, leaving 95.
  if (text.size() > size_t(m_nLimit)) {
    // Cut at a character boundary; the change notification comes round again.
    editor->setPlainText(QString::fromStdString(text.substr(0, qzUtf8PrefixLength(text, size_t(m_nLimit)))));
    // setPlainText puts the caret at the start, so it is moved back for typing to go on at the
    // end.
    editor->moveCursor(QTextCursor::End);
    return;
  }
  m_strComment = m_edit->GetWindowText();
  if (EndsWithEmptyLine(m_strComment)) OnOK();
}

void CDlgComment::OnOK() {
  if (m_bFinished) return;
  m_strComment = m_edit->GetWindowText();
  const CString text = PrepareText(m_strComment);
  if (!text.IsEmpty()) qzSetComment(0, 0, m_nCommentTime, text.c_str(), 0);
  Finish(IDOK);
}

void CDlgComment::OnCancel() {
  if (!m_bFinished) Finish(IDCANCEL);
}

void CDlgComment::Finish(int result) {
  EndDialog(result);
  // A modal dialog belongs to its caller, so it is neither flagged nor deleted here.
  if (!m_bDeleteWhenDone) return;
  m_bFinished = true;
  // A modeless comment belongs to nobody: it goes once the current message is handled.
  RunOnWindowThread([this] { delete this; });
}
