#pragma once
// CDlgNtrodeGroupings: which electrodes (up to four front-end channels of the n-trode's
// processor) form one n-trode, and its label. The operator moves channels between the
// free electrodes and the assigned sites; OK and Apply take the former sites out of the
// n-trode, put the assigned ones in and send the label. The n-trode's sorting ellipses
// and feature space stay unless its set of sites changed.

#include "Optiform/CListenerDialog.h"
#include "platform/ui/Controls.h"

#include <cstdint>
#include <vector>

class OPTIFORM_EXPORT CDlgNtrodeGroupings : public CListenerDialog {
 public:
  static constexpr int kTemplateId = 170;
  static constexpr int kLabelId = 1368;
  static constexpr int kNumberId = 1369;
  static constexpr int kAvailableId = 1373;
  static constexpr int kAddSiteId = 1376;
  static constexpr int kRemSiteId = 1378;
  static constexpr int kAssignedId = 1379;
  static constexpr int kAddAllId = 1381;
  static constexpr int kRemAllId = 1382;
  static constexpr int kApplyId = 12321;
  static constexpr int kMaxSites = 4;
  static constexpr int kLabelChars = 15;

  CDlgNtrodeGroupings(CWnd* parent, unsigned int ntrode);
  ~CDlgNtrodeGroupings() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void ProcessPktConfig(const qzPKT_CHANINFO& packet) override;
  void ProcessPktFileConfig(const qzPKT_FILECFG& packet) override;

  // False when the sites are refused (the dialog stays open).
  bool SendToNSP();
  void UpdateButtonUI();
  void EnableCtlsRecording();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnBnClickedButtonAddSite();
  void OnBnClickedButtonAddAll();
  void OnBnClickedButtonRemSite();
  void OnBnClickedButtonRemAll();
  void OnBnClickedOk();
  void OnBnClickedApplyNow();
  void OnLbnSelchangeListElec();
  void OnLbnSelchangeListSites();

  DECLARE_MESSAGE_MAP()

 private:
  // The n-trode's sites as stored: system channels (empty when the record is absent).
  std::vector<uint32_t> StoredSiteChannels() const;
  // The channel count of the processors before the n-trode's own.
  uint32_t ChannelOffset() const;
  void MoveToAssigned(int row);
  void MoveToAvailable(int row);

  unsigned int m_nNtrode;
  CString m_strLabel;
  CListBox m_listAvailable;
  CListBox m_listAssigned;
};
