#pragma once
// The two audio outputs, sampled at 8 kHz into a 1,600-frame ring and played on the
// default sound device (PortAudio), sent as RTP to 127.0.0.1:5006 with RTCP sender reports
// to 5007, or not at all (`--audio`). The output pauses while both audio outputs are off.
//
// The ring has one writer (AudioOutClock, processing thread) and one reader (paCallback,
// the sound library's thread); each owns its index and the reader never passes the
// writer's. InitAudioOut, OpenAudioOut, CloseAudioOut, AudioOutSample and
// ProcessAudioOption are declared with the rest of what the core calls, in nspHost.h.

#include "tavrelserver/host/nspHost.h"

#include <portaudio.h>

#include <cstdint>

constexpr uint32_t AUDIO_RING_FRAMES = 1600;
constexpr uint32_t AUDIO_RATE = 8000;
constexpr uint32_t AUDIO_PACKET_FRAMES = 160;          // frames of one RTP packet (20 ms)
constexpr uint32_t AUDIO_REPORT_TICKS = 16000;         // an RTCP report every 2 s
constexpr uint32_t AUDIO_RTP_BYTES = 12 + 4 * AUDIO_PACKET_FRAMES;
constexpr uint32_t AUDIO_RTCP_BYTES = 52;
constexpr uint16_t AUDIO_RTP_PORT = 5006;
constexpr uint16_t AUDIO_RTCP_PORT = 5007;

// One 8 kHz tick of audio time (whole seconds and microseconds): the current pair goes
// into the ring, and every 160 ticks an RTP packet leaves (with a report every 16,000).
void AudioOutClock(uint32_t seconds, uint32_t microseconds);

// Fills `frames` interleaved 16-bit stereo frames from the ring; once the ring is empty
// the last frame taken is repeated. Returns paContinue.
int paCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
               PaStreamCallbackFlags flags, void* user);
