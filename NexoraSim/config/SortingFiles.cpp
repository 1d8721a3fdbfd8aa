#include "NexoraSim/config/SortingFiles.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "NexoraSim/config/ConfigMessages.h"
#include "NexoraSim/config/ReadOnlyFile.h"
#include "NexoraSim/config/ReplacingFileWriter.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"

namespace {

constexpr char kLegacyRulesMagic[] = "csr 2005";
constexpr char kLegacyRulesVersion[] = "1.00";
constexpr uint16_t kBasisMaxDlen = (sizeof(qzPKT_FS_BASIS) - qzPKT_HEADER_SIZE) / 4;
constexpr uint16_t kModelDlen = (sizeof(qzPKT_SS_MODEL) - qzPKT_HEADER_SIZE) / 4;
constexpr uint32_t kModelValid = 1;

// What a file of a full system holds at most: a basis per channel, a model per channel
// and unit row. A larger file is refused before anything is read or sent, so a load
// queues at most this many records.
constexpr uint32_t kMostBases = qzMAX_CHANS;
constexpr uint32_t kMostModels = qzMAX_CHANS * qzMAX_UNIT_ROWS;
constexpr uint64_t kMostBasisFileBytes = kSortingFileHeaderBytes + uint64_t(kMostBases) * sizeof(qzPKT_FS_BASIS);
constexpr uint64_t kMostRulesFileBytes = kSortingFileHeaderBytes + uint64_t(kMostModels) * sizeof(qzPKT_SS_MODEL);
static_assert(kMostBases == 596, "the refusal names the count");

// The magic and version of a file, each NUL-terminated inside a zero-filled buffer.
struct FileHeader {
  char magic[9] = {};
  char version[11] = {};
};

FileHeader ReadHeader(FILE* file) {
  FileHeader header;
  if (std::fread(header.magic, 1, 8, file) == 8) {
    if (std::fread(header.version, 1, 10, file) != 10) std::memset(header.version, 0, sizeof header.version);
  } else {
    std::memset(header.magic, 0, sizeof header.magic);
  }
  return header;
}

bool HeaderIs(const FileHeader& header, const char* magic) {
  return std::strcmp(header.magic, magic) == 0 && std::strcmp(header.version, kSortingFilesVersion) == 0;
}

void WriteHeader(ReplacingFileWriter& out, const char* magic) {
  char version[10] = {};
  std::snprintf(version, sizeof version, "%d.%d", 4, 1);
  out.Write(magic, 8);
  out.Write(version, sizeof version);
}

// Saves the magic, the version and every record `forEach` hands out; true on failure.
template <typename ForEach>
bool SaveRecords(const char* path, const char* magic, const char* failureText, ConfigMessages& messages,
                 ForEach forEach) {
  ReplacingFileWriter out(path == nullptr ? std::string() : std::string(path));
  bool failed = !out.IsOpen();
  if (!failed) {
    WriteHeader(out, magic);
    forEach([&out](const void* record, size_t size) { out.Write(record, size); });
    failed = !out.Commit();
  }
  if (failed) messages.FileError(failureText);
  return failed;
}

// The loaders run on the window thread: a request is queued only when the ring has room
// at once, and the first one refused ends the load, saying how far it came.
bool Queue(qzPKT_HEADER& packet, unsigned queued, const char* records, ConfigMessages& messages) {
  if (qzSendPacketNoWait(&packet, 0) == qzRESULT_OK) return true;
  messages.Notice("The request queue to the instruments is full: the load stopped after " + std::to_string(queued) +
                  " " + records + ".");
  return false;
}

// Queues the packet for every running instrument, as qzSendPacketToAllInstruments does.
bool QueueForAllInstruments(qzPKT_HEADER& packet, ConfigMessages& messages) {
  for (uint32_t instrument = 1; instrument <= qzMAX_INSTRUMENTS; ++instrument) {
    if (qzGetInstrumentState(instrument) != qzINSTRUMENT_RUNNING) continue;
    packet.instrument = static_cast<uint8_t>(instrument - 1);
    if (!Queue(packet, 0, "unit models", messages)) return false;
  }
  return true;
}

}  // namespace

bool SavePcaBasis(const char* path, ConfigMessages& messages) {
  return SaveRecords(path, kPcaBasisMagic, "Unable to open CFSD file, please check Disk - may not be enough room",
                     messages, [](auto write) {
                       const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
                       if (cfg == nullptr) return;
                       for (uint32_t chan = 0; chan < qzMAX_CHANS; ++chan) {
                         // A copy first: the pump may store a newer report meanwhile.
                         qzPKT_FS_BASIS record;
                         std::memcpy(&record, &cfg->basis[chan], sizeof record);
                         if (record.header.chid != 0) write(&record, sizeof record);
                       }
                     });
}

