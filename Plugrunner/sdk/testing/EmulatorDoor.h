#pragma once
// Stands between the library and the processor emulator: while it lives it takes the
// library's send port in QZSDK_UDP_PORTS (set by EmulatorOnLoopback), so this process's
// library and the programs it starts send to it. It passes nothing on until it is opened,
// by Open() or by itself once the library has asked for the whole configuration more than
// `asksHeld` times since it was shut; from then on everything goes on to the emulator, which
// answers the library directly. An open asks again every quarter second of its own clock,
// so asks held back measure how long the emulator stayed unheard in the library's time,
// however loaded the machine.
//
//   qzsdk::testing::EmulatorOnLoopback emulator(env);
//   qzsdk::testing::EmulatorDoor door;         // held until opened
//   ... the library starts to open, door.Asks() > 0 ...
//   door.Open();                               // the next ask reaches the emulator

#include "instlib/qzRecords.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace qzsdk::testing {

class EmulatorDoor {
 public:
  static constexpr int kUntilOpened = INT_MAX;

  explicit EmulatorDoor(int asksHeld = kUntilOpened) : saved_(std::getenv(kPorts) ? std::getenv(kPorts) : "") {
    unsigned recvPort = 0, sendPort = 0;
    std::sscanf(saved_.c_str(), "%u,%u", &recvPort, &sendPort);
    emulator_ = Loopback(uint16_t(sendPort));
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in door = Loopback(0);
    bind(socket_, reinterpret_cast<const sockaddr*>(&door), sizeof door);
    socklen_t length = sizeof door;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&door), &length);
    setenv(kPorts, (std::to_string(recvPort) + "," + std::to_string(ntohs(door.sin_port))).c_str(), 1);
    Shut(asksHeld);
    passer_ = std::thread([this] { Pass(); });
  }
  ~EmulatorDoor() {
    stop_ = true;
    passer_.join();
    close(socket_);
    setenv(kPorts, saved_.c_str(), 1);
  }
  EmulatorDoor(const EmulatorDoor&) = delete;
  EmulatorDoor& operator=(const EmulatorDoor&) = delete;

  // Everything passes from now on.
  void Open() { opensAt_ = 0; }
  // Nothing passes again until `asksHeld` more asks have come (or Open).
  void Shut(int asksHeld = kUntilOpened) {
    opensAt_ = asksHeld == kUntilOpened ? INT_MAX : asks_ + asksHeld + 1;
  }

  // The library's asks for the whole configuration, as an open sends them, heard in all.
  int Asks() const { return asks_; }
  // Plug-in information requests heard in all: what a program sends once it has connected.
  int PluginInfoRequests() const { return pluginInfo_; }

  // Returns once everything sent to the door before the call has been counted (false after a
  // minute): a datagram of its own queues behind them.
  bool CatchUp() {
    const int mark = ++marksSent_;
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in door{};
    socklen_t length = sizeof door;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&door), &length);
    const char marker = kMarker;
    sendto(probe, &marker, 1, 0, reinterpret_cast<const sockaddr*>(&door), sizeof door);
    close(probe);
    for (int waited = 0; marksSeen_ < mark && waited < 60000; waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return marksSeen_ >= mark;
  }

 private:
  static constexpr char kPorts[] = "QZSDK_UDP_PORTS";
  static constexpr uint16_t kModePluginInfo = 3;  // the log request's mode for plug-in information
  static constexpr char kMarker = 'M';  // CatchUp's datagram, shorter than any packet

  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  void Count(const uint8_t* datagram, size_t length) {
    qzPKT_HEADER header;
    std::memcpy(&header, datagram, sizeof header);
    if (header.chid != qzCHID_CONFIG) return;
    if (header.type == qzTYPE_CONFIG_ALL_REQUEST) ++asks_;
    if (header.type == qzTYPE_LOG_SET && length >= offsetof(qzPKT_LOG, name)) {
      uint16_t mode = 0;
      std::memcpy(&mode, datagram + offsetof(qzPKT_LOG, mode), sizeof mode);
      if (mode == kModePluginInfo) ++pluginInfo_;
    }
  }

  void Pass() {
    std::vector<uint8_t> datagram(65536);
    pollfd wait{socket_, POLLIN, 0};
    while (!stop_) {
      if (poll(&wait, 1, 50) <= 0) continue;
      const ssize_t length = recv(socket_, datagram.data(), datagram.size(), 0);
      if (length == 1 && datagram[0] == uint8_t(kMarker)) ++marksSeen_;
      if (length < ssize_t(sizeof(qzPKT_HEADER))) continue;
      Count(datagram.data(), size_t(length));
      if (asks_ >= opensAt_)
        sendto(socket_, datagram.data(), size_t(length), 0, reinterpret_cast<const sockaddr*>(&emulator_),
               sizeof emulator_);
    }
  }

  const std::string saved_;
  sockaddr_in emulator_{};
  int socket_ = -1;
  std::atomic<int> asks_{0};
  std::atomic<int> pluginInfo_{0};
  std::atomic<int> opensAt_{INT_MAX};
  int marksSent_ = 0;
  std::atomic<int> marksSeen_{0};  // the count of asks from which everything passes
  std::atomic<bool> stop_{false};
  std::thread passer_;
};

}  // namespace qzsdk::testing
