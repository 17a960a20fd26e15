#include "platform/DataDirectory.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "PlatformTestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(DataDirectoryTest, DefaultFollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/xdg", "/home/p", "/data/xdg/ringguard"},
      {nullptr, "/home/p", "/home/p/.local/share/ringguard"},
      {"", "/home/p", "/home/p/.local/share/ringguard"},
      {"relative/dir", "/home/p", "/home/p/.local/share/ringguard"},  // XDG paths must be absolute
  };
  for (const Case& c : cases) {
    rgtest::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    rgtest::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DataDirectory::Default(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(DataDirectoryTest, EnsureWritableCreatesParentsAndLeavesNoProbe) {
  rgtest::TempDirectory dir;
  const fs::path target = dir.Path() / "a" / "b" / "ringguard";
  std::string error;
  ASSERT_TRUE(DataDirectory::EnsureWritable(target, error)) << error;
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_TRUE(DataDirectory::EnsureWritable(target, error)) << "an existing directory is fine";
}

TEST(DataDirectoryTest, EnsureWritableReportsPathsThatCannotBeDirectories) {
  rgtest::TempDirectory dir;
  const fs::path file = dir.Path() / "file";
  rgtest::WriteFile(file, "x");
  // Tests may run as root, so no permission tricks: a path under a regular file can never be made.
  for (const fs::path& bad : {file / "sub", file / "sub" / "deeper", file, fs::path()}) {
    std::string error;
    EXPECT_FALSE(DataDirectory::EnsureWritable(bad, error)) << bad;
    EXPECT_NE(error.find("data directory " + bad.string()), std::string::npos) << error;
  }
  EXPECT_EQ(rgtest::ReadFile(file), "x");
}

}  // namespace
}  // namespace platform
