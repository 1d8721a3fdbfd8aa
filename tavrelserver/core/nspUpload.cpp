// File upload in blocks, in the new header form (0xF1) and the old one (update mode).
//
// Uploads write files, so they are taken only when the operator allowed them
// (--allow-upload) and only from that one peer address, and they land only inside the
// upload folder below the suite's root: a name's '/'-separated components are folders
// below it (a leading '/' is the folder itself), never "..", ".", a drive, a backslash or a
// symbolic link; the data goes to a temporary file there first, reaches the disk, and is
// then renamed over the target in one step. An upload is at most 64 MiB.

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLog.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspServerInternal.h"
#include "tavrelserver/core/nspTransport.h"

#include "platform/kernel/Names.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kMaxUploadBytes = 64ull << 20;
constexpr size_t kNameField = 64;
constexpr uint16_t kAckType = 0x71;
constexpr size_t kOldHeader = 8;
constexpr size_t kOldFields = kOldHeader + kNameField + 12;  // name, block, last flag, data length

enum Form { kNewForm = 0, kOldForm = 1 };

struct Upload {
  int fd = -1;  // the temporary file
  std::string folder;
  std::string tempName;
  std::vector<std::string> target;  // components below the upload folder
  uint64_t size = 0;
  bool ignore = false;  // acknowledged, not written
  bool active = false;  // block 0 was taken
  uint32_t lastBlock[2] = {0, 0};
};
Upload m_upload;

