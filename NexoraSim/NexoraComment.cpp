// Comments typed into the main window.

#include "NexoraSim/NexoraDlg.h"

namespace nexora {

void CNexoraDlg::OpenComment(char) {}

}  // namespace nexora
