#include "instlib/client/DataThread.h"

#include "instlib/qzInstance.h"
#include "instlib/qzRings.h"

#include <chrono>

namespace instlib::client {

bool DataThread::Start(Report report, unsigned instance) {
  if (!report || worker_.Joinable()) return false;
  report_ = std::move(report);
  instance_ = instance;
  pending_.store(false, std::memory_order_release);
  return worker_.Start([this] { Run(); });
}

void DataThread::Stop() { worker_.Stop(); }

void DataThread::Deliver(int code) {
  pending_.store(true, std::memory_order_release);
  report_(code);
}

void DataThread::Run() {
  while (!worker_.StopRequested()) {
    const int code = qzWaitForData(instance_);
    if (worker_.StopRequested()) return;
    switch (code) {
      case qzRESULT_OK:
        // New packets while a report still waits: the reader of that report reads them.
        if (pending_.load(std::memory_order_acquire)) break;
        Deliver(code);
        if (interval_.count() > 0) worker_.SleepFor(interval_);
        break;
      case qzRESULT_TIMEOUT:
      case qzRESULT_NO_MAIN_PROGRAM:
        Deliver(code);
        break;
      default:
        // The instance is not open here: nothing to wait on, so pause instead of spinning.
        worker_.SleepFor(std::chrono::milliseconds(qzWAIT_FOR_DATA_MS));
        break;
    }
  }
}

}  // namespace instlib::client
