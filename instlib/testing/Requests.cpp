/*
 * Builds configuration and comment requests for tests and queues them. SendFileConfig hands over
 * its packet in one call. StalledComment splits the work: construction reads the time and reserves
 * a slot, and Publish later fills that slot from the same stored packet and time.
 */
#include "instlib/testing/Requests.h"

#include "instlib/qzLib.h"
#include "instlib/qzRecordText.h"

namespace instlib::testing {

int SendFileConfig(uint32_t options, uint32_t recording, std::string_view name, std::string_view comment) {
  qzPKT_FILECFG request{};
  request.header.chid = qzCHID_CONFIG;
  request.header.type = qzTYPE_FILECFG_SET;
  // dlen counts 32-bit words behind the header, so the header's bytes come off first.
  request.header.dlen = uint16_t((sizeof request - qzPKT_HEADER_SIZE) / 4);
  request.options = options;
  request.recording = recording;
  qzSetFieldText(request.filename, name);
  qzSetFieldText(request.comment, comment);
  return qzSendPacket(&request.header, 0);
}

qzPKT_COMMENT CommentRequest(std::string_view text, uint64_t started) {
  qzPKT_COMMENT comment{};
  comment.header.chid = qzCHID_CONFIG;
  comment.header.type = qzTYPE_COMMENT_SET;
  comment.header.dlen = qzCommentDlen(qzSetFieldText(comment.comment, text));
  comment.timeStarted = started;
  return comment;
}

StalledComment::StalledComment(std::string_view text) {
  qzGetRecBufferTime(&readAt_, 0);
  comment_ = CommentRequest(text, readAt_);
  slot_ = qzXmtReserve(qzGetSlotViews(0)->xmtGlobal, qzXMT_GLOBAL_BYTES, &comment_.header);
}

// Without a reserved slot this gives false before touching the ring.
bool StalledComment::Publish() { return Reserved() && qzXmtPublish(slot_, &comment_.header, readAt_); }

}  // namespace instlib::testing
