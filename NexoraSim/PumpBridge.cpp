#include "NexoraSim/PumpBridge.h"

#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/NexoraResource.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/app/OvoProfile.h"

namespace nexora {

PumpBridge::PumpBridge(CNexoraDlg& window) : window_(window), hWnd_(window.m_hWnd) {}

PumpBridge::~PumpBridge() = default;

template <class Work>
void PumpBridge::OnWindowThread(Work work) {
  // Requests still queued when the bridge goes are dropped with its queue.
  queue_.Post([this, work = std::move(work)]() mutable {
    if (!window_.IsShutDown()) work();
  });
}

void PumpBridge::Post(PumpMessage message) {
  OnWindowThread([this, id = message.id, wParam = message.wParam, lParam = message.lParam] {
    window_.SendMessage(id, wParam, LPARAM(lParam));
  });
}

void PumpBridge::SetStatusText(uint32_t, std::string text) {
  OnWindowThread([this, text = std::move(text)] { window_.SetStatusText(text); });
}

void PumpBridge::UpdateRateChart(const RateSample& sample) {
  OnWindowThread([this, sample] {
    window_.UpdateRateChart(sample.packetsWritten, sample.globalConsumed, sample.wordLoad, sample.tick);
  });
}

void PumpBridge::CountChannelKinds(uint32_t instrument) {
  OnWindowThread([this, instrument] { window_.CountChannelKinds(instrument); });
}

void PumpBridge::LaunchProgram(int program, std::vector<std::string> arguments) {
  OnWindowThread([this, program, arguments = std::move(arguments)] {
    if (program == kProgramFile && arguments.empty() && BringRecordingProgramForward()) return;
    window_.Launch(program, arguments);
  });
}

// The recording program started without arguments only shows itself: a copy already
// running is brought forward as a second copy would bring it, but no second copy starts,
// which could outlive the running one (ended by a close request meanwhile) and stay open
// with nobody asking for it.
bool PumpBridge::BringRecordingProgramForward() const {
  CString mutexName;
  COvoProfile("File", int(window_.Instance())).GetAppMutexName(mutexName);
  return CInstanceChecker::BringRunningCopyForward(mutexName.c_str());
}

void PumpBridge::StartImpedanceTest() {
  OnWindowThread([this] { window_.StartImpedanceTest(); });
}

void PumpBridge::SetRecordingWatch(bool running) {
  OnWindowThread([this, running] {
    if (running) window_.SetTimer(kTimerRecordingWatch, kRecordingWatchPeriodMs);
    else window_.KillTimer(kTimerRecordingWatch);
  });
}

void PumpBridge::PcaProgressStep() { ::PostMessage(hWnd_, WM_PCA_PROGRESS, 1, 0); }

}  // namespace nexora
