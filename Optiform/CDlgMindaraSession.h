#pragma once
// CDlgMindaraSession: asks for the patient identifier and the cable serial number before
// the host creates a session folder. The host may preset both members before DoModal
// and reads them after IDOK. Both must be filled, and since the host names a folder
// after them, neither may hold a path separator, ".." or a control character.

#include "Optiform/OptiformExport.h"
#include "platform/ui/Dialog.h"

#include <string>

class OPTIFORM_EXPORT CDlgMindaraSession : public CDialog {
 public:
  static constexpr int kPatientIdEditId = 1050;
  static constexpr int kCableSerialEditId = 1052;

  explicit CDlgMindaraSession(CWnd* parent = nullptr);
  ~CDlgMindaraSession() override;

  void OnOK() override;

  // Why a field cannot name a folder, or "" when it can.
  static CString CheckFolderName(const CString& field);

  // Before the archive of a run the operator attends: when the patient identifier or the
  // cable serial number is empty or unfit for a folder name, the dialog asks for both
  // (filled with them) and they become its answers. False when the operator cancelled;
  // true with both filled and fit for a folder name otherwise.
  static bool AskWhenMissing(CWnd* parent, std::string& patientId, std::string& cableSerial);

  CString m_strPatientId;
  CString m_strCableSN;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
