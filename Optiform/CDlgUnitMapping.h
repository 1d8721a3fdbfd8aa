#pragma once
// CDlgUnitMapping: what each of the five sorted units of one channel becomes: another
// unit (1 to 5) or noise. A row is changed with the up-down control over its "Becomes"
// cell or with the Left and Right keys (6 stands for noise); OK and Apply send the channel's unit mapping
// with only the mapped units changed.

#include "Optiform/Optiform.h"
#include "Optiform/OptiformExport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"

class OPTIFORM_EXPORT CDlgUnitMapping : public CDialog, public Optiform {
 public:
  static constexpr int kTemplateId = 166;
  static constexpr int kListId = 1353;
  static constexpr int kSpinId = 1369;
  static constexpr int kApplyId = 1337;
  static constexpr int kNoisePosition = 6;

  CDlgUnitMapping(CWnd* parent, int channel);
  ~CDlgUnitMapping() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  void LoadUnitMappings();
  void SaveUnitMappings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnBtnApply();
  void OnOk();
  // The up-down control over the selected row changed its position.
  void OnDeltaposSpin(NMHDR* header, LRESULT* result);
  void OnLvnItemchangedLstUnitMaps(NMHDR* header, LRESULT* result);
  void OnLvnKeydownLstUnitMaps(NMHDR* header, LRESULT* result);

  DECLARE_MESSAGE_MAP()

 private:
  // The row's "Becomes" value: 1 to 5, or 6 for noise.
  int BecomesOf(int row) const;
  void ShowBecomes(int row, int value);
  void PlaceSpinOver(int row);

  int m_nChannel;
  CListCtrl m_listUnits;
  CSpinButtonCtrl m_spin;
};
