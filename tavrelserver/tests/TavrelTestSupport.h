#pragma once
// The emulator as its users meet it: the real program in a process of its own, and a UDP
// client on loopback that sends requests to its instrument port and listens where it
// broadcasts. Each test picks its own ports, lock name and folders, so tests run side by side.

#include "instlib/qzRecords.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace tavreltest {

inline const std::string kServer = VELTRANE_BIN_DIR "/TavrelServer";
// How long a wait for the program's answer or end may take before the test gives up: only
// a broken test reaches it, and a loaded two-core machine may keep the program from the
// processor for many seconds.
inline constexpr int kLimitMs = 60000;

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A limit of a wait, by the clock: a loaded machine stretches every sleep between two looks,
// so counting the sleeps would let a broken test run far past its limit.
class Deadline {
 public:
  explicit Deadline(int ms) : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
  bool Passed() const { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A UDP port of the loopback address that nobody uses right now.
inline uint16_t FreeUdpPort() {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

// One run of the program, its standard output and error in a file.
class Program {
 public:
  Program(const std::string& folder, std::vector<std::string> arguments, const std::string& image = kServer)
      : outputPath_(folder + "/output." + std::to_string(counter_++) + ".txt") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    arguments.insert(arguments.begin(), "TavrelServer");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, image.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (running()) {
      kill(pid_, SIGKILL);
      Wait(10000);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && status_ < 0; }
  std::string Output() const { return ReadFile(outputPath_); }

  // The exit status, or -1 when it did not end within `ms`.
  int Wait(int ms = kLimitMs) {
    for (const Deadline deadline(ms); status_ < 0 && pid_ > 0; SleepMs(5)) {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_)
        return status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      if (deadline.Passed()) return -1;
    }
    return status_;
  }
  void Signal(int signal) {
    if (running()) kill(pid_, signal);
  }
  // Whether the output came to hold `text` within `ms`.
  bool WaitForOutput(const std::string& text, int ms = kLimitMs) {
    for (const Deadline deadline(ms);; SleepMs(10)) {
      if (Output().find(text) != std::string::npos) return true;
      if (!running() && Wait(0) >= 0 && Output().find(text) == std::string::npos) return false;
      if (deadline.Passed()) return false;
    }
  }

 private:
  static inline int counter_ = 0;
  std::string outputPath_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// Runs the program to its end: its exit status (-1 when it did not end) and output.
inline std::pair<int, std::string> RunToEnd(const std::string& folder, const std::vector<std::string>& arguments) {
  Program program(folder, arguments);
  const int status = program.Wait();
  return {status, program.Output()};
}

// Big-endian fields of a datagram (RTP, RTCP).
inline uint16_t NetU16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] << 8 | d[at + 1]); }
inline uint32_t NetU32(const std::vector<uint8_t>& d, size_t at) { return uint32_t(NetU16(d, at)) << 16 | NetU16(d, at + 2); }

struct Packet {
  qzPKT_HEADER header;
  std::vector<uint8_t> bytes;  // the whole packet
  template <typename Record>
  Record As() const {
    Record record{};
    memcpy(&record, bytes.data(), std::min(sizeof record, bytes.size()));
    return record;
  }
};

// Splits a datagram into its packets (the old header form ends it: its bytes stay whole).
inline std::vector<Packet> SplitDatagram(const uint8_t* data, size_t length) {
  std::vector<Packet> packets;
  size_t at = 0;
  while (at + qzPKT_HEADER_SIZE <= length) {
    Packet packet;
    memcpy(&packet.header, data + at, sizeof packet.header);
    const size_t bytes = qzPacketBytes(packet.header);
    if (at + bytes > length) break;
    packet.bytes.assign(data + at, data + at + bytes);
    packets.push_back(std::move(packet));
    at += bytes;
  }
  return packets;
}

// A record made a request of the new header form: chid, type, and dlen from its size.
template <typename Record>
Record AsRequest(Record record, uint16_t type, uint16_t chid = qzCHID_CONFIG) {
  record.header.chid = chid;
  record.header.type = type;
  record.header.dlen = uint16_t((sizeof record - qzPKT_HEADER_SIZE) / 4);
  return record;
}

