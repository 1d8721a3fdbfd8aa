#pragma once
// A reader of the older binary configuration files in the shape of a file object, so
// that the XML format object converts what it read like any other reader.

#include <memory>

#include "NexoraSim/config/TCFUtils.h"
#include "NexoraSim/config/TCFUtilsBinary.h"

class TCFLegacyReader : public TCFUtils {
 public:
  explicit TCFLegacyReader(unsigned instance);
  ~TCFLegacyReader() override;

  tcf::tcfResult ReadTCF(const char* file, bool convert) override;
  tcf::tcfResult WriteTCF(const char*) override { return tcf::NotConfigFile; }  // read only
  tcf::tcfResult ReadVersion(const char* file) override;

  const TCFUtilsBinary& Areas() const { return *areas_; }
  TCFUtilsBinary& Areas() { return *areas_; }

 private:
  void TakeVersions();
  std::unique_ptr<TCFUtilsBinary> areas_;  // large: on the heap
};
