/*
 * Drives SystemServices through links, quitting, sleep timeout, safe area, device identifier and
 * network reachability, with its outside world swapped for things a test controls. A definition
 * struct passes in the data directory, opener, launcher, screen size and route tables, and the
 * tests judge the result by return values, recorded launches, captured log lines and files on
 * disk. GoogleTest builds a new fixture for each test, so the directory, the launches and the log
 * start empty. Within a test they accumulate, which is why the log or launch list is cleared
 * before a step whose count matters.
 */
#include "platform/system/SystemServices.h"

#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Services.h"
#include "support/PlatformTestSupport.h"

namespace platform {
namespace {

using engine::LogLevel;
using Argv = std::vector<std::string>;
namespace fs = std::filesystem;

class SystemServicesTest : public ::testing::Test {
 protected:
  // Puts the data directory inside the temporary one and replaces program starts with a recorder
  // that reports success, so accepting a link opens nothing on the machine. The launcher captures
  // this fixture, so a service built from it must not outlive the test.
  SystemServicesDef RecordingDef() {
    return SystemServicesDef{.dataDir = dir_.Path(), .launcher = [this](const Argv& argv) {
                               launched_.push_back(argv);
                               return true;
                             }};
  }

  rgtest::TempDirectory dir_;
  std::vector<Argv> launched_;
  // Must stay declared before installed_, which holds its address: members are destroyed in
  // reverse order, so the installation ends while the sink still exists.
  CaptureSink log_;
  ScopedServices installed_{{.log = &log_}};
};

TEST_F(SystemServicesTest, OpensOnlyMarketAndWebLinksAsOneArgument) {
  SystemServices system(RecordingDef());
  const std::vector<std::string> accepted = {
      "market://details?id=com.example.game", "http://example.com",
      "HTTPS://Example.com/a/b?q=1&r=$(id);`x`",  // shell syntax is just text in one argument
  };
  // Comparing the whole argument vector proves that the link arrives unsplit and unchanged: the
  // upper-case scheme keeps its case, and the semicolon and backquotes stay inside the second
  // argument.
  for (const std::string& url : accepted) {
    launched_.clear();
    EXPECT_TRUE(system.OpenURL(url)) << url;
    ASSERT_EQ(launched_.size(), 1u) << url;
    EXPECT_EQ(launched_[0], (Argv{"xdg-open", url}));
  }

  // Covers wrong schemes, missing addresses, control characters, a space, non-ASCII bytes and text
  // before the scheme. The explicit length 21 counts the 20 characters up to the last slash plus
  // the NUL; without it the string would end before the NUL and be an ordinary link.
  const std::vector<std::string> refused = {
      "javascript:alert(1)",
      "file:///etc/passwd",
      "sh -c 'xdg-open https://example.com'",
      "",
      "ftp://example.com",
      "market:details?id=x",  // no address after the scheme
      "https://",
      "https://example.com/\nX-Injected:1",
      "https://example.com/\x7f",
      "https://example.com/\tx",
      std::string("https://example.com/\0x", 21),
      "https://example.com/a b",
      "https://ex\xc3\xa4mple.com",
      "-https://example.com",
      "https//example.com",
  };
  // Drops the last accepted launch, so that the emptiness check after the loop speaks for the
  // refused links alone.
  launched_.clear();
  for (const std::string& url : refused) {
    log_.Clear();
    EXPECT_FALSE(system.OpenURL(url)) << url;
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "Refused to open link: ")) << url;
  }
  EXPECT_TRUE(launched_.empty());
  // The refused text shows in the log without its control characters.
  log_.Clear();
  system.OpenURL("javascript:x\n\x1b[2J");
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_EQ(log_.Lines()[0].find_first_of("\n\x1b"), std::string::npos);
  // The newline appears as the four characters \x0a and the escape as \x1b, while the printable
  // [2J stays as it was. A raw newline would let a link forge a second log line.
  EXPECT_NE(log_.Lines()[0].find("javascript:x\\x0a\\x1b[2J"), std::string::npos);
}

TEST_F(SystemServicesTest, EveryLinkWritesOneLineThatSaysWhetherItOpened) {
  // A missing opener, and a launcher that starts nothing (a run without a desktop): one line that
  // says the link was not opened, and no "Opening link" beside it.
  SystemServices missing({.opener = "rg-no-such-opener-9f3e"});
  // Needs no opener of its own, since a launcher that returns false already counts as a failed
  // start.
  SystemServices refusing({.launcher = [](const Argv&) { return false; }});
  // A run that starts no programs (headless, offscreen): even an opener that would start is not asked.
  int asked = 0;
  // Both the opener and the launcher would succeed here, so a refusal can come only from
  // startsPrograms, and the counter shows that the launcher was not even called.
  SystemServices desktopless({.opener = "true",
                              .launcher =
                                  [&asked](const Argv&) {
                                    ++asked;
                                    return true;
                                  },
                              .startsPrograms = false});
  for (SystemServices* system : {&missing, &refusing, &desktopless}) {
    log_.Clear();
    EXPECT_FALSE(system->OpenURL("https://example.com"));
    ASSERT_EQ(log_.Lines().size(), 1u);
    // The open parenthesis after the link begins the reason, which differs between the three
    // services; two of the reasons are checked below.
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "Cannot open link: https://example.com ("));
  }
  EXPECT_EQ(asked, 0);
  log_.Clear();
  missing.OpenURL("https://example.com");
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "rg-no-such-opener-9f3e\" was not found"));
  log_.Clear();
  desktopless.OpenURL("https://example.com");
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "(a run without a desktop starts no programs)"));

  // A real spawn through PATH: "true" takes the link as an argument and exits.
  SystemServices real({.opener = "true"});
  log_.Clear();
  EXPECT_TRUE(real.OpenURL("https://example.com"));
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "Opening link: https://example.com"));
}

