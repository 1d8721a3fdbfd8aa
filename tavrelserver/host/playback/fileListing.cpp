// The data folder's listing thread: names in byte order, at most 500 recordings, each file's
// length measured here and handed to the processing loop under a lock.

#include "tavrelserver/host/playback/fileListing.h"

#include "tavrelserver/host/os/osUtilities.h"
#include "tavrelserver/host/playback/playbackState.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t kMaxListed = 500;  // recordings of one listing at most

std::mutex m_lock;  // guards everything below but the thread record and the stop flag
std::string m_waitingFolder;
bool m_waiting = false;
bool m_threadActive = false;  // the thread runs or is about to end after its last listing
std::vector<ListedFile> m_found;

UtilThread m_thread;
bool m_threadCreated = false;
std::atomic<bool> m_stop{false};
std::atomic<bool> m_busy{false};  // a listing waits, runs or has entries: the loop looks without the lock

bool ListedName(const char* name) {
  const size_t length = strlen(name);
  if (length < 5) return false;
  const char* tail = name + length - 4;
  if (strcmp(tail, ".nev") == 0) return true;
  return strncmp(tail, ".ns", 3) == 0 && tail[3] >= '1' && tail[3] <= '6';
}

std::vector<std::string> RecordingsOf(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir))
    if (ListedName(entry->d_name)) names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());  // byte order, the same every time
  if (names.size() > kMaxListed) {
    printf("Playback: the folder holds %zu recordings, the first %zu are listed\n", names.size(), kMaxListed);
    names.resize(kMaxListed);
  }
  return names;
}

void List(const std::string& folder) {
  uint64_t number = 0;
  for (const std::string& name : RecordingsOf(folder)) {
    if (m_stop.load()) return;
    const uint64_t length = FileSampleCount((folder + name).c_str(), &m_stop);
    if (length == 0) continue;
    std::lock_guard<std::mutex> hold(m_lock);
    m_found.push_back({name, length, ++number});
    m_busy.store(true);
  }
}

// Takes the waiting listing; false (and the thread counts as ended) when none waits.
bool NextFolder(std::string* folder) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_waiting || m_stop.load()) {
    m_threadActive = false;
    m_busy.store(!m_found.empty());
    return false;
  }
  *folder = m_waitingFolder;
  m_waiting = false;
  return true;
}

uint32_t ListingThread(void*) {
  std::string folder;
  while (NextFolder(&folder)) List(folder);
  return 0;
}

void JoinThread() {
  if (!m_threadCreated) return;
  UtilThreadJoin(&m_thread);
  m_threadCreated = false;
}

}  // namespace

void ListingStart(const std::string& folder) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_waitingFolder = folder;
    m_waiting = true;
    m_busy.store(true);
    if (m_threadActive) return;  // the running thread takes it next
    m_threadActive = true;
  }
  JoinThread();  // the last thread has ended or is ending
  m_stop.store(false);
  UtilThreadInit(&m_thread);
  m_threadCreated = UtilThreadCreate(&m_thread, ListingThread, nullptr) == 0;
  if (!m_threadCreated) ListingThread(nullptr);  // no thread to be had: list here
}

bool ListingTake(std::vector<ListedFile>* found) {
  if (!m_busy.load()) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  found->insert(found->end(), std::make_move_iterator(m_found.begin()), std::make_move_iterator(m_found.end()));
  m_found.clear();
  m_busy.store(m_threadActive || m_waiting);
  return m_threadActive || m_waiting;
}

bool ListingBusy() { return m_busy.load(); }

void ListingStop() {
  m_stop.store(true);
  JoinThread();
  std::lock_guard<std::mutex> hold(m_lock);
  m_waiting = false;
  m_threadActive = false;
  m_found.clear();
  m_busy.store(false);
}
