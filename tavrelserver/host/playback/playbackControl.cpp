// The playback control: requests 0xDC from a controller (settings, pause and resume, seek,
// listing, open, folder, state, step, single play, restart, event-file sorting) and the
// reports 0x5C that answer and announce them; the last played file in the settings store.
//
// File names and folders from the network stay inside the data folder: a name is a plain
// file name of the folder, a folder must lie within the data folder chosen at start-up.

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/deviceLayer.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/playback/fileListing.h"
#include "tavrelserver/host/playback/playbackState.h"

#include "platform/kernel/Names.h"
#include "platform/kernel/Registry.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Carries out a controller's playback requests and reports the playback state back. ProcTavrelPkt
// is the entry: it deals with speed and with restarting the device, and leaves the rest to
// FileProcTavrelPkt, which changes g_playback, g_params and the shared image in nspmem.
// DeviceAutostart sends its own requests through the same dispatcher, so start-up and network
// follow one path. A folder listing is started in one call and its entries are sent by later calls
// of PlaybackServeListing. File names are joined to the current data folder, which requests can
// move only within the start-up folder.
enum Mode : uint16_t {
  kSettings = 0,
  kPause = 1,
  kSeek = 2,
  kList = 3,
  kOpen = 4,
  kFolder = 5,
  kState = 6,
  kStep = 7,
  kSingle = 8,
  kRestart = 9,
  kNevSorting = 10,
};
// Goes into a report's flags. It tells a listing entry from the main state report, since both
// carry mode kList.
enum Kind : uint16_t { kKindList = 1, kKindEvent = 2, kKindMain = 3 };

constexpr size_t kNameField = sizeof(qzPKT_TAVREL::filename);  // 968
constexpr float kMaxSpeed = 1000.0f;
const char* const kGeneralSettingsKey = "SOFTWARE\\Veltrane\\Tavrel\\General";

qzPKT_TAVREL m_Tavrel;  // the state reports
// Empty until PlaybackSetDataFolder runs; SetFolder then falls back to the default folder.
std::string m_rootFolder;  // the data folder chosen at start-up: folders from the network stay inside

std::string DefaultDataFolder() { return platform::VeltraneRoot() + "/data/"; }

bool IsPlayer() { return g_params.deviceType == NSP_DEVICE_PLAYER; }

void QueueReport(const qzPKT_TAVREL& report) {
  if (g_PktQueueLen >= 429) FlushTesPktQueue();  // one 1,024-byte report per datagram
  QueueTesPkt(&report.header);
}

void CopyName(char* field, const std::string& text) {
  // Clearing the whole field first removes the rest of a longer earlier name, and copying at most
  // 967 bytes leaves a terminating zero.
  memset(field, 0, kNameField);
  memcpy(field, text.data(), std::min(text.size(), kNameField - 1));
}

// A report of the playback state with its kind, mode and value.
void SendStateReport(uint16_t mode, uint16_t kind, uint64_t value) {
  const PlaybackState& p = g_playback;
  m_Tavrel.header.chid = 0x8000;
  m_Tavrel.header.type = qzTYPE_TAVREL_REPORT;
  // The length counts 4-byte words behind the header.
  m_Tavrel.header.dlen = uint16_t((sizeof m_Tavrel - sizeof m_Tavrel.header) / 4);
  m_Tavrel.fileLength = p.numOfSamples;
  m_Tavrel.startTime = p.startTime;
  m_Tavrel.endTime = p.endTime;
  m_Tavrel.value = value;
  m_Tavrel.mode = mode;
  m_Tavrel.flags = kind;
  m_Tavrel.speed = g_params.speed;
  CopyName(m_Tavrel.filename, p.baseName);
  QueueReport(m_Tavrel);
}

// Writes a soft-reset run level with its time into the shared image; the reset itself is not
// carried out here.
void SoftReset(uint64_t time) {
  nspmem->sysinfo.header.time = time;
  nspmem->sysinfo.header.type = qzTYPE_SYSINFO_RUNLEVEL_REPORT;
  nspmem->sysinfo.runlevel = qzRUNLEVEL_SOFTRESET;
}