bool SaveSortingRules(const char* path, ConfigMessages& messages) {
  return SaveRecords(path, kSortingRulesMagic, "Unable to open CSR file, please check Disk - may not be enough room",
                     messages, [](auto write) {
                       const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
                       if (cfg == nullptr) return;
                       for (uint32_t chan = 0; chan < qzMAX_CHANS; ++chan) {
                         for (uint32_t row = 0; row < qzMAX_UNIT_ROWS; ++row) {
                           qzPKT_SS_MODEL record;
                           std::memcpy(&record, &cfg->models[chan][row], sizeof record);
                           if (record.header.chid != 0) write(&record, sizeof record);
                         }
                       }
                     });
}

bool LoadPcaBasis(const char* path, ConfigMessages& messages) {
  StdioFile file = OpenForReading(path);
  if (!file) {
    messages.Notice("Error opening the PCA basis file!");
    return false;
  }
  if (FileLargerThan(path, kMostBasisFileBytes)) {
    messages.Notice("File is not a valid PCA basis file: it holds more than the 596 bases of a full system");
    return false;
  }
  if (!HeaderIs(ReadHeader(file.get()), kPcaBasisMagic)) {
    messages.Notice("File is not a valid PCA basis file or it has the wrong version number");
    return false;
  }
  qzPKT_FS_BASIS record;
  unsigned queued = 0;
  // Bounded as well: the file may grow while it is read.
  for (uint32_t n = 0; n < kMostBases && std::fread(&record, sizeof record, 1, file.get()) == 1; ++n) {
    if (record.chan == 0) continue;
    // The packet sent is 16 + 4 x dlen bytes: it must lie inside the record read.
    if (record.header.dlen < 3 || record.header.dlen > kBasisMaxDlen) continue;
    record.header.type = qzTYPE_FS_BASIS_SET;
    record.mode = qzFS_BASIS_ALL_MODE;
    record.fs = qzFS_BASIS_ALL_FS;
    if (!Queue(record.header, queued, "bases", messages)) return false;
    ++queued;
  }
  return true;
}

bool LoadSortingRules(const char* path, ConfigMessages& messages) {
  StdioFile file = OpenForReading(path);
  if (!file) {
    messages.Notice("Error opening the sorting rules file!");
    return false;
  }
  if (FileLargerThan(path, kMostRulesFileBytes)) {
    messages.Notice("File is not a valid sorting rules file: it holds more than the unit models of a full system");
    return false;
  }
  const FileHeader header = ReadHeader(file.get());
  // An old-format file changes nothing: the instruments keep their unit models.
  if (std::memcmp(header.magic, kLegacyRulesMagic, 8) == 0 &&
      std::strncmp(header.version, kLegacyRulesVersion, std::strlen(kLegacyRulesVersion)) == 0) {
    messages.Notice("This Sorting Rules file is incompatible with this version");
    return false;
  }
  if (!HeaderIs(header, kSortingRulesMagic)) {
    messages.Notice("File is not a valid sorting rules file or it has the wrong version number");
    return false;
  }

  qzPKT_HEADER reset{};
  reset.chid = qzCHID_CONFIG;
  reset.type = qzTYPE_SS_RESET_MODEL_SET;
  if (!QueueForAllInstruments(reset, messages)) return false;
  // The sorting status as stored, both modes 0 (as qzSetSSStatus would send it).
  qzPKT_SS_STATUS status{};
  qzGetSSStatus(&status.cntlUnitStats, &status.cntlNumUnits, 0);
  status.cntlUnitStats.mode = 0;
  status.cntlNumUnits.mode = 0;
  status.header.chid = qzCHID_CONFIG;
  status.header.type = qzTYPE_SS_STATUS_SET;
  status.header.dlen = (sizeof status - qzPKT_HEADER_SIZE) / 4;
  if (!QueueForAllInstruments(status.header, messages)) return false;

  qzPKT_SS_MODEL record;
  unsigned queued = 0;
  for (uint32_t n = 0; n < kMostModels && std::fread(&record, sizeof record, 1, file.get()) == 1; ++n) {
    if (record.valid != kModelValid || record.header.dlen != kModelDlen) continue;
    record.header.type = qzTYPE_SS_MODEL_SET;
    if (!Queue(record.header, queued, "unit models", messages)) return false;
    ++queued;
  }
  return true;
}
