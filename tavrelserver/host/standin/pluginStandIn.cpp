// Stand-in of the plug-in container: the policy is checked and kept; no container runs.

#include "tavrelserver/host/nspHost.h"

#include <cstdio>
#include <cstring>

// Accepts a plug-in policy name of ASCII letters, digits and underscores, and answers the host's
// plug-in calls with empty bodies, so the loop runs without a container.
int SetPluginPolicy(const char* policy) {
  if (!policy || !*policy) {
    printf("Invalid plugin name\n");
    return -1;
  }
  // The first character outside the set rejects the whole name: "my-plugin" fails at the hyphen.
  for (const char* c = policy; *c; ++c)
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_')) {
      printf("Invalid plugin name %s\n", policy);
      return -1;
    }
  return 0;
}

void InitPluginContainer() {}
void CheckPluginContainer() {}
void ProcessPluginEvents() {}
void PluginShutdown() {}
void PluginProcessAinp(const float*) {}
void PluginProcessDinp(uint16_t) {}
void PluginProcessSpike(const qzPKT_HEADER*) {}
void PluginProcessComment(const qzPKT_HEADER*) {}
void PluginProcessRpcLog(const qzPKT_HEADER*) {}
void SendPluginInfo() {}
void SendPluginSystemLatency(uint32_t) {}
