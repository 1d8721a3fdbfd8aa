#pragma once
// CDlgSampleGroups: which analog inputs are sampled continuously in which sample group.
// The operator picks a group, then moves channels between its members and the other
// analog inputs; nothing is sent until Apply or OK, which send one sampling request per
// moved channel with its new group and its present filter. A channel with its raw
// stream on never joins a full-rate (30 kS/s) group.

#include "Optiform/CListenerDialog.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ToolTip.h"

#include <cstdint>
#include <string>
#include <vector>

class OPTIFORM_EXPORT CDlgSampleGroups : public CListenerDialog {
 public:
  static constexpr int kTemplateId = 153;
  static constexpr int kRemoveId = 1290;
  static constexpr int kRemoveAllId = 1291;
  static constexpr int kAnalogInputId = 1292;
  static constexpr int kMembersId = 1293;
  static constexpr int kNonMembersId = 1294;
  static constexpr int kGroupsId = 1295;
  static constexpr int kAddId = 1296;
  static constexpr int kAddAllId = 1298;
  static constexpr int kHelpId = 1311;
  static constexpr int kApplyId = 900;

  struct ChanMembership {
    uint32_t chan = 0;
    uint32_t group = 0;  // the group the channel will be written with (0: none)
    char label[17] = {};
    uint8_t changed = 0;  // moved by the operator: only these are written
    uint8_t raw = 0;      // the raw data stream is on
  };

  CDlgSampleGroups(CWnd* parent, int group);
  ~CDlgSampleGroups() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void ProcessPktConfig(const qzPKT_CHANINFO& packet) override;
  void ProcessPktFileConfig(const qzPKT_FILECFG& packet) override;

  void FillGroupVector();
  void FillGroupList();
  // Selects the first non-member from channel n on, else (n < 0) the first member from
  // channel m on; -1 for none.
  void FillChannelLists(int nonMemberChan, int memberChan);
  // -> the channel of the last moved entry, -1 when none was selected.
  int MoveSelections(int group, CListBox& source);
  void MoveAll(int group, CListBox& source);
  void EnableCtlsRecording();
  void AddToolTips();
  void SaveToTessaly();
  static void UpdateSampleGroup(const ChanMembership& record);

  int GetSelectedGroup() const { return m_nGroup; }
  // The tip of a move button.
  CString GetToolTipText(int id);
  const std::vector<ChanMembership>& GetMembership() const { return m_vMembership; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnAddChanBtn();
  void OnRemoveBtn();
  void OnBtnAddAll();
  void OnBtnRemoveAll();
  void OnApply();
  void OnSelchangeGroupsList();
  void OnLbnSelchangeGroupsMembList();
  void OnLbnSelchangeGroupsNonmembList();

  DECLARE_MESSAGE_MAP()

 private:
  // The group list's text for the group ("" for "<none>" or a group it does not list).
  std::string GroupName(uint32_t group) const;
  bool SelectedGroupIsFullRate() const;
  ChanMembership* RecordOf(const CListBox& list, int row);

  int m_nGroup;
  CListBox m_listMembers;
  CListBox m_listGroups;
  CListBox m_listNonMembers;
  CToolTipCtrl m_toolTips;
  std::vector<ChanMembership> m_vMembership;
};
