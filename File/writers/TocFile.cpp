#include "File/writers/TocFile.h"

#include <algorithm>
#include <cstdio>

#include "File/writers/FileNaming.h"
#include "NexoraSim/config/XmlParamFile.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Version.h"

namespace filewriters {

namespace {

// "./" and the file-name part of a path, with '\' turned into '/'.
std::string RelativeName(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  size_t cut = path.rfind('/');
  return "./" + (cut == std::string::npos ? path : path.substr(cut + 1));
}

bool SaveReported(const XmlParamFile& file, const std::string& path, mode_t mode = 0666) {
  if (file.Save(path.c_str(), mode)) return true;
  platform::LogError(nullptr, "%s could not be saved", path.c_str());
  return false;
}

// "%i.%i Build %i" of the program's own version (major.minor.build).
std::string AppVersion() {
  const platform::FileVersion version = platform::ProgramVersion();
  char text[48];
  std::snprintf(text, sizeof text, "%i.%i Build %i", version.major, version.minor, version.build);
  return text;
}

}  // namespace

bool CTocBase::AddEntry(const std::string& path, int kind, unsigned index) {
  // Keys of NS files (NS%1d%03d) are ambiguous past 9 files and 999 pieces (index 1 of
  // piece 1001 and index 11 of piece 1 both read NS11001); readers rely on this form.
  char key[64];
  if (kind == 0 && index <= 1)
    std::snprintf(key, sizeof key, "TOC:File:NEV%03u", piece_);
  else if (kind == 0)
    std::snprintf(key, sizeof key, "TOC:File:NEV%03u_%u", piece_, index);
  else if (kind == 1)
    std::snprintf(key, sizeof key, "TOC:File:NS%1u%03u", index, piece_);
  else
    std::snprintf(key, sizeof key, "TOC:File:KT%03u", piece_);
  const std::string tocPath = basePath_ + ".toc";
  XmlParamFile toc;
  toc.Load(tocPath.c_str());  // a missing file starts an empty tree
  toc.SetValue(key, RelativeName(path));
  return SaveReported(toc, tocPath);
}

TocWriter::TocWriter(FileVersion version, const RecorderState& recorder, const InstrumentConfig& config)
    : CNevFile(version, recorder, config) {
  // A 3.0 piece counts its section when it opens.
  startCountsSection_ = version != FileVersion::V30;
  onFileCreated = [this](const std::string& path, unsigned index) { AddIndexEntry(path, 1, index); };
}

void TocWriter::AddIndexEntry(const std::string& path, int kind, unsigned index) {
  if (!AddEntry(path, kind, index)) RaiseError(basePath_ + ".toc: the entry of " + path + " could not be saved");
}

bool TocWriter::Open(const std::string& basePath) {
  Reset(basePath);
  basePath_ = basePath;
  piece_ = 0;
  usedNames_.clear();
  if (Is30()) sections_ = 0;
  return NextPiece();
}

std::string TocWriter::PieceName() {
  char text[32];
  const bool stamped = (config_.SystemFlags() & 1u) != 0;
  if (!stamped) {
    std::snprintf(text, sizeof text, "-%03u", piece_);
    return basePath_ + text;
  }
  // The stamp replaces the middle of the file name only; the folder stays as it is.
  auto [folder, name] = SplitFolder(basePath_);
  const size_t first = name.find('-');
  const std::string before = first == std::string::npos ? std::string() : name.substr(0, first);
  const std::string after = first == std::string::npos ? name : name.substr(name.rfind('-') + 1);
  const std::string stamp = MakeTimeStamp(config_.Now());
  std::string candidate = folder + before + "-" + stamp + "-" + after;
  // Two pieces within one second must not share a name.
  for (unsigned n = 2; usedNames_.count(candidate); ++n)
    candidate = folder + before + "-" + stamp + "_" + std::to_string(n) + "-" + after;
  return candidate;
}

bool TocWriter::NextPiece() {
  EndAllDataPackets();
  ClearLastTimes();
  ++piece_;
  const std::string name = PieceName();
  usedNames_.insert(name);
  SetFileName(name);
  CloseAll();
  if (!OpenPiece(name)) {
    // A piece that cannot be opened whole is closed whole.
    CloseAll();
    return false;
  }
  paused_ = false;
  SetWriteState(2);
  return true;
}

bool TocWriter::OpenPiece(const std::string& name) {
  std::vector<std::string> created;
  const bool eventsOk = OpenEventFiles(name + ".nev", &created);
  // The index lists every event file by the name it really has, and names the piece's
  // event file even when none is created.
  if (created.empty()) AddIndexEntry(name + ".nev", 0, 1);
  for (size_t k = 0; k < created.size(); ++k) AddIndexEntry(created[k], 0, static_cast<unsigned>(k + 1));
  if (config_.PcaEnabled() && !OpenPcaFiles(name + ".pca")) return false;
  if (!OpenGroupFiles(name)) return false;
  if (Is30() && sections_ == 0) {
    for (bool recorded : recorder_.groupRecorded)
      if (recorded) sections_ = 1;
  }
  return eventsOk && !AnyRunningStreamFailed();
}

void TocWriter::Pause() {
  paused_ = true;
  EndAllDataPackets();
  if (Is30()) SetWriteState(1);
  CloseAll();
}

void TocWriter::Resume() {
  Split();  // a resumed recording goes on in a new piece
  paused_ = false;
}

bool TocWriter::Split() {
  if (NextPiece()) return true;
  RaiseError("the next piece of " + basePath_ + " could not be opened");
  return false;
}

uint32_t TocWriter::GetSplitNumber() const { return Is30() ? 0 : piece_; }

void TocWriter::AddTocEntry(const std::string& name, int kind) { AddIndexEntry(name, kind, 1); }

bool WriteSessionFiles(const std::string& basePath, int tocType, const SessionInfo& session) {
  const std::string tocPath = basePath + ".toc";
  XmlParamFile toc;
  toc.Load(tocPath.c_str());
  toc.SetValue("TOC:Global:SpecVersion", tocType == 0 ? "2.0" : "3.0");
  toc.SetValue("TOC:Global:AppVersion", AppVersion());
  toc.SetValue("TOC:Global:SessionInfo", RelativeName(basePath) + ".sif");
  bool ok = SaveReported(toc, tocPath);

  XmlParamFile sif;
  sif.SetValue("SIF:Patient:Id", session.id);
  sif.SetValue("SIF:Patient:Name:First", session.first);
  if (!session.middleInitial.empty()) sif.SetValue("SIF:Patient:Name:MI", session.middleInitial);
  sif.SetValue("SIF:Patient:Name:Last", session.last);
  sif.SetValue("SIF:Patient:Birthday:Month", session.month);
  sif.SetValue("SIF:Patient:Birthday:Day", session.day);
  sif.SetValue("SIF:Patient:Birthday:Year", session.year);
  sif.SetValue("SIF:Institution:Name", session.institution);
  // Patient identity: readable by its owner only.
  return SaveReported(sif, basePath + ".sif", 0600) && ok;
}

std::unique_ptr<CNevFile> CreateWriter(FileLayout layout, int type, const RecorderState& recorder,
                                       const InstrumentConfig& config, const std::string& basePath) {
  std::unique_ptr<CNevFile> writer;
  if (layout == FileLayout::Plain) {
    switch (type) {
      case 0: writer = std::make_unique<CNevFile21>(recorder, config); break;
      case 1: writer = std::make_unique<CNevFile22>(recorder, config); break;
      case 2: writer = std::make_unique<CNevFile23>(recorder, config); break;
      case 3: writer = std::make_unique<CNevFile30>(recorder, config); break;
      default: return nullptr;
    }
  } else {
    switch (type) {
      case 0: writer = std::make_unique<CToc20>(recorder, config); break;
      case 1: writer = std::make_unique<CToc30>(recorder, config); break;
      default: return nullptr;
    }
    WriteSessionFiles(basePath, type, recorder.session);
  }
  if (!writer->Open(basePath)) return nullptr;
  return writer;
}

}  // namespace filewriters
