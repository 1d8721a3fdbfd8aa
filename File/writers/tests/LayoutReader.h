#pragma once
// A reader of event and continuous files written from their layout tables alone, as
// another program reading the recordings would be: every header field it needs is
// checked, every packet and frame is taken from where the layout puts it, and whatever
// does not form a whole packet or frame at the end of a file is reported, not guessed at.

#include <cstdint>
#include <string>
#include <vector>

#include "File/writers/tests/WriterTestSupport.h"

namespace filewriters::testing {

// An event-file packet: its time, its packet id and the bytes after the id.
struct EventRecord {
  uint64_t time = 0;
  uint16_t id = 0;
  std::vector<uint8_t> body;
};

struct EventFileImage {
  std::string problem;  // empty when the headers are sound
  bool v30 = false;
  uint32_t headerBytes = 0;
  uint32_t packetBytes = 0;
  std::vector<EventRecord> packets;
  size_t trailing = 0;  // bytes after the last whole packet
};

inline EventFileImage ReadEventFile(const std::string& path) {
  EventFileImage image;
  Bytes f{ReadFile(path)};
  const size_t size = f.data.size();
  if (size < 336) {
    image.problem = "shorter than the basic header";
    return image;
  }
  const std::string magic(f.data.begin(), f.data.begin() + 8);
  image.v30 = magic == "QVEVENTS";
  if (magic != "NEURALEV" && !image.v30) {
    image.problem = "no event-file tag";
    return image;
  }
  image.headerBytes = f.U32(12);
  image.packetBytes = f.U32(16);
  const uint32_t extended = f.U32(332);
  const size_t timeBytes = image.v30 ? 8 : 4;
  if (image.headerBytes != 336 + 32ull * extended || image.headerBytes > size ||
      image.packetBytes < timeBytes + 2) {
    image.problem = "header sizes do not match the file";
    return image;
  }
  for (uint32_t k = 0; k < extended; ++k) {
    const std::string tag(f.data.begin() + 336 + 32 * k, f.data.begin() + 344 + 32 * k);
    if (tag.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
      image.problem = "extended header " + std::to_string(k) + " has no tag";
      return image;
    }
  }
  size_t at = image.headerBytes;
  for (; at + image.packetBytes <= size; at += image.packetBytes) {
    EventRecord r;
    r.time = f.Get(at, timeBytes);
    r.id = f.U16(at + timeBytes);
    r.body = f.Slice(at + timeBytes + 2, image.packetBytes - timeBytes - 2);
    image.packets.push_back(std::move(r));
  }
  image.trailing = size - at;
  return image;
}

// A run of frames: a data packet of a 2.2+ file, or all frames of a 2.1 file.
struct FrameRun {
  uint64_t time = 0;
  uint32_t count = 0;       // the frame count on disk (2.1: the whole frames present)
  uint32_t framesPresent = 0;
  std::vector<int16_t> samples;  // framesPresent x channels
};

struct ContinuousFileImage {
  std::string problem;
  int version = 0;  // 21, 22, 23 or 30
  uint32_t period = 0;
  uint32_t channels = 0;
  std::vector<uint32_t> channelIds;
  std::vector<FrameRun> runs;
  size_t trailing = 0;  // bytes after the last whole frame (or packet header)
};

namespace detail {

inline void ReadFrames(const Bytes& f, size_t& at, uint32_t count, uint32_t channels, FrameRun& run) {
  const size_t frameBytes = 2ull * channels;
  const size_t whole = frameBytes ? (f.data.size() - at) / frameBytes : 0;
  run.framesPresent = static_cast<uint32_t>(whole < count ? whole : count);
  for (size_t s = 0; s < size_t{run.framesPresent} * channels; ++s, at += 2)
    run.samples.push_back(static_cast<int16_t>(f.U16(at)));
}

}  // namespace detail

inline ContinuousFileImage ReadContinuousFile(const std::string& path) {
  ContinuousFileImage image;
  Bytes f{ReadFile(path)};
  const size_t size = f.data.size();
  if (size < 32) {
    image.problem = "shorter than any header";
    return image;
  }
  const std::string magic(f.data.begin(), f.data.begin() + 8);
  size_t at = 0;
  if (magic == "NEURALSG") {
    image.version = 21;
    image.period = f.U32(24);
    image.channels = f.U32(28);
    at = 32 + 4ull * image.channels;
    if (at > size) {
      image.problem = "channel list cut short";
      return image;
    }
    for (uint32_t c = 0; c < image.channels; ++c) image.channelIds.push_back(f.U32(32 + 4 * c));
    FrameRun run;
    detail::ReadFrames(f, at, UINT32_MAX, image.channels, run);
    run.count = run.framesPresent;
    image.runs.push_back(std::move(run));
    image.trailing = size - at;
    return image;
  }
  if ((magic != "NEURALCD" && magic != "QVSMPGRP") || size < 314) {
    image.problem = "no continuous-file tag";
    return image;
  }
  image.version = f.data[8] * 10 + f.data[9];
  const bool v30 = image.version == 30;
  image.period = f.U32(286);
  image.channels = f.U32(310);
  const uint32_t headerBytes = f.U32(10);
  if (headerBytes != 314 + 66ull * image.channels || headerBytes > size) {
    image.problem = "header size does not match the channel count";
    return image;
  }
  for (uint32_t c = 0; c < image.channels; ++c) {
    const size_t h = 314 + 66ull * c;
    if (f.data[h] != 'C' || f.data[h + 1] != 'C') {
      image.problem = "channel header " + std::to_string(c) + " has no tag";
      return image;
    }
    image.channelIds.push_back(f.U16(h + 2));
  }
  const size_t packetHeader = v30 ? 13 : 9;
  for (at = headerBytes; at + packetHeader <= size;) {
    if (f.data[at] != 1) {
      image.problem = "no data packet marker at " + std::to_string(at);
      return image;
    }
    FrameRun run;
    run.time = v30 ? f.Get(at + 1, 8) : f.U32(at + 1);
    run.count = f.U32(at + packetHeader - 4);
    at += packetHeader;
    detail::ReadFrames(f, at, run.count, image.channels, run);
    const bool cutShort = run.framesPresent < run.count;
    image.runs.push_back(std::move(run));
    if (cutShort) break;
  }
  image.trailing = size - at;
  return image;
}

}  // namespace filewriters::testing
