#pragma once
// A record of what a process holds of something it shares with other processes (a count
// it raised, a table entry it claimed), kept for as long as the process lives: a small
// file "<runtime>/<namespace>.<kind>.<pid>.<tag>.held", locked (flock) by its holder for
// its life. The kernel drops the lock when the holder dies, however it ends, so a process
// that finds a record nobody holds knows that its holder has gone and can give back what
// the record says it held. Two processes never take over the same record.
//
//   platform::HeldRecord record = platform::HeldRecord::Create("qzHolder");
//   record.Write(text);   // what this process holds, written after it took it and
//                         // before it gives it back itself
//   ...
//   platform::TakeOverRecordsOfEndedHolders("qzHolder", [](const std::string& text) { ... });

#include <functional>
#include <string>
#include <string_view>

namespace platform {

class HeldRecord {
 public:
  HeldRecord() = default;
  HeldRecord(HeldRecord&& other) noexcept;
  HeldRecord& operator=(HeldRecord&& other) noexcept;
  HeldRecord(const HeldRecord&) = delete;
  HeldRecord& operator=(const HeldRecord&) = delete;
  ~HeldRecord();

  // A new, empty record of `kind`, held by this process. Empty on failure (no runtime
  // folder, ...).
  static HeldRecord Create(std::string_view kind);

  // Replaces the record's text. A holder that dies while writing leaves the old text or
  // the new one whole, as long as all the texts it writes have the same length.
  bool Write(std::string_view text);
  // Removes the record: nothing is held any more. A forked child that inherited the
  // object only lets go of it.
  void Remove();

  explicit operator bool() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  HeldRecord(int fd, std::string path);
  int fd_ = -1;
  int owner_ = 0;
  std::string path_;
};

// Takes over every record of `kind` whose holder has ended: removes it, then hands its
// text to `giveBack` (removed first, so that a taker dying on the way leaves a record
// given back once or not at all, never twice). Records of running holders stay as they
// are. Returns the number of records taken over.
int TakeOverRecordsOfEndedHolders(std::string_view kind, const std::function<void(const std::string& text)>& giveBack);

}  // namespace platform
