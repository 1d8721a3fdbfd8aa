/*
 * Lays out five radio buttons with OK and Cancel, and exchanges the checked one with m_nChoice as
 * a number.
 */
#include "NexoraSim/DlgSSCancelOptions.h"

#include "NexoraSim/NexoraResource.h"

namespace nexora {

const DialogTemplate kSSCancelOptionsTemplate{IDD_SS_CANCEL_OPTIONS, "Dialog", 200, 110, {
    {IDC_REBUILD_MODEL, ControlKind::RadioButton, "Rebuild Spike Sorting Model", 10, 8, 180, 12, WS_GROUP},
    {IDC_LOCK_UNITS, ControlKind::RadioButton, "Lock number of units", 10, 22, 180, 12},
    {IDC_LOCK_UNITS_STATISTICS, ControlKind::RadioButton, "Lock number of units AND statistics", 10, 36, 180, 12},
    {IDC_LOAD_RULES, ControlKind::RadioButton, "Load sorting rules", 10, 50, 180, 12},
    {IDC_SORTING_OFF, ControlKind::RadioButton, "Turn off sorting/extraction on all channels", 10, 64, 180, 12},
    {IDOK, ControlKind::DefPushButton, "OK", 40, 88, 50, 14, WS_GROUP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 110, 88, 50, 14},
}};

void CDlgSSCancelOptions::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // DDX_Radio counts from the button that opens the group, in template order, so the template and
  // the Choice values must keep the same order: the fourth button gives 3, kLoadRules.
  DDX_Radio(pDX, IDC_REBUILD_MODEL, m_nChoice);
}

}  // namespace nexora
