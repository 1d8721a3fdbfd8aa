#pragma once
// What the playback tests share: the player's reports as it sends them, the records the
// main program keeps of a player (its processor record and its playback state), and the
// requests TavrelGUI queued, read back field by field.

#include "instlib/qzMessageRecords.h"
#include "instlib/qzSystemRecords.h"
#include "instlib/testing/TestInstance.h"

#include <string>
#include <vector>

namespace tavrelgui::testing {

struct ReportFields {
  uint16_t mode = 0;
  uint16_t flags = 0;
  uint64_t value = 0;
  std::string name;
  uint64_t length = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  float speed = 1.0f;
  uint64_t time = 0;
};
// A playback report (type 0x5C) as the player sends it.
qzPKT_TAVREL MakeReport(const ReportFields& fields);
const qzPKT_HEADER* AsHeader(const qzPKT_TAVREL& report);

// The processor record of instrument 1 with `ident` as its identification ("... player"
// makes it a playback player), built on the record `base` (zeros when null).
qzPKT_PROCINFO MakeProcessorRecord(const char* ident, const qzPKT_PROCINFO* base = nullptr);
// Stores records into the image of an instance this process created, as the main
// program's pump does with the reports: the processor record of instrument 1, the
// system record (without it the instrument has no kind) and the playback state.
void StorePlayer(unsigned instance, const char* ident);
void StorePlaybackState(unsigned instance, const qzPKT_TAVREL& state);

// A request TavrelGUI queued, as the player would read it.
struct Request {
  uint16_t chid = 0;
  uint16_t type = 0;
  uint16_t dlen = 0;
  uint8_t instrument = 0xFF;
  uint16_t mode = 0xFFFF;
  uint16_t flags = 0xFFFF;
  float speed = -1.0f;
  uint64_t value = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  std::string name;
};
Request Decode(const instlib::testing::Packet& packet);
std::vector<Request> Decode(const std::vector<instlib::testing::Packet>& packets);
// The modes of the playback requests (a whole-configuration request counts as 0x88).
std::vector<uint16_t> Modes(const std::vector<Request>& requests);

}  // namespace tavrelgui::testing
