// The receive thread's digest of a datagram: run level, versions, acknowledgements and
// log records, each packet only within the datagram's bounds.
#include "Plugrunner/sdk/UdpReports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The record is taken by value, so stamping the header leaves the caller's copy alone and one
// record can be appended twice with different contents. A `bytes` below sizeof(Record) sends only
// the record's front; it must cover at least the header, or the length below wraps.
template <typename Record>
void Append(std::vector<uint8_t>& datagram, Record record, uint16_t type, size_t bytes = sizeof(Record)) {
  record.header.chid = qzCHID_CONFIG;
  record.header.type = type;
  // The length counts 4-byte words after the header: a packet of header plus 8 bytes gets 2.
  record.header.dlen = uint16_t((bytes - qzPKT_HEADER_SIZE) / 4);
  const auto* raw = reinterpret_cast<const uint8_t*>(&record);
  datagram.insert(datagram.end(), raw, raw + bytes);
}

TEST(DatagramDigest, KeepsTheLastRunLevelTheVersionsAcknowledgementsAndTheLogs) {
  std::vector<uint8_t> datagram;
  qzPKT_SYSINFO sys{};
  sys.runlevel = 30;
  Append(datagram, sys, qzTYPE_SYSINFO_REPORT);
  sys.runlevel = 50;
  Append(datagram, sys, qzTYPE_SYSINFO_RUNLEVEL_REPORT);
  qzPKT_PROCINFO proc{};
  proc.proc = 1;
  proc.idcode = 0x04030207;
  proc.version = (3 << 16) | 11;
  Append(datagram, proc, qzTYPE_PROCINFO_REPORT);
  qzPKT_LOG log{};
  log.mode = 2;
  std::memset(log.desc, 'z', sizeof log.desc);
  Append(datagram, log, qzTYPE_LOG_REPORT, qzLOG_BYTES);  // the wire form lacks the field's last 2 bytes
  qzPKT_UPDATE ack{};
  ack.blockseq = 7;
  Append(datagram, ack, 0x71);

  qzsdk::DatagramReports reports;
  std::vector<std::string> texts;
  reports.onLog = [&](const qzPKT_LOG& record) {
    // The text filled its field with no terminator, so the length is bounded by the field's size.
    texts.emplace_back(record.desc, strnlen(record.desc, sizeof record.desc));
    EXPECT_EQ(record.mode, 2);
  };
  qzsdk::DigestDatagram(datagram.data(), datagram.size(), reports);
  EXPECT_EQ(reports.runLevel, 50u);
  ASSERT_TRUE(reports.processor);
  EXPECT_EQ(reports.processor->idcode, 0x04030207u);
  EXPECT_EQ(reports.processor->protocol, (3u << 16) | 11);
  EXPECT_EQ(reports.uploadAck, 7u);
  // Exactly one text, ending where the wire form ends: the two bytes not sent must not show up as
  // text.
  EXPECT_EQ(texts, std::vector<std::string>{std::string(qzLOG_WIRE_TEXT, 'z')});
}

TEST(DatagramDigest, ACutPacketEndsTheDatagramAndShortRecordsAreSkipped) {
  std::vector<uint8_t> datagram;
  qzPKT_SYSINFO sys{};
  sys.runlevel = 30;
  Append(datagram, sys, qzTYPE_SYSINFO_REPORT, qzPKT_HEADER_SIZE + 4);  // ends before the run level
  // The header states this short length truthfully, so the digest can step over the record to the
  // next packet.
  Append(datagram, qzPKT_PROCINFO{}, qzTYPE_PROCINFO_REPORT, qzPKT_HEADER_SIZE + 8);
  sys.runlevel = 50;
  Append(datagram, sys, qzTYPE_SYSINFO_REPORT);
  // The header still claims the full length, now 4 bytes more than remain.
  datagram.resize(datagram.size() - 4);  // the last packet is cut
  qzsdk::DatagramReports reports;
  int logs = 0;
  reports.onLog = [&](const qzPKT_LOG&) { ++logs; };
  qzsdk::DigestDatagram(datagram.data(), datagram.size(), reports);
  EXPECT_FALSE(reports.runLevel);
  EXPECT_FALSE(reports.processor);
  qzsdk::DigestDatagram(datagram.data(), 7, reports);  // shorter than a header
  EXPECT_EQ(logs, 0);
}

}  // namespace
