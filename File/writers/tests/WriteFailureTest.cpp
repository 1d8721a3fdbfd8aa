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
  EXPECT_EQ(file.BytesOnDisk(), 0u);
  EXPECT_EQ(file.Position(), 0u);  // what the device refused is no longer counted
  EXPECT_FALSE(file.Close());
}

TEST(DataFile, LargeAppendsGoThroughAndTheCountFollowsTheRecords) {
  TempFolder folder;
  uint64_t total = 0;
  DataFile file;
  file.SetByteCounter(&total);
  ASSERT_TRUE(file.Create(folder / "f"));
  // A lead-in whose first four bytes count the 3-byte records after it.
  file.SetRecords(0, 8, 3);
  file.CountRecordsAt(0);
  std::vector<uint8_t> big(3 * (DataFile::kBufferBytes / 3 + 1), 0xAB);
  ASSERT_TRUE(file.Append("\0\0\0\0head", 8));
  ASSERT_TRUE(file.Append("abc", 3));
  ASSERT_TRUE(file.Append(big.data(), big.size()));  // larger than the buffer: written through
  Bytes through{ReadFile(folder / "f")};
  ASSERT_EQ(through.data.size(), 11 + big.size());
  EXPECT_EQ(through.U32(0), 1 + big.size() / 3);  // the count went out before the records
  ASSERT_TRUE(file.Append("end", 3));
  EXPECT_EQ(file.Position(), 14 + big.size());
  EXPECT_EQ(total, file.Position());  // accepted bytes count before they reach the disk
  EXPECT_EQ(file.BytesOnDisk(), 11 + big.size());
  ASSERT_TRUE(file.Close());
  Bytes closed{ReadFile(folder / "f")};
  ASSERT_EQ(closed.data.size(), 14 + big.size());
  EXPECT_EQ(closed.U32(0), 2 + big.size() / 3);
  EXPECT_EQ(std::string(closed.data.begin() + 4, closed.data.begin() + 11), "headabc");
  EXPECT_EQ(std::string(closed.data.end() - 3, closed.data.end()), "end");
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
  EXPECT_FALSE(writer.Open(folder / "run"));  // the headers go out at the opening
  ASSERT_TRUE(writer.InError());
  EXPECT_NE(writer.ErrorText().find("run.nev"), std::string::npos);
  TestPacket digital(0, 1, 0, 12);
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
      // After the failure the bytes counted are exactly those the files keep.
      namespace fs = std::filesystem;
      if (writer.GetBytesWritten() != fs::file_size(base + ".ns5") + fs::file_size(base + ".nev")) code = 4;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  Bytes f{ReadFile(base + ".ns5")};
  const size_t headers = f.U32(10);
  ASSERT_EQ(headers, 314u + 66 * kChannels);
  ASSERT_EQ(f.data[headers], 1);
  EXPECT_EQ(f.U32(headers + 1), 1u);
  // The file is cut back to its last whole frame; the count names exactly those frames,
  // each as it was written.
  const uint32_t frames = f.U32(headers + 5);
  const size_t frameBytes = 2 * kChannels;
  EXPECT_EQ(frames, (kLimit - headers - 9) / frameBytes);
  EXPECT_EQ(f.data.size(), headers + 9 + frames * frameBytes);
  for (uint32_t k = 0; k < frames; k += 997)
    EXPECT_EQ(static_cast<int16_t>(f.U16(headers + 9 + k * frameBytes)), static_cast<int16_t>(k + 1));
}

}  // namespace
}  // namespace filewriters::testing
