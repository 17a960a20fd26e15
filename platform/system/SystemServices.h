#pragma once
/// System services of the device: opening links, quitting, keeping the display awake, the screen and
/// its safe area, a device identifier and network reachability.
///
/// Links: only "market:", "http:" and "https:" links are opened, scheme compared case-insensitively,
/// written as scheme "://" address in printable ASCII without spaces (anything else is percent-encoded
/// in a real link). Every other text is refused with the warning "Refused to open link: …". An
/// accepted link goes to the desktop's opener ("xdg-open" unless set) as the argument vector
/// [opener, url], started with posix_spawnp, never through a shell; the opener's standard input and
/// output are /dev/null, so it cannot disturb the app's own output. The app does not wait for it.
/// Each link writes one log line: "Opening link: …" when the opener started, else "Cannot open link:
/// … (why)" (a missing opener, a launcher that started nothing, a run that starts no programs). Tests
/// give a launcher that records the argument vector.
///
/// Screen: pixels with the origin at the lower-left corner. The safe area is the whole screen until
/// one is set; a set area is kept within the screen when either changes.
///
/// Reachability: decided from the kernel's routing tables when asked (cheap, no traffic): a default
/// route through a mobile-data interface (rmnet…, ccmni…, wwan…, wwp…) is Carrier, any other default
/// route (Ethernet, Wi-Fi, …) is LocalAreaNetwork and wins over Carrier, no default route (or no
/// readable table) is None. A default route says a network is there, not that the internet answers.
///
/// Device identifier: 32 lowercase hexadecimal digits made from random bytes once and kept in the file
/// "device-id" of the data directory, so it stays the same for that directory across runs.
///
/// Use from the main loop only.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PixelSize {
  int width = 0;
  int height = 0;
};

struct PixelRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

enum class NetworkReachability { None, Carrier, LocalAreaNetwork };

/// Starts a program with the argument vector (argv[0] is the program); true when it started.
using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

struct SystemServicesDef {
  /// Where the device identifier is kept; empty: the identifier lasts for this run only.
  std::filesystem::path dataDir;
  PixelSize screenSize = {1080, 1920};
  /// The program that opens links, looked up in PATH.
  std::string opener = "xdg-open";
  /// Empty: spawn the opener. Tests record the argument vector instead.
  Launcher launcher;
  /// False in a run without a desktop of its own (headless, offscreen): no program is ever started, and
  /// an accepted link only writes its log line, that it was not opened.
  bool startsPrograms = true;
  std::filesystem::path routeTable = "/proc/net/route";
  std::filesystem::path ipv6RouteTable = "/proc/net/ipv6_route";
};

class SystemServices {
 public:
  static constexpr int kSleepNever = -1;          ///< keep the display on
  static constexpr int kSleepSystemSetting = -2;  ///< the device's own setting
  static constexpr std::size_t kMaxLinkLength = 4096;

  explicit SystemServices(SystemServicesDef def = {});

  /// Opens an allowed link with the system; false (and a log line) when refused or not started.
  bool OpenURL(const std::string& url);
  /// Whether OpenURL would accept the link; why names the reason when not.
  static bool IsAllowedLink(std::string_view url, std::string* why = nullptr);

  /// Asks the app to end; the app reads QuitRequested after the frame.
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  /// Seconds of inactivity before the display sleeps, or kSleepNever / kSleepSystemSetting. Other
  /// values (zero, below -2) are refused with a warning. The window backend applies the value.
  void SetSleepTimeout(int timeout);
  int SleepTimeout() const { return sleepTimeout_; }

  PixelSize ScreenSize() const { return screen_; }
  /// Ignored with a warning unless both sides are positive.
  void SetScreenSize(PixelSize size);
  /// The part of the screen that no notch or rounded corner covers.
  PixelRect SafeArea() const;
  /// Sets the safe area, cut to the screen. False (with a warning, nothing changed) when the area is
  /// not finite or nothing of it lies on the screen.
  bool SetSafeArea(PixelRect area);
  /// Returns to the whole screen.
  void ResetSafeArea() { safeArea_.reset(); }

  /// The identifier of this device (data directory), made on the first call.
  const std::string& DeviceUniqueIdentifier();
  NetworkReachability InternetReachability() const;

 private:
  /// Starts the opener; false with the reason in `failure` when it could not be started.
  bool Spawn(const std::vector<std::string>& argv, std::string& failure) const;

  SystemServicesDef def_;
  PixelSize screen_;
  std::optional<PixelRect> safeArea_;
  int sleepTimeout_ = kSleepSystemSetting;
  bool quitRequested_ = false;
  std::string deviceId_;
};

/// The text of a reachability value: "None", "Carrier", "LocalAreaNetwork".
const char* ToString(NetworkReachability reachability);

}  // namespace platform
