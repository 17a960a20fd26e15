// System services on the Linux desktop. The link opener is spawned with posix_spawnp and an argument
// vector, so the link is one argument and no shell ever reads it; a detached thread reaps the child
// so finished openers leave no zombies. Reachability reads the routing tables in /proc on each call.
#include "platform/system/SystemServices.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>

#include "engine/Debug.h"
#include "engine/PrintableText.h"
#include "platform/RegularFile.h"

// Checks links and starts a program for them, keeps the screen size, safe area and sleep timeout,
// and answers for the device identifier and the kind of network. A link passes IsAllowedLink
// before OpenURL builds the argument vector, and a launcher given in the definition takes the
// place of Spawn. The screen size and the safe area are stored apart and brought together only
// when SafeArea is called, so they may be set in either order. The identifier is settled on its
// first request and then answered from memory. The setters refuse bad values with a warning and
// leave the earlier ones standing.
extern char** environ;

namespace platform {
namespace {

constexpr const char* kDeviceIdFile = "device-id";
constexpr std::size_t kDeviceIdLength = 32;
constexpr std::size_t kMaxLoggedLink = 200;
constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT

constexpr std::array<std::string_view, 3> kAllowedSchemes = {"market", "http", "https"};
constexpr std::array<std::string_view, 4> kMobileInterfaces = {"rmnet", "ccmni", "wwan", "wwp"};

// The link as it may appear in a log line: control bytes and what is not UTF-8 escaped, long links cut.
std::string Printable(std::string_view text) {
  // The cut counts raw bytes and comes before the escaping, so the logged text can still be longer
  // than 200 characters.
  return engine::PrintableText(text.substr(0, kMaxLoggedLink)) + (text.size() > kMaxLoggedLink ? "..." : "");
}

// Capital digits fail here, so a file holding an identifier in capitals is treated as holding none
// and gets replaced.
bool IsDeviceId(std::string_view text) {
  return text.size() == kDeviceIdLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string NewDeviceId() {
  std::random_device source;
  std::string id;
  static constexpr char kDigits[] = "0123456789abcdef";
  while (id.size() < kDeviceIdLength) {
    std::uint32_t word = source();
    // Each 32-bit word gives eight digits, lowest four bits first: 0x1234abcd adds "dcba4321".
    // Four words fill the 32 digits.
    for (int i = 0; i < 8 && id.size() < kDeviceIdLength; ++i, word >>= 4) {
      id += kDigits[word & 0xf];
    }
  }
  return id;
}

bool IsMobileInterface(std::string_view name) {
  // Compares beginnings only, so "wwan0" matches "wwan" while "wlan0" matches nothing. A name
  // shorter than a prefix cannot equal it.
  return std::any_of(kMobileInterfaces.begin(), kMobileInterfaces.end(),
                     [name](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; });
}

// Adds the interfaces of the table's default routes: IPv4 lines "iface dest gateway flags … mask …"
// (hexadecimal), IPv6 lines "dest prefixlen src srclen nexthop metric refcnt use flags iface".
void DefaultRouteInterfaces(const std::filesystem::path& table, bool ipv6, std::vector<std::string>& out) {
  // A table that cannot be opened makes the reads below fail at once, so it adds nothing and
  // raises no error.
  std::ifstream in(table);
  std::string line;
  if (!ipv6) {
    std::getline(in, line);  // the IPv4 table starts with a header line
  }
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string iface, destination, prefix, flags;
    if (ipv6) {
      std::string skip;
      // The six skipped fields are the source, its length, the next hop, the metric and the two
      // counters.
      fields >> destination >> prefix >> skip >> skip >> skip >> skip >> skip >> skip >> flags >> iface;
    } else {
      std::string gateway, refcnt, use, metric, mask;
      fields >> iface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask;
      prefix = mask;
    }
    // A line with too few fields leaves the stream failed and is passed over. Loopback reaches no
    // network, so its routes do not count.
    if (!fields || iface == "lo") {
      continue;
    }
    if (destination.find_first_not_of('0') != std::string::npos) {
      continue;
    }
    // A zero destination alone is not enough: a route to 00000000 with mask 00000080 covers only
    // half the addresses. Only an all-zero mask or prefix length makes it a default route.
    if (prefix.find_first_not_of('0') != std::string::npos) {
      continue;
    }
    unsigned long bits = 0;
    try {
      bits = std::stoul(flags, nullptr, 16);
    } catch (const std::exception&) {
      continue;
    }
    // Flags "0003" parse to 3, which has the up bit and not the reject bit, so the interface is
    // added. With 0201 the route is up but rejects its traffic, and is left out. The same name may
    // be added twice, which does not change the caller's answer.
    if ((bits & kRouteUp) && !(bits & kRouteReject)) {
      out.push_back(iface);
    }
  }
}

}  // namespace

// The screen size is read from def_, not from the parameter, which has been moved from by then.
// This relies on def_ being declared before screen_ in the class.
SystemServices::SystemServices(SystemServicesDef def) : def_(std::move(def)), screen_(def_.screenSize) {
  if (screen_.width <= 0 || screen_.height <= 0) {
    engine::Debug::LogWarning("SystemServices: the screen size must be positive; using 1080x1920.");
    screen_ = {1080, 1920};
  }
}

bool SystemServices::IsAllowedLink(std::string_view url, std::string* why) {
  auto refuse = [why](std::string reason) {
    if (why) {
      *why = std::move(reason);
    }
    return false;
  };
  if (url.empty()) {
    return refuse("the link is empty");
  }
  if (url.size() > kMaxLinkLength) {
    return refuse("the link is too long");
  }
  for (char ch : url) {
    // Plain char may be signed. Without the cast a byte above 0x7f could be negative and be
    // reported as a control character.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      return refuse("the link holds control characters");
    }
    if (c == ' ') {
      return refuse("the link holds spaces");
    }
    if (c > 0x7f) {
      return refuse("the link holds characters outside ASCII");
    }
  }
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) {
    return refuse("the link has no scheme");
  }
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The whole scheme must match, so an empty one, as in "://a", is refused too. An accepted link
  // therefore starts with a letter, and the opener cannot take it for an option.
  if (std::find(kAllowedSchemes.begin(), kAllowedSchemes.end(), scheme) == kAllowedSchemes.end()) {
    return refuse("only market:, http: and https: links are opened");
  }
  const std::string_view rest = url.substr(colon + 1);
  // At least one character must follow the slashes: "//a" passes and "//" does not.
  if (rest.size() <= 2 || rest.substr(0, 2) != "//") {
    return refuse("the link has no address after its scheme");
  }
  return true;
}

