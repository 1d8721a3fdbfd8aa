#pragma once
// What the browser's windows ask of their surroundings: the shared settings, read at
// each use ("AnainUI" may change while it runs), the program's instance, and the frame a
// pane lives in.

#include "Rigtree/core/BrowserSettings.h"

class CWnd;

rigtree::BrowserSettings ReadBrowserSettings();
// A value of the shared "SpikeSorting" section.
std::string ReadSpikeSortingValue(const char* entry, const char* fallback);
// The instance the program attached to (0 outside a program).
unsigned ProgramInstance();
// The frame a pane lives in: panes post to it before it is the application's main window.
CWnd* TopLevelParent(CWnd* window);
