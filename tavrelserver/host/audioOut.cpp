// Audio output: the 8 kHz ring, the sound-device stream, and RTP/RTCP on the local host.

#include "tavrelserver/host/audioOut.h"

#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/host/audioStream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <strings.h>

namespace {

enum AudioMethod { kAudioNone = 0, kAudioRtp = 1, kAudioPortAudio = 2 };

constexpr int kSendBufferBytes = 30000;
constexpr uint32_t kOctetsPerPacket = 4 * AUDIO_PACKET_FRAMES;
constexpr size_t kNameBytes = 14;  // the CNAME item's text, zero-filled

int m_audioOut = kAudioPortAudio;
uint16_t m_nLeft = 0;
uint16_t m_nRight = 0;

// Frames: left in the low 16 bits, right in the high 16 bits. The writer fills the slot at
// the head and publishes it by advancing the head; the tail is the slot the reader took last.
uint32_t m_vnBuf[AUDIO_RING_FRAMES];
std::atomic<uint32_t> m_AudioIdxHead{0};
std::atomic<uint32_t> m_AudioIdxTail{AUDIO_RING_FRAMES - 1};
uint32_t m_lastFrame = 0;  // the reader's: repeated while the ring is empty
uint32_t m_AudioClock = 0;
bool m_bPaused = true;

const AudioStreamOps* m_streamOps = &g_portAudioStream;
void* m_paStream = nullptr;

int m_AudioOutSocket = -1;
sockaddr_in m_AudioOutBroadcastAddressRtp{};
sockaddr_in m_AudioOutBroadcastAddressRtcp{};
uint16_t m_seq = 0;
uint32_t m_ts = 0;
uint32_t m_sentPacket = 0;
uint32_t m_sentOctet = 0;
uint32_t m_ssrc = 0;
uint8_t m_isAudioSamples[AUDIO_RTP_BYTES];
uint8_t m_isSrSdes[AUDIO_RTCP_BYTES];

uint32_t NextSlot(uint32_t slot) { return slot + 1 == AUDIO_RING_FRAMES ? 0 : slot + 1; }

// Only while no stream plays: the reader owns the tail while it runs.
void ResetRing() {
  m_AudioIdxHead.store(0, std::memory_order_relaxed);
  m_AudioIdxTail.store(AUDIO_RING_FRAMES - 1, std::memory_order_relaxed);
  m_lastFrame = 0;
}

bool StreamPlaying() { return m_paStream && !m_bPaused; }

void PutU16(uint8_t* at, uint16_t value) {
  const uint16_t net = htons(value);
  memcpy(at, &net, 2);
}
void PutU32(uint8_t* at, uint32_t value) {
  const uint32_t net = htonl(value);
  memcpy(at, &net, 4);
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A different stream source in every run, so that two servers on one host never collide.
uint32_t DrawSsrc() {
  std::random_device device;
  return uint32_t(device());
}

// The fixed part of the report: sender-report header, source description with the CNAME.
void BuildReport() {
  memset(m_isSrSdes, 0, sizeof m_isSrSdes);
  m_isSrSdes[0] = 0x80;
  m_isSrSdes[1] = 200;
  PutU16(m_isSrSdes + 2, 6);
  memcpy(m_isSrSdes + 4, &m_ssrc, 4);  // the same bytes as in the RTP packets
  m_isSrSdes[28] = 0x81;
  m_isSrSdes[29] = 202;
  PutU16(m_isSrSdes + 30, 5);
  memcpy(m_isSrSdes + 32, &m_ssrc, 4);
  m_isSrSdes[36] = 1;  // CNAME
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
  const size_t length = std::min(strnlen(name, sizeof name), kNameBytes);
  m_isSrSdes[37] = uint8_t(length);
  memcpy(m_isSrSdes + 38, name, length);
}

bool SetUpSocket(int s) {
  const sockaddr_in local = Loopback(0);
  const int on = 1;
  const int sendBuffer = kSendBufferBytes;
  const int flags = fcntl(s, F_GETFL);
  return bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
         setsockopt(s, SOL_SOCKET, SO_DONTROUTE, &on, sizeof on) == 0 &&
         setsockopt(s, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) == 0 && flags >= 0 &&
         fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

void PrintSocketOptions(int s) {
  int sendBuffer = 0, broadcast = 0, noRoute = 0;
  socklen_t length = sizeof sendBuffer;
  getsockopt(s, SOL_SOCKET, SO_SNDBUF, &sendBuffer, &length);
  length = sizeof broadcast;
  getsockopt(s, SOL_SOCKET, SO_BROADCAST, &broadcast, &length);
  length = sizeof noRoute;
  getsockopt(s, SOL_SOCKET, SO_DONTROUTE, &noRoute, &length);
  printf("done, snd=%i, bcast=%i, nrout=%i\n", sendBuffer, broadcast, noRoute);
}

int OpenAudioOutRtp() {
  m_seq = 0;
  m_ts = 0;
  m_sentPacket = 0;
  m_sentOctet = 0;
  if (m_AudioOutSocket >= 0) return 0;
  printf("initializing audio network : ");
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0 || !SetUpSocket(s)) {
    printf("FAILED!\n");
    if (s >= 0) close(s);  // a half-made socket is never taken for an open one
    return -1;
  }
  m_AudioOutSocket = s;
  PrintSocketOptions(s);
  m_AudioOutBroadcastAddressRtp = Loopback(AUDIO_RTP_PORT);
  m_AudioOutBroadcastAddressRtcp = Loopback(AUDIO_RTCP_PORT);
  memset(m_isAudioSamples, 0, sizeof m_isAudioSamples);
  m_isAudioSamples[0] = 0x80;
  m_isAudioSamples[1] = 96;
  m_ssrc = DrawSsrc();
  memcpy(m_isAudioSamples + 8, &m_ssrc, 4);
  BuildReport();
  return 0;
}

int OpenAudioOutPortAudio() {
  if (m_paStream) return 0;
  int code = m_streamOps->initialize();
  if (code != 0) {
    printf("Unable to initialize PortAudio\n please use '--audio' switch to disable or change audio output device\n");
    printf("PortAudio: %s\n", m_streamOps->errorText(code));
    return code;
  }
  code = m_streamOps->open(&m_paStream);
  if (code != 0) {
    printf("Unable to open PortAudio\n please use '--audio' switch to disable or change audio output device\n");
    printf("PortAudio: %s\n", m_streamOps->errorText(code));
    m_streamOps->terminate();
    m_paStream = nullptr;
    return code;
  }
  return 0;
}

void SendTo(const uint8_t* bytes, size_t length, const sockaddr_in& to) {
  // Non-blocking: a datagram the socket cannot take now is dropped, never waited for.
  sendto(m_AudioOutSocket, bytes, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void SendReport(uint32_t seconds, uint32_t microseconds) {
  PutU32(m_isSrSdes + 8, seconds);
  PutU32(m_isSrSdes + 12, microseconds);  // microseconds, as the receivers of this server expect
  PutU32(m_isSrSdes + 16, m_ts);
  PutU32(m_isSrSdes + 20, m_sentPacket);
  PutU32(m_isSrSdes + 24, m_sentOctet);
  SendTo(m_isSrSdes, sizeof m_isSrSdes, m_AudioOutBroadcastAddressRtcp);
}

// The frames since the last packet; after a resume fewer are fresh, and the rest is silence.
void SendPacket(uint32_t seconds, uint32_t microseconds) {
  const uint32_t fresh = m_AudioIdxHead.load(std::memory_order_relaxed);
  for (uint32_t k = 0; k < AUDIO_PACKET_FRAMES; ++k) {
    const uint32_t frame = k < fresh ? m_vnBuf[k] : 0;
    PutU16(m_isAudioSamples + 12 + 4 * k, uint16_t(frame & 0xFFFF));
    PutU16(m_isAudioSamples + 14 + 4 * k, uint16_t(frame >> 16));
  }
  m_AudioIdxHead.store(0, std::memory_order_relaxed);
  ++m_seq;
  m_ts += AUDIO_PACKET_FRAMES;
  PutU16(m_isAudioSamples + 2, m_seq);
  PutU32(m_isAudioSamples + 4, m_ts);
  SendTo(m_isAudioSamples, sizeof m_isAudioSamples, m_AudioOutBroadcastAddressRtp);
  ++m_sentPacket;
  m_sentOctet += kOctetsPerPacket;
  if (m_AudioClock % AUDIO_REPORT_TICKS == 0) SendReport(seconds, microseconds);
}

}  // namespace

void AudioUseStream(const AudioStreamOps* ops) { m_streamOps = ops ? ops : &g_portAudioStream; }

int InitAudioOut(const char* method) {
  static const struct {
    const char* text;
    AudioMethod method;
  } kMethods[] = {{"portaudio", kAudioPortAudio}, {"rtp", kAudioRtp}, {"none", kAudioNone}};
  for (const auto& m : kMethods)
    if (method && strcasecmp(method, m.text) == 0) {
      m_audioOut = m.method;
      return 0;
    }
  printf("Invalid audio format\n");
  return 1;
}

int OpenAudioOut() {
  // Opened again by every DeviceInit: a playing stream keeps its ring.
  if (!StreamPlaying()) ResetRing();
  m_AudioClock = 0;
  switch (m_audioOut) {
    case kAudioPortAudio: return OpenAudioOutPortAudio();
    case kAudioRtp: return OpenAudioOutRtp();
    case kAudioNone: return 0;
    default: return -1;
  }
}

void CloseAudioOut() {
  if (m_AudioOutSocket >= 0) {
    shutdown(m_AudioOutSocket, SHUT_RDWR);
    close(m_AudioOutSocket);
    m_AudioOutSocket = -1;
  }
  if (m_paStream) {
    m_streamOps->terminate();  // closes the stream, playing or not
    m_paStream = nullptr;
  }
  m_bPaused = true;  // nothing plays until an audio output is switched on again
}

void AudioOutSample(int16_t left, int16_t right) {
  m_nLeft = uint16_t(left);
  m_nRight = uint16_t(right);
}

void AudioOutClock(uint32_t seconds, uint32_t microseconds) {
  const uint32_t head = m_AudioIdxHead.load(std::memory_order_relaxed);
  if (head != m_AudioIdxTail.load(std::memory_order_acquire)) {  // else full: the pair is dropped
    m_vnBuf[head] = uint32_t(m_nLeft) | uint32_t(m_nRight) << 16;
    m_AudioIdxHead.store(NextSlot(head), std::memory_order_release);
  }
  ++m_AudioClock;
  if (m_AudioOutSocket >= 0 && !m_bPaused && m_AudioClock % AUDIO_PACKET_FRAMES == 0)
    SendPacket(seconds, microseconds);
  if (m_AudioClock == AUDIO_REPORT_TICKS) m_AudioClock = 0;
}

int paCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
               PaStreamCallbackFlags, void*) {
  auto* out = static_cast<int16_t*>(output);
  const uint32_t head = m_AudioIdxHead.load(std::memory_order_acquire);
  uint32_t tail = m_AudioIdxTail.load(std::memory_order_relaxed);
  uint32_t frame = m_lastFrame;
  for (unsigned long n = 0; n < frames; ++n) {
    const uint32_t next = NextSlot(tail);
    if (next != head) {  // else empty: the slot at the head is the writer's
      frame = m_vnBuf[next];
      tail = next;
    }
    out[2 * n] = int16_t(uint16_t(frame & 0xFFFF));
    out[2 * n + 1] = int16_t(uint16_t(frame >> 16));
  }
  m_lastFrame = frame;
  m_AudioIdxTail.store(tail, std::memory_order_release);
  return paContinue;
}

void ProcessAudioOption(int chanIndex, bool enabled) {
  const int first = g_nFirstChanIndexAudio;
  if (chanIndex != first && chanIndex != first + 1) return;
  if (enabled) {
    if (!m_bPaused) return;
    m_bPaused = false;
    ResetRing();
    if (m_paStream) m_streamOps->start(m_paStream);
    return;
  }
  const int other = chanIndex == first ? first + 1 : first;
  const bool paused = other < 0 || other >= NSP_CHANS || nspmem->chan[other].aoutopts == 0;
  if (paused == m_bPaused) return;
  m_bPaused = paused;
  if (paused) {
    if (m_paStream) m_streamOps->stop(m_paStream);
  } else {
    ResetRing();
    if (m_paStream) m_streamOps->start(m_paStream);
  }
}
