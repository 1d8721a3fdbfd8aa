#pragma once
// The sound-device stream behind one seam, so that the audio output can be tested without
// a sound card: the PortAudio form plays on the default output device; tests put in their
// own. Every operation returns 0 or the library's (negative) error code.

struct AudioStreamOps {
  int (*initialize)();
  // A stopped stereo 16-bit stream at 8,000 frames per second on the default output
  // device, fed by paCallback; no device is an error, never a crash.
  int (*open)(void** stream);
  int (*start)(void* stream);
  int (*stop)(void* stream);
  int (*terminate)();
  const char* (*errorText)(int code);
};

extern const AudioStreamOps g_portAudioStream;

// Puts `ops` behind the audio output (null: PortAudio). Only while no stream is open.
void AudioUseStream(const AudioStreamOps* ops);
