// Packets between the programs of the PC that the pump acts on: recording control of
// the recording program, operator log messages, the start of the background impedance
// test and the query for an installed program. All their texts come from other
// programs, so each is bounded and checked before it is used.

#include "NexoraSim/engine/Pump.h"

#include "instlib/qzLauncher.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzRings.h"
#include "platform/kernel/Log.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace nexora {

namespace {

constexpr uint16_t kFileCfgLongDlen = (sizeof(qzPKT_FILECFG) - qzPKT_HEADER_SIZE) / 4;

bool HasControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

bool SameText(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// A file name with no folder in it: no separators, not "." or "..", no control codes.
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
         !HasControlCharacters(name);
}

}  // namespace

void Pump::RecordingControl(const Turn& turn, const qzPKT_HEADER& packet, uint32_t bytes) {
  if (bytes < offsetof(qzPKT_FILECFG, reserved20)) return;
  const auto& record = reinterpret_cast<const qzPKT_FILECFG&>(packet);
  const uint32_t option = record.options;
  switch (option) {
    case qzFILECFG_COMMAND: {
      // Only the long form carries the file name and the comment.
      if (packet.dlen < kFileCfgLongDlen || bytes < sizeof(qzPKT_FILECFG)) return;
      if (record.recording == 0) return m_host.LaunchProgram(kProgramFile, {});
      const std::string_view name = qzFieldText(record.filename);
      const std::string_view comment = qzFieldText(record.comment);
      if (HasControlCharacters(name) || HasControlCharacters(comment)) {
        platform::LogWarning("Nexora", "a recording request with control characters in its file name or comment was refused");
        return;
      }
      m_host.LaunchProgram(kProgramFile, {"--start", "--filename", std::string(name), "--comment", std::string(comment)});
      return;
    }
    case qzFILECFG_STARTED:
      return m_host.LaunchProgram(kProgramFile, {});
    case qzFILECFG_KEEPALIVE:
      return m_host.SetRecordingWatch(true);
    case qzFILECFG_RECORDING:
      qzStoreRecord(m_cfg->fileinfo, &packet);
      m_host.SetRecordingWatch(true);
      return m_host.SetStatusText(turn.instrument, "Running - Recording");
    case qzFILECFG_STOPPED:
      qzStoreRecord(m_cfg->fileinfo, &packet);
      m_host.SetRecordingWatch(false);
      return m_host.SetStatusText(turn.instrument, "Running");
    case qzFILECFG_PAUSED:
      qzStoreRecord(m_cfg->fileinfo, &packet);
      m_host.SetRecordingWatch(false);
      return m_host.SetStatusText(turn.instrument, "Running - Rec Paused");
    case qzFILECFG_TIMEDOUT:
      m_host.SetRecordingWatch(false);
      m_host.SetStatusText(turn.instrument, "Running - Rec Timed Out");
      qzStoreRecord(m_cfg->fileinfo, &packet);
      return;
    default:
      return;
  }
}

void Pump::ForwardLog(const Turn& turn, const qzPKT_HEADER& packet, uint32_t bytes) {
  qzPKT_LOG log{};
  std::memcpy(&log, &packet, std::min<size_t>(bytes, sizeof log));
  if (bytes < offsetof(qzPKT_LOG, desc)) return;
  const std::string_view source = qzFieldText(log.name);
  const bool fromHeadstage = (log.mode == qzLOG_MODE_CRITICAL && SameText(source, "NSP")) ||
                             SameText(source, "Halvix Direct");
  if (!fromHeadstage) return;
  Post(kMsgCriticalLog, turn.instrument);
}

void Pump::StartImpedance(bool loopedBack) {
  // Only the instrument side may start it, and never a second time over a running test.
  // The guard is taken here, so a second request before the window has started the
  // test starts nothing; the window releases it when the test ends or cannot start.
  if (loopedBack || !ProgramFileExists(qzGetProgramFileName(kProgramImpedance))) return;
  if (!m_window.impedanceRunning.exchange(true)) m_host.StartImpedanceTest();
}

bool Pump::ProgramFileExists(const std::string& name) const {
  return !m_programFolder.empty() && ProgramFileExistsIn(m_programFolder, name.c_str());
}

void Pump::AnswerProgramQuery(const Turn& turn, const qzPKT_HEADER& packet, uint32_t bytes) {
  qzPKT_APP_QUERY query{};
  std::memcpy(&query, &packet, std::min<size_t>(bytes, sizeof query));
  if (bytes < offsetof(qzPKT_APP_QUERY, flags) || query.one != 1 || query.answer != 0) return;

  qzPKT_APP_QUERY answer{};
  answer.header.chid = qzCHID_CONFIG;
  answer.header.type = qzTYPE_APP_QUERY;
  answer.header.dlen = (sizeof answer - qzPKT_HEADER_SIZE) / 4;
  answer.header.instrument = static_cast<uint8_t>(turn.index);
  answer.one = 1;
  answer.answer = 1;
  // Asked by the launcher's file name ("Ohmsweep.exe"); the presence test of the
  // launcher finds the program installed without ".exe".
  const std::string name(qzFieldText(query.appname));
  if (IsPlainFileName(name) && ProgramFileExists(name)) answer.flags |= qzAPP_QUERY_PRESENT;
  char host[sizeof answer.computer + 1] = {};
  if (gethostname(host, sizeof answer.computer) == 0) qzSetFieldText(answer.computer, host);
  qzSendPacket(&answer.header, m_instance);
}

}  // namespace nexora