// The text of a name field: only when it ends inside the field.
bool FieldText(const qzPKT_TAVREL& request, std::string* text) {
  // A length equal to the field size means no terminating zero was found, so such a name is
  // refused rather than cut.
  const size_t length = strnlen(request.filename, kNameField);
  if (length == kNameField) return false;
  text->assign(request.filename, length);
  return true;
}

// A plain file name of the data folder: no separators, no "..", no control characters.
bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would otherwise
  // be negative and count as control characters.
  return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || uint8_t(c) < 0x20; });
}

void ChangeSpeed(float speed) {
  // Stored first, because neither device call is given the speed as an argument.
  g_params.speed = speed;
  DeviceClockTune();
  DeviceStart();
}

bool AcceptableSpeed(float speed) { return std::isfinite(speed) && speed >= 0.0f && speed <= kMaxSpeed; }

void TavrelSetSettings(uint64_t start, uint64_t end, bool force) {
  PlaybackState& p = g_playback;
  bool changed = force;
  const bool link = NspIsLinkDevice(g_params.deviceType);
  // A start at or beyond the file's length is ignored and the old start stays.
  if (start != p.startTime && start < p.numOfSamples) {
    p.startTime = start;
    changed = true;
    // A play position before the new start jumps forward to it; on a link device the range changes
    // without a seek.
    if (nspmem->clock < start && !link) TavrelSeek(start);
  }
  // Zero or an end beyond the file means up to the file's end.
  uint64_t newEnd = end != 0 && end <= p.numOfSamples ? end : p.numOfSamples;
  // Uses the start just set, so the range cannot turn round: start 60000 with end 30000 gives end
  // 60000.
  newEnd = std::max(newEnd, p.startTime);
  if (newEnd != p.endTime) {
    p.endTime = newEnd;
    p.stepping = false;
    if (newEnd < nspmem->clock && !link) TavrelSeek(newEnd);
    changed = true;
  }
  if (changed) TavrelFileSendMainConfigPkt();
}

void OpenFile(const qzPKT_TAVREL& request) {
  PlaybackState& p = g_playback;
  std::string name;
  if (!FieldText(request, &name) || !PlainName(name)) {
    printf("Playback: a file name outside the data folder is refused\n");
    return;
  }
  p.paused = true;
  p.newFile = true;
  TavrelSetSettings(uint32_t(request.startTime), uint32_t(request.endTime), true);
  // Sends the report the settings just queued, which describes the old set, before that set is
  // closed.
  FlushTesPktQueue();
  FileCloseAll();
  static std::string s_fname;  // g_params keeps a pointer to it
  s_fname = PlaybackDataFolder() + name;
  // Must be set again after each assignment to s_fname, which may move the text to other memory.
  g_params.fileName = s_fname.c_str();
  if (FileInit(s_fname.c_str()) != 1) {
    printf("Unable to open %s\n", s_fname.c_str());
    FileCloseAll();  // nothing of a failed set plays
    FileInit(nullptr);
    g_params.fileName = nullptr;
  }
  TavrelFileSendMainConfigPkt();  // the controller learns what is open now
  SoftReset(0);
}

