#pragma once
// What a plug-in library exports to the container, and what the container offers it.
// A plug-in is the library lib/nspext_<name>.so beside the container; it exports
// `nspext_plugin`, which returns its description. The container calls its feed functions
// with the elements the emulator queued and passes a host whose functions queue outputs
// (0 queued, 1 ring full: dropped, -1 no such ring).

#include "tavrelserver/host/plugins/pluginRing.h"

#include <cstdint>

constexpr uint16_t CAPSULET_INTERFACE_VERSION = 0x0100;

extern "C" {

struct CapsuletHost {
  void* context;
  int (*analogOut)(void* context, const PluginAnalogOutElement* element);
  int (*trigger)(void* context, const PluginTriggerElement* element);
  int (*log)(void* context, const char* text);  // at most 127 characters
};

struct CapsuletPlugin {
  uint16_t interfaceVersion;  // CAPSULET_INTERFACE_VERSION
  char name[16];
  uint32_t number;
  uint32_t intent;
  uint32_t libVersion;
  uint8_t commentFlags;  // PLUGIN_COMMENTS_*
  uint8_t charsetMask;
  uint8_t frontEndDivisor;  // 0: no front-end feed (and no spikes)
  uint8_t analogInDivisor;
  uint8_t digitalInDivisor;
  uint8_t spikes;  // non-zero: the spike feed
  uint8_t analogOutTimed;  // non-zero: output values go to the record of their time
  // Any of these may be null.
  void (*frontEnd)(const CapsuletHost* host, const PluginFrontEndElement* element);
  void (*analogIn)(const CapsuletHost* host, const PluginAnalogInElement* element);
  void (*digitalIn)(const CapsuletHost* host, const PluginDigitalInElement* element);
  void (*spike)(const CapsuletHost* host, const PluginSpikeElement* element);
  void (*comment)(const CapsuletHost* host, const PluginStringElement* header, const char* text);
};

typedef const CapsuletPlugin* (*CapsuletEntry)();
}
