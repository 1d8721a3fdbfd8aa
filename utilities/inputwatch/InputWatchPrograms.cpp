/*
 * Holds the constant data that turns one dialog class into two programs. Each description joins an
 * input kind to its frame values and refers to a template, so the templates must live as long as
 * the descriptions do.
 */
#include "utilities/inputwatch/InputWatchPrograms.h"

namespace {

// Dialog units: the value in hexadecimal above its bits, in a dialog wide enough for its
// caption beside the title bar's buttons.
DialogTemplate WatchTemplate(const char* caption, const char* hexPlaceholder, const char* bitPlaceholder) {
  // Both programs share this layout, so the value column, 92 units from x 30, has to hold the
  // longer text of four bit groups. The two value ids are the ones the dialog binds its controls
  // to.
  return {IDD_SINGLE_DIALOG, caption, 170, 36, {
      {IDC_STATIC, ControlKind::Static, "Hex", 8, 8, 18, 8},
      {IDC_HEX_TEXT, ControlKind::Static, hexPlaceholder, 30, 8, 92, 8},
      {IDC_STATIC, ControlKind::Static, "Bin", 8, 20, 18, 8},
      {IDC_BIT_TEXT, ControlKind::Static, bitPlaceholder, 30, 20, 92, 8},
  }};
}

const DialogTemplate kSerialWatchTemplate = WatchTemplate("Serial Input Value", "??", "???? ????");
const DialogTemplate kDigitalWatchTemplate = WatchTemplate("Digital Input Value", "????", "???? ???? ???? ????");

}  // namespace

const InputWatchProgram kLinewardenProgram{
    inputwatch::WatchedInput::Serial,
    {.name = "Linewarden",
     .singleCopy = true,
     .attachCaption = "Linewarden Error",
     .workspaceKind = 18,
     .aboutEntry = "&About Linewarden...",
     .aboutLine = "Serial Input Watch"},
    kSerialWatchTemplate,
};

const InputWatchProgram kPinwardenProgram{
    inputwatch::WatchedInput::Parallel,
    {.name = "Pinwarden",
     .singleCopy = true,
     .attachCaption = "Pinwarden Error",
     .workspaceKind = 7,
     .aboutEntry = "&About Pinwarden...",
     .aboutLine = "Digital Input Watch"},
    kDigitalWatchTemplate,
};
