#pragma once
// The main window's menus, in order: file, settings, windows, sorting, help.

#include "NexoraSim/MainMenu.h"

#include <vector>

namespace nexora {

enum NexoraMenuIndex : int { kMenuFile = 0, kMenuSettings = 1, kMenuWindows = 2, kMenuSorting = 3, kMenuHelp = 4 };

const std::vector<MenuTemplate>& NexoraMenus();

}  // namespace nexora
