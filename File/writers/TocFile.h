#pragma once
// Recording sets: the writer factory, table-of-contents sets that move through numbered
// (or time-stamped) pieces, and the `.toc` index and `.sif` session files beside them.

#include <memory>
#include <set>
#include <string>

#include "File/writers/NevFile.h"

namespace filewriters {

class CTocBase {
 public:
  virtual ~CTocBase() = default;
  // Closes the current piece and opens the next one.
  virtual bool NextPiece() = 0;

 protected:
  // Adds one file to the set's `.toc`: kind 0 event file, 1 continuous file, 2 the
  // video-tracking program's file. `index` numbers the continuous files of a piece and
  // the event files of the instruments after the first. False when the index could not
  // be saved (the earlier index stays as it was).
  bool AddEntry(const std::string& path, int kind, unsigned index);

  std::string basePath_;
  uint32_t piece_ = 0;
};

// The table-of-contents writers of both kinds.
class TocWriter : public CNevFile, public CTocBase {
 public:
  bool Open(const std::string& basePath) override;
  void Pause() override;
  void Resume() override;
  bool Split() override;
  uint32_t GetSplitNumber() const override;
  void AddTocEntry(const std::string& name, int kind) override;
  bool NextPiece() override;

 protected:
  TocWriter(FileVersion version, const RecorderState& recorder, const InstrumentConfig& config);

 private:
  bool Is30() const { return Version() == FileVersion::V30; }
  std::string PieceName();
  // A file missing from the index is lost to its readers: the set goes into error.
  void AddIndexEntry(const std::string& path, int kind, unsigned index);
  bool OpenPiece(const std::string& name);

  std::set<std::string> usedNames_;
};

class CToc20 final : public TocWriter {
 public:
  CToc20(const RecorderState& r, const InstrumentConfig& c) : TocWriter(FileVersion::V23, r, c) {}
};

class CToc30 final : public TocWriter {
 public:
  CToc30(const RecorderState& r, const InstrumentConfig& c) : TocWriter(FileVersion::V30, r, c) {}
};

// The global `.toc` keys and the `.sif` session file of base path B (written before the
// set opens and again at each split). False when either file could not be saved.
bool WriteSessionFiles(const std::string& basePath, int tocType, const SessionInfo& session);

enum class FileLayout { Plain, TableOfContents };

// The writer for the recorder's choice ("FileType" 0..3 for plain files, "TocType" 0..1
// for table-of-contents sets), opened on the base path; null when it cannot be opened.
std::unique_ptr<CNevFile> CreateWriter(FileLayout layout, int type, const RecorderState& recorder,
                                       const InstrumentConfig& config, const std::string& basePath);

}  // namespace filewriters
