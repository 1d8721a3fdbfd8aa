/*
 * Passes lines from Append through a bounded queue to one worker, which opens, extends and closes
 * the file for each of them. The mutex guards the queue and the busy flag; the rule and its change
 * mark are atomics. A line keeps the recording state from when it was queued but is judged by the
 * rule in force when it is written.
 */
#include "NexoraSim/engine/SortChangeLog.h"

#include "platform/kernel/FolderPath.h"
#include "instlib/qzChannels.h"
#include "platform/kernel/Names.h"

#include <cstdio>
#include <ctime>

namespace nexora {

namespace {

constexpr char kHeader[] = "-- Sorting Rules Changes Log File --\n\n\n";

std::string LocalTime(const char* format) {
  char text[128];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace

SortChangeLog::SortChangeLog(std::string path, unsigned instance)
    : m_path(std::move(path)), m_instance(instance) {
  m_worker.Start([this] { Run(); },
                 [this] {
                   // Notifying under the mutex keeps the wake-up from falling between Run's test
                   // of its condition and its sleep, where it would be lost.
                   std::lock_guard<std::mutex> lock(m_mutex);
                   m_wake.notify_all();
                 });
}

// The lines still queued are written before the thread ends.
SortChangeLog::~SortChangeLog() { m_worker.Stop(); }

std::string SortChangeLog::DefaultPath() {
  return platform::MapFixedFolder("C:\\Veltrane\\Log\\") + "SpikeSortLog.log";
}

void SortChangeLog::SetRule(uint32_t rule) {
  m_rule.store(rule);
  m_ruleChanged.store(true);
}

void SortChangeLog::Append(std::string unitLine) {
  Entry entry{std::move(unitLine), qzIsRecording(m_instance)};
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.size() >= kMaxQueuedLines) return;
    m_queue.push_back(std::move(entry));
  }
  m_wake.notify_one();
}

void SortChangeLog::Flush() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // An empty queue is not enough: Run pops an entry before writing it, so m_busy covers the one
  // still on its way to the file.
  m_idle.wait(lock, [this] { return (m_queue.empty() && !m_busy) || !m_worker.Running(); });
}

void SortChangeLog::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_worker.StopRequested() || !m_queue.empty(); });
    if (m_queue.empty()) return;  // stopping with nothing left
    Entry entry = std::move(m_queue.front());
    m_queue.pop_front();
    m_busy = true;
    lock.unlock();
    Write(entry);
    lock.lock();
    m_busy = false;
    if (m_queue.empty()) m_idle.notify_all();
  }
}

void SortChangeLog::Write(const Entry& entry) {
  platform::CreateDirectoryPath(m_path);
  FILE* file = std::fopen(m_path.c_str(), "a+");
  // This line is lost, but the change mark stays set, so a later line still announces the rule.
  if (!file) return;
  std::string text;
  char start[10];
  std::fseek(file, 0, SEEK_SET);
  // Fewer than 10 bytes means a new or almost empty file, which gets the heading.
  if (std::fread(start, 1, sizeof start, file) < sizeof start) text = kHeader;

  const uint32_t rule = m_rule.load();
  const bool changed = m_ruleChanged.load();
  static const char* const kRuleLines[] = {" -- Sorting Changes logging turned off --\n\n",
                                           " -- Sorting Changes now logged only when RECORDING --\n\n",
                                           " -- Sorting Changes now logged  ALWAYS --\n\n"};
  // The range test also bounds the index into kRuleLines. Under rule 0 a pending change is still
  // announced, though the unit line is not written.
  if (rule <= 2 && changed) {
    text += LocalTime("\n%m/%d/%Y  %H:%M:%S   ") + kRuleLines[rule];
    m_ruleChanged.store(false);
  }
  if (rule == 2 || (rule == 1 && entry.recording)) text += LocalTime("%m/%d/%Y  %H:%M:%S  ") + entry.unitLine;
  // A stream that was just read must be repositioned before it is written.
  std::fseek(file, 0, SEEK_END);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

}  // namespace nexora
