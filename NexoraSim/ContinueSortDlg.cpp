/*
 * Lays out the yes-or-no question as a dialog template; Enter takes Yes, the default button, and
 * Escape takes No.
 */
#include "NexoraSim/ContinueSortDlg.h"

#include "NexoraSim/NexoraResource.h"

namespace nexora {

const DialogTemplate kContinueSortTemplate{IDD_CONTINUE_SORT, "Sort ?", 186, 62, {
    {IDC_STATIC, ControlKind::Static, "Run Sorting module and startup diagnostics??", 10, 10, 166, 20},
    {IDOK, ControlKind::DefPushButton, "Yes", 35, 38, 50, 14, WS_GROUP},
    {IDCANCEL, ControlKind::PushButton, "No", 101, 38, 50, 14},
}};

}  // namespace nexora
