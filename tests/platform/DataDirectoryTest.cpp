/*
 * Checks how the data directory is chosen from the environment and how the lock on it passes
 * between holders. A lock object takes the directory when it is built and gives it up when it is
 * destroyed, so the tests steer it with blocks, temporaries and, in one case, a killed child
 * process. The states checked are Held, Busy, Failed and ReadOnly, along with messages that name
 * the path concerned.
 */
#include "platform/DataDirectory.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/PlatformTestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Each row sets both variables for one pass of the loop, and the ScopedEnv pair puts the old
// values back before the next. A null xdg unsets the variable; an unset, empty or relative one
// falls back to .local/share under HOME.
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

TEST(DataDirectoryTest, LockIsHeldForItsLifeAndRefusesASecondHolder) {
  rgtest::TempDirectory dir;
  // Neither a nor b exists yet, so reaching Held shows that the lock makes the missing parents
  // too.
  const fs::path target = dir.Path() / "a" / "b" / "ringguard";
  {
    DataDirectory::Lock first(target);
    ASSERT_EQ(first.GetState(), DataDirectory::Lock::State::Held) << first.Message();
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(first.ReadOnlyReason().empty());
    // A second open of the lock file conflicts with the first even inside one process.
    DataDirectory::Lock second(target);
    EXPECT_EQ(second.GetState(), DataDirectory::Lock::State::Busy);
    EXPECT_NE(second.Message().find("another game is using the data directory " + target.string()),
              std::string::npos)
        << second.Message();
    // Both locks live in this process, so the holder named in the refusal is the test's own
    // process id.
    EXPECT_NE(second.Message().find("process " + std::to_string(getpid())), std::string::npos)
        << second.Message();
  }
  DataDirectory::Lock again(target);  // released with its holder
  EXPECT_EQ(again.GetState(), DataDirectory::Lock::State::Held) << again.Message();
}

TEST(DataDirectoryTest, LockOfAKilledHolderNeverBlocks) {
  rgtest::TempDirectory dir;
  // The child reports through this pipe once it has tried to lock, so the parent waits for that
  // moment instead of sleeping.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    DataDirectory::Lock lock(dir.Path());
    const char state = lock.GetState() == DataDirectory::Lock::State::Held ? 'h' : 'x';
    if (write(ready[1], &state, 1) != 1) _exit(3);
    // The lock object must still be alive when the signal comes: its destructor never runs, so
    // only the end of the process can release the lock.
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies before writing makes the read return 0
  // and the test fail, where it would otherwise block for good.
  close(ready[1]);
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  close(ready[0]);
  EXPECT_EQ(state, 'h');
  EXPECT_EQ(DataDirectory::Lock(dir.Path()).GetState(), DataDirectory::Lock::State::Busy);
  kill(child, SIGKILL);
  int status = 0;
  // kill only sends the signal; waiting for the child makes sure it has ended, and its descriptors
  // are closed, before the lock is tried again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(fs::exists(dir.Path() / "game.lock"));  // the file stays; its lock went with the process
  EXPECT_EQ(DataDirectory::Lock(dir.Path()).GetState(), DataDirectory::Lock::State::Held);
}

TEST(DataDirectoryTest, LockReportsPathsThatCannotBeDirectories) {
  rgtest::TempDirectory dir;
  const fs::path file = dir.Path() / "file";
  rgtest::WriteFile(file, "x");
  // Tests may run as root, so no permission tricks: a path under a regular file can never be made.
  for (const fs::path& bad : {file / "sub", file / "sub" / "deeper", file, fs::path()}) {
    DataDirectory::Lock lock(bad);
    EXPECT_EQ(lock.GetState(), DataDirectory::Lock::State::Failed) << bad;
    EXPECT_NE(lock.Message().find("data directory " + bad.string()), std::string::npos) << lock.Message();
  }
  // The failed attempts must leave the regular file in the way as it was.
  EXPECT_EQ(rgtest::ReadFile(file), "x");
}

// The lock file is the one file the game writes in place: whatever else stands at its name is refused,
// and a file with another name besides (a hard link) is locked but never emptied.
TEST(DataDirectoryTest, LockFileIsNeverALinkOrAPipeAndNeverEmptiesAnotherFile) {
  rgtest::TempDirectory elsewhere;
  const fs::path theirs = elsewhere.Path() / "theirs";
  struct Case {
    const char* what;
    void (*make)(const fs::path& lock, const fs::path& theirs);
    DataDirectory::Lock::State state;
    const char* message;
  };
  const Case cases[] = {
      {"a symbolic link", [](const fs::path& lock, const fs::path& to) { fs::create_symlink(to, lock); },
       DataDirectory::Lock::State::Failed, "game.lock is a symbolic link; remove it"},
      {"a named pipe",
       [](const fs::path& lock, const fs::path&) { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); },
       DataDirectory::Lock::State::Failed, "game.lock is a named pipe, not a regular file; remove it"},
      {"a hard link", [](const fs::path& lock, const fs::path& to) { fs::create_hard_link(to, lock); },
       DataDirectory::Lock::State::Held, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rgtest::TempDirectory dir;
    // Written again on each pass, because the file outlives the loop and a row that changed it
    // must not affect the next.
    rgtest::WriteFile(theirs, "not the game's\n");
    c.make(dir.Path() / "game.lock", theirs);
    {
      DataDirectory::Lock lock(dir.Path());
      EXPECT_EQ(lock.GetState(), c.state);
      EXPECT_NE(lock.Message().find(c.message), std::string::npos) << lock.Message();
    }
    // Read after the lock is released, so taking, holding and releasing are all covered. For the
    // hard link, game.lock and theirs are one file, so emptying or writing the lock file would
    // show here.
    EXPECT_EQ(rgtest::ReadFile(theirs), "not the game's\n");
  }
}

TEST(DataDirectoryTest, ReadOnlyDirectoryIsUsedReadOnlyAndStillLocked) {
  rgtest::ScratchMount disk;
  if (!disk.Available()) GTEST_SKIP() << disk.Error();
  const fs::path withLock = disk.Path() / "played-before";
  const fs::path withoutLock = disk.Path() / "never-played";
  // Made by hand while the disk is still writable; withLock needs no such step, as taking a lock
  // once makes the directory and leaves its lock file there.
  fs::create_directory(withoutLock);
  { DataDirectory::Lock lock(withLock); }
  ASSERT_TRUE(disk.SetReadOnly(true));

  // With no lock file and no way to make one, the directory is still usable, and the reason
  // carries the system's error text.
  DataDirectory::Lock bare(withoutLock);
  EXPECT_EQ(bare.GetState(), DataDirectory::Lock::State::ReadOnly) << bare.Message();
  EXPECT_NE(bare.ReadOnlyReason().find(withoutLock.string() + " cannot be written (Read-only file system)"),
            std::string::npos)
      << bare.ReadOnlyReason();

  DataDirectory::Lock first(withLock);
  EXPECT_EQ(first.GetState(), DataDirectory::Lock::State::ReadOnly) << first.Message();
  // first still holds the lock file left from before the remount, so a second holder is refused
  // even though nothing can be written.
  EXPECT_EQ(DataDirectory::Lock(withLock).GetState(), DataDirectory::Lock::State::Busy);
}

}  // namespace
}  // namespace platform
