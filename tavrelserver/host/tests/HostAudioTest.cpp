// The audio output without a sound card: the ring as the sound library's callback reads it,
// and the pause state machine over a stream the test stands in for.

#include "tavrelserver/host/tests/HostTestSupport.h"

#include "tavrelserver/host/audioOut.h"
#include "tavrelserver/host/audioStream.h"

#include <vector>

namespace {

using hosttest::Host;
using hosttest::Printed;

// A stream that counts what is done to it.
struct FakeStream {
  int initialized = 0, opened = 0, started = 0, stopped = 0, terminated = 0;
  int initializeResult = 0, openResult = 0;
};
FakeStream g_stream;
int g_streamHandle = 0;

const AudioStreamOps kFakeOps = {
    [] { return ++g_stream.initialized, g_stream.initializeResult; },
    [](void** stream) {
      ++g_stream.opened;
      if (g_stream.openResult == 0) *stream = &g_streamHandle;
      return g_stream.openResult;
    },
    [](void*) { return ++g_stream.started, 0; },
    [](void*) { return ++g_stream.stopped, 0; },
    [] { return ++g_stream.terminated, 0; },
    [](int) { return "the test's error"; },
};

class Audio : public Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    g_stream = FakeStream{};
    AudioUseStream(&kFakeOps);
    first = g_nFirstChanIndexAudio;
  }
  void TearDown() override {
    CloseAudioOut();
    AudioUseStream(nullptr);
    Host::TearDown();
  }
  // Frames (k, -k - 1) for k from `from` on, each on its own 8 kHz tick.
  void Write(int from, int count) {
    for (int k = from; k < from + count; ++k) {
      AudioOutSample(int16_t(k), int16_t(-k - 1));
      AudioOutClock(0, 0);
    }
  }
  // What one callback of `frames` frames plays: the left values (the right ones checked).
  std::vector<int> Read(unsigned long frames) {
    std::vector<int16_t> out(2 * frames, 0x7777);
    EXPECT_EQ(paCallback(nullptr, out.data(), frames, nullptr, 0, nullptr), paContinue);
    std::vector<int> left;
    for (unsigned long n = 0; n < frames; ++n) {
      if (out[2 * n] != 0 || out[2 * n + 1] != 0) {  // else silence
        EXPECT_EQ(out[2 * n + 1], -out[2 * n] - 1) << n;
      }
      left.push_back(out[2 * n]);
    }
    return left;
  }
  // Switches audio output `which` (0, 1) on or off as the configuration server does.
  void Switch(int which, bool on) {
    nspmem->chan[first + which].aoutopts = on ? qzAOUTOPT_SOURCE_A : 0;
    ProcessAudioOption(first + which, on);
  }
  static std::vector<int> Range(int from, int count) {
    std::vector<int> values;
    for (int k = from; k < from + count; ++k) values.push_back(k);
    return values;
  }

  int first = 0;
};

TEST_F(Audio, MethodsAreTakenInAnyCaseAndAnythingElseIsRefused) {
  for (const char* method : {"portaudio", "RTP", "None"}) EXPECT_EQ(InitAudioOut(method), 0) << method;
  for (const char* method : {"speaker", "", static_cast<const char*>(nullptr)})
    EXPECT_EQ(Printed([&] { EXPECT_EQ(InitAudioOut(method), 1); }), "Invalid audio format\n");
}

TEST_F(Audio, WithNoReaderTheRingFillsTo1599FramesAndDropsTheRest) {
  ASSERT_EQ(InitAudioOut("none"), 0);
  ASSERT_EQ(OpenAudioOut(), 0);
  EXPECT_EQ(g_stream.initialized, 0);
  Write(0, 1700);
  const std::vector<int> played = Read(1700);
  EXPECT_EQ(std::vector<int>(played.begin(), played.begin() + 1599), Range(0, 1599));
  EXPECT_EQ(std::vector<int>(played.begin() + 1599, played.end()), std::vector<int>(101, 1598));
}

