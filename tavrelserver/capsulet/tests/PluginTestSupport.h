#pragma once
// The emulator's plug-in host in the test process, with its socket on loopback (so its log
// packets can be read) and a container program of the test's choice.

#include "tavrelserver/core/tests/CoreTestSupport.h"
#include "tavrelserver/host/plugins/pluginContainer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

extern int g_nPluginPolicy;
extern bool g_bPluginRestarted;

namespace plugintest {

class PluginHost : public coretest::Core {
 protected:
  void SetUp() override {
    Core::SetUp();
    g_params.lockName = "plugHost";
    nspmem->clock = 0;
    nspmem->ring = NspRingHeader{};
    PluginSetRelaunchDelay(0);
  }
  void TearDown() override {
    PluginShutdown();
    PluginUseContainerImage(nullptr);
    PluginSetSteadyRun(60000);
    SetPluginPolicy("nspext_default");
    Core::TearDown();
  }

  // Checks the container until `done` holds (at most 20 s).
  template <typename Done>
  bool CheckUntil(Done done) {
    for (int k = 0; k < 2000; ++k) {
      CheckPluginContainer();
      if (done()) return true;
      usleep(10000);
    }
    return false;
  }

  // The texts of the log packets sent so far (source, text).
  const std::vector<std::pair<std::string, std::string>>& Logs() {
    for (const tavreltest::Packet& p : SentOf(qzTYPE_LOG_REPORT)) {
      const qzPKT_LOG log = p.As<qzPKT_LOG>();
      logs_.emplace_back(std::string(log.name, strnlen(log.name, sizeof log.name)),
                         std::string(log.desc, strnlen(log.desc, sizeof log.desc)));
    }
    return logs_;
  }
  int CountLogs(const std::string& prefix) {
    int n = 0;
    for (const auto& log : Logs())
      if (log.second.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  bool Logged(const std::string& text) { return CountLogs(text) > 0; }
  void ForgetLogs() {
    Logs();
    logs_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::string>> logs_;
};

inline bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace plugintest
