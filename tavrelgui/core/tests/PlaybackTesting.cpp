/*
 * Builds player records, writes them into an instance's configuration image, and turns queued
 * packets back into plain fields that tests compare. Storing goes straight to the writable image
 * and sends no packet, so a test stores state before running the code that reads it. Decoding
 * works on copies, and its result can be reduced to one number per request to check their order.
 */
#include "tavrelgui/core/tests/PlaybackTesting.h"

#include "instlib/qzLib.h"

#include <algorithm>
#include <cstring>

namespace tavrelgui::testing {

namespace {
// The header of a whole record sent as a report of `type`.
template <typename Record>
void SetReportHeader(Record& record, uint16_t type) {
  record.header.chid = qzCHID_CONFIG;
  record.header.type = type;
  // Length counts 32-bit words after the header, not bytes.
  record.header.dlen = (sizeof record - sizeof record.header) / 4;
}
}  // namespace

qzPKT_TAVREL MakeReport(const ReportFields& fields) {
  qzPKT_TAVREL report{};
  SetReportHeader(report, qzTYPE_TAVREL_REPORT);
  report.header.time = fields.time;
  report.fileLength = fields.length;
  report.startTime = fields.start;
  report.endTime = fields.end;
  report.value = fields.value;
  report.mode = fields.mode;
  report.flags = fields.flags;
  report.speed = fields.speed;
  // A shorter name ends in the zeros set above; one that fills the field has no terminator, and a
  // longer one is cut.
  std::memcpy(report.filename, fields.name.data(), std::min(fields.name.size(), sizeof report.filename));
  return report;
}

const qzPKT_HEADER* AsHeader(const qzPKT_TAVREL& report) { return &report.header; }

qzPKT_PROCINFO MakeProcessorRecord(const char* ident, const qzPKT_PROCINFO* base) {
  qzPKT_PROCINFO record{};
  if (base) record = *base;
  // Must follow the copy of the base, which overwrites the header too.
  SetReportHeader(record, qzTYPE_PROCINFO_REPORT);
  record.proc = 1;
  // Clears what a longer identification in the base would leave behind, and keeps the last byte
  // zero.
  std::memset(record.ident, 0, sizeof record.ident);
  std::strncpy(record.ident, ident, sizeof record.ident - 1);
  return record;
}

void StorePlayer(unsigned instance, const char* ident) {
  qzCFGBUFF* image = qzGetWritableCfgBuffer(instance);
  const qzPKT_PROCINFO record = MakeProcessorRecord(ident);
  qzStoreRecord(image->procinfo[0], &record);
  qzPKT_SYSINFO system{};
  SetReportHeader(system, qzTYPE_SYSINFO_REPORT);
  system.sysfreq = 30000;
  qzStoreRecord(image->sysinfo, &system);
}

void StorePlaybackState(unsigned instance, const qzPKT_TAVREL& state) {
  qzStoreRecord(qzGetWritableCfgBuffer(instance)->tavrel, &state);
}

Request Decode(const instlib::testing::Packet& packet) {
  Request request;
  const qzPKT_HEADER* header = instlib::testing::Header(packet);
  request.chid = header->chid;
  request.type = header->type;
  request.dlen = header->dlen;
  request.instrument = header->instrument;
  if (header->type != qzTYPE_TAVREL_SET) return request;
  qzPKT_TAVREL body{};
  // Packet size is in 32-bit words; a packet shorter than the record leaves the remaining fields
  // zero.
  std::memcpy(&body, packet.data(), std::min(packet.size() * 4, sizeof body));
  request.mode = body.mode;
  request.flags = body.flags;
  request.speed = body.speed;
  request.value = body.value;
  request.start = body.startTime;
  request.end = body.endTime;
  // Bounded because a full-length name carries no terminator.
  request.name.assign(body.filename, strnlen(body.filename, sizeof body.filename));
  return request;
}

std::vector<Request> Decode(const std::vector<instlib::testing::Packet>& packets) {
  std::vector<Request> requests;
  for (const auto& packet : packets) requests.push_back(Decode(packet));
  return requests;
}

std::vector<uint16_t> Modes(const std::vector<Request>& requests) {
  std::vector<uint16_t> modes;
  // Other requests keep mode 0xFFFF from Decode, so their type stands in.
  for (const Request& request : requests) modes.push_back(request.type == qzTYPE_TAVREL_SET ? request.mode : request.type);
  return modes;
}

}  // namespace tavrelgui::testing
