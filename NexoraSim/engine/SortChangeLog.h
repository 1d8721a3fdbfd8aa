#pragma once
// The sorting-change log ("SpikeSortLog.log" in the log folder): a line for every new
// unit model, written by a thread of its own so that the pump's tick never waits for a
// file. The main window sets the rule (0 off, 1 only while recording, 2 always) and
// marks it changed; the first line after a change says so in the log.

#include "platform/kernel/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace nexora {

class SortChangeLog {
 public:
  static constexpr size_t kMaxQueuedLines = 4096;  // beyond this, lines are dropped

  // `path` of the log file; `instance` the one whose recording state rule 1 asks for.
  SortChangeLog(std::string path, unsigned instance);
  ~SortChangeLog();
  SortChangeLog(const SortChangeLog&) = delete;
  SortChangeLog& operator=(const SortChangeLog&) = delete;

  // The usual place: the log folder's "SpikeSortLog.log".
  static std::string DefaultPath();

  void SetRule(uint32_t rule);  // also marks the rule changed
  // Queues one unit line (from the pump's thread); never blocks on the file.
  void Append(std::string unitLine);
  // Waits until every queued line is in the file.
  void Flush();

 private:
  struct Entry {
    std::string unitLine;
    bool recording;
  };
  void Run();
  void Write(const Entry& entry);

  std::string m_path;
  unsigned m_instance;
  std::atomic<uint32_t> m_rule{0};
  std::atomic<bool> m_ruleChanged{true};
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<Entry> m_queue;
  bool m_busy = false;
  platform::WorkerThread m_worker;
};

}  // namespace nexora
