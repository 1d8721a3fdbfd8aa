/*
 * Checks how folder paths are created, how session folders are named, and which patient
 * identifiers are refused. The tests work on real folders below the ones TestEnvironment provides,
 * and look at the disk afterwards as well as at the results.
 */
#include "platform/kernel/FolderPath.h"
#include "NexoraSim/services/SessionFolders.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace nexora {
namespace {

using platform::CreateDirectoryPath;
using platform::kFolderErrorCannotCreate;
using platform::kFolderErrorNotAFolder;
using platform::LastFolderError;

// A missing path and a plain file both give false.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
// Accepts files too, so a path expected to be absent also fails the test when a file was made
// there.
bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

class Folders : public ::testing::Test {
 protected:
  std::string Path(const std::string& rest) const { return env.folder() + "/" + rest; }
  platform::testing::TestEnvironment env;
};

// A last part with a dot counts as a file name and is left out, unless isFolder is set or a
// separator follows it. Dots further up do not matter: x.y/z.log creates x.y. Backslashes separate
// like slashes, so a\b.c\d becomes a/b.c/d, with d created because it has no dot. The result is 0
// on success and 1 on failure.
TEST_F(Folders, CreateDirectoryPathLeavesOutOneFileName) {
  struct Case {
    std::string path;
    bool isFolder;
    int result;
    std::string made;     // a folder that exists afterwards
    std::string notMade;  // a path that does not
  };
  // This plain file has to exist before the loop: the last two cases fail because it stands where
  // a folder is needed.
  std::ofstream(Path("taken")) << "a file";
  const Case cases[] = {
      {"Veltrane/Log/SpikeSortLog.log", false, 0, "Veltrane/Log", "Veltrane/Log/SpikeSortLog.log"},
      {"logs.old/day/", false, 0, "logs.old/day", ""},
      {"x.y/z.log", false, 0, "x.y", "x.y/z.log"},
      {"a\\b.c\\d", false, 0, "a/b.c/d", ""},
      {"dotted.name", true, 0, "dotted.name", ""},
      {"taken", false, 1, "", ""},
      {"taken/inner", false, 1, "", "taken/inner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CreateDirectoryPath(Path(c.path), c.isFolder), c.result);
    if (!c.made.empty()) {
      EXPECT_TRUE(IsFolder(Path(c.made)));
    }
    if (!c.notMade.empty()) {
      EXPECT_FALSE(Exists(Path(c.notMade)));
    }
    if (c.result) {
      EXPECT_EQ(LastFolderError(), kFolderErrorNotAFolder);
    }
  }
}

// With the file name left out, "name.ext" has no folder part, so it fails just as the empty path
// does.
TEST_F(Folders, PathsWithoutAFolderToCreateFail) {
  for (const char* path : {"", "name.ext"}) {
    EXPECT_EQ(CreateDirectoryPath(path, false), 1) << path;
    EXPECT_EQ(LastFolderError(), kFolderErrorCannotCreate);
  }
}

TEST_F(Folders, SessionFoldersAreNamedByPatientAndDate) {
  const SessionDate date{2024, 8, 13};
  // Month and day are padded to two digits: 8 becomes 08. The name keeps its drive letter, and
  // MapFixedFolder below gives the place on disk.
  EXPECT_EQ(SessionFolder("P7", date), "c:\\data.archives\\P7.2024.08.13");
  ASSERT_TRUE(CreateSessionFolders("P7", date));
  const std::string base = platform::MapFixedFolder("c:\\data.archives\\P7.2024.08.13");
  EXPECT_EQ(base, env.rootFolder() + "/data.archives/P7.2024.08.13");
  EXPECT_TRUE(IsFolder(base + "/Data"));
  EXPECT_TRUE(IsFolder(base + "/Documents"));
}

TEST_F(Folders, UnsafePatientIdentifiersAreRefused) {
  // Refused are the empty name, separators of both kinds, control characters and dots at the end.
  for (const char* id : {"", "..", "../../etc", "a/b", "a\\b", "P7..", "tab\there", "bell\a"}) {
    EXPECT_FALSE(platform::IsSafeNameComponent(id)) << id;
    EXPECT_FALSE(CreateSessionFolders(id, {2024, 8, 13})) << id;
  }
  // Checked after the whole loop: a refusal must come before even the common parent folder is
  // made.
  EXPECT_FALSE(Exists(env.rootFolder() + "/data.archives"));
  // Blanks, dots inside a name and letters beyond ASCII remain allowed.
  for (const char* id : {"P7", "Pat 7.b", "Ünal-3"}) EXPECT_TRUE(platform::IsSafeNameComponent(id)) << id;
}

}  // namespace
}  // namespace nexora