bool SystemServices::OpenURL(const std::string& url) {
  std::string why;
  if (!IsAllowedLink(url, &why)) {
    // A refused link may hold any bytes and any length, hence Printable. The log lines further
    // down write the link as it is, because an accepted one is printable ASCII of bounded length.
    engine::Debug::LogWarning("Refused to open link: " + Printable(url) + " (" + why + ")");
    return false;
  }
  // The link is passed on as it was given; lowering the case of the scheme served only the
  // comparison.
  const std::vector<std::string> argv = {def_.opener, url};
  // One line either way: the link goes to the opener, or why it cannot.
  std::string failure = "no program that opens links was started for it";
  bool started = false;
  if (!def_.startsPrograms)
    failure = "a run without a desktop starts no programs";
  else
    started = def_.launcher ? def_.launcher(argv) : Spawn(argv, failure);
  if (started) {
    engine::Debug::Log("Opening link: " + url);
  } else {
    engine::Debug::LogWarning("Cannot open link: " + url + " (" + failure + ")");
  }
  return started;
}

bool SystemServices::Spawn(const std::vector<std::string>& argv, std::string& failure) const {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) {
    // The pointers lead into the caller's strings, which must stay unchanged until the spawn
    // returns. The const_cast only suits the C signature.
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions run in the child before the program starts, so the app's own descriptors are
  // untouched. Standard error is not redirected.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so rc is examined here and not errno.
  if (rc != 0) {
    if (rc == ENOENT) {
      failure = "the opener \"" + argv[0] + "\" was not found; install xdg-utils or set another opener";
    } else {
      failure = "starting \"" + argv[0] + "\" failed: " + std::strerror(rc);
    }
    return false;
  }
  // The pid is captured by value because the thread outlives this call. The exit status is
  // dropped: true means that the opener started, not that it showed the link.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

void SystemServices::SetSleepTimeout(int timeout) {
  // Lets through positive seconds, -1 and -2. Zero and anything below -2 keep the earlier timeout.
  if (timeout == 0 || timeout < kSleepSystemSetting) {
    engine::Debug::LogWarning("SystemServices: sleep timeout " + std::to_string(timeout) +
                              " is neither a number of seconds nor a sleep setting; ignored.");
    return;
  }
  sleepTimeout_ = timeout;
}

void SystemServices::SetScreenSize(PixelSize size) {
  if (size.width <= 0 || size.height <= 0) {
    engine::Debug::LogWarning("SystemServices: screen size " + std::to_string(size.width) + "x" +
                              std::to_string(size.height) + " is not positive; ignored.");
    return;
  }
  // The set safe area is left alone here. SafeArea cuts it to the new size at each call, so an
  // area cut by a smaller screen comes back whole when the screen grows again.
  screen_ = size;
}

PixelRect SystemServices::SafeArea() const {
  const PixelRect full{0, 0, static_cast<float>(screen_.width), static_cast<float>(screen_.height)};
  if (!safeArea_) {
    return full;
  }
  // Cuts by edges, not by sizes. On a 1080x1920 screen an area at y 60 with height 1900 would end
  // at 1960; its top becomes 1920 and its height 1860.
  const float x0 = std::max(safeArea_->x, 0.0f), y0 = std::max(safeArea_->y, 0.0f);
  const float x1 = std::min(safeArea_->x + safeArea_->width, full.width);
  const float y1 = std::min(safeArea_->y + safeArea_->height, full.height);
  if (x1 <= x0 || y1 <= y0) {
    return full;  // the screen shrank past the set area
  }
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

bool SystemServices::SetSafeArea(PixelRect area) {
  // The comparisons below would let an infinite width or height through, so finiteness is tested
  // first.
  const bool finite = std::isfinite(area.x) && std::isfinite(area.y) && std::isfinite(area.width) &&
                      std::isfinite(area.height);
  const bool onScreen = finite && area.width > 0 && area.height > 0 && area.x < screen_.width &&
                        area.y < screen_.height && area.x + area.width > 0 && area.y + area.height > 0;
  if (!onScreen) {
    engine::Debug::LogWarning("SystemServices: the safe area does not lie on the screen; ignored.");
    return false;
  }
  // Stored uncut, as given, since the cutting is done on reading.
  safeArea_ = area;
  return true;
}

const std::string& SystemServices::DeviceUniqueIdentifier() {
  // An empty string means not yet settled. Once filled it is not changed again, so the returned
  // reference keeps its value for as long as this object lives.
  if (!deviceId_.empty()) {
    return deviceId_;
  }
  if (def_.dataDir.empty()) {
    deviceId_ = NewDeviceId();
    return deviceId_;
  }
  const std::filesystem::path file = def_.dataDir / kDeviceIdFile;
  std::error_code ec;
  std::string why;
  // Read as a regular file only, and no more of it than an identifier and its newline: a link, a pipe
  // or a file of gigabytes at the name is no identifier.
  if (const int fd = OpenRegularFile(file, O_RDONLY, why); fd >= 0 || errno != ENOENT) {
    // Room for 32 digits, one more byte and a closing zero. The extra byte tells a longer line
    // from an identifier: 33 characters without a newline fail the length check, while 32 digits
    // with no newline at all pass.
    char text[kDeviceIdLength + 2] = {};
    const ssize_t got = fd >= 0 ? pread(fd, text, sizeof text - 1, 0) : -1;
    if (fd >= 0) close(fd);
    // A failed open or read gives an empty line, which is no identifier, so both end in the
    // warning below.
    const std::string_view line(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (IsDeviceId(line.substr(0, line.find('\n')))) {
      deviceId_ = line.substr(0, kDeviceIdLength);
      return deviceId_;
    }
    // The ENOENT exception in the condition above keeps a first run, with no file yet, free of
    // this warning.
    engine::Debug::LogWarning(
        "SystemServices: " + (fd >= 0 ? file.string() + " holds no device identifier" : why) +
        "; a new one is made.");
  }
  deviceId_ = NewDeviceId();
  // Written beside the file and renamed over it, so a crash never leaves half an identifier; the
  // temporary file is made afresh, never written through whatever stood at its name.
  const std::filesystem::path temp = file.string() + ".tmp";
  // The error is not looked at here; if the directory is still missing, making the temporary file
  // fails and kept stays false.
  std::filesystem::create_directories(def_.dataDir, ec);
  bool kept = false;
  if (const int fd = CreateFreshFile(temp, why); fd >= 0) {
    const std::string line = deviceId_ + "\n";
    kept = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // The close comes first in the expression so that it runs even after a failed or short write.
    kept = close(fd) == 0 && kept;
  }
  if (kept) {
    std::filesystem::rename(temp, file, ec);
    kept = !ec;
  }
  if (!kept) {
    std::filesystem::remove(temp, ec);
    // The identifier was set before the writing began, so this run still has one and goes on using
    // it.
    engine::Debug::LogError("SystemServices: the device identifier cannot be kept in " + file.string() +
                            "; it will change at the next start.");
  }
  return deviceId_;
}

NetworkReachability SystemServices::InternetReachability() const {
  std::vector<std::string> interfaces;
  DefaultRouteInterfaces(def_.routeTable, false, interfaces);
  DefaultRouteInterfaces(def_.ipv6RouteTable, true, interfaces);
  if (interfaces.empty()) {
    return NetworkReachability::None;
  }
  // One interface outside the mobile list is enough: eth0 with wwan0 gives LocalAreaNetwork, wwan0
  // alone gives Carrier.
  const bool local = std::any_of(interfaces.begin(), interfaces.end(),
                                 [](const std::string& name) { return !IsMobileInterface(name); });
  return local ? NetworkReachability::LocalAreaNetwork : NetworkReachability::Carrier;
}

const char* ToString(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::None:
      return "None";
    case NetworkReachability::Carrier:
      return "Carrier";
    case NetworkReachability::LocalAreaNetwork:
      return "LocalAreaNetwork";
  }
  // Reached only by a value outside the enumeration, for instance one cast from a number.
  return "None";
}

}  // namespace platform
