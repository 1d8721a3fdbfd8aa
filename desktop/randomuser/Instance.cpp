/*
 * Attaches to the running instance as a client, polls until its instrument runs, and if asked
 * sends it the packets of a file player. The attachment is closed again on both outcomes once it
 * was opened.
 */
#include "desktop/randomuser/Instance.h"

#include "instlib/qzLib.h"
#include "tavrelgui/core/tests/PlaybackTesting.h"

#include <chrono>
#include <functional>
#include <thread>

namespace randomuser {

namespace {

// Tests the condition before looking at the clock, so it is tried at least once even with a limit
// of 0.
bool Within(int limitMs, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

bool Running() {
  return qzGetInstrumentState(1) == qzINSTRUMENT_RUNNING && qzIsRecordPresent(qzGetCfgBuffer(0)->procinfo[0]) &&
         qzGetTotalChanCount() > 0 && qzGetMainWindow() != 0;
}

bool AnnouncePlayer(int limitMs) {
  const qzPKT_PROCINFO stored = qzGetCfgBuffer(0)->procinfo[0];
  qzPKT_PROCINFO processor = tavrelgui::testing::MakeProcessorRecord("Tavrel file player", &stored);
  // The processor's record goes first, built from the one already stored, then the player's state.
  if (qzSendLocalPacket(&processor.header, 0) != 0) return false;
  qzPKT_TAVREL state = tavrelgui::testing::MakeReport(
      {.mode = 3, .flags = 3, .value = 0x0302, .name = "Rec01.nev", .length = 30000 * 600, .start = 0, .end = 30000 * 600});
  if (qzSendLocalPacket(&state.header, 0) != 0) return false;
  return Within(limitMs, [] {
    uint32_t flags = 0;
    qzGetInstrumentType(1, &flags, 0);
    return (flags & qzINSTTYPE_PLAYER) &&
           qzGetTavrelConfig(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0) == qzRESULT_OK;
  });
}

}  // namespace

bool InstanceReady(int limitMs, bool player) {
  if (!Within(limitMs, [] { return qzOpen(0, 0) == qzRESULT_OK; })) return false;
  // Each wait has the full limit to itself, so with a player the call may take about three times
  // `limitMs`.
  const bool ready = Within(limitMs, Running) && (!player || AnnouncePlayer(limitMs));
  qzClose(0, 0);
  return ready;
}

}  // namespace randomuser
