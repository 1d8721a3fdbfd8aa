#pragma once
// Headers of the records that the simulated instrument keeps and reports.

#include "instlib/qzPacket.h"

#include <cstdint>

// A configuration record: chid 0x8000, its report type, the dlen of its size, time 0.
inline void SetRecordHeader(qzPKT_HEADER& header, uint16_t type, uint32_t recordBytes) {
  header = qzPKT_HEADER{};
  header.chid = qzCHID_CONFIG;
  header.type = type;
  header.dlen = static_cast<uint16_t>((recordBytes - qzPKT_HEADER_SIZE) / 4);
}

// Gives a stored record its own kind back after a copy from a request: chid 0x8000, its
// report type and the dlen of its size; the time stamp and instrument byte stay.
inline void FixRecordHeader(qzPKT_HEADER& header, uint16_t type, uint32_t recordBytes) {
  header.chid = qzCHID_CONFIG;
  header.type = type;
  header.dlen = static_cast<uint16_t>((recordBytes - qzPKT_HEADER_SIZE) / 4);
}
