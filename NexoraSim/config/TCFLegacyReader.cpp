/*
 * Reads configuration files by handing each call to an owned TCFUtilsBinary, then copying its
 * version details into the members of this object.
 */
#include "NexoraSim/config/TCFLegacyReader.h"

TCFLegacyReader::TCFLegacyReader(unsigned instance)
    : TCFUtils(instance, TCFUtilsBinary::kCurrentVersion), areas_(std::make_unique<TCFUtilsBinary>()) {}

TCFLegacyReader::~TCFLegacyReader() = default;

// Runs after each read whatever its result, so these members follow the last attempt, even a
// failed one.
void TCFLegacyReader::TakeVersions() {
  currentVersion_ = areas_->GetVersion();
  fileVersion_ = areas_->GetFileVersion();
  binary_ = areas_->IsBinary();
}

tcf::tcfResult TCFLegacyReader::ReadVersion(const char* file) {
  if (file) fileName_ = file;
  const int result = areas_->ReadVersion(file);
  TakeVersions();
  return static_cast<tcf::tcfResult>(result);
}

tcf::tcfResult TCFLegacyReader::ReadTCF(const char* file, bool convert) {
  if (file) fileName_ = file;
  const int result = areas_->ReadTCF(file, convert);
  TakeVersions();
  return static_cast<tcf::tcfResult>(result);
}
