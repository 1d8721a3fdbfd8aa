/*
 * Declares the control ids, the template and the class of a dialog that edits a set of option
 * values in place. The caller fills the inherited values before the dialog opens and reads them
 * from the same object afterwards.
 */
#pragma once
// "Window Options": the main program's switches, the user-interface choices it shares
// with the other programs, the several-windows switches of four programs, autoload and
// the workspace rule.

#include "NexoraSim/services/NexoraSettings.h"
#include "platform/ui/Dialog.h"

namespace nexora {

// The ids tie together the template, the data exchange and the message map, so each must stay
// unique within the dialog.
constexpr UINT IDD_WINDOW_OPTIONS = 137;
constexpr int IDC_MULTI_RIGTREE = 1018;
constexpr int IDC_MULTI_RASTER = 1019;
constexpr int IDC_MULTI_PANEL = 1020;
constexpr int IDC_MULTI_SINGLE = 1021;
// The ids of a radio group need not be consecutive: 1028, between the last two of this group,
// belongs to the file interface. Code must not walk such a group as a range of ids.
constexpr int IDC_SORT_LOG_NEVER = 1024;
constexpr int IDC_SORT_LOG_RECORD = 1027;
constexpr int IDC_SORT_LOG_ALWAYS = 1029;
constexpr int IDC_FILE_UI_TOC = 1028;
constexpr int IDC_FILE_UI_RESEARCH = 1030;
constexpr int IDC_SINGLE_UI_PROPERTIES = 1031;
constexpr int IDC_SINGLE_UI_WINDOW = 1032;
constexpr int IDC_ANAIN_UI_GROUP = 1033;
constexpr int IDC_ANAIN_UI_FILTER_RATE = 1034;
constexpr int IDC_IMPEDANCE_CABLE = 1035;
constexpr int IDC_IMPEDANCE_HALVIX = 1036;
constexpr int IDC_FILE_UI_BOX = 1040;
constexpr int IDC_SINGLE_UI_BOX = 1041;
constexpr int IDC_ANAIN_UI_BOX = 1042;
constexpr int IDC_IMPEDANCE_BOX = 1043;
constexpr int IDC_SORT_LOG_BOX = 1047;
constexpr int IDC_PCA_LOG = 1050;
constexpr int IDC_AUTOLOAD_FILE = 1053;
constexpr int IDC_AUTOLOAD_BROWSE = 1054;
constexpr int IDC_AUTOLOAD_BOX = 1056;
constexpr int IDC_AUTOLOAD_ENABLED = 1057;
constexpr int IDC_AUTOLOAD_LABEL = 1058;
constexpr int IDC_AUTOLOAD_PROMPT = 1059;
constexpr int IDC_IMPEDANCE_SWITCH_CHECK = 1063;
constexpr int IDC_WORKSPACE_BOX = 1066;
constexpr int IDC_WORKSPACE_ALWAYS = 1067;
constexpr int IDC_WORKSPACE_PROMPT = 1068;
constexpr int IDC_WORKSPACE_NEVER = 1069;

extern const DialogTemplate kWindowOptionsTemplate;

// Inheriting the values makes them direct targets of the data exchange, with no copying between
// dialog and settings.
class CWindowOptions : public CDialog, public WindowOptionsValues {
 public:
  explicit CWindowOptions(CWnd* parent = nullptr) : CDialog(kWindowOptionsTemplate, parent) {}

  BOOL OnInitDialog() override;
  void OnBrowse();
  void OnAutoloadClicked();
  void OnAnainUIClicked();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  DECLARE_MESSAGE_MAP()
};

}  // namespace nexora