TEST_F(Audio, AnEmptyRingRepeatsTheLastFramePlayedNeverTheWritersSlot) {
  ASSERT_EQ(InitAudioOut("none"), 0);
  ASSERT_EQ(OpenAudioOut(), 0);
  EXPECT_EQ(Read(3), std::vector<int>(3, 0));  // nothing yet: silence
  // A callback asking for more than the ring holds.
  Write(1, 10);
  std::vector<int> expected = Range(1, 10);
  expected.insert(expected.end(), 6, 10);
  EXPECT_EQ(Read(16), expected);
  EXPECT_EQ(Read(4), std::vector<int>(4, 10));
  Write(11, 1);
  EXPECT_EQ(Read(2), (std::vector<int>{11, 11}));

  // Round the ring once, so that the slot at the writer's index holds a frame from the
  // previous round; an empty ring must still repeat the newest frame, not that one.
  Write(12, 1599);
  EXPECT_EQ(Read(1599), Range(12, 1599));
  Write(2000, 2);
  EXPECT_EQ(Read(5), (std::vector<int>{2000, 2001, 2001, 2001, 2001}));
}

TEST_F(Audio, OneOutputKeepsThePlayGoingAndTheLastOneOffPausesIt) {
  ASSERT_EQ(InitAudioOut("portaudio"), 0);
  ASSERT_EQ(OpenAudioOut(), 0);
  ASSERT_EQ(OpenAudioOut(), 0);  // the device layer opens it again: the same stream
  EXPECT_EQ(g_stream.initialized, 1);
  EXPECT_EQ(g_stream.opened, 1);
  EXPECT_EQ(g_stream.started, 0);  // opened stopped

  Switch(0, true);
  EXPECT_EQ(g_stream.started, 1);
  Switch(1, true);
  EXPECT_EQ(g_stream.started, 1);
  Switch(0, false);  // the other one still plays
  EXPECT_EQ(g_stream.stopped, 0);
  Switch(1, false);
  EXPECT_EQ(g_stream.stopped, 1);
  Switch(1, false);
  EXPECT_EQ(g_stream.stopped, 1);
  ProcessAudioOption(first - 1, true);  // not an audio output
  ProcessAudioOption(first + 2, true);
  EXPECT_EQ(g_stream.started, 1);

  // Resuming starts over with an empty ring.
  Write(0, 50);
  Switch(1, true);
  EXPECT_EQ(g_stream.started, 2);
  EXPECT_EQ(Read(2), (std::vector<int>{0, 0}));
  CloseAudioOut();
  EXPECT_EQ(g_stream.terminated, 1);
}

TEST_F(Audio, OpeningAgainWhilePlayingKeepsTheRing) {
  ASSERT_EQ(InitAudioOut("portaudio"), 0);
  ASSERT_EQ(OpenAudioOut(), 0);
  Switch(0, true);
  Write(1, 20);
  EXPECT_EQ(Read(5), Range(1, 5));
  ASSERT_EQ(OpenAudioOut(), 0);
  EXPECT_EQ(Read(15), Range(6, 15));
}

TEST_F(Audio, AStreamThatCannotBeHadFailsTheOpeningWithItsText) {
  ASSERT_EQ(InitAudioOut("portaudio"), 0);
  g_stream.initializeResult = -10000;
  std::string printed = Printed([] { EXPECT_EQ(OpenAudioOut(), -10000); });
  EXPECT_NE(printed.find("Unable to initialize PortAudio\n please use '--audio' switch to disable or change audio "
                         "output device\nPortAudio: the test's error\n"),
            std::string::npos)
      << printed;

  // No output device: the open fails, the library is let go, and nothing stays half-open.
  g_stream.initializeResult = 0;
  g_stream.openResult = paDeviceUnavailable;
  printed = Printed([] { EXPECT_EQ(OpenAudioOut(), paDeviceUnavailable); });
  EXPECT_NE(printed.find("Unable to open PortAudio\n please use '--audio' switch"), std::string::npos) << printed;
  EXPECT_EQ(g_stream.terminated, 1);
  Switch(0, true);
  EXPECT_EQ(g_stream.started, 0);
  g_stream.openResult = 0;
  EXPECT_EQ(OpenAudioOut(), 0);
  EXPECT_EQ(g_stream.opened, 2);
}

}  // namespace
