#include "instlib/qzInstance.h"

#include "instlib/qzConfigImage.h"
#include "instlib/qzHoldings.h"
#include "instlib/qzSlot.h"
#include "platform/kernel/AbruptEnd.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/ProcessLock.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/random.h>
#include <unistd.h>
#include <pthread.h>
#include <string>

namespace {

struct SharedObject {
  const char* base;
  size_t bytes;
  bool attachReadOnly;
  int failure;
  platform::SharedMapping qzSlot::*mapping;
};

// The instance's mappings in creation order.
constexpr SharedObject kMappings[] = {
    {"qzRECbuffer", qzREC_BUFFER_BYTES, true, qzRESULT_REC_BUFFER, &qzSlot::rec},
    {"XmtGlobal", qzXMT_GLOBAL_BYTES, false, qzRESULT_XMT_GLOBAL, &qzSlot::xmtGlobal},
    {"XmtLocal", qzXMT_LOCAL_BYTES, false, qzRESULT_XMT_LOCAL, &qzSlot::xmtLocal},
    {"qzCFGbuffer", qzCFG_BUFFER_BYTES, true, qzRESULT_CFG_BUFFER, &qzSlot::cfg},
    {"qzSTATUSbuffer", qzSTATUS_BUFFER_BYTES, false, qzRESULT_STATUS_BUFFER, &qzSlot::status},
    {"qzSPKbuffer", qzSPK_BUFFER_BYTES, false, qzRESULT_SPK_BUFFER, &qzSlot::spk},
};
constexpr const char* kEventBase = "qzSIGNALevent";
constexpr const char* kMutexBase = "qzSharedDataMutex";

static_assert(qzXmtRingBytes(qzXMT_GLOBAL_LENGTH_WORDS) == qzXMT_GLOBAL_BYTES);
static_assert(qzXmtRingBytes(qzXMT_LOCAL_LENGTH_WORDS) == qzXMT_LOCAL_BYTES);
static_assert(qzRecRingBytes(qzREC_DATA_WORDS) == qzREC_BUFFER_BYTES);

qzSlot gSlots[qzMAX_INSTANCES];
unsigned gInstanceSlot[qzMAX_INSTANCES];  // instance -> slot; 0 until opened
platform::ProcessLock gCreatorLock[qzMAX_INSTANCES];
// Named locks taken through qzCreateMutex, by handle - 1.
constexpr int kMaxNamedLocks = 16;
platform::ProcessLock gNamedLocks[kMaxNamedLocks];

std::string Name(const char* base, unsigned instance) { return platform::InstanceName(base, instance); }

// What the creator writes into its lock file for the programs that attach: the
// generation of this creation (new every time, so a program still attached to an
// earlier one can tell) and the suffix of the objects' names ("" unless another user
// had taken the plain names).
struct Identity {
  uint64_t generation = 0;
  std::string suffix;
};

std::string Format(const Identity& id) {
  char text[64];
  std::snprintf(text, sizeof text, "%016llx %s\n", static_cast<unsigned long long>(id.generation), id.suffix.c_str());
  return text;
}

// The identity in a lock file's text; false for anything else (a creator still
// writing it, or an older file).
bool Parse(const std::string& text, Identity* id) {
  unsigned long long generation = 0;
  char suffix[32] = {};
  int used = 0;
  if (std::sscanf(text.c_str(), "%16llx %n", &generation, &used) != 1 || generation == 0) return false;
  if (std::sscanf(text.c_str() + used, "%31[-0-9a-f]", suffix) != 1) suffix[0] = '\0';
  const size_t n = std::strlen(suffix);
  if (n != 0 && (n != 17 || suffix[0] != '-')) return false;
  *id = {generation, suffix};
  return true;
}

Identity ReadIdentity(unsigned instance) {
  Identity id;
  Parse(platform::ReadLockContent(Name(kMutexBase, instance)), &id);
  return id;
}

uint64_t RandomWord() {
  uint64_t value = 0;
  while (value == 0)
    if (getrandom(&value, sizeof value, 0) != sizeof value) value = uint64_t(platform::MonotonicNs()) ^ uint64_t(getpid()) << 40;
  return value;
}

std::string ObjectName(const char* base, unsigned instance, const std::string& suffix) {
  return Name(base, instance) + suffix;
}

// Removes the instance's objects of that suffix; another user's objects stay.
void RemoveInstanceObjects(unsigned instance, const std::string& suffix) {
  auto remove = [](const std::string& name) {
    if (!platform::SharedMemoryOwnedByOther(name)) platform::RemoveSharedMemory(name);
  };
  for (const SharedObject& object : kMappings) remove(ObjectName(object.base, instance, suffix));
  remove(ObjectName(kEventBase, instance, suffix));
}

// The suffix for this creation's names: none, unless another user made an object of a
// plain name first; then fresh random names (said on stderr).
std::string ChooseSuffix(unsigned instance) {
  std::string taken;
  for (const SharedObject& object : kMappings)
    if (platform::SharedMemoryOwnedByOther(Name(object.base, instance))) taken = Name(object.base, instance);
  if (platform::SharedMemoryOwnedByOther(Name(kEventBase, instance))) taken = Name(kEventBase, instance);
  if (taken.empty()) return {};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(RandomWord()));
  platform::LogWarning("instlib",
                       "the shared object %s of instance %u belongs to another user; the instance uses fresh "
                       "names ending in %s",
                       platform::SharedMemoryName(taken).c_str(), instance, suffix);
  return suffix;
}

