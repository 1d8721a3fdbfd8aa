#pragma once
// The four digital outputs the digital-output program switches: output k is the k-th
// digital-output channel of the instance in channel order. The program never reads the
// outputs back: each switch sends one digital-output packet (type 0xDD).

namespace pinwriter {

constexpr int kOutputs = 4;

// Switches output k (1..4) on or off; nothing is sent when the instance has fewer than k
// digital outputs. False when the switch did not go out (the request queue stayed full).
bool SetOutput(int k, bool on);

}  // namespace pinwriter
