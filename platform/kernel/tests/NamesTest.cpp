/*
 * Checks two name mappings against exact strings: object names built from namespace, base name and
 * instance number, and Windows folders placed below a root taken from the environment.
 */
#include "platform/kernel/Names.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Names, ObjectNamesCarryTheNamespaceAndInstanceSuffix) {
  setenv("VELTRANE_NAMESPACE", "names-test", 1);
  // Instance 0 adds no suffix, while instance 2 appends its number.
  EXPECT_EQ(platform::SharedMemoryName(platform::InstanceName("qzRECbuffer", 0)), "/names-test.qzRECbuffer");
  EXPECT_EQ(platform::SharedMemoryName(platform::InstanceName("qzRECbuffer", 2)), "/names-test.qzRECbuffer2");
}

TEST(Names, FixedWindowsFoldersMapBelowTheRoot) {
  setenv("VELTRANE_ROOT", "/srv/vt", 1);
  struct Case { const char* in; const char* out; };
  // The cases cover both letter cases of the drive, a folder directly under it, and a path without
  // a drive, which comes back unchanged.
  for (const Case& c : {Case{"C:\\Veltrane\\Log\\", "/srv/vt/Log/"},
                        Case{"c:\\veltrane\\Diagnostics\\", "/srv/vt/Diagnostics/"},
                        Case{"c:\\data\\", "/srv/vt/data/"},
                        Case{"/home/u/file.tcf", "/home/u/file.tcf"}}) {
    EXPECT_EQ(platform::MapFixedFolder(c.in), c.out) << c.in;
  }
}

}  // namespace