// The PC side: listens on the broadcast port and sends to the instrument port. Its receive
// buffer is 8 MB unless it asks for the system's default (0).
class Client {
 public:
  explicit Client(int receiveBuffer = 8 << 20) {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    listenPort = ntohs(address.sin_port);
    // Chosen while the listening socket is held: a port just released could otherwise come
    // back as the listening port, and the program could not bind its own.
    instPort = FreeUdpPort();
    timeval timeout{0, 20000};
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    reader_ = std::thread([this] { Read(); });
  }
  ~Client() {
    stop_ = true;
    reader_.join();
    close(socket_);
  }

  // The options that point the program at this client.
  std::vector<std::string> NetworkOptions() const {
    return {"--network", "inst=127.0.0.1:" + std::to_string(instPort), "--network",
            "bcast=127.0.0.1:" + std::to_string(listenPort)};
  }

  void SendBytes(const void* bytes, size_t length) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(instPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(socket_, bytes, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  template <typename Record>
  void Send(const Record& record, uint16_t type, uint16_t chid = qzCHID_CONFIG) {
    const Record request = AsRequest(record, type, chid);
    SendBytes(&request, sizeof request);
  }
  void SendHeader(uint16_t type, uint16_t chid = qzCHID_CONFIG) {
    struct {
      qzPKT_HEADER header;
    } empty{};
    Send(empty, type, chid);
  }
  void SendSystem(uint16_t type, uint32_t runlevel, uint32_t spikelen = 0, uint32_t spikepre = 0) {
    qzPKT_SYSINFO sys{};
    sys.sysfreq = 30000;
    sys.spikelen = spikelen;
    sys.spikepre = spikepre;
    sys.runlevel = runlevel;
    Send(sys, type);
  }

  // Everything received so far, and forget it.
  std::vector<Packet> Take() {
    std::vector<Packet> taken(std::make_move_iterator(kept_.begin()), std::make_move_iterator(kept_.end()));
    kept_.clear();
    std::vector<Packet> arrived = TakeArrived();
    std::move(arrived.begin(), arrived.end(), std::back_inserter(taken));
    return taken;
  }
  std::vector<std::vector<uint8_t>> TakeDatagrams() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(datagrams_, {});
  }
  // Collects packets until one matches (it and those before it are returned, the rest
  // kept); empty when none came within `ms`. The packets are looked at outside the lock, so
  // the reader never waits for this thread, and those kept wait in a queue of this thread's
  // own: a stream read a packet at a time costs each wait only the packets it takes, however
  // many the reader has queued while this thread was kept from the processor.
  std::vector<Packet> CollectUntil(const std::function<bool(const Packet&)>& match, int ms = kLimitMs) {
    std::vector<Packet> collected;
    for (const Deadline deadline(ms); !deadline.Passed(); SleepMs(5)) {
      std::vector<Packet> arrived = TakeArrived();
      std::move(arrived.begin(), arrived.end(), std::back_inserter(kept_));
      while (!kept_.empty()) {
        collected.push_back(std::move(kept_.front()));
        kept_.pop_front();
        if (match(collected.back())) return collected;
      }
    }
    return {};
  }
  // The first packet of that chid and type within `ms`.
  bool WaitFor(uint16_t chid, uint16_t type, Packet* found = nullptr, int ms = kLimitMs) {
    auto packets = CollectUntil([&](const Packet& p) { return p.header.chid == chid && p.header.type == type; }, ms);
    if (packets.empty()) return false;
    if (found) *found = packets.back();
    return true;
  }
  // The next system report (0x10 to 0x12).
  qzPKT_SYSINFO WaitForSystemReport(int ms = kLimitMs) {
    auto packets = CollectUntil(
        [](const Packet& p) {
          return p.header.chid == qzCHID_CONFIG && p.header.type >= qzTYPE_SYSINFO_REPORT &&
                 p.header.type <= qzTYPE_SYSINFO_RUNLEVEL_REPORT;
        },
        ms);
    return packets.empty() ? qzPKT_SYSINFO{} : packets.back().As<qzPKT_SYSINFO>();
  }

  // Asks for the whole configuration and collects it from its first packet (0x08) to the
  // system report that ends it (0x10). Log packets that are not its plug-in line were not
  // asked for and are left out. A request or a datagram of the answer may be lost while this
  // process waits for a processor: a dump that does not come whole (a channel report for
  // each channel its processor record counts) is asked for again. Empty when none came
  // whole within `ms`.
  std::vector<Packet> Dump(int ms = kLimitMs) {
    constexpr int kAskAgainMs = 10000;
    for (const Deadline deadline(ms); !deadline.Passed();) {
      std::vector<Packet> dump = DumpOnce(kAskAgainMs);
      if (IsWholeDump(dump)) return dump;
    }
    return {};
  }
  static bool IsWholeDump(const std::vector<Packet>& dump) {
    if (dump.size() < 2 || dump[1].header.type != qzTYPE_PROCINFO_REPORT) return false;
    const auto channels = std::count_if(dump.begin(), dump.end(),
                                        [](const Packet& p) { return p.header.type == qzTYPE_CHANINFO_REPORT; });
    return uint32_t(channels) == dump[1].As<qzPKT_PROCINFO>().chancount;
  }

  // One request, and what comes from its first packet to its end within `ms`.
  std::vector<Packet> DumpOnce(int ms) {
    SendHeader(qzTYPE_CONFIG_ALL_REQUEST);
    std::vector<Packet> dump;
    bool begun = false;
    auto ends = CollectUntil(
        [&](const Packet& p) {
          if (p.header.chid != qzCHID_CONFIG) return false;
          begun = begun || p.header.type == qzTYPE_CONFIG_ALL_REPORT;
          if (!begun) return false;
          if (p.header.type == qzTYPE_LOG_REPORT && strncmp(p.As<qzPKT_LOG>().desc, "Plugin: ", 8) != 0) return false;
          if (p.header.type == qzTYPE_HEARTBEAT || p.header.type == qzTYPE_PROTOCOL_MONITOR) return false;
          dump.push_back(p);
          return p.header.type == qzTYPE_SYSINFO_REPORT;
        },
        ms);
    return ends.empty() ? std::vector<Packet>{} : dump;
  }

  // Brings the processor to running: hard reset (ends in 30), then soft reset (ends in 50).
  // Whether both reports came.
  bool BringToRunning() {
    auto reportOf = [](uint32_t level) {
      return [level](const Packet& p) {
        return p.header.type == qzTYPE_SYSINFO_RUNLEVEL_REPORT && p.As<qzPKT_SYSINFO>().runlevel == level;
      };
    };
    SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, qzRUNLEVEL_HARDRESET);
    if (CollectUntil(reportOf(30)).empty()) return false;
    SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, qzRUNLEVEL_SOFTRESET);
    return !CollectUntil(reportOf(qzRUNLEVEL_RUNNING)).empty();
  }

  uint16_t instPort = 0;
  uint16_t listenPort = 0;

 private:
  std::vector<Packet> TakeArrived() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(packets_, {});
  }
  // Takes the datagrams waiting (up to 64) before it hands them over, so it holds the lock
  // once per wake-up and only to append.
  void Read() {
    std::vector<std::vector<uint8_t>> batch;
    std::vector<Packet> packets;
    std::vector<uint8_t> buffer(65536);
    while (!stop_) {
      for (int flags = 0; batch.size() < 64; flags = MSG_DONTWAIT) {
        const ssize_t got = recv(socket_, buffer.data(), buffer.size(), flags);
        if (got <= 0) break;
        batch.emplace_back(buffer.begin(), buffer.begin() + got);
        for (Packet& packet : SplitDatagram(buffer.data(), size_t(got))) packets.push_back(std::move(packet));
      }
      if (batch.empty()) continue;
      std::lock_guard<std::mutex> hold(lock_);
      std::move(batch.begin(), batch.end(), std::back_inserter(datagrams_));
      std::move(packets.begin(), packets.end(), std::back_inserter(packets_));
      batch.clear();
      packets.clear();
    }
  }

  int socket_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<Packet> packets_;  // from the reader, not yet taken
  std::vector<std::vector<uint8_t>> datagrams_;
  std::deque<Packet> kept_;  // taken by a wait and left for the next (the test's thread alone)
  std::thread reader_;
};

// Takes the channel's samples as they are (no offset removal, no filter) into the 30 kS/s
// group; true once the program has reported the group.
inline bool SendUnfiltered(Client& client, uint32_t chan) {
  qzPKT_CHANINFO info{};
  info.chan = chan;
  info.ainpopts = 0;
  client.Send(info, qzTYPE_CHANINFO_AINP_SET);
  info.smpgroup = 5;
  info.smpfilter = 0;
  client.Send(info, qzTYPE_CHANINFO_SAMPLING_SET);
  return client.WaitFor(qzCHID_CONFIG, qzTYPE_GROUPINFO_REPORT);
}

}  // namespace tavreltest
