#pragma once
// Accelerator tables: keys that send a window commands, declared by the program beside its
// menus. A window applies its table to the key messages on their way to it and to its
// controls, before they handle them:
//
//   const AcceleratorTable kKeys = {{VK_ADD, 0, ID_NEXT}, {'O', FCONTROL, ID_FILE_OPEN}};
//   BOOL CMyDialog::PreTranslateMessage(MSG* msg) {
//     return TranslateAccelerator(this, kKeys, msg) || CDialog::PreTranslateMessage(msg);
//   }

#include "platform/ui/Messages.h"
#include "platform/ui/Types.h"

#include <vector>

class CWnd;

// The modifier keys of an entry.
constexpr UINT FSHIFT = 0x04;
constexpr UINT FCONTROL = 0x08;
constexpr UINT FALT = 0x10;

struct Accelerator {
  UINT virtualKey;  // VK_… or an upper-case letter or digit
  UINT modifiers;   // FSHIFT, FCONTROL, FALT: exactly these are held
  UINT command;
};
using AcceleratorTable = std::vector<Accelerator>;

// When `msg` is the press of a key of the table with exactly its modifiers held, sends the
// entry's command to `window` as its menu item would (WM_COMMAND, code 0) and returns TRUE:
// the key goes no further.
BOOL TranslateAccelerator(CWnd* window, const AcceleratorTable& table, const MSG* msg);
