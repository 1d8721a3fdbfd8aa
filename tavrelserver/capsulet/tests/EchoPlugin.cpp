// The test plug-in nspext_echo: every front-end element comes back as the analog-output
// values of the same time (front-end value k as output k, for the six outputs), and every
// comment comes back as a log text.

#include "tavrelserver/capsulet/capsuletPlugin.h"
#include "tavrelserver/host/plugins/pluginMessages.h"

#include <cstdio>

namespace {

void Echo(const CapsuletHost* host, const PluginFrontEndElement* element) {
  PluginAnalogOutElement out{};
  out.time = element->time;
  for (int k = 0; k < PLUGIN_OUTPUT_VALUES; ++k) out.values[k] = uint16_t(element->values[k]);
  host->analogOut(host->context, &out);
}

void Comment(const CapsuletHost* host, const PluginStringElement*, const char* text) {
  char line[PLUGIN_TEXT_BYTES];
  snprintf(line, sizeof line, "echo: %s", text);
  host->log(host->context, line);
}

const CapsuletPlugin kEcho = {
    CAPSULET_INTERFACE_VERSION, "nspext_echo", 1, 0, 3,
    PLUGIN_COMMENTS_CHARSET0, 0,
    1, 0, 0, 0, 0,
    Echo, nullptr, nullptr, nullptr, Comment,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const CapsuletPlugin* nspext_plugin() { return &kEcho; }