TEST_F(SystemServicesTest, QuitAndSleepTimeoutAreKeptForTheApp) {
  SystemServices system(RecordingDef());
  EXPECT_FALSE(system.QuitRequested());
  system.Quit();
  EXPECT_TRUE(system.QuitRequested());

  EXPECT_EQ(system.SleepTimeout(), SystemServices::kSleepSystemSetting);
  system.SetSleepTimeout(SystemServices::kSleepNever);
  EXPECT_EQ(system.SleepTimeout(), -1);
  system.SetSleepTimeout(30);
  EXPECT_EQ(system.SleepTimeout(), 30);
  // Zero and -3 are ignored rather than clamped, so the 30 set before survives. Being negative is
  // not itself the ground for refusal, as kSleepNever is -1.
  for (int bad : {0, -3}) {
    system.SetSleepTimeout(bad);
    EXPECT_EQ(system.SleepTimeout(), 30) << bad;
  }
}

TEST_F(SystemServicesTest, SafeAreaIsTheWholeScreenUntilSetAndStaysOnScreen) {
  SystemServices system({.screenSize = {1080, 1920}});
  auto expectRect = [](PixelRect r, PixelRect want) {
    EXPECT_FLOAT_EQ(r.x, want.x);
    EXPECT_FLOAT_EQ(r.y, want.y);
    EXPECT_FLOAT_EQ(r.width, want.width);
    EXPECT_FLOAT_EQ(r.height, want.height);
  };
  expectRect(system.SafeArea(), {0, 0, 1080, 1920});

  ASSERT_TRUE(system.SetSafeArea({0, 0, 1080, 1800}));  // a notch at the top
  expectRect(system.SafeArea(), {0, 0, 1080, 1800});
  // The rectangle spans x from -10 to 1990 and is cut to 0 to 1080. Its y range of 50 to 1850
  // already fits in 1920, so the height stays 1800.
  ASSERT_TRUE(system.SetSafeArea({-10, 50, 2000, 1800}));  // cut to the screen
  expectRect(system.SafeArea(), {0, 50, 1080, 1800});

  // One lies wholly right of the screen, one has no width, and one has a NaN width, for which
  // every ordered comparison is false. A refused rectangle leaves the previous area in force.
  for (PixelRect bad : {PixelRect{2000, 0, 10, 10}, PixelRect{0, 0, 0, 100}, PixelRect{0, 0, NAN, 100}}) {
    EXPECT_FALSE(system.SetSafeArea(bad));
  }
  expectRect(system.SafeArea(), {0, 50, 1080, 1800});

  system.SetScreenSize({720, 1280});
  EXPECT_EQ(system.ScreenSize().width, 720);
  // The area kept from before ended at y 1850; the new screen ends at 1280, which leaves 1280 - 50
  // = 1230 of height.
  expectRect(system.SafeArea(), {0, 50, 720, 1230});
  // A size with a zero side is ignored as a whole, so the later reset yields 720 by 1280.
  system.SetScreenSize({0, 1280});
  EXPECT_EQ(system.ScreenSize().width, 720);
  system.ResetSafeArea();
  expectRect(system.SafeArea(), {0, 0, 720, 1280});
}

