#pragma once
// The packet header shared by every packet of an instance.
//
// A packet is the 16-byte header followed by dlen 32-bit payload words. Records are
// whole packets (header included) with fixed little-endian layouts.

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "packet layouts are little-endian");

// Packets lie in the rings on 4-byte boundaries, so every packet layout is 4-aligned
// (the 64-bit time stamp included); records of 4n bytes then embed the header unpadded.
#pragma pack(push, 4)
struct qzPKT_HEADER {
  uint64_t time;       // time stamp in sample-clock ticks (30,000 per second)
  uint16_t chid;       // channel id: 0 group, 1..0x7FFF channel data, 0x8000 configuration
  uint16_t type;       // packet type; a request is its report type | 0x80
  uint16_t dlen;       // payload length in 32-bit words
  uint8_t instrument;  // 0-based instrument index
  uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(qzPKT_HEADER) == 16);
static_assert(alignof(qzPKT_HEADER) == 4);
static_assert(offsetof(qzPKT_HEADER, chid) == 8);
static_assert(offsetof(qzPKT_HEADER, type) == 10);
static_assert(offsetof(qzPKT_HEADER, dlen) == 12);
static_assert(offsetof(qzPKT_HEADER, instrument) == 14);

constexpr uint32_t qzPKT_HEADER_SIZE = 16;
constexpr uint32_t qzPKT_HEADER_WORDS = 4;
constexpr uint16_t qzCHID_CONFIG = 0x8000;
constexpr uint16_t qzREQUEST_BIT = 0x80;

// Byte length of a packet from its header.
constexpr uint32_t qzPacketBytes(const qzPKT_HEADER& header) {
  return qzPKT_HEADER_SIZE + 4u * header.dlen;
}

// Longest packet any program may send or any reader accepts, in 32-bit words (header
// included). Comfortably above the longest packet between programs (the channel
// selection, 507 words) and far below the rings' 14,520-word margins, so a packet that
// starts at a ring's last start index always fits.
constexpr uint32_t qzMAX_PACKET_WORDS = 2048;
constexpr uint32_t qzMAX_PACKET_BYTES = qzMAX_PACKET_WORDS * 4;
static_assert(qzMAX_PACKET_WORDS < 14520);

// Channel ids.
constexpr uint16_t qzCHID_GROUP = 0;           // a continuous sample group; type = group number
constexpr uint16_t qzCHID_LAST_CHANNEL = 0x7FFF;  // 1..0x7FFF: data of one channel
constexpr uint16_t qzCHID_PREVIEW_BASE = 0x8000;  // 0x8000 + channel: previews

// Report type of a request type.
constexpr uint16_t qzReportType(uint16_t requestType) { return requestType & ~qzREQUEST_BIT & 0xFF; }

