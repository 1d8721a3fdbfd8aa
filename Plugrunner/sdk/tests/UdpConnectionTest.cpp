// The UDP connection with the real processor emulator on loopback: open waits for the
// system report (also one that comes late), run levels, commands echoed back as log
// records, comments, refusals.
#include "Plugrunner/sdk/qzsdk.h"
#include "Plugrunner/sdk/testing/EmulatorOnLoopback.h"

#include "instlib/qzRecords.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

const qzSdkConnection kWhere{51002, 51001, 0x800000, "", "", 0};

struct Logs {
  std::mutex lock;
  std::vector<std::pair<uint16_t, std::string>> records;
  static void Callback(uint32_t, uint32_t, const void* data, void* user) {
    auto* self = static_cast<Logs*>(user);
    qzPKT_LOG log;
    std::memcpy(&log, data, sizeof log);
    std::lock_guard hold(self->lock);
    self->records.emplace_back(log.mode, std::string(log.desc, strnlen(log.desc, sizeof log.desc)));
  }
  bool WaitFor(uint16_t mode, const std::string& text) {
    for (int waited = 0; waited < tavreltest::kLimitMs; waited += 10) {
      {
        std::lock_guard hold(lock);
        for (const auto& record : records)
          if (record.first == mode && record.second == text) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// Stands between the library and the emulator (it takes the library's send port in
// QZSDK_UDP_PORTS while it lives) and lets nothing through until the library has asked
// for the whole configuration more than `asksHeld` times; from then on everything goes on
// to the emulator, which answers the library directly. The library asks again every
// quarter second, so four asks held back keep the emulator from hearing the open for a
// second of the open's own clock, however loaded the machine.
class LateDoor {
 public:
  explicit LateDoor(int asksHeld) : asksHeld_(asksHeld), saved_(std::getenv(kPorts) ? std::getenv(kPorts) : "") {
    unsigned recvPort = 0, sendPort = 0;
    std::sscanf(saved_.c_str(), "%u,%u", &recvPort, &sendPort);
    emulator_ = Loopback(uint16_t(sendPort));
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in door = Loopback(0);
    bind(socket_, reinterpret_cast<const sockaddr*>(&door), sizeof door);
    socklen_t length = sizeof door;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&door), &length);
    setenv(kPorts, (std::to_string(recvPort) + "," + std::to_string(ntohs(door.sin_port))).c_str(), 1);
    passer_ = std::thread([this] { Pass(); });
  }
  ~LateDoor() {
    stop_ = true;
    passer_.join();
    close(socket_);
    setenv(kPorts, saved_.c_str(), 1);
  }
  LateDoor(const LateDoor&) = delete;
  LateDoor& operator=(const LateDoor&) = delete;

  int Asks() const { return asks_; }

 private:
  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }
  void Pass() {
    std::vector<uint8_t> datagram(65536);
    pollfd wait{socket_, POLLIN, 0};
    while (!stop_) {
      if (poll(&wait, 1, 50) <= 0) continue;
      const ssize_t length = recv(socket_, datagram.data(), datagram.size(), 0);
      if (length < ssize_t(sizeof(qzPKT_HEADER))) continue;
      qzPKT_HEADER header;
      std::memcpy(&header, datagram.data(), sizeof header);
      if (header.chid == qzCHID_CONFIG && header.type == qzTYPE_CONFIG_ALL_REQUEST) ++asks_;
      if (asks_ > asksHeld_)
        sendto(socket_, datagram.data(), size_t(length), 0, reinterpret_cast<const sockaddr*>(&emulator_),
               sizeof emulator_);
    }
  }

  static constexpr char kPorts[] = "QZSDK_UDP_PORTS";
  const int asksHeld_;
  const std::string saved_;
  sockaddr_in emulator_{};
  int socket_ = -1;
  std::atomic<int> asks_{0};
  std::atomic<bool> stop_{false};
  std::thread passer_;
};

bool WaitForRunLevel(uint32_t level) {
  for (int waited = 0; waited < tavreltest::kLimitMs; waited += 10) {
    uint32_t now = 0;
    if (qzSdkGetSystemRunLevel(0, &now, nullptr, nullptr) == QZSDK_SUCCESS && now == level) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(UdpConnection, WithNobodyServingOpenTimesOut) {
  platform::testing::TestEnvironment env;
  qzsdk::testing::EmulatorOnLoopback nobody(env, {}, false);
  EXPECT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_TIMEOUT);
  qzSdkVersion version{};
  EXPECT_EQ(qzSdkGetVersion(0, &version), QZSDK_ALREADY_CLOSED);
}

// An emulator that hears the open only after a second of it, as a loaded machine's may
// answer that late: the open waits for it as long as a link may stay silent, and connects.
TEST(UdpConnection, OpenWaitsForAnEmulatorThatAnswersLate) {
  platform::testing::TestEnvironment env;
  qzsdk::testing::EmulatorOnLoopback emulator(env);
  ASSERT_TRUE(emulator.Started()) << emulator.Output();
  LateDoor door(4);
  ASSERT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_SUCCESS) << "the open asked " << door.Asks() << " times";
  EXPECT_GT(door.Asks(), 4);
  uint32_t level = 0;
  EXPECT_EQ(qzSdkGetSystemRunLevel(0, &level, nullptr, nullptr), QZSDK_SUCCESS);
  EXPECT_EQ(level, qzRUNLEVEL_STARTUP);
  EXPECT_EQ(qzSdkClose(0), QZSDK_SUCCESS);
}

TEST(UdpConnection, DrivesTheEmulatorAndHearsItsLog) {
  platform::testing::TestEnvironment env;
  qzsdk::testing::EmulatorOnLoopback emulator(env, {"--allow-upload", "127.0.0.1"});
  ASSERT_TRUE(emulator.Started()) << emulator.Output();
  ASSERT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_SUCCESS);
  EXPECT_EQ(qzSdkOpen(0, 0, &kWhere), QZSDK_ALREADY_OPEN);
  Logs logs;
  ASSERT_EQ(qzSdkRegisterCallback(0, QZSDK_CALLBACK_LOG, &Logs::Callback, &logs), QZSDK_SUCCESS);
  uint32_t level = 0;
  ASSERT_EQ(qzSdkGetSystemRunLevel(0, &level, nullptr, nullptr), QZSDK_SUCCESS);
  EXPECT_EQ(level, qzRUNLEVEL_STARTUP);
  qzSdkVersion version{};
  ASSERT_EQ(qzSdkGetVersion(0, &version), QZSDK_SUCCESS);
  uint32_t connType = 0, instrType = 0;
  ASSERT_EQ(qzSdkGetType(0, &connType, &instrType), QZSDK_SUCCESS);
  EXPECT_EQ(connType, QZSDK_CONN_UDP);

