#pragma once
// The channel lists: one row per channel of a kind, visited in ascending global number;
// a channel whose getters fail is left out.

#include "Rigtree/core/BrowserSettings.h"
#include "Rigtree/core/ListContents.h"

namespace rigtree {

// kAllAnalogIn, kFrontEnd or kOtherAnalogIn.
ListContents AnalogInputList(int kind, const BrowserSettings& settings);
// kAllOutputs, kAnalogOut or kAudio.
ListContents OutputList(int kind);
ListContents DigitalInputList();
ListContents DigitalOutputList();
ListContents SerialList();

}  // namespace rigtree