// System and configuration.
constexpr uint16_t qzTYPE_HEARTBEAT = 0x00;
constexpr uint16_t qzTYPE_PROTOCOL_MONITOR = 0x01;
constexpr uint16_t qzTYPE_CONFIG_ALL_REPORT = 0x08;
constexpr uint16_t qzTYPE_CONFIG_ALL_REQUEST = 0x88;
constexpr uint16_t qzTYPE_SYSINFO_REPORT = 0x10;
constexpr uint16_t qzTYPE_SYSINFO_SET = 0x90;
constexpr uint16_t qzTYPE_SYSINFO_SPKLEN_REPORT = 0x11;
constexpr uint16_t qzTYPE_SYSINFO_SPKLEN_SET = 0x91;
constexpr uint16_t qzTYPE_SYSINFO_RUNLEVEL_REPORT = 0x12;
constexpr uint16_t qzTYPE_SYSINFO_RUNLEVEL_SET = 0x92;
constexpr uint16_t qzTYPE_PROCINFO_REPORT = 0x21;
constexpr uint16_t qzTYPE_BANKINFO_REPORT = 0x22;
constexpr uint16_t qzTYPE_FILTINFO_REPORT = 0x23;
constexpr uint16_t qzTYPE_FILTINFO_SET = 0xA3;
constexpr uint16_t qzTYPE_RESET_REPORT = 0x24;
constexpr uint16_t qzTYPE_RESET_SET = 0xA4;
constexpr uint16_t qzTYPE_ADAPTFILTINFO_REPORT = 0x25;
constexpr uint16_t qzTYPE_ADAPTFILTINFO_SET = 0xA5;
constexpr uint16_t qzTYPE_REFELECFILTINFO_REPORT = 0x26;
constexpr uint16_t qzTYPE_REFELECFILTINFO_SET = 0xA6;
constexpr uint16_t qzTYPE_NTRODEINFO_REPORT = 0x27;
constexpr uint16_t qzTYPE_NTRODEINFO_SET = 0xA7;
constexpr uint16_t qzTYPE_LNC_REPORT = 0x28;
constexpr uint16_t qzTYPE_LNC_SET = 0xA8;
constexpr uint16_t qzTYPE_VIDEO_SYNCH_REPORT = 0x29;
constexpr uint16_t qzTYPE_VIDEO_SYNCH_SET = 0xA9;
constexpr uint16_t qzTYPE_GROUPINFO_REPORT = 0x30;
constexpr uint16_t qzTYPE_COMMENT_REPORT = 0x31;
constexpr uint16_t qzTYPE_COMMENT_SET = 0xB1;
constexpr uint16_t qzTYPE_KINETRA_REPORT = 0x32;
constexpr uint16_t qzTYPE_KINETRA_SET = 0xB2;
constexpr uint16_t qzTYPE_AOUT_WAVEFORM_REPORT = 0x33;
constexpr uint16_t qzTYPE_AOUT_WAVEFORM_SET = 0xB3;
constexpr uint16_t qzTYPE_UPDATE_SET = 0xF1;

// Channel record family: report 0x40 + k answers set 0xC0 + k.
constexpr uint16_t qzTYPE_CHANINFO_REPORT = 0x40;
constexpr uint16_t qzTYPE_CHANINFO_SET = 0xC0;
constexpr uint16_t qzTYPE_CHANINFO_LABEL_REPORT = 0x41;
constexpr uint16_t qzTYPE_CHANINFO_LABEL_SET = 0xC1;
constexpr uint16_t qzTYPE_CHANINFO_SCALING_REPORT = 0x42;
constexpr uint16_t qzTYPE_CHANINFO_SCALING_SET = 0xC2;
constexpr uint16_t qzTYPE_CHANINFO_DOUT_REPORT = 0x43;
constexpr uint16_t qzTYPE_CHANINFO_DOUT_SET = 0xC3;
constexpr uint16_t qzTYPE_CHANINFO_DINP_REPORT = 0x44;
constexpr uint16_t qzTYPE_CHANINFO_DINP_SET = 0xC4;
constexpr uint16_t qzTYPE_CHANINFO_AOUT_REPORT = 0x45;
constexpr uint16_t qzTYPE_CHANINFO_AOUT_SET = 0xC5;
constexpr uint16_t qzTYPE_CHANINFO_DISPLAY_REPORT = 0x46;
constexpr uint16_t qzTYPE_CHANINFO_DISPLAY_SET = 0xC6;
constexpr uint16_t qzTYPE_CHANINFO_AINP_REPORT = 0x47;
constexpr uint16_t qzTYPE_CHANINFO_AINP_SET = 0xC7;
constexpr uint16_t qzTYPE_CHANINFO_SAMPLING_REPORT = 0x48;
constexpr uint16_t qzTYPE_CHANINFO_SAMPLING_SET = 0xC8;
constexpr uint16_t qzTYPE_CHANINFO_SPIKE_REPORT = 0x49;
constexpr uint16_t qzTYPE_CHANINFO_SPIKE_SET = 0xC9;
constexpr uint16_t qzTYPE_CHANINFO_THRESHOLD_REPORT = 0x4A;
constexpr uint16_t qzTYPE_CHANINFO_THRESHOLD_SET = 0xCA;
constexpr uint16_t qzTYPE_CHANINFO_HOOPS_REPORT = 0x4B;
constexpr uint16_t qzTYPE_CHANINFO_HOOPS_SET = 0xCB;
constexpr uint16_t qzTYPE_CHANINFO_UNITMAPPING_REPORT = 0x4C;
constexpr uint16_t qzTYPE_CHANINFO_UNITMAPPING_SET = 0xCC;
constexpr uint16_t qzTYPE_CHANINFO_NTRODE_GROUP_REPORT = 0x4D;
constexpr uint16_t qzTYPE_CHANINFO_NTRODE_GROUP_SET = 0xCD;
constexpr uint16_t qzTYPE_CHANINFO_AMPLREJ_REPORT = 0x4E;
constexpr uint16_t qzTYPE_CHANINFO_AMPLREJ_SET = 0xCE;
constexpr uint16_t qzTYPE_CHANINFO_AUTOTHRESHOLD_REPORT = 0x4F;
constexpr uint16_t qzTYPE_CHANINFO_AUTOTHRESHOLD_SET = 0xCF;

