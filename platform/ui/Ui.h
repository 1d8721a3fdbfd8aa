#pragma once
// The whole window layer in one include, for program sources.

#include "platform/ui/App.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FolderDialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/String.h"
#include "platform/ui/Types.h"
#include "platform/ui/Wnd.h"