void ReleaseSlot(qzSlot& slot) {
  slot.event.Close();
  for (auto* m : {&slot.status, &slot.spk, &slot.cfg, &slot.xmtGlobal, &slot.xmtLocal, &slot.rec}) m->Unmap();
  delete slot.globalConsumer;
  delete slot.localConsumer;
  slot = qzSlot{};
}

void FillViews(qzSlot& slot, bool creator) {
  slot.views = {slot.rec.data(), slot.xmtGlobal.data(), slot.xmtLocal.data(), slot.cfg.data(),
                slot.status.data(), slot.spk.data(), creator};
}

// The first object for which the shared-memory file system lacks room (its failure
// code), or 0. Running out later would kill the main program with SIGBUS.
int CheckRoom() {
  const uint64_t room = platform::SharedMemoryRoom();
  uint64_t needed = 0;
  for (const SharedObject& object : kMappings) {
    needed += object.bytes;
    if (needed > room) {
      platform::LogError("instlib",
                         "not enough room for the instance's shared memory in /dev/shm: "
                         "%llu MiB needed, %llu MiB free (%s cannot be created)",
                   static_cast<unsigned long long>((needed >> 20) + 1),
                   static_cast<unsigned long long>(room >> 20), object.base);
      return object.failure;
    }
  }
  return 0;
}

// Memory for everything the instance's programs may write without asking first: the
// image, the status buffer and the spike cache whole, the rings' headers and first
// chunks (the rings ask for more as they go). Once this is had, a shared-memory file
// system that fills up later can refuse packets, but never kill a program with SIGBUS.
// The failing object's code, or 0.
int ReserveMemory(qzSlot& slot) {
  if (!qzRecRingReserveStart(slot.rec.data(), qzREC_DATA_WORDS)) return qzRESULT_REC_BUFFER;
  if (!qzXmtReserveStart(slot.xmtGlobal.data(), slot.xmtGlobal.size())) return qzRESULT_XMT_GLOBAL;
  if (!qzXmtReserveStart(slot.xmtLocal.data(), slot.xmtLocal.size())) return qzRESULT_XMT_LOCAL;
  if (!platform::ReservePages(slot.cfg.data(), slot.cfg.size())) return qzRESULT_CFG_BUFFER;
  if (!platform::ReservePages(slot.status.data(), slot.status.size())) return qzRESULT_STATUS_BUFFER;
  if (!platform::ReservePages(slot.spk.data(), slot.spk.size())) return qzRESULT_SPK_BUFFER;
  return 0;
}

void WriteInitialContents(qzSlot& slot) {
  qzXmtRingInit(slot.xmtGlobal.data(), qzXMT_GLOBAL_LENGTH_WORDS);
  qzXmtRingInit(slot.xmtLocal.data(), qzXMT_LOCAL_LENGTH_WORDS);
  qzInitConfigImage(slot.cfg.data());
  qzInitSpikeCache(slot.spk.data());
}

// Creates every object of the instance in order. On failure everything created so far
// is unmapped and removed again, and the failing object's code is returned.
int CreateSharedBuffers(qzSlot& slot, unsigned instance, const std::string& suffix) {
  int failure = CheckRoom();
  for (const SharedObject& object : kMappings) {
    if (failure) break;
    slot.*object.mapping = platform::SharedMapping::Create(ObjectName(object.base, instance, suffix), object.bytes);
    if (!(slot.*object.mapping)) failure = object.failure;
  }
  if (!failure) failure = ReserveMemory(slot);
  if (!failure) {
    slot.event = platform::SharedEvent::Create(ObjectName(kEventBase, instance, suffix));
    if (!slot.event) failure = qzRESULT_SIGNAL_EVENT;
  }
  if (failure) {
    ReleaseSlot(slot);
    RemoveInstanceObjects(instance, suffix);
    return failure;
  }
  WriteInitialContents(slot);
  FillViews(slot, true);
  return 0;
}