// The report families a reader dispatches as a whole: the system record (0x10..0x1F)
// and the channel record (0x40..0x4F).
constexpr bool qzIsSystemReport(uint16_t type) { return (type & 0xFFF0) == qzTYPE_SYSINFO_REPORT; }
constexpr bool qzIsChanReport(uint16_t type) {
  return type >= qzTYPE_CHANINFO_REPORT && type <= qzTYPE_CHANINFO_AUTOTHRESHOLD_REPORT;
}

// Spike sorting.
constexpr uint16_t qzTYPE_SS_MODEL_ALL_REPORT = 0x50;
constexpr uint16_t qzTYPE_SS_MODEL_ALL_REQUEST = 0xD0;
constexpr uint16_t qzTYPE_SS_MODEL_REPORT = 0x51;
constexpr uint16_t qzTYPE_SS_MODEL_SET = 0xD1;
constexpr uint16_t qzTYPE_SS_DETECT_REPORT = 0x52;
constexpr uint16_t qzTYPE_SS_DETECT_SET = 0xD2;
constexpr uint16_t qzTYPE_SS_ARTIF_REJECT_REPORT = 0x53;
constexpr uint16_t qzTYPE_SS_ARTIF_REJECT_SET = 0xD3;
constexpr uint16_t qzTYPE_SS_NOISE_BOUNDARY_REPORT = 0x54;
constexpr uint16_t qzTYPE_SS_NOISE_BOUNDARY_SET = 0xD4;
constexpr uint16_t qzTYPE_SS_STATISTICS_REPORT = 0x55;
constexpr uint16_t qzTYPE_SS_STATISTICS_SET = 0xD5;
constexpr uint16_t qzTYPE_SS_RESET_REPORT = 0x56;
constexpr uint16_t qzTYPE_SS_RESET_SET = 0xD6;
constexpr uint16_t qzTYPE_SS_STATUS_REPORT = 0x57;
constexpr uint16_t qzTYPE_SS_STATUS_SET = 0xD7;
constexpr uint16_t qzTYPE_SS_RESET_MODEL_REPORT = 0x58;
constexpr uint16_t qzTYPE_SS_RESET_MODEL_SET = 0xD8;
constexpr uint16_t qzTYPE_SS_RECALC_REPORT = 0x59;
constexpr uint16_t qzTYPE_SS_RECALC_SET = 0xD9;
constexpr uint16_t qzTYPE_FS_BASIS_REPORT = 0x5B;
constexpr uint16_t qzTYPE_FS_BASIS_SET = 0xDB;

