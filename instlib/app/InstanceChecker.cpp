#include "instlib/app/InstanceChecker.h"

#include "platform/kernel/Log.h"
#include "platform/ui/Wnd.h"

#include <atomic>
#include <set>

namespace {

// The checker that holds its guard in this process (a program has one).
CInstanceChecker* holder = nullptr;

constexpr const char* kWindowObjectSuffix = ".window";

std::string WindowObjectName(const std::string& mutexName) { return mutexName + kWindowObjectSuffix; }

// Guards are named after the application mutex: "qz<program>AppMutex", with the instance
// number or another word after it.
bool IsGuardName(const std::string& name) {
  return name.starts_with("qz") && name.find("AppMutex") != std::string::npos;
}

// The window handle lies in the object's first eight bytes (aligned: mappings start on a page).
std::atomic_ref<uint64_t> WindowWord(const platform::SharedMapping& mapping) {
  return std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(mapping.data()));
}

}  // namespace

CInstanceChecker::CInstanceChecker(const char* mutexName) : name_(mutexName ? mutexName : "") {}

CInstanceChecker::~CInstanceChecker() {
  if (holder == this) holder = nullptr;
  if (lock_.held()) {
    window_.Unmap();
    platform::RemoveSharedMemory(WindowObjectName(name_));
  }
}

bool CInstanceChecker::IsAnotherInstanceRunning() {
  if (lock_.held()) return false;
  platform::LockResult result = platform::LockResult::Failed;
  lock_ = platform::ProcessLock::Acquire(name_, &result);
  if (result == platform::LockResult::HeldElsewhere) {
    if (const HWND running = RunningWindow()) SetForegroundWindow(running);
    return true;
  }
  if (!lock_.held()) {
    platform::LogWarning("instlib", "single-instance guard %s unavailable: the program runs unguarded", name_.c_str());
    return false;
  }
  // The holder before us died: its window record goes with it.
  const std::string windowName = WindowObjectName(name_);
  platform::RemoveSharedMemory(windowName);
  window_ = platform::SharedMapping::Create(windowName, sizeof(uint64_t));
  holder = this;
  return false;
}

void CInstanceChecker::SetRunningWindow(HWND window) {
  if (holder && holder->window_) WindowWord(holder->window_).store(uint64_t(window), std::memory_order_release);
}

bool CInstanceChecker::BringRunningCopyForward(const char* mutexName) {
  if (!mutexName || !platform::IsLockHeld(mutexName)) return false;
  if (const HWND running = CInstanceChecker(mutexName).RunningWindow()) SetForegroundWindow(running);
  return true;
}

int CInstanceChecker::RemoveGuardsOfEndedCopies() {
  std::set<std::string> guards;
  for (const std::string& name : platform::LockNames())
    if (IsGuardName(name)) guards.insert(name);
  // A window record whose lock file went another way goes as well.
  for (const std::string& name : platform::SharedObjectNames(kWindowObjectSuffix))
    if (IsGuardName(name)) guards.insert(name);
  int removed = 0;
  for (const std::string& guard : guards)
    if (platform::RemoveLockIfUnheld(guard, [&guard] { platform::RemoveSharedMemory(WindowObjectName(guard)); }))
      ++removed;
  return removed;
}

HWND CInstanceChecker::RunningWindow() const {
  if (window_) return HWND(WindowWord(window_).load(std::memory_order_acquire));
  const platform::SharedMapping view =
      platform::SharedMapping::Open(WindowObjectName(name_), true, sizeof(uint64_t));
  return view ? HWND(WindowWord(view).load(std::memory_order_acquire)) : 0;
}
