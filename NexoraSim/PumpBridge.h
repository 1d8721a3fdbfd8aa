#pragma once
// The main window's side of its engine: every request the pump makes on its own thread
// is queued here and carried out on the window's thread, in order; the PCA worker's
// progress is posted as message 1051. Requests that arrive after the window went are
// dropped.

#include "NexoraSim/engine/InstanceEngine.h"
#include "platform/ui/Types.h"
#include "platform/ui/WindowThread.h"

namespace nexora {

class CNexoraDlg;

class PumpBridge : public IEngineHost {
 public:
  // Made on the window's thread.
  explicit PumpBridge(CNexoraDlg& window);
  ~PumpBridge() override;

  void Post(PumpMessage message) override;
  void SetStatusText(uint32_t instrument, std::string text) override;
  void UpdateRateChart(const RateSample& sample) override;
  void CountChannelKinds(uint32_t instrument) override;
  void LaunchProgram(int program, std::vector<std::string> arguments) override;
  void StartImpedanceTest() override;
  void SetRecordingWatch(bool running) override;
  void PcaProgressStep() override;

 private:
  template <class Work>
  void OnWindowThread(Work work);
  bool BringRecordingProgramForward() const;

  CNexoraDlg& window_;
  const HWND hWnd_;
  WindowThreadQueue queue_;
};

}  // namespace nexora
