#pragma once
// The messages the oscilloscope's controls post or send to their parent window, and the
// numbers they carry.

#include "platform/ui/Messages.h"

#include <cmath>

namespace oscilloscope {

// CHistorySlider: wParam 1 for the operator's action, 0 otherwise; lParam total - position.
constexpr UINT kHistorySliderMessage = WM_USER + 201;
// CNonLinearSlider: wParam the control id (with kUserChangeFlag); lParam EncodeSliderValue.
constexpr UINT kNonLinearSliderMessage = WM_USER + 202;
// CFreqSlider: wParam the upper frequency, lParam the lower frequency (Hz).
constexpr UINT kFreqSliderMessage = WM_USER + 203;
// CDelaySlider: no parameters; the parent reads GetDelay.
constexpr UINT kDelaySliderMessage = WM_USER + 205;

// Set in wParam of kNonLinearSliderMessage when the operator made the change.
constexpr WPARAM kUserChangeFlag = 0x10000000;

// A slider value as whole part (high word) and tenths (low word). The 0.01 added first
// keeps a value that single precision holds just below its tenth (2.3 is 2.2999999) on
// that tenth.
inline LPARAM EncodeSliderValue(float value) {
  const float shifted = value + 0.01f;
  if (!std::isfinite(shifted) || std::fabs(shifted) > 2e9f) return 0;
  const int whole = static_cast<int>(shifted);
  const int tenths = static_cast<int>((shifted - float(whole)) * 10.0f);
  return LPARAM(whole) * 65536 + tenths;
}

inline float DecodeSliderValue(LPARAM lParam) {
  return float(lParam >> 16) + float(lParam & 0xFFFF) / 10.0f;
}

}  // namespace oscilloscope
