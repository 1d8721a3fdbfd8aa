// A disk that refuses writes: the failure is detected, reported by the writer, and what
// reached the disk before it stays readable.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "File/writers/DataFile.h"
#include "File/writers/NevFile.h"
#include "File/writers/tests/WriterTestSupport.h"

namespace filewriters::testing {
namespace {

TEST(DataFile, FullDeviceFailsAtFlushAndRefusesEverythingAfter) {
  DataFile file;
  ASSERT_TRUE(file.Create("/dev/full"));
  EXPECT_TRUE(file.Append("abc", 3));  // still in the buffer
  EXPECT_FALSE(file.Flush());
  EXPECT_TRUE(file.Failed());
  EXPECT_NE(file.ErrorText().find("/dev/full"), std::string::npos);
  EXPECT_FALSE(file.Append("d", 1));
  EXPECT_EQ(file.BytesWritten(), 0u);
  EXPECT_FALSE(file.Close());
}

TEST(DataFile, LargeAppendsPatchesAndCounts) {
  TempFolder folder;
  uint64_t total = 0;
  DataFile file;
  file.SetByteCounter(&total);
  ASSERT_TRUE(file.Create(folder / "f"));
  std::vector<uint8_t> big(DataFile::kBufferBytes + 17, 0xAB);
  ASSERT_TRUE(file.Append("head", 4));
  ASSERT_TRUE(file.Append(big.data(), big.size()));  // larger than the buffer: written through
  ASSERT_TRUE(file.Append("tail", 4));
  EXPECT_EQ(file.Position(), 8 + big.size());
  ASSERT_TRUE(file.Patch(1, "EA", 2));  // a patch lands after the buffered bytes went out
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(total, 8 + big.size());
  auto bytes = ReadFile(folder / "f");
  ASSERT_EQ(bytes.size(), 8 + big.size());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "hEAd");
  EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "tail");
}

TEST(DataFile, CreateInMissingFolderFails) {
  TempFolder folder;
  DataFile file;
  EXPECT_FALSE(file.Create(folder / "missing/f"));
  EXPECT_TRUE(file.Failed());
}

TEST(WriterFailure, EventFileOnARefusingDeviceRaisesTheErrorState) {
  TempFolder folder;
  ASSERT_EQ(symlink("/dev/full", (folder / "run.nev").c_str()), 0);
  TableConfig config;
  RecorderState recorder;
  CNevFile30 writer(recorder, config);
  ASSERT_TRUE(writer.Open(folder / "run"));  // the header is still in the buffer
  TestPacket digital(0, 1, 0, 12);
  unsigned accepted = 0;
  while (!writer.InError() && accepted < 100000) accepted += writer.WriteDigital(accepted, digital) ? 1 : 0;
  ASSERT_TRUE(writer.InError());
  EXPECT_NE(writer.ErrorText().find("run.nev"), std::string::npos);
  EXPECT_EQ(writer.WriteDigital(1, digital), 0u);  // nothing more is taken
  EXPECT_EQ(writer.GetBytesWritten(), 0u);
}

// The recording runs in a child process whose file-size limit plays the full disk.
TEST(WriterFailure, FullDiskMidRecordingIsDetectedAndEarlierDataStaysReadable) {
  TempFolder folder;
  const std::string base = folder / "run";
  constexpr rlim_t kLimit = 3 << 20;  // 3 MiB: a few buffer flushes in
  constexpr unsigned kChannels = 32;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of killing us
    rlimit limit{kLimit, kLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    TableConfig config;
    RecorderState recorder;
    recorder.groupPresent[4] = recorder.groupRecorded[4] = true;
    std::vector<uint16_t> list(kChannels);
    for (unsigned c = 0; c < kChannels; ++c) list[c] = static_cast<uint16_t>(c + 1);
    config.AddGroup(1, 5, 1, list);
    int code = 3;
    {
      CNevFile23 writer(recorder, config);
      if (!writer.Open(base)) _exit(2);
      for (uint64_t t = 1; t < 200000 && !writer.InError(); ++t)
        writer.WriteContinuous(GroupPacket(t, 5, kChannels, static_cast<int16_t>(t)));
      if (writer.InError() && writer.ErrorText().find("run.ns5") != std::string::npos) code = 0;
      // Bytes counted are bytes the system took.
      if (writer.GetBytesWritten() > kLimit) code = 4;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  Bytes f{ReadFile(base + ".ns5")};
  ASSERT_EQ(f.data.size(), kLimit);
  const size_t headers = f.U32(10);
  ASSERT_EQ(headers, 314u + 66 * kChannels);
  ASSERT_EQ(f.data[headers], 1);
  EXPECT_EQ(f.U32(headers + 1), 1u);
  // The count names exactly the whole frames on disk, each as it was written.
  const uint32_t frames = f.U32(headers + 5);
  const size_t frameBytes = 2 * kChannels;
  EXPECT_EQ(frames, (kLimit - headers - 9) / frameBytes);
  for (uint32_t k = 0; k < frames; k += 997)
    EXPECT_EQ(static_cast<int16_t>(f.U16(headers + 9 + k * frameBytes)), static_cast<int16_t>(k + 1));
}

}  // namespace
}  // namespace filewriters::testing
