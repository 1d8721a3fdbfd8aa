#pragma once
// What tells the single-dialog utilities apart within their shared frame: one constant
// per program.

#include <cstdint>

struct SingleDialogProgram {
  // The application's name: its settings key (Software\Veltrane\<name>) and its
  // single-copy guard's name.
  const char* name;
  // One copy per instance: a second start brings the first window to the front and ends.
  bool singleCopy;
  // Caption of the "Unable to open the Nexora Application!" box (null: the application's name).
  const char* attachCaption;
  // Its number in the main program's launcher table, the application of its workspace entry.
  uint32_t workspaceKind;
  // The about entry of its system menu, and its own line in the about box.
  const char* aboutEntry;
  const char* aboutLine;
};

// Every utility draws its picture under this icon number (RegisterIcon) before its dialog opens.
constexpr unsigned IDR_MAINFRAME = 128;
// Every utility's dialog template has this number.
constexpr unsigned IDD_SINGLE_DIALOG = 102;
