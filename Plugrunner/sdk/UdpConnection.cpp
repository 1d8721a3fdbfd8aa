// The UDP connection to the processor emulator. It binds the receive port, asks for the
// whole configuration (again every quarter second) and waits for a system report as long
// as a link may stay silent, or until the instance is closed; a receive thread keeps the
// run level and versions and hands every log report to the callback.
//
// Extension commands go out as log requests, each kind with the mode the emulator's
// extension side acts on: command 2, plug-in information 3, input 7, terminate 10.
// "Quit extension" has no remote request, and a reboot is never turned into one (the
// emulator's reboot request would restart the whole machine): both answer "not
// implemented". An upload sends the file in acknowledged blocks; the emulator takes
// them only when it was started to allow uploads from this address.
//
// The link is watched: after a second without a datagram (a processor in start-up or
// standby sends nothing by itself) the receive thread asks for the run level, and after
// five seconds without one the link is lost: every call answers a time-out.

#include "Plugrunner/sdk/SdkConnection.h"
#include "Plugrunner/sdk/UdpReports.h"
#include "platform/kernel/Version.h"
#include "platform/kernel/WorkerThread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace qzsdk {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint16_t kDefaultRecvPort = 51002;
constexpr uint16_t kDefaultSendPort = 51001;
constexpr auto kAskAgain = 250ms;
constexpr auto kBlockWait = 1000ms;
constexpr auto kQuietBeforeAsking = 1000ms;
constexpr auto kLinkLost = 5000ms;
// Open waits for the processor as long as a link may be silent before it counts as lost: a
// processor that answers later than that is lost once connected as well, one that answers
// sooner (a busy machine's emulator) would keep the link. An instrument that answers at once
// makes the wait no longer.
constexpr auto kOpenWait = kLinkLost;
constexpr int kBlockTries = 3;
constexpr size_t kMostUploadBytes = 64u << 20;
constexpr uint16_t kModeCommand = 2, kModePluginInfo = 3, kModeInput = 7, kModeTerminate = 10;
constexpr char kSource[] = "qzsdk";

// "recv,send" from QZSDK_UDP_PORTS replaces the record's ports (tests run side by side).
void PortsFromEnvironment(uint32_t* recvPort, uint32_t* sendPort) {
  const char* text = std::getenv("QZSDK_UDP_PORTS");
  unsigned r = 0, s = 0;
  if (text && std::sscanf(text, "%u,%u", &r, &s) == 2 && r > 0 && r < 65536 && s > 0 && s < 65536) {
    *recvPort = r;
    *sendPort = s;
  }
}

bool Address(const char* text, uint32_t port, sockaddr_in* address) {
  *address = sockaddr_in{};
  address->sin_family = AF_INET;
  address->sin_port = htons(uint16_t(port));
  if (!text || !*text) {
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return true;
  }
  return inet_pton(AF_INET, text, &address->sin_addr) == 1;
}

struct HeaderOnly {
  qzPKT_HEADER header;
};

template <typename Record>
Record Request(uint16_t type) {
  Record record{};
  record.header.chid = qzCHID_CONFIG;
  record.header.type = type;
  record.header.dlen = uint16_t((sizeof(Record) - qzPKT_HEADER_SIZE) / 4);
  return record;
}

class UdpConnection : public Connection {
 public:
  explicit UdpConnection(LogSink sink) : m_sink(std::move(sink)) {
    m_reports.onLog = [this](const qzPKT_LOG& log) { m_sink(&log); };
  }
  ~UdpConnection() override {
    m_receiver.Stop();
    if (m_socket >= 0) close(m_socket);
  }