  EXPECT_EQ(qzSdkSystem(0, QZSDK_SYSTEM_STANDBY), QZSDK_SUCCESS);
  EXPECT_TRUE(WaitForRunLevel(30));

  // A command goes out as a log request, and the emulator's echo reaches the callback.
  qzSdkExtCmd command{};
  command.kind = QZSDK_EXT_COMMAND;
  std::snprintf(command.text, sizeof command.text, "ls -l");
  EXPECT_EQ(qzSdkExtDoCommand(0, &command), QZSDK_SUCCESS);
  EXPECT_TRUE(logs.WaitFor(2, "ls -l"));
  EXPECT_EQ(qzSdkSetComment(0, 0xFF, 0, "a note"), QZSDK_SUCCESS);

  // A reboot is never turned into a remote request.
  command.kind = QZSDK_EXT_REBOOT;
  command.text[0] = '\0';
  EXPECT_EQ(qzSdkExtDoCommand(0, &command), QZSDK_NOT_IMPLEMENTED);

  // An upload in standby lands in the emulator's upload folder.
  const std::string source = env.folder() + "/fir.c";
  std::string content;
  for (int k = 0; k < 300; ++k) content += "int tap" + std::to_string(k) + " = " + std::to_string(k) + ";\n";
  std::ofstream(source) << content;
  command.kind = QZSDK_EXT_UPLOAD;
  std::snprintf(command.text, sizeof command.text, "%s", source.c_str());
  EXPECT_EQ(qzSdkExtDoCommand(0, &command), QZSDK_SUCCESS);
  EXPECT_EQ(tavreltest::ReadFile(env.rootFolder() + "/upload/fir.c"), content);
  std::snprintf(command.text, sizeof command.text, "%s", (env.folder() + "/missing.c").c_str());
  EXPECT_EQ(qzSdkExtDoCommand(0, &command), QZSDK_CANNOT_OPEN_FILE);

  EXPECT_EQ(qzSdkSystem(0, QZSDK_SYSTEM_RUN), QZSDK_SUCCESS);
  EXPECT_TRUE(WaitForRunLevel(50));
  EXPECT_EQ(qzSdkClose(0), QZSDK_SUCCESS);
}

}  // namespace
