#pragma once
// CListenerDialog: a dialog that is a live view of the instance's configuration.
//
// While it is open a monitor thread waits for the main program's tick and posts
// WM_USER; the pump then reads the new packets of the receive ring on the window thread
// (at most 5000 per message) and offers every configuration report to every open
// listener dialog of the process, so a dialog opened from another never takes the
// outer one's reports away. A filter report reaches every open listener dialog as the
// registered message "DIGITAL_FILTERS_UPDATE" (ProcessPktFilterRep). When the main
// program goes, the dialog closes.

#include "Optiform/CMonitorThread.h"
#include "Optiform/Optiform.h"
#include "Optiform/OptiformExport.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzSortingRecords.h"
#include "platform/ui/Dialog.h"

class OPTIFORM_EXPORT CListenerDialog : public CDialog, public Optiform {
 public:
  CListenerDialog(const DialogTemplate& dialogTemplate, CWnd* parent);
  ~CListenerDialog() override;

  // Every channel report (types 0x40 to 0x4F, qzIsChanReport) of the instance.
  virtual void ProcessPktConfig(const qzPKT_CHANINFO& packet) = 0;
  virtual void ProcessPktSSNoiseBoundary(const qzPKT_SS_NOISE_BOUNDARY& packet);
  virtual void ProcessPktSSStatistics(const qzPKT_SS_STATISTICS& packet);
  // A filter report arrived (for this or another open listener dialog).
  virtual void ProcessPktFilterRep();
  // A file-configuration report; a short report arrives with its missing fields zero.
  virtual void ProcessPktFileConfig(const qzPKT_FILECFG& packet);
  // Non-zero keeps the dialog open on OK.
  virtual int Validate();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Keep operations: the control's value, or `current` when the control holds none (an
  // indeterminate check box, a combo box without selection, an empty edit).
  int GetCheckOrKeep(int current, UINT id) const;
  int GetComboSelOrKeep(int current, UINT id) const;
  // The text without its leading blanks.
  CString GetTextOrKeep(const char* current, UINT id) const;
  // The leading integer of the text ("12abc" gives 12), held to the range of int.
  int GetIntOrKeep(int current, UINT id) const;

  // Whether the dialog is in the process's list of open listener dialogs.
  bool IsListening() const;

 protected:
  // Changes the dialog could not send (the instrument's request queue stayed full) are
  // told to the operator once the command or message that sent them is handled.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnUser(WPARAM code, LPARAM);
  LRESULT OnFiltersUpdate(WPARAM, LPARAM);
  void OnDestroy() override;

  // Validate and the read-back of the controls: true when the dialog may close.
  bool ReadyToClose();
  // Leaves the list of open listener dialogs and ends the dialog.
  void CloseWith(int result);

  DECLARE_MESSAGE_MAP()

 private:
  friend class ListenerPump;
  void JoinList();
  void LeaveList();

  CMonitorThread m_monitor;
};
