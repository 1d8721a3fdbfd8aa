/*
 * Lays out the dialog as four equal group boxes side by side, each holding the On and Off radio of
 * one output, with the ids computed by the same functions the dialog's handlers use.
 */
#include "Pinwriter/DlgPinwriter.h"

namespace {

// The step is the box width plus a gap of 4. BoxLeft gives 7, 59, 111 and 163, so the last box
// ends at 211; the dialog is 7 + 208 + 3 = 218 wide, which leaves 7 on the right as on the left.
constexpr short kBoxWidth = 48, kBoxStep = 52;
constexpr short BoxLeft(int output) { return short(7 + (output - 1) * kBoxStep); }

}  // namespace

// Dialog units. Each "On" radio starts the radio group of its output.
const DialogTemplate kPinwriterTemplate{IDD_SINGLE_DIALOG, kPinwriterTitle, 7 + 4 * kBoxStep + 3, 62, {
    {IDC_STATIC, ControlKind::GroupBox, "Dig Out 1", BoxLeft(1), 6, kBoxWidth, 48},
    {OnRadioOf(1), ControlKind::RadioButton, "On", short(BoxLeft(1) + 10), 20, 32, 10, WS_GROUP | WS_TABSTOP},
    {OffRadioOf(1), ControlKind::RadioButton, "Off", short(BoxLeft(1) + 10), 36, 32, 10},
    {IDC_STATIC, ControlKind::GroupBox, "Dig Out 2", BoxLeft(2), 6, kBoxWidth, 48},
    {OnRadioOf(2), ControlKind::RadioButton, "On", short(BoxLeft(2) + 10), 20, 32, 10, WS_GROUP | WS_TABSTOP},
    {OffRadioOf(2), ControlKind::RadioButton, "Off", short(BoxLeft(2) + 10), 36, 32, 10},
    {IDC_STATIC, ControlKind::GroupBox, "Dig Out 3", BoxLeft(3), 6, kBoxWidth, 48},
    {OnRadioOf(3), ControlKind::RadioButton, "On", short(BoxLeft(3) + 10), 20, 32, 10, WS_GROUP | WS_TABSTOP},
    {OffRadioOf(3), ControlKind::RadioButton, "Off", short(BoxLeft(3) + 10), 36, 32, 10},
    {IDC_STATIC, ControlKind::GroupBox, "Dig Out 4", BoxLeft(4), 6, kBoxWidth, 48},
    {OnRadioOf(4), ControlKind::RadioButton, "On", short(BoxLeft(4) + 10), 20, 32, 10, WS_GROUP | WS_TABSTOP},
    {OffRadioOf(4), ControlKind::RadioButton, "Off", short(BoxLeft(4) + 10), 36, 32, 10},
}};