bool AttachSharedBuffers(qzSlot& slot, unsigned instance, const std::string& suffix) {
  for (const SharedObject& object : kMappings) {
    slot.*object.mapping =
        platform::SharedMapping::Open(ObjectName(object.base, instance, suffix), object.attachReadOnly, object.bytes);
    if (!(slot.*object.mapping)) return false;
  }
  slot.event = platform::SharedEvent::Open(ObjectName(kEventBase, instance, suffix));
  if (!slot.event) return false;
  FillViews(slot, false);
  return true;
}

// A forked child holds none of its parent's instances: it is not the creator, must
// not keep the creator lock alive once the parent dies, and opens what it needs itself.
void ForgetInheritedInstances() {
  for (qzSlot& slot : gSlots)
    if (slot.inUse) ReleaseSlot(slot);
  for (unsigned i = 0; i < qzMAX_INSTANCES; ++i) {
    gInstanceSlot[i] = 0;
    gCreatorLock[i] = platform::ProcessLock{};  // closes the inherited descriptor only
  }
  for (platform::ProcessLock& lock : gNamedLocks) lock = platform::ProcessLock{};
}

[[maybe_unused]] const int gForkHandler = pthread_atfork(nullptr, nullptr, ForgetInheritedInstances);

// A process that ends while its threads run keeps its mappings to the last (a data thread may
// still read them), but gives back at once what it holds of its instances: an instance it
// made goes, as its close removes it (the programs attached find their main program gone),
// and its shares of the recording block and its workspace entries in an instance it attached
// to go back.
void GiveBackOnAbruptEnd() {
  for (unsigned instance = 0; instance < qzMAX_INSTANCES; ++instance) {
    qzSlot& slot = gSlots[gInstanceSlot[instance]];
    if (!slot.inUse || slot.instance != instance) continue;
    if (slot.views.creator && gCreatorLock[instance].held()) {
      platform::StoreRelease(platform::WordAt(slot.cfg.data(), 0), 0);
      RemoveInstanceObjects(instance, slot.suffix);
    } else {
      qzGiveBackHoldings(slot);
    }
  }
}

[[maybe_unused]] const bool gAbruptEndWork = (platform::AtAbruptEnd(GiveBackOnAbruptEnd), true);

int FreeSlot() {
  for (unsigned i = 0; i < qzMAX_INSTANCES; ++i)
    if (!gSlots[i].inUse) return static_cast<int>(i);
  return -1;
}

// Marks `slot` (number `index`) as holding `instance`, its event seen as it stands now.
void Occupy(qzSlot& slot, unsigned index, unsigned instance) {
  slot.inUse = true;
  slot.instance = instance;
  slot.eventSeen = slot.event.Generation();
  static std::atomic<uint64_t> openings{0};
  slot.opening = ++openings;
  gInstanceSlot[instance] = index;
}

int OpenAsCreator(qzSlot& slot, unsigned index, unsigned instance) {
  platform::ProcessLock lock = platform::ProcessLock::Acquire(Name(kMutexBase, instance));
  if (!lock) return qzRESULT_MUTEX;  // another main program holds this instance
  // The creator lock is ours: whatever carries the instance's names was left by a
  // creator that died, and must not survive into this run.
  const Identity previous = ReadIdentity(instance);
  RemoveInstanceObjects(instance, previous.suffix);
  RemoveInstanceObjects(instance, "");
  const Identity id{RandomWord(), ChooseSuffix(instance)};
  if (!lock.WriteContent(Format(id))) return qzRESULT_MUTEX;
  if (int failure = CreateSharedBuffers(slot, instance, id.suffix)) return failure;  // the lock goes with `lock`
  gCreatorLock[instance] = std::move(lock);
  slot.generation = id.generation;
  slot.suffix = id.suffix;
  Occupy(slot, index, instance);
  // Records of what programs of earlier creations held, left by those that were killed.
  qzReleaseHoldingsOfEndedPrograms(instance);
  return 0;
}

