#pragma once
// The object through which a whole configuration is saved to a .tcf file, loaded from
// one (converting older formats), captured from the live configuration image and sent to
// the instruments, synchronously or as a task on Qt's global worker pool.
//
// It owns one format object (TCFUtilsXml_v1) holding the whole-configuration record and
// creates a short-lived reader of the file's own kind for each read. Progress goes to an
// optional callback, twice per step (0 % and 100 %); the closing call of a read, a write
// or a task carries its result. The callback is called on the thread that runs the
// step, a worker thread for tasks.

#include <functional>
#include <memory>
#include <string>

#include "NexoraSim/config/qzTCF.h"

class TCFUtilsXml_v1;

class TCFUtils {
 public:
  using Callback =
      std::function<void(unsigned instance, tcf::tcfResult result, const char* file, qzStateTCF state, unsigned percent)>;

  // A record given is copied into the format object at once (and filled after every
  // successful read or capture).
  TCFUtils(bool send, bool async, qzTCF* record, Callback callback, unsigned instance);
  virtual ~TCFUtils();
  TCFUtils(const TCFUtils&) = delete;
  TCFUtils& operator=(const TCFUtils&) = delete;

  // A null file stands for the live configuration.
  virtual tcf::tcfResult ReadTCF(const char* file, bool convert);
  virtual tcf::tcfResult WriteTCF(const char* file);
  virtual tcf::tcfResult ReadVersion(const char* file);
  // Takes what another object read into this object's record; null here.
  virtual TCFUtils* Convert(TCFUtils* from);

  void CaptureTCF();
  tcf::tcfResult SendTCF();

  int GetVersion() const { return currentVersion_; }
  int GetFileVersion() const { return fileVersion_; }
  bool IsBinary() const { return binary_; }
  uint32_t InstrumentIndex() const { return instrumentIndex_; }

 protected:
  // For format objects and readers: no format object of their own.
  TCFUtils(unsigned instance, int currentVersion);
  void Report(qzStateTCF state, unsigned percent, tcf::tcfResult result = tcf::Success) const;
  void EnsureFormat();

  std::unique_ptr<TCFUtilsXml_v1> format_;
  bool send_ = false;
  Callback callback_;
  bool async_ = false;
  qzTCF* record_ = nullptr;
  uint32_t instrumentIndex_ = 0;
  int currentVersion_ = 0;
  int fileVersion_ = 0;
  unsigned instance_ = 0;
  std::string fileName_;
  bool binary_ = false;

 private:
  void FindInstrumentIndex();
  std::unique_ptr<TCFUtils> CreateReader() const;
};

// Start a read or a write as a task on Qt's global worker pool; nothing waits for it.
// The read task writes into `record` (when given): keep it alive until the closing
// callback. The write task takes its own copy of `record` (null or an empty copy: the
// task captures the live configuration).
void ReadTCFAsync(const char* file, bool send, qzTCF* record, TCFUtils::Callback callback, unsigned instance);
void WriteTCFAsync(const char* file, const qzTCF* record, TCFUtils::Callback callback, unsigned instance);
