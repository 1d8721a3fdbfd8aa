// The lower part of the main window: status line, packet counters and rate chart,
// channel counts, the instrument reset, the alerts and the version checks.

#include "NexoraSim/DlgDataLost.h"
#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/NexoraResource.h"
#include "NexoraSim/StatusText.h"
#include "NexoraSim/engine/InstanceEngine.h"
#include "NexoraSim/engine/InstrumentStates.h"
#include "NexoraSim/engine/Pump.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace nexora {

namespace {

// Counted in pump ticks. OnInstrumentSilent compares the pump's tick count with it to choose
// between the "initializing" text and the "no instrument" text.
constexpr uint32_t kStartupTicks = 500;

const char kVersionError[] =
    "Error: Library versions of Nexora and the NSP differ!\n\n   Different Library versions are not compatible,\n"
    "Please check with your Veltrane representative!";

// This text and the two others with a %d are formats for WithInstrument, which puts in the
// instrument number. The "initializing" and "no instrument" texts have no conversion and are shown
// as they stand.
const char kLostPacketsText[] =
    "Network packets have been lost between NSP %d and this PC.\nThis is most likely caused by a high system "
    "load\n\nPlease reduce the system load by either:\n a) lower the number of channels being continuously "
    "sampled\n b) lower the continuous sampling rates\n c) adjust spike detection thresholds\n d) disable unused "
    "channels\n e) reduce the number of channels sampled with raw";

const char kCriticalLogText[] =
    "A Critical log packet has been received from NSP %d.\nThis may be caused by a missed interrupt in the NSP\n  "
    "Most likely many channels have both raw and 30k sampling\n\nPlease reduce the system load by either:\n a) "
    "lower the number of channels being continuously sampled\n b) lower the continuous sampling rates\n c) adjust "
    "spike detection thresholds\n d) disable unused channels\n e) reduce the number of channels sampled with raw";

const char kNetworkFailedText[] =
    "It appears that the instrument %d network has failed.\n\nPlease check the following:\n   a) Does the "
    "instrument have power?\n   b) Has the instrument completed initialization?\n   c) Is the instrument network "
    "connected?\n   d) If you are using a network switch, does it have power?";

const char kInitializingText[] =
    "The system is initializing, please wait.\n\nIf the system doesn't respond, click the Reset NSP button below.";

const char kNoInstrumentText[] =
    "Network packets have been lost between the PC and the instrument.\n\nPlease check the following:\n   a) Does "
    "the instrument have power?\n   b) Has the instrument completed initialization?\n   c) Is the instrument "
    "network connected?\n   d) If you are using a network switch, does it have power?\n   e) Ensure the version of "
    "Nexora matches the NSP.";

// The format must hold exactly one integer conversion, so pass only the constants above. Text that
// does not fit the buffer is cut off by snprintf, so a longer alert needs a larger buffer.
std::string WithInstrument(const char* format, uint32_t instrument) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, format, int(instrument));
  return buffer;
}

// Takes formats with exactly four integer conversions: the two numbers of Nexora's version, then
// the two of the instrument's.
std::string VersionLine(const char* format, int a, int b, int c, int d) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
  return buffer;
}

}  // namespace

// The text is adapted to the opened instruments only while the instance is open, because only then
// is the engine asked for them. Before and after that it is shown unchanged.
void CNexoraDlg::SetStatusText(const std::string& text) {
  const std::string shown =
      IsInstanceOpen() ? StatusTextFor(text, m_nInstance, m_engine->OpenedInstruments()) : text;
  SetDlgItemText(IDC_STATUS, shown.c_str());
}

// Both packet counters are shown in hexadecimal. The load is split into thousands and a remainder
// padded to three digits, so 12345 reads "12.345" and 12005 reads "12.005".
void CNexoraDlg::UpdateRateChart(uint32_t received, uint32_t sent, uint32_t load, uint32_t tick) {
  char text[32];
  std::snprintf(text, sizeof text, "%X", received);
  SetDlgItemText(IDC_RECEIVED, text);
  std::snprintf(text, sizeof text, "%X", sent);
  SetDlgItemText(IDC_SENT, text);
  std::snprintf(text, sizeof text, "%i.%3.3i", int(load / 1000), int(load % 1000));
  SetDlgItemText(IDC_DATA_RATE, text);
  m_rateChart.Bitmap().AddSample(load, m_nRateFullScale, tick);
  m_rateChart.Invalidate(FALSE);
}

