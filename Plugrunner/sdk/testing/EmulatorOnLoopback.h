#pragma once
// The processor emulator on loopback ports of its own, with the library's UDP connection
// pointed at them (QZSDK_UDP_PORTS, while it lives), so tests that connect to it run side
// by side.
//
//   platform::testing::TestEnvironment env;
//   qzsdk::testing::EmulatorOnLoopback emulator(env);
//   ASSERT_TRUE(emulator.Started());
//   qzSdkOpen(0, 0, &where);

#include "platform/kernel/testing/TestEnvironment.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qzsdk::testing {

class EmulatorOnLoopback {
 public:
  // `start` false: only the ports, nobody serving them.
  explicit EmulatorOnLoopback(platform::testing::TestEnvironment& env, std::vector<std::string> extra = {},
                              bool start = true)
      : m_recvPort(tavreltest::FreeUdpPort()), m_sendPort(tavreltest::FreeUdpPort()) {
    setenv(kPorts, (std::to_string(m_recvPort) + "," + std::to_string(m_sendPort)).c_str(), 1);
    if (!start) return;
    std::vector<std::string> arguments{"--network", "inst=127.0.0.1:" + std::to_string(m_sendPort), "--network",
                                       "bcast=127.0.0.1:" + std::to_string(m_recvPort), "-n", "--lockfile",
                                       "qzsdk_emulator", "--audio", "none"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    m_program = std::make_unique<tavreltest::Program>(env.folder(), arguments);
  }

  ~EmulatorOnLoopback() { unsetenv(kPorts); }
  EmulatorOnLoopback(const EmulatorOnLoopback&) = delete;
  EmulatorOnLoopback& operator=(const EmulatorOnLoopback&) = delete;

  bool Started() { return m_program && m_program->WaitForOutput("TAVREL Startup"); }
  // Ends it as a termination signal does; its exit status.
  int End() {
    if (!m_program) return -1;
    m_program->Signal(SIGTERM);
    return m_program->Wait();
  }
  std::string Output() const { return m_program ? m_program->Output() : std::string(); }

  // Whether the library's receive port can be bound now: no connection, opening or open,
  // holds it.
  bool ReceivePortFree() const {
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_recvPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return bound;
  }

 private:
  static constexpr char kPorts[] = "QZSDK_UDP_PORTS";
  uint16_t m_recvPort, m_sendPort;
  std::unique_ptr<tavreltest::Program> m_program;
};

}  // namespace qzsdk::testing
