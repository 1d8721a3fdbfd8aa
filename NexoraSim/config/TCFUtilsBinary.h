#pragma once
// Configuration files of the older binary format, in twelve versions: read only, never
// written. The reader probes a file's magic and version text and reads it into legacy
// areas: 160 channel records converted into the current 680-byte form, and the sorting,
// system, adaptive-filter and n-trode packets of its packet stream in their old form
// (8-byte header). The XML configuration layer turns these areas into the whole
// configuration.
//
// Every file is untrusted: every length read from it is bounded by the buffers here,
// and float-to-integer conversions saturate.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "instlib/qzChanRecord.h"
#include "instlib/qzSortingRecords.h"

#pragma pack(push, 4)

// The packet header inside binary configuration files.
struct qzOLD_PKT_HEADER {
  uint32_t time;
  uint16_t chid;
  uint8_t type;
  uint8_t dlen;  // payload length in 32-bit words
};
static_assert(sizeof(qzOLD_PKT_HEADER) == 8);
static_assert(offsetof(qzOLD_PKT_HEADER, chid) == 4);
static_assert(offsetof(qzOLD_PKT_HEADER, type) == 6);
static_assert(offsetof(qzOLD_PKT_HEADER, dlen) == 7);

// An old-form packet area of `Bytes` bytes (header included).
template <size_t Bytes>
struct qzOLD_PACKET {
  qzOLD_PKT_HEADER header;
  uint8_t payload[Bytes - sizeof(qzOLD_PKT_HEADER)];
};

struct qzOLD_SS_STATUS {
  qzOLD_PKT_HEADER header;
  qzAdaptControl cntlUnitStats;
  qzAdaptControl cntlNumUnits;
};
static_assert(sizeof(qzOLD_SS_STATUS) == 32);

struct qzOLD_SS_STATISTICS {
  qzOLD_PKT_HEADER header;
  uint32_t updateSpikes;
  uint32_t autoalg;
  uint32_t mode;
  float minClusterPairSpreadFactor;
  float maxSubclusterSpreadFactor;
  float minClusterHistCorrMajMeasure;
  float maxClusterPairHistCorrMajMeasure;
  float clusterHistValleyPercentage;
  float clusterHistClosePeakPercentage;
  float clusterHistMinPeakPercentage;
  uint32_t waveBasisSize;
  uint32_t waveSampleSize;
};
static_assert(sizeof(qzOLD_SS_STATISTICS) == 56);
static_assert(offsetof(qzOLD_SS_STATISTICS, clusterHistMinPeakPercentage) == 44);

struct qzOLD_SS_NOISE_BOUNDARY {
  qzOLD_PKT_HEADER header;
  uint32_t chan;
  float center[3];
  float axes[3][3];
};
static_assert(sizeof(qzOLD_SS_NOISE_BOUNDARY) == 60);
static_assert(offsetof(qzOLD_SS_NOISE_BOUNDARY, axes) == 24);

#pragma pack(pop)

class TCFUtilsBinary {
public:
  // Results (the configuration layer's result values).
  static constexpr int kOk = 0;
  static constexpr int kNeedsConversion = 1;  // a legacy file read without conversion allowed
  static constexpr int kNotConfigFile = -3;   // unknown magic, version text or size
  static constexpr int kCannotOpen = -5;
  static constexpr int kTooLarge = -7;        // larger than any configuration: never read

  static constexpr unsigned kChannels = 160;
  static constexpr unsigned kNoiseBoundaries = 144;
  static constexpr unsigned kNTrodes = 72;
  static constexpr int kCurrentVersion = 11;

  TCFUtilsBinary();

  // The probe: 0 with the file version (1 to 12) and the binary flag set, -3 for an
  // unknown magic or version text (file version 0), -5 when the file cannot be opened,
  // -7 for a file larger than any configuration.
  int ReadVersion(const char* file);
  // Probes, then reads the file into the legacy areas: 0; 1 for versions 1 to 11 without
  // `convert`; -3 for an unknown version or a version-1 file of an unknown size; -5.
  int ReadTCF(const char* file, bool convert);
  // Reads old-header packets from the current position to the end of the stream.
  void ReadPacketStream(FILE* stream);
  // Stores one sorting packet (old form, request type) by the file version.
  void ReadSortingPacket(const uint8_t* packet);

  static void DefaultChanInfo(qzPKT_CHANINFO& record);
  static uint32_t MapOldFilter(uint32_t oldFilter);

  int GetVersion() const { return currentVersion_; }
  int GetFileVersion() const { return fileVersion_; }
  bool IsBinary() const { return binary_ != 0; }
  bool HadSortingPackets() const { return sortingPackets_ != 0; }
  const std::string& FileName() const { return fileName_; }

  // The legacy areas.
  qzPKT_CHANINFO chaninfo[kChannels];
  qzOLD_PACKET<28> adaptinfo;
  qzOLD_PACKET<16> detect;
  qzOLD_PACKET<16> artifReject;
  qzOLD_SS_NOISE_BOUNDARY noiseBoundary[kNoiseBoundaries];
  qzOLD_SS_STATISTICS statistics;
  qzOLD_SS_STATUS status;
  qzOLD_PACKET<32> sysinfo;
  qzOLD_PACKET<1000> ntrodeinfo[kNTrodes];

private:
  void ClearAreas();
  void ReadChannelRecords(FILE* file, char layout);
  void StoreStatistics(const uint8_t* packet);
  void StoreNoiseBoundary(const uint8_t* packet);

  std::string fileName_;
  int currentVersion_ = kCurrentVersion;
  int fileVersion_ = 0;
  uint32_t sortingPackets_ = 0;
  uint32_t binary_ = 0;
};

// Turns one stored old-form packet into the current record: the 16-byte header with
// the stored time, channel id, type and instrument 0, and as much payload as both the
// old area and the record hold. The length byte comes from the file, so the copy is
// bounded by min(length x 4, areaBytes - 8, recordBytes - 16) and `dlen` says what was
// copied. Returns the payload bytes copied.
size_t ConvertLegacyPacket(const void* oldPacket, size_t areaBytes, void* record, size_t recordBytes);

// A file float as the 16-bit integer the current records keep: truncated toward zero,
// saturated to the 16-bit range, NaN as 0.
int16_t SaturateToInt16(float value);
