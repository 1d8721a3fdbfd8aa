#pragma once
// The analog-input chain in the test process: a fresh chain over the default configuration,
// fed record after record as the filter stage feeds it, with denormals flushed to zero as
// the program runs it.

#include "tavrelserver/host/playback/playbackState.h"
#include "tavrelserver/core/nspAinpInternal.h"
#include "tavrelserver/core/tests/CoreTestSupport.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <cmath>
#include <functional>

namespace ainptest {

// Raw word of a signed sample value, as a data source writes it.
inline uint16_t RawWord(int value) { return uint16_t(32768 - std::clamp(value, -32767, 32768)); }

// Writes every lane's raw word (front-end blocks and analog inputs alike).
inline void SetLaneWord(NspSampleRecord& record, int lane, uint16_t word) {
  const int ainp = lane - g_nFirstChanIndexAinp;
  if (ainp >= 0 && ainp < NSP_AINP_CHANS) record.ainp[ainp] = word;
  else if (lane < NSP_FE_LANES) record.frontEnd[lane / 32].chan[lane % 32] = word;
}

class Chain : public coretest::Core {
 protected:
  void SetUp() override {
    Core::SetUp();
#if defined(__SSE__)
    savedCsr_ = _mm_getcsr();
    _mm_setcsr(savedCsr_ | 0x8000);
#endif
    g_playback.noNsx = false;  // the samples are continuous data, as from a played file
    NspAinpColdStart();
    init_nspconfig();
    index_ = 0;
  }
  void TearDown() override {
#if defined(__SSE__)
    _mm_setcsr(savedCsr_);
#endif
    Core::TearDown();
  }

  // A lane's options as a channel request would leave them (filters, line noise, DC, reference).
  void Configure(int lane, uint32_t smpFilter, uint32_t spkFilter, uint32_t ainpopts, uint32_t rate = 10000,
                 uint32_t refelecchan = 0) {
    qzPKT_CHANINFO& chan = nspmem->chan[lane];
    chan.smpfilter = smpFilter;
    chan.spkfilter = spkFilter;
    chan.ainpopts = ainpopts;
    chan.lncrate = rate;
    chan.refelecchan = refelecchan;
    SetAinpSmpFilter(lane, smpFilter);
    SetAinpSpkFilter(lane, spkFilter);
    SetAinpLncProc(lane, ainpopts & qzAINPOPT_LNC_MASK, rate);
    SetAinpOffsetProc(lane, (ainpopts & qzAINPOPT_AC_COUPLING) != 0);
  }
  // Every lane without filters, DC removal, line noise or referencing.
  void ConfigureAllPlain() {
    for (int lane = 0; lane < NSP_LANES; ++lane) Configure(lane, 0, 0, 0);
  }

  // One sample: `value(lane)` is each lane's signed input; the record is returned filtered.
  NspSampleRecord& Step(const std::function<int(int lane)>& value) {
    NspSampleRecord& record = nspmem->records[index_];
    for (int lane = 0; lane < NSP_LANES; ++lane) SetLaneWord(record, lane, RawWord(value(lane)));
    return StepRecord(record);
  }
  NspSampleRecord& StepRecord(NspSampleRecord& record) {
    if (nspmem->lncEnabled) proc_lnc();
    ProcessAinpSignals(&record, nspmem->lncHard[nspmem->ring.lncPhase % NSP_LNC_ROWS], index_);
    lastIndex_ = index_;
    index_ = (index_ + 1) & NSP_RING_MASK;
    return record;
  }

  uint32_t index_ = 0;
  uint32_t lastIndex_ = 0;

 private:
  unsigned savedCsr_ = 0;
};

}  // namespace ainptest