struct Block {
  std::string name;
  uint32_t number;
  bool last;
  const uint8_t* data;
  uint32_t bytes;
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The name's components below the upload folder, or false when it would leave it.
bool ConfineName(const std::string& name, std::vector<std::string>* components) {
  components->clear();
  size_t start = 0;
  while (start <= name.size()) {
    const size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) {
      if (part == "." || part == "..") return false;
      for (unsigned char c : part)
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
      components->push_back(part);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return !components->empty();
}

// The upload folder, created when missing; empty when it is not a folder of this user.
std::string UploadFolder() {
  const std::string root = platform::VeltraneRoot();
  const std::string folder = root + "/upload";
  mkdir(root.c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  return folder;
}

void Discard() {
  if (m_upload.fd >= 0) {
    close(m_upload.fd);
    unlink((m_upload.folder + "/" + m_upload.tempName).c_str());
  }
  m_upload.fd = -1;
  m_upload.active = false;
}

bool StartFile(const std::string& name) {
  if (!ConfineName(name, &m_upload.target)) return false;
  m_upload.folder = UploadFolder();
  if (m_upload.folder.empty()) return false;
  std::string path = m_upload.folder + (StartsWith(name, "/extnroot") ? "/.extupdate.XXXXXX" : "/.update.XXXXXX");
  m_upload.fd = mkostemp(path.data(), O_CLOEXEC);
  if (m_upload.fd < 0) return false;
  m_upload.tempName = path.substr(path.rfind('/') + 1);
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = write(fd, data, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    bytes -= size_t(n);
  }
  return true;
}

// Makes the target's folders (never through a symbolic link) and renames the temporary
// file over the target: 0, or the error number.
int Install() {
  const int root = open(m_upload.folder.c_str(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root < 0) return errno;
  int folder = dup(root);
  int error = 0;
  for (size_t k = 0; k + 1 < m_upload.target.size() && error == 0; ++k) {
    const char* part = m_upload.target[k].c_str();
    if (mkdirat(folder, part, 0700) != 0 && errno != EEXIST) error = errno;
    const int next = error ? -1 : openat(folder, part, O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (!error && next < 0) error = errno;
    close(folder);
    folder = next;
  }
  if (error == 0 && renameat(root, m_upload.tempName.c_str(), folder, m_upload.target.back().c_str()) != 0) error = errno;
  if (folder >= 0) close(folder);
  close(root);
  return error;
}

void QueueUploadLog(const std::string& name, uint64_t size) {
  qzPKT_LOG log;
  char text[sizeof log.desc];
  snprintf(text, sizeof text, "Name:%s Size:%u", name.c_str(), unsigned(size));
  NspFillLogPacket(&log, 9, text);
  QueueTesPkt(&log.header);
}

bool FromAllowedPeer(const sockaddr_in& sender) { return NspSenderIs(g_params.uploadPeer, sender); }

void RefuseUpload(const char* why) {
  ++g_nRefusedRequests;
  lprintf(false, "Upload refused: %s\n", why);
}

// The name field, when it ends inside its 64 bytes.
bool ReadName(const char* field, std::string* name) {
  const size_t length = strnlen(field, kNameField);
  if (length == kNameField) return false;
  name->assign(field, length);
  return true;
}

void TakeBlock(Form form, const Block& block, const std::function<void()>& acknowledge) {
  if (block.number == 0) {
    Discard();  // an unfinished upload is given up
    m_upload.ignore = StartsWith(block.name, "/zrn");
    if (!m_upload.ignore && !StartFile(block.name)) return RefuseUpload("the name leaves the upload folder");
    printf(m_upload.ignore ? "receiving %s : ." : "building %s : .", block.name.c_str());
    printf(".");
    m_upload.active = true;
    m_upload.size = 0;
  } else {
    if (!m_upload.active || block.number != m_upload.lastBlock[form] + 1) return;  // the uploader repeats it
    if (block.number % 200 == 0) printf(".");
  }
  m_upload.lastBlock[form] = block.number;
  if (!m_upload.ignore) {
    if (m_upload.size + block.bytes > kMaxUploadBytes || !WriteAll(m_upload.fd, block.data, block.bytes)) {
      printf(" ERROR (%d)!\n", m_upload.size + block.bytes > kMaxUploadBytes ? EFBIG : errno);
      return Discard();
    }
    m_upload.size += block.bytes;
  }
  if (!block.last) return acknowledge();
  if (!m_upload.ignore) {
    const bool synced = fsync(m_upload.fd) == 0;
    int error = synced ? 0 : errno;
    close(m_upload.fd);
    m_upload.fd = -1;
    if (error == 0) error = Install();
    if (error != 0) {
      unlink((m_upload.folder + "/" + m_upload.tempName).c_str());
      m_upload.active = false;
      printf(" ERROR (%d)!\n", error);
      return;
    }
  }
  acknowledge();
  printf(" done\n");
  if (!m_upload.ignore && nspmem->sysinfo.runlevel == NSP_RUNLEVEL_STANDBY) QueueUploadLog(block.name, m_upload.size);
  m_upload.active = false;
}

}  // namespace

void NspAbandonUpload() { Discard(); }

void ProcessPktUpdate(const qzPKT_HEADER* request, const sockaddr_in& sender) {
  if (!FromAllowedPeer(sender))
    return RefuseUpload(g_params.uploadPeer ? "not from the allowed peer" : "uploads are off");
  const auto* update = reinterpret_cast<const qzPKT_UPDATE*>(request);
  const uint32_t payload = qzPacketBytes(*request) - offsetof(qzPKT_UPDATE, block);
  Block block{};
  if (!ReadName(update->filename, &block.name) || update->blocksiz > payload) return RefuseUpload("malformed block");
  block.number = update->blockseq;
  block.last = update->blockend != 0;
  block.data = update->block;
  block.bytes = update->blocksiz;
  TakeBlock(kNewForm, block, [request] {
    uint8_t ack[NSP_RECV_BYTES];
    const uint32_t bytes = qzPacketBytes(*request);
    memcpy(ack, request, bytes);
    reinterpret_cast<qzPKT_HEADER*>(ack)->type = kAckType;
    SendTesPktNow(reinterpret_cast<const qzPKT_HEADER*>(ack));
  });
}

void ProcessPktUpdateOld(const uint8_t* packet, size_t length, const sockaddr_in& sender) {
  if (!FromAllowedPeer(sender))
    return RefuseUpload(g_params.uploadPeer ? "not from the allowed peer" : "uploads are off");
  if (length < kOldFields) return RefuseUpload("malformed block");
  Block block{};
  uint32_t fields[3];
  memcpy(fields, packet + kOldHeader + kNameField, sizeof fields);
  if (!ReadName(reinterpret_cast<const char*>(packet + kOldHeader), &block.name) || fields[2] > length - kOldFields)
    return RefuseUpload("malformed block");
  block.number = fields[0];
  block.last = fields[1] != 0;
  block.data = packet + kOldFields;
  block.bytes = fields[2];
  TakeBlock(kOldForm, block, [packet, length] {
    uint8_t ack[NSP_RECV_BYTES];
    memcpy(ack, packet, length);
    const uint32_t time = uint32_t(nspmem->clock);
    memcpy(ack, &time, sizeof time);
    ack[6] = uint8_t(kAckType);
    SendOldFormNow(ack, uint32_t(length));
  });
}