// Does two separate jobs: the first report of an instrument since the last reset recounts the
// channels of all running instruments, while every report, repeated or not, counts towards the
// workspace restore below.
void CNexoraDlg::CountChannelKinds(uint32_t instrument) {
  if (!IsInstanceOpen()) return;
  // Instrument numbers start at 1 and the array has three entries, so the range is tested before
  // the index is used. A number outside it skips the recount but is still counted below.
  if (instrument >= 1 && instrument <= 3 && !m_bConfigSeen[instrument - 1]) {
    m_bConfigSeen[instrument - 1] = true;
    const qzCFGBUFF* cfg = qzGetCfgBuffer(m_nInstance);
    uint32_t total = 0;
    for (uint32_t i = 1; i <= 3; ++i)
      if (IsInstrumentRunning(m_nInstance, i) && qzIsRecordPresent(cfg->procinfo[i - 1]))
        total += cfg->procinfo[i - 1].chancount;
    // A serial input is also a digital input: the sum of the kinds may exceed the
    // channels, so the walk itself stays within the table.
    qzCHANCOUNTS counts = qzCountChanKinds(*cfg, std::min<uint32_t>(total, qzMAX_CHANS));
    counts.digitalIn += counts.serial;
    counts.total = counts.allAnalogIn + counts.allOut + counts.digitalIn + counts.serial + counts.digitalOut;
    qzWriteChanCounts(qzGetStatusBuffer(m_nInstance), counts);
    // The chart's full scale is 1000 for each complete group of eight front-end channels, and at
    // least 2000. With 128 channels it is 16000, labelled 16 with 8 at half height; with 12
    // channels the division gives 1000 and the minimum applies.
    m_nRateFullScale = std::max<uint32_t>(counts.frontEnd / 8 * 1000, 2000);
    SetDlgItemInt(IDC_FULL_SCALE, m_nRateFullScale / 1000);
    SetDlgItemInt(IDC_HALF_SCALE, m_nRateFullScale / 2000);
  }
  // The workspace is reopened when the number of reports reaches the number of running
  // instruments: with two running, the second call finds 1 here and restores. ResetInstruments
  // clears neither this counter nor the flag, so a reset does not reopen the programs.
  const uint32_t before = m_nConfigurationsCounted++;
  if (before + 1 == CountRunningInstruments(m_nInstance) && !m_bWorkspaceRestored) {
    // Set before the call, because RestoreWorkspace may put a question to the operator, and a
    // report handled meanwhile must not begin a second restore.
    m_bWorkspaceRestored = true;
    RestoreWorkspace();
  }
}

void CNexoraDlg::ResetInstruments() {
  if (!IsInstanceOpen() || !GetPump()) return;
  // Forgetting the earlier reports lets the next one from each instrument recount the channels and
  // set the chart's scale again.
  m_bConfigSeen.fill(false);
  // The pump restarts the start-up at its next tick: channel records, instrument states,
  // tick and counters, the global ring. The receive ring's packet count keeps running,
  // so no attached program stalls.
  GetPump()->Window().resetRequested.store(true);
}

void CNexoraDlg::OnResetButton() { ResetInstruments(); }

LRESULT CNexoraDlg::OnResetMessage(WPARAM, LPARAM) {
  ResetInstruments();
  return 0;
}

// ---- alerts ----

void CNexoraDlg::RaiseNotice(uint32_t instrument, uint32_t lost, uint32_t kind, bool resetOffered,
                             const std::string& text, bool updateOpenNotice) {
  // At most one notice is open at a time. A further alert either updates it, keeping the text and
  // kind it was opened with, or is dropped when updateOpenNotice is false.
  if (CDlgDataLost* open = CDlgDataLost::Current()) {
    if (!updateOpenNotice) return;
    open->m_nLost = lost;
    open->WriteLogLine();
    open->InsertRecordingComment();
    open->m_nInstrument = instrument;
    return;
  }
  auto* notice = new CDlgDataLost();  // deletes itself when it closes
  notice->m_bResetOffered = resetOffered;
  notice->m_strText = text;
  notice->m_nLost = lost;
  notice->m_nInstrument = instrument;
  notice->m_nKind = kind;
  notice->m_nInstance = m_nInstance;
  // Comes last, so that the notice has its text, kind and instrument before its window is made.
  notice->Create(this);
}

LRESULT CNexoraDlg::OnDataLoss(WPARAM instrument, LPARAM lost) {
  RaiseNotice(uint32_t(instrument), uint32_t(lost), kDataNotReceived, false,
              WithInstrument(kLostPacketsText, uint32_t(instrument)), true);
  return 0;
}

LRESULT CNexoraDlg::OnCriticalLog(WPARAM instrument, LPARAM) {
  RaiseNotice(uint32_t(instrument), 0, kInternalLogError, false, WithInstrument(kCriticalLogText, uint32_t(instrument)),
              true);
  return 0;
}

// Offers the reset, and leaves a notice that is already open untouched.
LRESULT CNexoraDlg::OnNetworkFailed(WPARAM instrument, LPARAM) {
  RaiseNotice(uint32_t(instrument), 0, kLinkBroken, true, WithInstrument(kNetworkFailedText, uint32_t(instrument)),
              false);
  return 0;
}

