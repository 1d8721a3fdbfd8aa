#pragma once
// Requests a test sends as any program of the attached instance sends them.

#include "instlib/qzMessageRecords.h"
#include "instlib/qzXmtRing.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace instlib::testing {

// A file-configuration request (qzPKT_FILECFG) with its options, recording flag, file
// name and comment; what qzSendPacket answered (0 when it was queued).
int SendFileConfig(uint32_t options, uint32_t recording = 0, std::string_view name = {}, std::string_view comment = {});

// A comment request (qzPKT_COMMENT) with its text and the time it refers to.
qzPKT_COMMENT CommentRequest(std::string_view text, uint64_t started);

// A program that read the instrument's time and reserved a slot in the global transmit
// ring for a comment, then stopped on the way (as a loaded machine stops a process):
// whatever other programs queue meanwhile waits behind it until it publishes.
class StalledComment {
 public:
  explicit StalledComment(std::string_view text);
  bool Reserved() const { return slot_.words != nullptr; }
  uint64_t ReadAt() const { return readAt_; }
  // Goes on: the comment is published, stamped with the time read before it stopped.
  bool Publish();

 private:
  uint64_t readAt_ = 0;
  qzPKT_COMMENT comment_{};
  qzXmtSlot slot_;
};

}  // namespace instlib::testing
