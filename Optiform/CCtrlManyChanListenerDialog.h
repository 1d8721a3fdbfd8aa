#pragma once
// CCtrlManyChanListenerDialog: a many-channel dialog with the shared channel label:
// the label edit (control 901) for a single channel, the "Edit" button (1283) that
// opens the label dialog for several.

#include "Optiform/CManyChanListenerDialog.h"
#include "Optiform/SmartControls.h"

class OPTIFORM_EXPORT CCtrlManyChanListenerDialog : public CManyChanListenerDialog {
 public:
  static constexpr int kLabelEditId = 901;
  static constexpr int kEditButtonId = 1283;

  CCtrlManyChanListenerDialog(const DialogTemplate& dialogTemplate, CWnd* parent, const std::vector<int>& channels);
  ~CCtrlManyChanListenerDialog() override;

  BOOL OnInitDialog() override;
  // Sends the label of the first channel when the operator changed it in the edit.
  void SaveToTessaly() override;
  void ReadFromTessaly() override;
  void OnInitDialogMany() override;
  void OnInitDialogSingle() override;
  void ProcessPktLabel(const qzPKT_CHANINFO& packet) override;

  // The label all listed channels share, or "" when two differ.
  void GetCommonLabel(CString& out) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnBnClickedEdit();

  DECLARE_MESSAGE_MAP()

  SmartEdit m_editLabel;
  CButton m_btnEdit;
  std::vector<int> m_vLabelChannels;
};
