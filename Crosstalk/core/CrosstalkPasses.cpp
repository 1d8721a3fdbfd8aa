/*
 * Plans which channels are sampled together when an instrument has more than a sample group can
 * list. Channels are cut into blocks, and each pass holds either all blocks or two of them, so
 * that every pair of channels meets in a pass. The index built last maps channels to blocks and
 * blocks to their first and last pass, and the queries at the end answer from it.
 */
#include "Crosstalk/core/CrosstalkPasses.h"

#include <algorithm>
#include <cstddef>

namespace crosstalk {
namespace {

// `channels` cut into `count` runs whose lengths differ by one at most.
std::vector<std::vector<uint32_t>> EvenBlocks(const std::vector<uint32_t>& channels, std::size_t count) {
  std::vector<std::vector<uint32_t>> blocks;
  std::size_t at = 0;
  for (std::size_t k = 0; k < count; ++k) {
    // The first blocks take the remainder one channel each: 10 channels in 3 blocks give 4, 3 and
    // 3.
    const std::size_t length = channels.size() / count + (k < channels.size() % count ? 1 : 0);
    blocks.emplace_back(channels.begin() + std::ptrdiff_t(at), channels.begin() + std::ptrdiff_t(at + length));
    at += length;
  }
  return blocks;
}

// Gives one more than the highest channel index, the size the index table needs. It looks only at
// the last entry of each block, so the lists must be ascending.
uint32_t HighestChannel(const std::vector<std::vector<uint32_t>>& blocks) {
  uint32_t highest = 0;
  for (const auto& block : blocks)
    if (!block.empty()) highest = std::max(highest, block.back() + 1);
  return highest;
}

}  // namespace

PassPlan::PassPlan(const std::vector<std::vector<uint32_t>>& perInstrument, uint32_t groupChannels) {
  const bool allFit = std::all_of(perInstrument.begin(), perInstrument.end(),
                                  [&](const auto& channels) { return channels.size() <= groupChannels; });
  // Blocks of a split instrument hold at most half a group, so two of them fit in one pass. The
  // minimum of 1 keeps the division below from dividing by zero.
  const std::size_t half = std::max<std::size_t>(groupChannels / 2, 1);
  for (const std::vector<uint32_t>& channels : perInstrument) {
    if (channels.empty()) continue;
    if (channels.size() <= groupChannels) {
      blocks_.push_back(channels);
      continue;
    }
    // Rounds the block count up: 600 channels with a limit of 272 give (600 + 135) / 136 = 5
    // blocks of 120, which alone make 10 passes.
    for (auto& block : EvenBlocks(channels, (channels.size() + half - 1) / half)) blocks_.push_back(std::move(block));
  }
  const uint32_t count = uint32_t(blocks_.size());
  // A lone block has no partner, so the pair loop below would leave it without a pass.
  if (allFit || count == 1) {
    Pass all;
    for (uint32_t block = 0; block < count; ++block) all.blocks.push_back(block);
    all.ownPairs.assign(count, true);
    if (count > 0) passes_.push_back(std::move(all));
  } else {
    std::vector<bool> ownPairsDone(count, false);
    for (uint32_t one = 0; one < count; ++one) {
      for (uint32_t other = one + 1; other < count; ++other) {
        // A block's inner pairs are correlated only in the first pass that holds it. Three blocks
        // give passes 0-1, 0-2 and 1-2, with own pairs for both, for block 2 only, and for
        // neither.
        Pass pass{{one, other}, {!ownPairsDone[one], !ownPairsDone[other]}};
        ownPairsDone[one] = ownPairsDone[other] = true;
        passes_.push_back(std::move(pass));
      }
    }
  }
  Index(HighestChannel(blocks_));
}

PassPlan PassPlan::AllAtOnce(const std::vector<uint32_t>& channels) {
  PassPlan plan;
  if (channels.empty()) return plan;
  plan.blocks_.push_back(channels);
  plan.passes_.push_back(Pass{{0}, {true}});
  plan.Index(HighestChannel(plan.blocks_));
  return plan;
}

void PassPlan::Index(uint32_t channelCount) {
  // Channels in no block keep -1, which the queries treat as not held.
  blockOf_.assign(channelCount, -1);
  for (uint32_t block = 0; block < blocks_.size(); ++block)
    for (uint32_t index : blocks_[block]) blockOf_[index] = int32_t(block);
  firstPass_.assign(blocks_.size(), 0);
  lastPass_.assign(blocks_.size(), 0);
  // Runs backwards so that the earliest pass is written last and stays; the forward loop below
  // leaves the latest in the same way.
  for (uint32_t pass = uint32_t(passes_.size()); pass-- > 0;)
    for (uint32_t block : passes_[pass].blocks) firstPass_[block] = pass;
  for (uint32_t pass = 0; pass < passes_.size(); ++pass)
    for (uint32_t block : passes_[pass].blocks) lastPass_[block] = pass;
}

// Gives the block's position within the pass, which is also its position in ownPairs, or -1 if the
// pass does not hold it.
int32_t PassPlan::PlaceInPass(uint32_t pass, int32_t block) const {
  if (pass >= passes_.size() || block < 0) return -1;
  const std::vector<uint32_t>& blocks = passes_[pass].blocks;
  const auto found = std::find(blocks.begin(), blocks.end(), uint32_t(block));
  return found == blocks.end() ? -1 : int32_t(found - blocks.begin());
}

std::vector<uint32_t> PassPlan::Channels(uint32_t pass) const {
  std::vector<uint32_t> channels;
  if (pass >= passes_.size()) return channels;
  for (uint32_t block : passes_[pass].blocks) channels.insert(channels.end(), blocks_[block].begin(), blocks_[block].end());
  // Blocks are joined in plan order, which need not be ascending across instruments.
  std::sort(channels.begin(), channels.end());
  return channels;
}

bool PassPlan::Holds(uint32_t pass, uint32_t index) const { return PlaceInPass(pass, BlockOf(index)) >= 0; }

bool PassPlan::Correlates(uint32_t pass, uint32_t one, uint32_t other) const {
  if (one == other) return false;
  const int32_t block = BlockOf(one), otherBlock = BlockOf(other);
  const int32_t place = PlaceInPass(pass, block);
  if (place < 0 || PlaceInPass(pass, otherBlock) < 0) return false;
  // Channels of different blocks always count here; two of the same block count only in the pass
  // that owns its inner pairs, so no pair is correlated twice.
  return block != otherBlock || passes_[pass].ownPairs[std::size_t(place)];
}

bool PassPlan::IsFirstPassOf(uint32_t pass, uint32_t index) const {
  const int32_t block = BlockOf(index);
  return block >= 0 && firstPass_[std::size_t(block)] == pass;
}

bool PassPlan::IsLastPassOf(uint32_t pass, uint32_t index) const {
  const int32_t block = BlockOf(index);
  return block >= 0 && lastPass_[std::size_t(block)] == pass;
}

}  // namespace crosstalk
