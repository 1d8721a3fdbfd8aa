// The sound-device stream on PortAudio: stereo 16-bit at 8,000 frames per second on the
// default output device, at that device's low output latency, fed by paCallback.

#include "tavrelserver/host/audioOut.h"
#include "tavrelserver/host/audioStream.h"

namespace {

int PortAudioInitialize() { return Pa_Initialize(); }

int PortAudioOpen(void** stream) {
  const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
  const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
  if (!info) return paDeviceUnavailable;  // no sound card: an open failure, not a crash
  PaStreamParameters output{};
  output.device = device;
  output.channelCount = 2;
  output.sampleFormat = paInt16;
  output.suggestedLatency = info->defaultLowOutputLatency;
  output.hostApiSpecificStreamInfo = nullptr;
  PaStream* opened = nullptr;
  const PaError code = Pa_OpenStream(&opened, nullptr, &output, AUDIO_RATE, paFramesPerBufferUnspecified, paClipOff,
                                     paCallback, nullptr);
  if (code != paNoError) return code;
  *stream = opened;
  return 0;
}

int PortAudioStart(void* stream) { return Pa_StartStream(static_cast<PaStream*>(stream)); }
int PortAudioStop(void* stream) { return Pa_StopStream(static_cast<PaStream*>(stream)); }
int PortAudioTerminate() { return Pa_Terminate(); }
const char* PortAudioErrorText(int code) { return Pa_GetErrorText(code); }

}  // namespace

const AudioStreamOps g_portAudioStream = {PortAudioInitialize, PortAudioOpen,      PortAudioStart,
                                          PortAudioStop,       PortAudioTerminate, PortAudioErrorText};