int OpenAsClient(qzSlot& slot, unsigned index, unsigned instance) {
  if (!platform::IsLockHeld(Name(kMutexBase, instance))) return qzRESULT_NO_MAIN_PROGRAM;
  const Identity id = ReadIdentity(instance);
  if (id.generation == 0) return qzRESULT_NO_MAIN_PROGRAM;  // its creator is still starting
  if (!AttachSharedBuffers(slot, instance, id.suffix)) {
    ReleaseSlot(slot);
    return qzRESULT_ATTACH_FAILED;
  }
  slot.generation = id.generation;
  slot.suffix = id.suffix;
  Occupy(slot, index, instance);
  // A program that attaches reads only packets written from now on.
  qzRecRingResync(slot.rec.data(), &slot.reader);
  return 0;
}

}  // namespace

qzSlot* qzSlotOf(unsigned instance) {
  if (instance >= qzMAX_INSTANCES) return nullptr;
  qzSlot& slot = gSlots[gInstanceSlot[instance]];
  return slot.inUse ? &slot : nullptr;
}

qzSlot* qzSlotOfStatus(const void* status) {
  for (qzSlot& slot : gSlots)
    if (slot.inUse && status && slot.views.status == status) return &slot;
  return nullptr;
}

bool qzSlotInstanceAlive(const qzSlot& slot) {
  return platform::IsLockHeld(Name(kMutexBase, slot.instance)) && ReadIdentity(slot.instance).generation == slot.generation;
}

bool qzInsideAnyRecRing(const void* p) {
  for (const qzSlot& slot : gSlots)
    if (slot.inUse && slot.rec.Contains(p)) return true;
  return false;
}

int qzOpen(int create, unsigned instance) {
  if (instance >= qzMAX_INSTANCES) return qzRESULT_BAD_INSTANCE;
  if (qzSlot* open = qzSlotOf(instance); open && open->instance == instance) {
    // Open already in this process: the same slot serves, so one close frees it.
    if (!create) return 0;
    if (open->views.creator) return qzRESULT_MUTEX;  // a second creator
    qzGiveBackHoldings(*open);
    ReleaseSlot(*open);  // a client about to become the creator
    gInstanceSlot[instance] = 0;
  }
  const int index = FreeSlot();
  if (index < 0) return qzRESULT_ATTACH_FAILED;
  qzSlot& slot = gSlots[index];
  return create ? OpenAsCreator(slot, static_cast<unsigned>(index), instance)
                : OpenAsClient(slot, static_cast<unsigned>(index), instance);
}

int qzClose(int creator, unsigned instance) {
  if (instance >= qzMAX_INSTANCES) return qzRESULT_BAD_INSTANCE;
  qzSlot& slot = gSlots[gInstanceSlot[instance]];
  // Only the slot that really holds this instance: an instance never opened here maps
  // to slot 0, which may hold another one.
  if (!slot.inUse || slot.instance != instance) return 0;
  // Only the process holding the creator lock may clear the marker: a client's view of
  // the configuration image is read-only.
  const bool actAsCreator = creator && slot.views.creator && gCreatorLock[instance].held();
  if (actAsCreator) platform::StoreRelease(platform::WordAt(slot.cfg.data(), 0), 0);
  const std::string suffix = slot.suffix;
  qzGiveBackHoldings(slot);
  ReleaseSlot(slot);
  gInstanceSlot[instance] = 0;
  if (actAsCreator) {
    RemoveInstanceObjects(instance, suffix);
    gCreatorLock[instance].Release();
  }
  return 0;
}

const qzSlotViews* qzGetSlotViews(unsigned instance) {
  const qzSlot* slot = qzSlotOf(instance);
  return slot ? &slot->views : nullptr;
}

int qzCheckMutex(const char* name) {
  if (!name) return qzRESULT_MUTEX;
  return platform::IsLockHeld(name) ? 0 : qzRESULT_NO_MAIN_PROGRAM;
}

int qzCreateMutex(const char* name, int* handle) {
  if (!name || !handle) return qzRESULT_MUTEX;
  for (int i = 0; i < kMaxNamedLocks; ++i) {
    if (gNamedLocks[i]) continue;
    gNamedLocks[i] = platform::ProcessLock::Acquire(name);
    if (!gNamedLocks[i]) return qzRESULT_MUTEX;
    *handle = i + 1;
    return 0;
  }
  return qzRESULT_MUTEX;
}

int qzCloseMutex(const char* name, int* handle) {
  if (!name || !handle || *handle < 1 || *handle > kMaxNamedLocks || !gNamedLocks[*handle - 1]) return qzRESULT_MUTEX;
  gNamedLocks[*handle - 1].Release();
  *handle = 0;
  return 0;
}
