#pragma once
// CDialogTools: the base of the spike display windows. It gives a dialog the library's
// menu, the channel tool bar at the top, a coloured status bar at the bottom (when the
// host names indicators), view flags mirrored on the tool bar and in the menu, channel
// stepping and the broadcast of the channel selection. The derived dialog sets the tool
// bar's show flags before OnInitDialog, sets m_nChannel, and does the work in the hooks,
// which do nothing here. Like every dialog of the library it attaches the library's build
// of the instrument library to the host's instance when it is made.

#include "Optiform/CChannelToolbar.h"
#include "Optiform/CColoredStatusBar.h"
#include "Optiform/Optiform.h"
#include "Optiform/OptiformExport.h"
#include "platform/ui/Accelerators.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"

#include <cstdint>
#include <vector>

class OPTIFORM_EXPORT CDialogTools : public CDialog, public Optiform {
 public:
  // `indicators` (may be null) names the status-bar panes; without any the dialog has no
  // status bar.
  CDialogTools(const DialogTemplate& dialogTemplate, CWnd* parent, const UINT* indicators, int indicatorCount);
  ~CDialogTools() override;

  // Attaches the menu OnInitDialog loaded; hosts call it at the end of their OnInitDialog.
  void InitMenu();
  // Writes the text (a single blank for an empty one) into the pane, 0 <= pane < the
  // indicator count.
  void DisplayMessage(CString text, int pane);
  CString GetAnaUnits() const { return m_strAnaUnits; }

  int GetPersist() const { return m_bPersist; }
  int GetShowToolbar() const { return m_bShowToolbar; }
  int GetShowStatusBar() const { return m_bShowStatusBar; }
  int GetShowToolTip() const { return m_bShowToolTip; }
  int GetShowContinuous() const { return m_bShowContinuous; }
  int GetShowClassification() const { return m_bShowClassification; }
  int GetShowProperties() const { return m_bShowProperties; }
  void SetPersist(int on);
  void SetShowToolTip(int on);
  void SetShowContinuous(int on);
  void SetShowClassification(int on);
  void SetShowProperties(int on);
  void SetShowToolbar(int on);
  void SetShowStatusBar(int on);

  // Hooks of the derived dialog.
  virtual void ChannelChanged(uint64_t channel);
  virtual void NTrodeProperties();
  virtual void ChannelProperties();
  virtual void OnCheckPersist();
  virtual void ShowToolbar(int shown);
  virtual void ShowStatusBar(int shown);
  virtual void ShowToolTip(int shown);
  virtual void ShowContinuous();
  virtual void ShowClassification();
  virtual void ShowProperties();
  // Sends the current channel (1..596) as the channel selection; nothing for another value.
  virtual void BroadcastChannelSelection();

  BOOL OnInitDialog() override;

  // The library's accelerator table, for hosts that apply it: the keypad's plus and minus
  // select the next and the previous row of the channel tool bar.
  static const AcceleratorTable& KeypadAccelerators();

  // The display's channel, system-wide from 1 (0: none yet).
  int m_nChannel = 0;
  CString m_strAnaUnits;
  // View flags; the display windows read them.
  int m_bPersist = 0;
  int m_bShowToolbar = 1;
  int m_bShowStatusBar = 1;
  int m_bShowToolTip = 1;
  int m_bShowContinuous = 1;
  int m_bShowClassification = 1;
  int m_bShowProperties = 1;

  CChannelToolbar& GetToolbar() { return m_wndToolBar; }
  CColoredStatusBar& GetStatusBar() { return m_wndStatusBar; }
  CMenu& GetDialogMenu() { return m_menu; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnSize(UINT type, int cx, int cy) override;
  void RepositionControlBars();

  void OnViewToolbar();
  void OnViewStatusBar();
  void OnChangeChannel();
  void OnIncrementChannel();
  void OnDecrementChannel();
  void OnNTrodeProperties();
  void OnChannelProperties();
  void OnViewTooltip();
  void OnShowContinuous();
  void OnViewClassification();
  void OnShowProperties();
  void OnPersist();
  void OnBroadcast();
  LRESULT OnInitMenu(WPARAM, LPARAM);

  CMenu m_menu;
  CColoredStatusBar m_wndStatusBar;
  CChannelToolbar m_wndToolBar;
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<UINT> m_vIndicators;
};