TEST_F(SystemServicesTest, DeviceIdentifierIsStablePerDataDirectory) {
  std::string first;
  {
    SystemServices system(RecordingDef());
    first = system.DeviceUniqueIdentifier();
  }
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  // A second service object shares no memory with the first, so an equal identifier must have come
  // from the data directory.
  EXPECT_EQ(SystemServices(RecordingDef()).DeviceUniqueIdentifier(), first);

  rgtest::TempDirectory other;
  EXPECT_NE(SystemServices({.dataDir = other.Path()}).DeviceUniqueIdentifier(), first);

  rgtest::WriteFile(dir_.Path() / "device-id", "not an id\n");
  const std::string replaced = SystemServices(RecordingDef()).DeviceUniqueIdentifier();
  EXPECT_NE(replaced, first);
  EXPECT_EQ(replaced.size(), 32u);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "holds no device identifier"));
  // Asking again shows that the replacement was written back, not just returned once.
  EXPECT_EQ(SystemServices(RecordingDef()).DeviceUniqueIdentifier(), replaced);

  // A link, a pipe or a sparse file of gigabytes at either name is no identifier: a new one is made
  // and kept in a file of its own, without waiting on a pipe, reading the gigabytes or writing through a
  // link.
  rgtest::TempDirectory elsewhere;
  const std::filesystem::path theirs = elsewhere.Path() / "theirs";
  // The link's target holds a well-formed identifier, so its content gives no cause for refusal,
  // and any write through the link would show as a change here.
  rgtest::WriteFile(theirs, replaced + "\n");
  for (const char* name : {"device-id", "device-id.tmp"}) {
    for (const char* kind : {"link", "pipe", "sparse"}) {
      SCOPED_TRACE(std::string("a ") + kind + " at " + name);
      // Removes the regular file left by the previous round. This frees the name for the next
      // obstacle, and in the device-id.tmp rounds it forces a new identifier to be made, so that
      // the write meets the obstacle.
      std::filesystem::remove(dir_.Path() / "device-id");
      const std::filesystem::path at = dir_.Path() / name;
      if (kind == std::string("link")) std::filesystem::create_symlink(theirs, at);
      if (kind == std::string("pipe")) {
        ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
      }
      if (kind == std::string("sparse")) {
        rgtest::WriteFile(at, "");
        // Sets a length of 20 GiB without writing data, so the file takes almost no disk space.
        std::filesystem::resize_file(at, 20ull << 30);
      }
      const std::string made = SystemServices(RecordingDef()).DeviceUniqueIdentifier();
      EXPECT_EQ(made.size(), 32u);
      EXPECT_EQ(SystemServices(RecordingDef()).DeviceUniqueIdentifier(), made);
      // symlink_status looks at the name itself; a plain status would follow a link to the regular
      // file elsewhere and pass.
      EXPECT_TRUE(
          std::filesystem::is_regular_file(std::filesystem::symlink_status(dir_.Path() / "device-id")));
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir_.Path() / "device-id.tmp")));
      EXPECT_EQ(rgtest::ReadFile(theirs), replaced + "\n");
    }
  }
}

TEST_F(SystemServicesTest, ReachabilityComesFromTheDefaultRoutes) {
  const std::string header =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  // Builds a row in the layout of Linux's IPv4 route table, with hexadecimal fields. A default
  // route has zero destination and mask, and flag bit 1 means the route is up: 0003 is up with a
  // gateway, 0002 has a gateway but is down.
  auto v4 = [](const std::string& iface, const std::string& dest, const std::string& flags,
               const std::string& mask) {
    return iface + "\t" + dest + "\t0102A8C0\t" + flags + "\t0\t0\t100\t" + mask + "\t0\t0\t0\n";
  };
  // The IPv6 table has no header line and puts flags and interface last. Zero destination with
  // prefix length 00 is the default route; 00000003 has the up bit, 00200200 lacks it.
  auto v6 = [](const std::string& iface, const std::string& flags) {
    return std::string(32, '0') + " 00 " + std::string(32, '0') +
           " 00 fe800000000000000000000000000001 00000400 " + "00000001 00000000 " + flags + " " + iface +
           "\n";
  };
  struct Case {
    const char* name;
    std::string ipv4;
    std::string ipv6;
    NetworkReachability expected;
  };
  const std::vector<Case> cases = {
      {"ethernet default", header + v4("eth0", "00000000", "0003", "00000000"), "",
       NetworkReachability::LocalAreaNetwork},
      {"mobile default", header + v4("rmnet0", "00000000", "0003", "00000000"), "",
       NetworkReachability::Carrier},
      {"wi-fi wins over mobile",
       header + v4("rmnet0", "00000000", "0003", "00000000") + v4("wlan0", "00000000", "0003", "00000000"),
       "", NetworkReachability::LocalAreaNetwork},
      {"only a subnet route", header + v4("eth0", "0002A8C0", "0001", "00FFFFFF"), "",
       NetworkReachability::None},
      {"default route down", header + v4("eth0", "00000000", "0002", "00000000"), "",
       NetworkReachability::None},
      {"ipv6 default", header, v6("wlan0", "00000003"), NetworkReachability::LocalAreaNetwork},
      {"ipv6 reject on lo", header, v6("lo", "00200200"), NetworkReachability::None},
      {"garbage", "\x01\x02 zz\n\n", "short line\n", NetworkReachability::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tables are rewritten for each case, even when empty, so no route from the previous case
    // remains.
    rgtest::WriteFile(dir_.Path() / "route", c.ipv4);
    rgtest::WriteFile(dir_.Path() / "ipv6_route", c.ipv6);
    SystemServices system(
        {.routeTable = dir_.Path() / "route", .ipv6RouteTable = dir_.Path() / "ipv6_route"});
    // Comparing the names rather than the enum values makes a failure print readable text.
    EXPECT_STREQ(ToString(system.InternetReachability()), ToString(c.expected));
  }
  SystemServices unreadable(
      {.routeTable = dir_.Path() / "missing", .ipv6RouteTable = dir_.Path() / "missing6"});
  EXPECT_EQ(unreadable.InternetReachability(), NetworkReachability::None);
}

}  // namespace
}  // namespace platform