// A folder of the network must lie within the start-up data folder; a name with control
// characters is refused without being printed.
void SetFolder(const qzPKT_TAVREL& request) {
  std::string folder;
  if (!FieldText(request, &folder)) return;
  if (std::any_of(folder.begin(), folder.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; })) {
    printf("Playback: a folder name with control characters is refused\n");
    return;
  }
  // Done before the test for a leading slash, so both separator styles are judged alike.
  std::replace(folder.begin(), folder.end(), '\\', '/');
  const std::string rootText = m_rootFolder.empty() ? DefaultDataFolder() : m_rootFolder;
  // The root text ends with a slash, so joining is enough; an empty name gives the root folder
  // itself.
  if (folder.empty() || folder[0] != '/') folder = rootText + folder;  // relative to the data folder
  char resolved[PATH_MAX];
  char root[PATH_MAX];
  // realpath resolves ".." and symbolic links and fails on a missing path. The root is resolved
  // too, since it may itself contain links, and the comparison needs both in the same form.
  if (!realpath(folder.c_str(), resolved) || !realpath(rootText.c_str(), root)) {
    printf("Playback: the folder %s cannot be listed\n", folder.c_str());
    return;
  }
  const std::string inside(resolved), top(root);
  // The slash is part of the comparison: with the root /srv/data, the folder /srv/data2 shares the
  // first nine characters but differs at the tenth.
  if (inside != top && inside.compare(0, top.size() + 1, top + "/") != 0) {
    printf("Playback: a folder outside the data folder is refused\n");
    return;
  }
  // OpenFile appends the file name directly, so the slash that realpath drops is put back.
  PlaybackDataFolder() = inside + "/";
  TavrelSendConfigPkt();
}

void SetSingle(uint64_t value) {
  const bool single = value != 0;
  const bool changed = single != g_playback.single;
  g_playback.single = single;
  g_params.playOnce = single;
  // Only switching single play on rewinds; repeating the request while it is on does not restart
  // the file.
  if (changed && single) {
    g_playback.startTime = 0;
    SoftReset(0);
  }
}

// `force` reaches the settings alone, where it sends a report even if the range did not change.
// kState does nothing here because ProcTavrelPkt answers it before.
void FileProcTavrelPkt(const qzPKT_TAVREL& request, bool force) {
  switch (request.mode) {
    case kSettings: TavrelSetSettings(uint32_t(request.startTime), uint32_t(request.endTime), force); break;
    case kPause:  // ends a step under way: playing on plays on, pausing stays paused
      g_playback.paused = request.value != 0;
      g_playback.stepping = false;
      break;
    case kSeek: TavrelSeek(request.value); break;
    case kList: TavrelSendConfigPkt(); break;
    case kOpen: OpenFile(request); break;
    case kFolder: SetFolder(request); break;
    case kStep: TavrelStep(request.value); break;
    case kSingle: SetSingle(request.value); break;
    case kRestart:
      g_playback.startTime = 0;
      SoftReset(0);
      break;
    case kNevSorting: g_playback.nevSortEnabled = request.value != 0; break;
    default: break;
  }
}

void Resume() {
  DeviceStart();
  DeviceSetRunning(true);
}

}  // namespace

// Built at the first call, so it does not depend on the order in which static objects are
// initialised. Callers assign through the reference to change the folder.
std::string& PlaybackDataFolder() {
  static std::string folder = DefaultDataFolder();
  return folder;
}

// Sets the current folder and the limit for network folders together. `folder` must not be null;
// an empty one leaves the limit empty, so SetFolder uses the default.
void PlaybackSetDataFolder(const char* folder) {
  PlaybackDataFolder() = folder;
  if (!PlaybackDataFolder().empty() && PlaybackDataFolder().back() != '/') PlaybackDataFolder() += '/';
  m_rootFolder = PlaybackDataFolder();
}

void TavrelFileSendMainConfigPkt() { SendStateReport(kList, kKindMain, g_playback.filever); }
void TavrelSendPausePkt() { SendStateReport(kPause, kKindEvent, 1); }
void TavrelSendSeekPkt(uint64_t time) { SendStateReport(kSeek, kKindEvent, time); }
void TavrelSendSteppedPkt() { SendStateReport(kStep, kKindEvent, 0); }

void TavrelSendConfigPkt() { ListingStart(PlaybackDataFolder()); }