LRESULT CNexoraDlg::OnInstrumentSilent(WPARAM instrument, LPARAM) {
  Pump* pump = GetPump();
  // Cleared before the early return, so the pending mark goes even when no notice is raised.
  if (pump) pump->Window().noInstrumentPending.store(false);
  if (m_bOldVersionAlertShown) return 0;
  // A missing pump counts as still starting. Otherwise tick 499 gives the "initializing" text and
  // tick 500 the "no instrument" text.
  const bool starting = !pump || pump->TickCount() < kStartupTicks;
  RaiseNotice(uint32_t(instrument), 0, kDataNotAcknowledged, true, starting ? kInitializingText : kNoInstrumentText,
              false);
  return 0;
}

// ---- version checks ----

std::string CNexoraDlg::VersionMismatchText(uint32_t library, uint32_t instrument) {
  // A version holds its major number in the upper 16 bits and its minor number in the lower 16.
  // 0x00040001 reads v4.1 on the Nexora side and v4.01 on the NSP side, whose minor number is
  // padded to two digits.
  return VersionLine("    Nexora = v%d.%d               NSP = v%d.%02d\n\n", int(library >> 16), int(library & 0xFFFF),
                     int(instrument >> 16), int(instrument & 0xFFFF)) +
         kVersionError;
}

std::string CNexoraDlg::IdCodeMismatchText(uint32_t idcode) {
  // The lowest byte is the first number and the next byte the second, so 0x0607 reads v7.6. The
  // fixed 7 and 7 are the pair OnProcessorReport demands.
  return VersionLine("    Nexora = v%d.%d               NSP = v%d.%d\n\n", 7, 7, int(idcode & 0xFF),
                     int((idcode >> 8) & 0xFF)) +
         kVersionError;
}

void CNexoraDlg::FailVersionCheck(const std::string& text) {
  // The pump is told to stop before the box opens, since the box holds up this function until it
  // is answered.
  if (Pump* pump = GetPump()) pump->Window().stop.store(true);
  MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONSTOP);
}

LRESULT CNexoraDlg::OnProcessorReport(WPARAM instrument, LPARAM) {
  if (!IsInstanceOpen()) return 0;
  qzPKT_PROCINFO proc{};
  // The getter fills the record from its identification code on.
  if (qzGetProcInfo(uint32_t(instrument), &proc.idcode, m_nInstance) != 0) return 0;
  bool failed = false;
  // A failure here does not skip the identification check below, so an instrument that fails both
  // raises two boxes before the window closes.
  if (proc.version != qzGetLibraryVersion()) {
    FailVersionCheck(VersionMismatchText(qzGetLibraryVersion(), proc.version));
    failed = true;
  }
  const uint32_t low = proc.idcode & 0xFF;
  // Both low bytes must be 7: 0x0707 passes and 0x0607 fails. Higher bits are not looked at.
  if (low != 7 || ((proc.idcode >> 8) & 0xFF) != low) {
    FailVersionCheck(IdCodeMismatchText(proc.idcode));
    failed = true;
  }
  if (failed) {
    // The instance must go with the program: its objects outlive a process that just quits.
    CloseWithoutQuestions();
    PostQuitMessage(0);
    return 0;
  }
  CString cartType;
  CString switchCheck;
  if (const COvoApp* app = GetOvoApp()) {
    app->GetGlobalProfileString(cartType, "", "CartType", "meridane");
    app->GetGlobalProfileString(switchCheck, "", "ImpedanceSwitchCheck", "0");
  } else {
    cartType = "meridane";
  }
  // Either cart type is enough, whatever the switch setting says. As "meridane" is also the
  // default, the timer runs unless another cart type is set and the switch check is not "1".
  if (strcasecmp(cartType.c_str(), "meridane") == 0 || strcasecmp(cartType.c_str(), "mindara") == 0 ||
      strcasecmp(switchCheck.c_str(), "1") == 0)
    SetTimer(kTimerImpedanceSwitch, kImpedanceSwitchPeriodMs);
  return 0;
}

LRESULT CNexoraDlg::OnOldSystemReport(WPARAM, LPARAM) {
  if (m_bOldVersionAlertShown) return 0;
  // Set before the box opens, so a repeated report raises no second one and OnInstrumentSilent
  // adds no notice of its own.
  m_bOldVersionAlertShown = true;
  const uint32_t library = qzGetLibraryVersion();
  char line[160];
  // No instrument version is read here, so the text names a fixed "pre-4.1" in its place.
  std::snprintf(line, sizeof line, "    Nexora = v%d.%d               NSP = pre-4.1\n\n", int(library >> 16),
                int(library & 0xFFFF));
  MessageBox((std::string(line) + kVersionError).c_str(), nullptr, MB_OK | MB_ICONSTOP);
  CloseWithoutQuestions();
  PostQuitMessage(0);
  return 0;
}

}  // namespace nexora