// Playback, outputs, events and program-to-program packets.
constexpr uint16_t qzTYPE_TAVREL_REPORT = 0x5C;
constexpr uint16_t qzTYPE_TAVREL_SET = 0xDC;
constexpr uint16_t qzTYPE_SET_DOUT_REPORT = 0x5D;
constexpr uint16_t qzTYPE_SET_DOUT = 0xDD;
constexpr uint16_t qzTYPE_TRIGGER_REPORT = 0x5E;
constexpr uint16_t qzTYPE_TRIGGER_SET = 0xDE;
constexpr uint16_t qzTYPE_TRACKING_REPORT = 0x5F;
constexpr uint16_t qzTYPE_TRACKING_SET = 0xDF;
constexpr uint16_t qzTYPE_FILECFG_REPORT = 0x61;
constexpr uint16_t qzTYPE_FILECFG_SET = 0xE1;
constexpr uint16_t qzTYPE_CHAN_SELECTION_REPORT = 0x62;
constexpr uint16_t qzTYPE_CHAN_SELECTION = 0xE2;
constexpr uint16_t qzTYPE_LOG_REPORT = 0x63;
constexpr uint16_t qzTYPE_LOG_SET = 0xE3;
constexpr uint16_t qzTYPE_PATIENT_INFO_REPORT = 0x64;
constexpr uint16_t qzTYPE_PATIENT_INFO_SET = 0xE4;
constexpr uint16_t qzTYPE_IMPEDANCE_REPORT = 0x65;
constexpr uint16_t qzTYPE_IMPEDANCE_SET = 0xE5;
constexpr uint16_t qzTYPE_IMPEDANCE_START_REPORT = 0x66;
constexpr uint16_t qzTYPE_APP_QUERY_REPORT = 0x67;
constexpr uint16_t qzTYPE_APP_QUERY = 0xE7;
constexpr uint16_t qzTYPE_MAPFILE_REPORT = 0x68;
constexpr uint16_t qzTYPE_MAPFILE = 0xE8;

// Previews (channel id 0x8000 + channel; channel 0 means every channel).
constexpr uint16_t qzTYPE_LNC_PREVIEW_REQUEST = 0x81;
constexpr uint16_t qzTYPE_PREVIEW_REQUEST = 0x82;
constexpr uint16_t qzTYPE_PREVIEW_ALL_REQUEST = 0x83;
constexpr uint16_t qzTYPE_LNC_PREVIEW_REPORT = 0x01;
constexpr uint16_t qzTYPE_PREVIEW_REPORT = 0x02;
constexpr uint16_t qzTYPE_PREVIEW_ACK_REPORT = 0x03;

// Whole-packet length in words of a payload of `payloadBytes` (a partial last word is dropped).
constexpr uint16_t qzDlenOfPayload(uint32_t payloadBytes) { return static_cast<uint16_t>(payloadBytes / 4); }

// Records of the two builders below (instlib/qzMessageRecords.h).
struct qzPKT_CHAN_SELECTION;
struct qzPKT_MAPFILE;

// Zeroes the packet, then chid 0x8000, type 0xE2, dlen 503, instrument byte =
// instrument - 1 (instrument 1 to 3) and the focus word = value. Returns 0.
int qzInitChanSelectionPacket(qzPKT_CHAN_SELECTION* packet, unsigned instrument, uint32_t value);

// Zeroes the packet, then chid 0x8000, type 0xE8, dlen 128 and the file name, cut to
// 511 bytes (never inside a UTF-8 character) and always terminated. Returns 0.
int qzInitMapFilePacket(qzPKT_MAPFILE* packet, const char* filename);

// Whether a packet of `dlen` payload words is within the length every reader accepts.
constexpr bool qzPacketLengthValid(uint32_t dlen) { return dlen + qzPKT_HEADER_WORDS <= qzMAX_PACKET_WORDS; }
