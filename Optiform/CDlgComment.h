#pragma once
// CDlgComment: a free-text comment sent to the instruments with the instrument time at
// which the dialog opened. Enter presses OK (Ctrl+Enter starts a new line), and a text
// that comes to end in an empty line is sent at once. The text is held to what the
// comment packet carries.

#include "Optiform/Optiform.h"
#include "Optiform/OptiformExport.h"
#include "platform/ui/Dialog.h"

#include <cstdint>
#include <memory>

class OPTIFORM_EXPORT CDlgComment : public CDialog, public Optiform {
 public:
  static constexpr int kCommentEditId = 1368;
  // What a comment packet carries at most, in bytes.
  static constexpr int kMaxCommentBytes = 127;

  // text: the initial comment; value is kept and not used; x, y: the screen point of the
  // top-left corner when both are at least 0.
  CDlgComment(CWnd* parent, const char* text, unsigned int value = 0, int x = -1, int y = -1);
  ~CDlgComment() override;

  // Opens the dialog without a loop of its own; it deletes itself when it ends (create it with
  // new). While it is open its owner takes no input, so typing goes on in this one comment.
  BOOL CreateModeless(CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // The text as it is sent: carriage returns removed, trailing white space trimmed.
  static CString PrepareText(const CString& text);
  // The longest text the edit takes: twice the spike length, at most what a packet carries.
  static int TextLimit();

  CString m_strComment;
  unsigned int m_nValue;
  int m_nX;
  int m_nY;
  uint64_t m_nCommentTime = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnChangeComment();
  DECLARE_MESSAGE_MAP()

 private:
  void Finish(int result);

  std::unique_ptr<CEdit> m_edit;
  int m_nLimit = kMaxCommentBytes;
  bool m_bDeleteWhenDone = false;
  bool m_bFinished = false;
};
