#include "NexoraSim/engine/InstanceEngine.h"

#include "NexoraSim/engine/Instrument.h"
#include "NexoraSim/engine/InstrumentStates.h"
#include "NexoraSim/engine/PCAEllipsoidThread.h"
#include "NexoraSim/engine/Pump.h"
#include "NexoraSim/engine/PumpThread.h"
#include "NexoraSim/engine/SortChangeLog.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzHoldings.h"
#include "instlib/qzInstance.h"
#include "instlib/qzSetters.h"

#include <chrono>
#include <thread>

namespace nexora {

namespace {

// How long the other programs of the instance get to notice the cleared marker (their
// data threads wait in quarter seconds) before the objects go.
constexpr auto kShutdownGrace = std::chrono::milliseconds(500);

// How often the records of what the instance's programs hold are looked through for
// programs that ended without giving it back (a few files in the runtime folder).
constexpr unsigned kHoldingsSweepMs = 1000;

}  // namespace

InstanceEngine::InstanceEngine(unsigned instance) : m_instance(instance) {}

InstanceEngine::~InstanceEngine() { Close(); }

int InstanceEngine::Open() {
  const int result = qzOpen(1, m_instance);
  if (result != qzRESULT_OK) {
    qzClose(1, m_instance);
    return result;
  }
  m_open = true;
  qzSetRmsMultiplier(qzDEFAULT_RMS_MULTIPLIER, m_instance);
  const unsigned instance = m_instance;
  m_holdingsSweep.Start(kHoldingsSweepMs, [instance] { qzReleaseHoldingsOfEndedPrograms(instance); });
  return result;
}

uint32_t InstanceEngine::OpenInstruments(uint32_t networkMode) {
  SetInstrumentState(m_instance, 2, qzINSTRUMENT_ABSENT);
  SetInstrumentState(m_instance, 3, qzINSTRUMENT_ABSENT);
  m_instruments[0] = std::make_unique<Instrument>();
  m_openedInstruments = m_instruments[0]->Open(qzGetWritableCfgBuffer(m_instance), networkMode) == 0 ? 1 : 0;
  return m_openedInstruments;
}

void InstanceEngine::CreateWork(IEngineHost& host, uint32_t kindFlags, std::string sortLogPath,
                                uint32_t sortLogRule) {
  m_pcaWorker = std::make_unique<CPCAEllipsoidThread>([&host] { host.PcaProgressStep(); }, m_instance);
  m_pump = std::make_unique<Pump>(m_instance, host,
                                  std::array<Instrument*, 3>{m_instruments[0].get(), nullptr, nullptr});
  m_pump->SetKindFlags(kindFlags);
  m_sortLog = std::make_unique<SortChangeLog>(std::move(sortLogPath), m_instance);
  m_sortLog->SetRule(sortLogRule);
  m_pump->SetSortChangeLog(m_sortLog.get());
  m_pump->SetPcaWorker(m_pcaWorker.get());
}

bool InstanceEngine::StartPump() {
  if (!m_pump) return false;
  m_pumpThread = std::make_unique<PumpThread>(*m_pump);
  return m_pumpThread->Start();
}

bool InstanceEngine::Close(const std::function<void()>& whileOpen) {
  if (m_pumpThread) m_pumpThread->Stop();  // joins: no tick runs past this point
  m_pumpThread.reset();
  m_holdingsSweep.Stop();
  // The worker reads the instance: it ends before the instance is closed.
  if (m_pcaWorker) m_pcaWorker->Stop();
  if (!m_open) return false;
  if (whileOpen) whileOpen();
  qzGetWritableCfgBuffer(m_instance)->running = 0;  // the other programs close on it
  std::this_thread::sleep_for(kShutdownGrace);
  m_pump.reset();
  qzClose(1, m_instance);
  m_open = false;
  return true;
}

}  // namespace nexora
