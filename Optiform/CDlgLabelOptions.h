#pragma once
// CDlgLabelOptions: renames a list of channels at once, a common prefix followed by a
// number from one of four schemes (the present number, sequential from a start number,
// the channel number, the terminal number). The "Edit" button of every dialog with the
// shared channel label opens it for that dialog's channels. Each label is cut to the
// 16-character label field and sent with the channel's own user flags.

#include "Optiform/CManyChanListenerDialog.h"

class OPTIFORM_EXPORT CDlgLabelOptions : public CManyChanListenerDialog {
 public:
  static constexpr int kTemplateId = 157;
  static constexpr int kStartId = 1210;
  static constexpr int kSequentialId = 1211;
  static constexpr int kTerminalId = 1212;
  static constexpr int kChanIdId = 1213;
  static constexpr int kPrefixId = 1214;
  static constexpr int kFactoryId = 1216;
  static constexpr int kCurrentId = 1325;
  static constexpr int kApplyId = 900;

  CDlgLabelOptions(CWnd* parent, const std::vector<int>& channels);
  ~CDlgLabelOptions() override;

  BOOL OnInitDialog() override;
  void SaveToTessaly() override;
  void ReadFromTessaly() override;

  // The prefix from the channels' present labels; `update` shows it.
  void SetLabel(bool update);
  // The first channel's label without its trailing decimal digits.
  void GetPrefix(CString* prefix) const;
  // The number the channel's label ends with; 0 when it ends with none.
  int GetNumber(int channel) const;
  static bool IsWithinRange(UINT value, UINT low, UINT high) { return low <= value && value <= high; }

  void NumberCurrent();
  void NumberSequentially();
  void NumberChanID();
  void NumberTerm();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnRdoCurrent();
  void OnRdoSequential();
  void OnRdoChanID();
  void OnRdoTerm();
  void OnChangeLabelPrefix();
  DECLARE_MESSAGE_MAP()

 private:
  void ChooseScheme(bool takesStart);
  void SendLabel(int chan, const std::string& label);

  CWnd* m_pParent;
  bool m_bChanged = false;
  bool m_bLoading = false;  // the controls are being filled, not edited
  UINT m_nStart = 1;
  CString m_strPrefix;
  int m_nScheme = 0;
};
