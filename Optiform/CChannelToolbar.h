#pragma once
// CChannelToolbar: the channel chooser of the spike display windows. A combo box of
// channels (each row with its picture and item data), back and next buttons, and the
// view buttons the host asks for before the bar is made (the eight show flags).
//
// The bar passes its commands and the combo box's CBN_SELCHANGE to its owner (the
// display dialog). Typing in the focused combo box selects the row that starts with the
// typed text, as any drop-down list does.

#include "Optiform/OptiformExport.h"
#include "platform/ui/ComboBoxEx.h"
#include "platform/ui/ToolBar.h"

#include <cstdint>
#include <memory>

class OPTIFORM_EXPORT CChannelToolbar : public CToolBar {
 public:
  CChannelToolbar();
  ~CChannelToolbar() override;

  // The bar, its buttons (after the show flags) and the channel combo box.
  BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                CRect borders = CRect(), UINT id = AFX_IDW_TOOLBAR) override;

  // Appends a row: data -1 stands for the row's index, icon -1 for the channel's own
  // picture (ChannelIconIndex of the data). -> the new row's index.
  int AddChannel(CString name, uint64_t data = uint64_t(-1), int icon = -1);
  void ClearChannels();
  // Selects the row: -> its item data, -1 when there is no such row.
  uint64_t SelectChannel(int row);
  // Selects the first row whose item data is `data`: -> data, -1 when none has it (the
  // selection stays).
  uint64_t SelectItemData(int data);
  // Item data of the selected row (its low 32 bits, sign-extended), -1 when none.
  uint64_t GetSelectedChannel() const;
  CString GetSelectedChannelName() const;
  void IncrementChannel();
  void DecrementChannel();
  // After the operator picked a row.
  void ChangeChannel();
  // The picture of a channel by its spike extraction, continuous stream and n-trode.
  int ChannelIconIndex(uint64_t channel) const;

  void EnableChannelProperties(int on);
  // Show the view button pressed (on) or released, enabled either way.
  void ViewPersist(int on);
  void ViewToolTip(int on);
  void ViewContinuous(int on);
  void ViewClassification(int on);
  void ViewProperties(int on);

  CComboBoxEx& GetComboBox() { return m_wndCombo; }

  // Which buttons the bar has; set before CreateEx.
  int m_bShowNTrodeProperties = 0;
  int m_bShowChannelProperties = 0;
  int m_bShowPersist = 0;
  int m_bShowToolTip = 0;
  int m_bShowContinuous = 0;
  int m_bShowClassification = 0;
  int m_bShowProperties = 0;
  int m_bShowBroadcast = 0;

 protected:
  CString OnToolTipText(UINT id) override;

 private:
  void PlaceButtons();
  void CreateCombo();
  void SetButtonsState();
  void ShowPressed(UINT id, int on);

  int m_bChannelProperties = 1;
  CFont m_font;
  CComboBoxEx m_wndCombo;
  std::unique_ptr<CImageList> m_pImageList;
  int m_nIconIndex[10];
};
