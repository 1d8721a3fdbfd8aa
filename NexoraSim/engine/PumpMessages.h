#pragma once
// The main window's messages that the engine asks it to post (WM_USER + n numbering):
// one name per number, used by the pump that posts them and by the window's message
// table that handles them. Messages of the window alone are in NexoraResource.h.

#include <cstdint>

namespace nexora {

enum PumpMessageId : uint32_t {
  // wParam instrument 1..3, lParam the lost packets, or kSequenceGap.
  kMsgDataLoss = 1034,
  // wParam instrument 1..3: the instrument logged a critical event (its log packet).
  kMsgCriticalLog = 1035,
  // wParam 4: no instrument is answering or running.
  kMsgNoInstrumentRunning = 1036,
  // wParam instrument 1..3: nothing came from the instrument's network for 256 ticks.
  kMsgNetworkSilent = 1037,
  kMsgSortingStatus = 1038,
  // wParam instrument 1..3: its processor record was stored (the version check).
  kMsgProcessorReport = 1041,
  // Every 50th heartbeat.
  kMsgKeepAwake = 1043,
  // wParam instrument 1..3: the configuration dump ended.
  kMsgConfigurationComplete = 1045,
  kMsgSortingStatistics = 1047,
  // The instruments start over: the playback opened a new file (also the data-loss
  // notice's "Reset NSP").
  kMsgResetInstruments = 1048,
  // The first running instrument ended its start-up after a power-up.
  kMsgStartupAfterPowerUp = 1049,
  // wParam instrument index 0..2: a system report in the older header format.
  kMsgOldSystemReport = 1052,
};

// lParam of kMsgDataLoss when the protocol monitor's sequence skipped.
constexpr uint32_t kSequenceGap = 0x7FFFFFFF;

}  // namespace nexora
