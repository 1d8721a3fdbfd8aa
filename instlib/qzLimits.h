#pragma once
// Table sizes of the instance's records. Every fixed layout of the configuration image,
// the status buffer and the spike cache is built from these counts, so they are part of
// the shared-memory format and never change.

#include <cstdint>

constexpr uint32_t qzMAX_INSTRUMENTS = 3;       // processors of one instance
constexpr uint32_t qzMAX_CHANS = 596;           // system-wide channels, numbered 1..596
constexpr uint32_t qzMAX_NTRODES = 256;         // n-trodes, numbered 1..256
constexpr uint32_t qzMAX_BANKS = 22;            // banks per processor
constexpr uint32_t qzMAX_GROUPS = 8;            // continuous sample groups per processor
constexpr uint32_t qzMAX_FILTERS = 32;          // digital filters per processor
constexpr uint32_t qzMAX_UNITS = 5;             // sorted units per channel (1..5)
constexpr uint32_t qzMAX_UNIT_ROWS = 7;         // unit models per channel: units 0..5 and noise
constexpr uint32_t qzNOISE_UNIT = 255;          // unit number of the noise model and noise spikes
constexpr uint32_t qzNOISE_UNIT_ROW = 6;        // row of the noise model
constexpr uint32_t qzMAX_HOOPS = 4;             // hoops per unit
constexpr uint32_t qzMAX_FEATURE_SPACES = 6;    // feature spaces of an n-trode
constexpr uint32_t qzMAX_NTRODE_SITES = 4;      // member channels of an n-trode
constexpr uint32_t qzMAX_AOUTS = 18;            // analog and audio outputs with waveforms
constexpr uint32_t qzMAX_AOUT_TRIGGERS = 5;     // triggered waveforms per output
constexpr uint32_t qzMAX_PHASES = 246;          // phases of a waveform sequence
constexpr uint32_t qzMAX_TRACKOBJS = 20;        // tracked objects of the video tracker
constexpr uint32_t qzMAX_WORKSPACE_WINDOWS = 10;
constexpr uint32_t qzCOLOR_COUNT = 78;          // entries of the display colour table
constexpr uint32_t qzMAX_SPIKE_LENGTH = 128;    // samples of the longest spike waveform
constexpr uint32_t qzMAX_SELECTION_CHANS = 1004;  // entries of a channel-selection packet
constexpr uint32_t qzMAX_GROUP_CHANS = 272;     // channels listed by a sample group

// Spike cache: the newest spikes of every channel.
constexpr uint32_t qzSPIKE_SLOTS = 400;
constexpr uint32_t qzSPIKE_SLOT_BYTES = 288;    // the longest spike packet

// No packet from the instrument side is longer than this (dlen 252).
constexpr uint32_t qzMAX_INSTRUMENT_PACKET_BYTES = 1024;
