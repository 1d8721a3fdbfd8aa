/*
 * Builds two configuration packets in the caller's memory, leaving the time stamp and the
 * selection table zero.
 */
#include "instlib/qzPacket.h"

#include "instlib/qzMessageRecords.h"
#include "instlib/qzRecordText.h"

#include <cstring>

int qzInitChanSelectionPacket(qzPKT_CHAN_SELECTION* packet, unsigned instrument, uint32_t value) {
  std::memset(packet, 0, sizeof *packet);
  packet->header.chid = qzCHID_CONFIG;
  packet->header.type = qzTYPE_CHAN_SELECTION;
  packet->header.dlen = (sizeof *packet - qzPKT_HEADER_SIZE) / 4;
  // The header counts instruments from 0, so 1 is stored as 0; passing 0 would wrap to 255.
  packet->header.instrument = static_cast<uint8_t>(instrument - 1);
  packet->focus = value;
  return 0;
}

int qzInitMapFilePacket(qzPKT_MAPFILE* packet, const char* filename) {
  std::memset(packet, 0, sizeof *packet);
  packet->header.chid = qzCHID_CONFIG;
  packet->header.type = qzTYPE_MAPFILE;
  packet->header.dlen = (sizeof *packet - qzPKT_HEADER_SIZE) / 4;
  // The scan stops after 512 bytes even if no NUL is found; a null name leaves the zeroed field
  // empty.
  if (filename) qzSetFieldText(packet->filename, std::string_view(filename, strnlen(filename, sizeof packet->filename)));
  return 0;
}
