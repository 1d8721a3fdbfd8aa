// Stand-in of the audio output: the method is checked and kept; nothing is played.

#include "tavrelserver/host/nspHost.h"

#include <cstdio>
#include <cstring>

int InitAudioOut(const char* method) {
  if (method && (strcmp(method, "portaudio") == 0 || strcmp(method, "rtp") == 0 || strcmp(method, "none") == 0))
    return 0;
  printf("Invalid audio format\n");
  return 1;
}

int OpenAudioOut() { return 0; }
void CloseAudioOut() {}
void AudioOutSample(int16_t, int16_t) {}
void ProcessAudioOption(int, bool) {}