// Sends the entries ListingTake hands over now and passes on its word on whether more will follow,
// so the caller repeats it while it returns true.
bool PlaybackServeListing() {
  std::vector<ListedFile> found;
  const bool more = ListingTake(&found);
  static qzPKT_TAVREL entry;
  for (const ListedFile& file : found) {
    memset(&entry, 0, sizeof entry);
    entry.header.chid = 0x8000;
    entry.header.type = qzTYPE_TAVREL_REPORT;
    entry.header.dlen = uint16_t((sizeof entry - sizeof entry.header) / 4);
    // The start stays 0 from the memset, so an entry spans its whole file.
    entry.endTime = entry.fileLength = file.length;
    entry.value = file.number;
    entry.mode = kList;
    entry.flags = kKindList;
    entry.speed = g_params.speed;
    CopyName(entry.filename, file.name);
    QueueReport(entry);
  }
  return more;
}

void ProcTavrelPkt(const qzPKT_HEADER* header) {
  if (!IsPlayer()) return;
  // The pointer must lead to a whole qzPKT_TAVREL, since the fields behind the header are read
  // through it.
  const auto& request = *reinterpret_cast<const qzPKT_TAVREL*>(header);
  switch (request.mode) {
    case kSettings:
    case kOpen:
      // A refused speed does not refuse the request: the range or the file is still handled, at
      // the old speed.
      if (!AcceptableSpeed(request.speed)) {
        printf("Playback: speed %g refused\n", double(request.speed));
      } else if (request.speed != g_params.speed) {
        ChangeSpeed(request.speed);
        // Forced, so that the controller gets a report with the new speed even when start and end
        // stay as they were.
        return FileProcTavrelPkt(request, true);
      }
      break;
    case kPause:
      // Resuming needs the old paused state, so it is tested before the dispatcher clears it.
      // Pausing, or playing on while not paused, takes the common path below.
      if (request.value == 0 && g_playback.paused) {
        FileProcTavrelPkt(request, false);
        return Resume();
      }
      break;
    case kState: return TavrelFileSendMainConfigPkt();
    case kStep:
      FileProcTavrelPkt(request, false);
      return Resume();
    default: break;
  }
  FileProcTavrelPkt(request, false);
}

void DeviceAutostart() {
  if (!IsPlayer()) {
    nspmem->sysinfo.header.time = 1;
    nspmem->sysinfo.header.type = qzTYPE_SYSINFO_RUNLEVEL_REPORT;
    proc_hardreset();
    proc_softreset();
    DeviceStart();
    nspmem->sysinfo.runlevel = qzRUNLEVEL_RUNNING;
    return;
  }
  // Zeroed fields mean mode kSettings with start 0 and end 0, which selects the file from its
  // beginning to its end.
  qzPKT_TAVREL request{};
  request.header.chid = 0x8000;
  request.header.type = qzTYPE_TAVREL_SET;
  request.speed = 1.0f;
  bool force = false;
  // The dispatcher ignores a request's speed, so it is applied here, and a change forces the
  // report.
  if (g_params.speed != 1.0f) {
    ChangeSpeed(1.0f);
    force = true;
  }
  FileProcTavrelPkt(request, force);
  // The value is still 0, so this asks for playing on; for kSingle further down the same 0 turns
  // single play off.
  request.mode = kPause;
  // Taken before the next call, which clears the flag.
  const bool wasPaused = g_playback.paused;
  FileProcTavrelPkt(request, false);
  if (wasPaused) Resume();
  request.mode = kSingle;
  request.speed = 0.0f;
  FileProcTavrelPkt(request, false);
  SoftReset(0);
}

// Returns 0 when the stored file can be opened and 1 when there is none to play; fileName stays
// null in that case.
int FileLoad() {
  g_params.fileName = nullptr;
  static std::string s_last;
  const auto stored = platform::RegistryTree::CurrentUser().QueryString(kGeneralSettingsKey, "FileName");
  if (!stored || stored->empty() || stored->size() >= kNameField) return 1;
  // Opened just to see that it can be; the set itself is not read here.
  FILE* file = PlaybackOpenFile(stored->c_str());
  if (!file) return 1;
  fclose(file);
  // The static copy keeps the text alive for g_params.fileName after `stored` is gone.
  s_last = *stored;
  g_params.fileName = s_last.c_str();
  return 0;
}
