#pragma once
// The main program's engine: one object owns the life of the instance the program
// creates - its shared memory, the simulated instrument, the packet pump and its 10 ms
// thread, the sorting-change log and the PCA ellipsoid worker - and ends them in the
// one safe order. The main window makes it and calls it; the engine reaches the window
// only through IEngineHost, whose calls queue work for the window's thread.
//
//   InstanceEngine engine(instance);
//   if (engine.Open() != qzRESULT_OK) ...;          // the window shows why
//   engine.OpenInstruments(networkMode);
//   engine.CreateWork(host, kindFlags, SortChangeLog::DefaultPath(), sortLogRule);
//   engine.StartPump();
//   ...
//   engine.Close([] { /* what must end while the instance is still open */ });

#include "NexoraSim/engine/PumpHost.h"
#include "platform/kernel/PeriodicTimer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CPCAEllipsoidThread;
class Instrument;

namespace nexora {

class Pump;
class PumpThread;
class SortChangeLog;

// What the engine asks of the main window: the pump's requests and the PCA worker's
// progress. Every call may come from a thread of the engine and must not block.
class IEngineHost : public IPumpHost {
 public:
  // One finished step of the PCA sorting (a basis arrived, a channel was clustered).
  virtual void PcaProgressStep() = 0;
};

class InstanceEngine {
 public:
  explicit InstanceEngine(unsigned instance);
  // Close() without anything of the window's: the threads joined, the instance closed.
  ~InstanceEngine();
  InstanceEngine(const InstanceEngine&) = delete;
  InstanceEngine& operator=(const InstanceEngine&) = delete;

  // Creates the instance as its main program and writes what a fresh instance starts
  // with (the default RMS multiplier), and starts the slow sweep that gives back what
  // programs killed meanwhile held of it. qzOpen's result; on a failure nothing stays open.
  int Open();
  bool IsOpen() const { return m_open; }
  unsigned Instance() const { return m_instance; }

  // Instrument 1 is the simulated instrument, instruments 2 and 3 are absent. Returns
  // how many instruments opened (0 or 1).
  uint32_t OpenInstruments(uint32_t networkMode);
  uint32_t OpenedInstruments() const { return m_openedInstruments; }

  // The work over the open instance: the PCA worker, the pump over the instruments with
  // the instrument kind flags, and the sorting-change log at `sortLogPath` with its rule.
  void CreateWork(IEngineHost& host, uint32_t kindFlags, std::string sortLogPath, uint32_t sortLogRule);
  // Starts the pump's thread (its first tick after the window has settled). False when
  // the thread could not start.
  bool StartPump();

  // The ordered end, safe to call again: the pump's thread and the sweep joined (no tick
  // runs past this), the PCA worker stopped; then, with the instance open, `whileOpen` (the
  // window's last use of the instance, such as background file work), the running
  // marker cleared so that the other programs close, a grace pause for them, the pump
  // gone and the instance closed. True when it closed an open instance.
  bool Close(const std::function<void()>& whileOpen = {});

  // Null before CreateWork and, for the pump, after Close.
  Pump* GetPump() const { return m_pump.get(); }
  SortChangeLog* SortLog() const { return m_sortLog.get(); }
  CPCAEllipsoidThread* PcaWorker() const { return m_pcaWorker.get(); }

 private:
  const unsigned m_instance;
  bool m_open = false;
  uint32_t m_openedInstruments = 0;
  std::array<std::unique_ptr<Instrument>, 3> m_instruments;
  std::unique_ptr<CPCAEllipsoidThread> m_pcaWorker;  // before the pump, which hands it bases
  std::unique_ptr<SortChangeLog> m_sortLog;          // before the pump, which writes to it
  std::unique_ptr<Pump> m_pump;
  std::unique_ptr<PumpThread> m_pumpThread;
  platform::PeriodicTimer m_holdingsSweep;
};

}  // namespace nexora
