// Recorded files from any folder: the input is one continuous-data or event file. Whatever
// it holds, reading its headers and section index, counting its length, and for an event
// file seeking and injecting its events stay within the file and the reader's records.

#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/playback/nevFile.h"
#include "tavrelserver/host/playback/nsxFile.h"
#include "tavrelserver/host/playback/playbackState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Setup() {
  if (init_nspmem() != 0) std::abort();
  init_nspconfig();
  nspmem->sysinfo.spikelen = 48;
  return true;
}

FILE* Open(const uint8_t* data, size_t size) {
  return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

void Events(const uint8_t* data, size_t size) {
  if (FILE* file = Open(data, size)) {
    NevSampleCount(file);
    fclose(file);
  }
  FILE* file = Open(data, size);
  if (!file) return;
  g_playback = PlaybackState{};
  g_playback.noNsx = (size & 1) != 0;  // spikes are queued only without continuous data
  if (!FileInitNev(file)) return;
  for (uint64_t t : {uint64_t(0), uint64_t(1000), g_playback.timestampSubtract, UINT64_MAX}) {
    FileNevSeek(t);
    NevKnowInputNow();  // the scan for the input's word at the time sought
    for (int s = 0; s < 64; ++s) {
      g_PktQueueLen = 0;
      InjectEvent(&nspmem->records[s], uint32_t(s), t + uint64_t(s));
      int unit = 0;
      uint32_t start = 0;
      TavrelNevFindSpikes(s % NSP_LANES, uint32_t(s), &unit, &start);
      TavrelSendRecordEvents(uint32_t(s));
      TavrelSendRecordSpikes(uint32_t(s));
      TavrelSendRecordEventsBehindInputs(uint32_t(s));
    }
  }
  NevClose();
}

void Continuous(const uint8_t* data, size_t size) {
  FILE* file = Open(data, size);
  if (!file) return;
  NsxNumbering numbering{0, int(size % 5)};
  NsxFileInfo info;
  if (NsxReadFile(file, &numbering, 0, false, &info)) {
    for (const NsxSection& s : info.sections)
      if (s.start > s.end || s.offset > info.fileLength) std::abort();
    for (const NsxChannel& c : info.channels)
      if (c.lane >= NSX_MAX_CHANS) std::abort();
  }
  rewind(file);
  NsxSampleCount(file);
  fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size >= 8 && (memcmp(data, "NEURALEV", 8) == 0 || memcmp(data, "QVEVENTS", 8) == 0)) Events(data, size);
  else Continuous(data, size);
  return 0;
}
