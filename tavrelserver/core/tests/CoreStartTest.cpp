// The program's start: on a freshly mapped image it clears nothing the kernel already
// zeroed, and leaves exactly what a start that clears everything leaves.

#include "tavrelserver/core/tests/CoreTestSupport.h"

#include "tavrelserver/core/nspAinpProc.h"
#include "tavrelserver/core/nspMain.h"
#include "tavrelserver/host/playback.h"
#include "tavrelserver/tests/RecordingWriter.h"

#include <algorithm>
#include <memory>

namespace {

using coretest::Core;

// The first byte of the image where the two differ, or the image's size.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t size) {
  return size_t(std::mismatch(a, a + size, b).first - a);
}

bool DetectionsAllZero() {
  const auto* bytes = reinterpret_cast<const uint8_t*>(m_asSpikes);
  return std::all_of(bytes, bytes + sizeof m_asSpikes, [](uint8_t b) { return b == 0; });
}

// Without a file, and with a recording of 96 channels, which the playback configures for once more.
TEST_F(Core, AFreshStartLeavesWhatAStartThatClearsEverythingLeaves) {
  ASSERT_EQ(InitAudioOut("none"), 0);  // the test process plays no sound
  const std::string recording = tavreltest::WriteSignalRecording(env.folder(), 96, 1);
  for (const char* file : {static_cast<const char*>(nullptr), recording.c_str()}) {
    SCOPED_TRACE(file ? file : "no file");
    g_params.fileName = file;
    // As the program finds them: a newly mapped image and detection records never written.
    free_nspmem();
    ASSERT_EQ(init_nspmem(), 0);
    memset(static_cast<void*>(m_asSpikes), 0, sizeof m_asSpikes);
    {
      const NspFreshStart fresh;
      ASSERT_EQ(initModules(), 0);
    }
    EXPECT_FALSE(NspStartingFresh());
    auto started = std::make_unique<uint8_t[]>(sizeof(NspMemory));
    memcpy(started.get(), nspmem, sizeof(NspMemory));
    EXPECT_TRUE(DetectionsAllZero());

    // The same start over an image and detection records full of other values.
    FileShutdown();
    memset(static_cast<void*>(nspmem), 0x5A, sizeof(NspMemory));
    memset(static_cast<void*>(m_asSpikes), 0x5A, sizeof m_asSpikes);
    ASSERT_EQ(initModules(), 0);
    const auto* image = reinterpret_cast<const uint8_t*>(nspmem);
    EXPECT_EQ(FirstDifference(started.get(), image, sizeof(NspMemory)), sizeof(NspMemory));
    EXPECT_TRUE(DetectionsAllZero());
    FileShutdown();
  }
  g_params.fileName = nullptr;
}

}  // namespace
