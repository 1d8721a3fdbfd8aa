#pragma once
// The main window's side of the packet pump: every request the pump makes on its own
// thread is queued here and carried out on the window's thread, in order. Requests that
// arrive after the window went are dropped.

#include "NexoraSim/engine/PumpHost.h"
#include "platform/ui/WindowThread.h"

namespace nexora {

class CNexoraDlg;

class PumpBridge : public IPumpHost {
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
  void HandOverPcaBasis(uint32_t chan) override;

 private:
  template <class Work>
  void OnWindowThread(Work work);

  CNexoraDlg& window_;
  WindowThreadQueue queue_;
};

}  // namespace nexora
