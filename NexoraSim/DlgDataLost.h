#pragma once
// The data-loss notice: a modeless, topmost window that tells the operator about lost
// data or a failed link, writes a line into the program's log, marks a running
// recording with a comment, and offers to reset the instruments or to close the program.
// At most one exists; the alerts update the open one instead of making another.

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace nexora {

enum DataLossKind : uint32_t {
  kLinkBroken = 0,
  kDataNotAcknowledged = 1,
  kDataNotReceived = 2,
  kInternalLogError = 3,
};

class CDlgDataLost : public CDialog {
 public:
  explicit CDlgDataLost(CWnd* parent = nullptr);
  ~CDlgDataLost() override;

  // The notice that is open now, or null.
  static CDlgDataLost* Current();
  // Deletes every notice still there (the main window's end).
  static void DeleteAll();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void WriteLogLine();
  void InsertRecordingComment();

  // The log line of a notice, local time `when`; empty for an unknown kind.
  static std::string FormatLogLine(uint32_t kind, uint32_t instrument, uint32_t lost, std::time_t when);
  // The recording comment of a lost count.
  static std::string CommentText(uint32_t lost);

  bool m_bResetOffered = false;
  CString m_strText;
  uint32_t m_nLost = 0;
  uint32_t m_nInstrument = 0;
  uint32_t m_nKind = kLinkBroken;
  unsigned m_nInstance = 0;  // whose recording the notice marks

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  void OnResetInstruments();
  void OnExitProgram();
  // Tells the parent, then goes away once the current event is over.
  void CloseWith(UINT parentMessage);
  LRESULT OnCloseNotice(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

extern const DialogTemplate kDataLostTemplate;

}  // namespace nexora