  qzSdkResult Open(const qzSdkConnection& where, std::stop_token stop) {
    uint32_t recvPort = where.recvPort ? where.recvPort : kDefaultRecvPort;
    uint32_t sendPort = where.sendPort ? where.sendPort : kDefaultSendPort;
    PortsFromEnvironment(&recvPort, &sendPort);
    sockaddr_in local{};
    if (recvPort > 65535 || sendPort > 65535 || !Address(where.inAddr, recvPort, &local) ||
        !Address(where.outAddr, sendPort, &m_peer))
      return QZSDK_INVALID_PARAM;
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) return QZSDK_NO_UDP_PORT;
    if (where.recvBufSize) {
      const int size = int(std::min<uint32_t>(where.recvBufSize, 1u << 30));
      setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);  // the system may cap it
    }
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return QZSDK_NO_UDP_PORT;
    if (!m_receiver.Start([this] { Receive(); })) return QZSDK_UNKNOWN_ERROR;
    if (AwaitSystemReport(stop)) return QZSDK_SUCCESS;
    return stop.stop_requested() ? QZSDK_CLOSED : QZSDK_TIMEOUT;
  }

  qzSdkResult GetType(uint32_t* connType, uint32_t* instrType) override {
    *connType = QZSDK_CONN_UDP;
    *instrType = QZSDK_INSTR_EMULATOR;
    return QZSDK_SUCCESS;
  }

  qzSdkResult GetVersion(qzSdkVersion* version) override {
    *version = qzSdkVersion{};
    if (Lost()) return QZSDK_TIMEOUT;
    const platform::FileVersion library = platform::ProgramVersion();
    version->libMajor = uint32_t(library.major);
    version->libMinor = uint32_t(library.minor);
    version->libRelease = uint32_t(library.build);
    std::lock_guard lock(m_mutex);
    if (m_reports.processor) {
      const ProcessorVersion& p = *m_reports.processor;
      version->protocolMajor = p.protocol >> 16;
      version->protocolMinor = p.protocol & 0xFFFF;
      version->procMajor = p.idcode & 0xFF;
      version->procMinor = (p.idcode >> 8) & 0xFF;
      version->procRelease = (p.idcode >> 16) & 0xFF;
      version->procBeta = p.idcode >> 24;
    }
    return QZSDK_SUCCESS;
  }

  qzSdkResult GetRunLevel(uint32_t* runLevel) override {
    if (Lost()) return QZSDK_TIMEOUT;
    std::lock_guard lock(m_mutex);
    *runLevel = m_reports.runLevel.value_or(0);
    return QZSDK_SUCCESS;
  }

  // Run is a soft reset (the emulator ends it running), standby a hard reset (it ends
  // it in standby).
  qzSdkResult System(qzSdkSystemType type) override {
    auto set = Request<qzPKT_SYSINFO>(qzTYPE_SYSINFO_RUNLEVEL_SET);
    set.runlevel = type == QZSDK_SYSTEM_RUN ? qzRUNLEVEL_SOFTRESET : qzRUNLEVEL_HARDRESET;
    return Send(&set, sizeof set);
  }

  qzSdkResult ExtCommand(const qzSdkExtCmd& command) override {
    if (Lost()) return QZSDK_TIMEOUT;
    switch (command.kind) {
      case QZSDK_EXT_COMMAND: return SendLog(kModeCommand, command.text);
      case QZSDK_EXT_PLUGIN_INFO: return SendLog(kModePluginInfo, "");
      case QZSDK_EXT_INPUT: return SendLog(kModeInput, command.text);
      case QZSDK_EXT_TERMINATE: return SendLog(kModeTerminate, "");
      case QZSDK_EXT_UPLOAD: return Upload(command.text);
      default: return QZSDK_NOT_IMPLEMENTED;
    }
  }

  qzSdkResult SetComment(uint32_t rgba, uint8_t charset, const char* text) override {
    auto comment = Request<qzPKT_COMMENT>(qzTYPE_COMMENT_SET);
    comment.rgba = rgba;
    comment.charset = charset;
    std::snprintf(comment.comment, sizeof comment.comment, "%s", text);
    return Send(&comment, sizeof comment);
  }

 private:
  // Nothing heard for too long: the processor has gone (or the way to it).
  bool Lost() const { return Clock::now() - m_lastHeard.load() > kLinkLost; }

  qzSdkResult Send(const void* packet, size_t bytes) {
    if (Lost()) return QZSDK_TIMEOUT;
    const ssize_t sent = sendto(m_socket, packet, bytes, 0, reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer);
    return sent == ssize_t(bytes) ? QZSDK_SUCCESS : QZSDK_UNKNOWN_ERROR;
  }

  // A log request carries 126 bytes of text, so a longer text is refused, never cut.
  qzSdkResult SendLog(uint16_t mode, const char* text) {
    qzPKT_LOG log = Request<qzPKT_LOG>(qzTYPE_LOG_SET);
    log.header.dlen = qzLOG_DLEN;
    if (std::strlen(text) >= qzLOG_WIRE_TEXT) return QZSDK_INVALID_PARAM;
    log.mode = mode;
    std::memcpy(log.name, kSource, sizeof kSource);
    std::memcpy(log.desc, text, std::strlen(text));
    return Send(&log, qzLOG_BYTES);
  }

  // False when the wait ran out or `stop` was requested.
  bool AwaitSystemReport(std::stop_token stop) {
    const auto giveUp = Clock::now() + kOpenWait;
    const auto ask = Request<HeaderOnly>(qzTYPE_CONFIG_ALL_REQUEST);
    std::unique_lock lock(m_mutex);
    while (Clock::now() < giveUp && !stop.stop_requested()) {
      lock.unlock();
      Send(&ask, sizeof ask);
      lock.lock();
      if (m_changed.wait_until(lock, stop, std::min(giveUp, Clock::now() + kAskAgain),
                               [this] { return m_reports.runLevel.has_value(); }))
        return true;
    }
    return false;
  }

  // The file in blocks of the update request, each sent again until the emulator
  // acknowledges it; it lands under its own name in the emulator's upload folder.
  qzSdkResult Upload(const char* path) {
    std::string name = path;
    name = name.substr(name.find_last_of('/') + 1);
    if (name.empty() || name.size() >= sizeof(qzPKT_UPDATE::filename)) return QZSDK_INVALID_FILENAME;
    std::ifstream file(path, std::ios::binary);
    if (!file) return QZSDK_CANNOT_OPEN_FILE;
    const std::vector<char> data((std::istreambuf_iterator<char>(file)), {});
    if (file.bad() || data.size() > kMostUploadBytes) return QZSDK_CANNOT_OPEN_FILE;
    auto block = Request<qzPKT_UPDATE>(qzTYPE_UPDATE_SET);
    std::memcpy(block.filename, name.data(), name.size());
    size_t at = 0;
    for (uint32_t number = 0;; ++number) {
      block.blockseq = number;
      block.blocksiz = uint32_t(std::min(sizeof block.block, data.size() - at));
      std::memcpy(block.block, data.data() + at, block.blocksiz);
      at += block.blocksiz;
      block.blockend = at == data.size();
      if (!SendAcknowledged(block)) return QZSDK_TIMEOUT;
      if (block.blockend) return QZSDK_SUCCESS;
    }
  }

  bool SendAcknowledged(const qzPKT_UPDATE& block) {
    for (int attempt = 0; attempt < kBlockTries; ++attempt) {
      Send(&block, sizeof block);
      std::unique_lock lock(m_mutex);
      if (m_changed.wait_for(lock, kBlockWait, [&] { return m_reports.uploadAck == block.blockseq; })) return true;
    }
    return false;
  }

  // A run-level request that asks for no level: the processor answers with its system
  // report and changes nothing.
  void AskForRunLevel() {
    auto ask = Request<qzPKT_SYSINFO>(qzTYPE_SYSINFO_RUNLEVEL_SET);
    sendto(m_socket, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer);
  }

  void Receive() {
    std::vector<uint8_t> datagram(65536);
    pollfd wait{m_socket, POLLIN, 0};
    auto asked = Clock::now();
    while (!m_receiver.StopRequested()) {
      const auto now = Clock::now();
      if (now - m_lastHeard.load() >= kQuietBeforeAsking && now - asked >= kQuietBeforeAsking) {
        AskForRunLevel();
        asked = now;
      }
      if (poll(&wait, 1, 50) <= 0) continue;
      const ssize_t length = recv(m_socket, datagram.data(), datagram.size(), 0);
      if (length <= 0) continue;
      m_lastHeard = Clock::now();
      DatagramReports arrived;
      arrived.onLog = m_reports.onLog;
      DigestDatagram(datagram.data(), size_t(length), arrived);  // the callback runs unlocked
      std::lock_guard lock(m_mutex);
      if (arrived.runLevel) m_reports.runLevel = arrived.runLevel;
      if (arrived.processor) m_reports.processor = arrived.processor;
      if (arrived.uploadAck) m_reports.uploadAck = arrived.uploadAck;
      m_changed.notify_all();
    }
  }

  const LogSink m_sink;
  int m_socket = -1;
  sockaddr_in m_peer{};
  std::mutex m_mutex;  // m_reports' values
  std::condition_variable_any m_changed;  // also woken by a stop of the open's wait
  DatagramReports m_reports;
  std::atomic<Clock::time_point> m_lastHeard{Clock::now()};  // the last datagram from the processor
  platform::WorkerThread m_receiver;
};

}  // namespace

std::unique_ptr<Connection> OpenUdpConnection(uint32_t, uint32_t, const qzSdkConnection& where, LogSink sink,
                                              std::stop_token stop, qzSdkResult* result) {
  auto connection = std::make_unique<UdpConnection>(std::move(sink));
  *result = connection->Open(where, stop);
  if (*result != QZSDK_SUCCESS) return nullptr;
  return connection;
}

}  // namespace qzsdk
