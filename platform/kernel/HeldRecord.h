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
//
// A record may also hold a long text (a copy of settings to send back): made whole before
// anyone can find it (Create with the text), and replaced whole (Replace).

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

  // A new record of `kind` holding `text` (of any length) from the moment anyone can find
  // it, held by this process. Empty on failure (no runtime folder, ...).
  static HeldRecord Create(std::string_view kind, std::string_view text = {});
  // The record at `path` whose lock this process has on `fd`, taken over as its own
  // (what AdoptRecordsOfEndedHolders hands on).
  static HeldRecord Adopted(int fd, std::string path, std::string_view kind);

  // Replaces the record's text. A holder that dies while writing leaves the old text or
  // the new one whole, as long as all the texts it writes have the same length (and at
  // most 4096 bytes).
  bool Write(std::string_view text);
  // Replaces the record's text by one of any length: whoever reads the record, whenever
  // the holder dies, finds the old text or the new one whole. A new file, held before it
  // is renamed over the old one.
  bool Replace(std::string_view text);
  // Removes the record: nothing is held any more. A forked child that inherited the
  // object only lets go of it.
  void Remove();
  // Stops holding the record and leaves it where it is: the next to look for records of
  // ended holders (this process too) takes it over.
  void LetGo();

  explicit operator bool() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  HeldRecord(int fd, std::string path, std::string kind);

  int fd_ = -1;
  int owner_ = 0;
  std::string path_;
  std::string kind_;
};

// Takes over every record of `kind` whose holder has ended: removes it, then hands its
// text to `giveBack` (removed first, so that a taker dying on the way leaves a record
// given back once or not at all, never twice). Records of running holders stay as they
// are. Returns the number of records taken over.
int TakeOverRecordsOfEndedHolders(std::string_view kind, const std::function<void(const std::string& text)>& giveBack);

// Takes over every record of `kind` whose holder has ended as this process's own, for what
// must be given back at least once rather than at most once (sending settings back again
// does no harm; never sending them does): the record is renamed as one of this process's,
// held by it, and handed with its text to `adopt`, which removes it once it has given back
// what the record says, or lets it go to be adopted again later. A record `adopt` leaves
// held is removed when it returns. A taker that dies on the way leaves the record to the
// next. The text of every record whose holder runs (or that another process is adopting
// at this moment) is handed to `held`. Returns the number of records adopted.
int AdoptRecordsOfEndedHolders(std::string_view kind,
                               const std::function<void(HeldRecord& record, const std::string& text)>& adopt,
                               const std::function<void(const std::string& text)>& held = {});

}  // namespace platform
