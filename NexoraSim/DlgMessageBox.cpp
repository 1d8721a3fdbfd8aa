/*
 * Lays out a notice of one sentence and a Close button that carries IDOK, so closing it is an
 * ordinary OK.
 */
#include "NexoraSim/DlgMessageBox.h"

#include "NexoraSim/NexoraResource.h"

namespace nexora {

const DialogTemplate kNoSortNoticeTemplate{IDD_NO_SORT_NOTICE, "Dialog", 220, 70, {
    {IDC_STATIC, ControlKind::Static,
     "It appears that some channels have either no signal or too few spikes to properly sort", 7, 7, 206, 30},
    {IDOK, ControlKind::DefPushButton, "Close", 85, 48, 50, 14, WS_GROUP},
}};

}  // namespace nexora
