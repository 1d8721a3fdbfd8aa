#pragma once
// How a crosstalk run measures more channels than one sample group lists. A pair is
// correlated from samples of both channels taken at the same time, so a pass, one
// collection of records, must hold both channels of every pair it correlates.
//
// When every instrument's channels fit its sample group, one pass holds them all.
// Otherwise each instrument whose channels do not fit is cut into blocks of at most half
// a group (an instrument that fits is one block), and every pass holds two blocks, so it
// never puts more than a group on any instrument. Every two blocks meet in exactly one
// pass, which correlates the pairs between them; the pairs within a block are
// correlated in the first pass that holds the block. So every pair is correlated once.
// Passes go in the order (1,2), (1,3) ... (1,B), (2,3) ...: block 1 is complete after
// B - 1 passes, and a run that ends early has measured its lowest blocks whole.
//
// 512 channels of one instrument: four blocks of 128, six passes of 256 channels. Each
// pass correlates the 16,384 pairs between its two blocks, and the first three also the
// 8,128 pairs within each block they are the first to hold: 130,816 pairs in all.

#include <cstdint>
#include <vector>

namespace crosstalk {

class PassPlan {
 public:
  PassPlan() = default;
  // `perInstrument`: the channel indices (channel - 1) to measure on each instrument,
  // ascending, the instruments in order; `groupChannels`: what one sample group lists.
  PassPlan(const std::vector<std::vector<uint32_t>>& perInstrument, uint32_t groupChannels);
  // One pass of every channel given, whatever a group holds (a calculation without
  // collections, as the tests and tools run it).
  static PassPlan AllAtOnce(const std::vector<uint32_t>& channels);

  uint32_t PassCount() const { return uint32_t(passes_.size()); }
  uint32_t BlockCount() const { return uint32_t(blocks_.size()); }
  // The channel indices a pass holds, ascending.
  std::vector<uint32_t> Channels(uint32_t pass) const;
  bool Holds(uint32_t pass, uint32_t index) const;
  // The pass correlates the pair of `one` and `other`.
  bool Correlates(uint32_t pass, uint32_t one, uint32_t other) const;
  // The first and the last pass that hold a channel of the plan.
  bool IsFirstPassOf(uint32_t pass, uint32_t index) const;
  bool IsLastPassOf(uint32_t pass, uint32_t index) const;

 private:
  struct Pass {
    std::vector<uint32_t> blocks;    // ascending
    std::vector<bool> ownPairs;      // per block: its pairs among its own channels are correlated here
  };
  void Index(uint32_t channelCount);
  int32_t BlockOf(uint32_t index) const { return index < blockOf_.size() ? blockOf_[index] : -1; }
  int32_t PlaceInPass(uint32_t pass, int32_t block) const;

  std::vector<std::vector<uint32_t>> blocks_;
  std::vector<Pass> passes_;
  std::vector<int32_t> blockOf_;   // per channel index; -1: in no block
  std::vector<uint32_t> firstPass_;  // per block
  std::vector<uint32_t> lastPass_;   // per block
};

}  // namespace crosstalk
