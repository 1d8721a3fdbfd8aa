// The display benchmark's baseline: a client that attaches to instance 0 and, on each
// tick its data thread reports, drains the receive ring with the shared reader, reading
// each packet's header and nothing more. It ends on SIGTERM.

#include "bench/support/HeaderSink.h"
#include "instlib/client/DataThread.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzInstance.h"

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

std::atomic<bool> stop{false};

}  // namespace

int main() {
  signal(SIGTERM, [](int) { stop = true; });
  if (qzOpen(0, 0) != 0) return 1;
  std::mutex lock;
  std::condition_variable woken;
  bool report = false;
  instlib::client::DataThread data;
  data.Start([&](int code) {
    if (code != 0) return;
    std::lock_guard guard(lock);
    report = true;
    woken.notify_one();
  });
  instlib::client::ReceiveRingReader reader;
  bench::HeaderSink sink;
  while (!stop) {
    {
      std::unique_lock guard(lock);
      woken.wait_for(guard, std::chrono::milliseconds(250), [&] { return report; });
      if (!report) continue;
      report = false;
    }
    reader.Drain(sink);
    data.ClearPending();
  }
  data.Stop();
  qzClose(0, 0);
  return sink.Seen() == 0 ? 2 : 0;
}
