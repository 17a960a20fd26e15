// The simulated advert network. The network's state lives in a shared core that adverts reach
// through a weak pointer, and every timer holds weak pointers only: a destroyed network or a dropped
// advert simply finds nothing when its timer comes due. One overlay serves the whole network; a show
// counter tells a countdown timer whether the showing it belongs to is still on screen.
#include "platform/ads/AdNetwork.h"

#include <algorithm>
#include <cmath>

#include "engine/Debug.h"

namespace platform {
namespace detail {

struct AdNetworkCore : std::enable_shared_from_this<AdNetworkCore> {
  AdNetworkCore(MainLoop& l, const AdNetworkSettings& s) : loop(l), settings(s) {}

  /// answerAt < 0: after the load time.
  void Load(RewardedAd& ad, double answerAt = -1);
  void Show(RewardedAd& ad);
  void CompleteCountdown(std::uint64_t id);
  void Close();

  MainLoop& loop;
  AdNetworkSettings settings;
  bool initialized = false;
  std::string appId;

  // The overlay and the advert it shows.
  std::weak_ptr<RewardedAd> showing;
  bool visible = false;
  double endsAt = 0;
  bool rewardEarned = false;
  Reward showReward;
  std::uint64_t showId = 0;
  std::uint64_t revision = 0;
};

}  // namespace detail

namespace {

// A delay that is not a number or negative would put a timer before its request.
double SafeSeconds(double seconds, const char* name) {
  if (seconds >= 0) {  // false for NaN too
    return seconds;
  }
  engine::Debug::LogWarning(std::string("AdNetwork: ") + name + " must be zero or more; using 0.");
  return 0;
}

AdNetworkSettings Sanitized(AdNetworkSettings settings) {
  settings.loadSeconds = SafeSeconds(settings.loadSeconds, "the load time");
  settings.watchSeconds = SafeSeconds(settings.watchSeconds, "the watch time");
  return settings;
}

}  // namespace

template <typename Args>
void RewardedAd::PostEvent(AdEvent<Args> RewardedAd::*event, Args args) {
  const auto network = network_.lock();
  if (!network) {
    return;
  }
  network->loop.Post([weak = weak_from_this(), event, args = std::move(args)] {
    // Held for the whole event, so a handler may drop the last outside handle.
    if (const auto self = weak.lock()) {
      self->Fire(event, args);
    }
  });
}

RewardedAd::RewardedAd(Key, std::weak_ptr<detail::AdNetworkCore> network, std::string adUnitId)
    : network_(std::move(network)), adUnitId_(std::move(adUnitId)) {}

void RewardedAd::LoadAd(const AdRequest& /*request*/) {
  if (const auto network = network_.lock()) {
    network->Load(*this);
  } else {
    engine::Debug::LogError("RewardedAd: the advert network was shut down; the advert cannot load.");
  }
}

void RewardedAd::LoadAnsweringAt(double gameTime) {
  if (const auto network = network_.lock()) {
    network->Load(*this, gameTime);
  } else {
    engine::Debug::LogError("RewardedAd: the advert network was shut down; the advert cannot load.");
  }
}

void RewardedAd::Show() {
  if (const auto network = network_.lock()) {
    network->Show(*this);
  } else {
    engine::Debug::LogError("RewardedAd: the advert network was shut down; the advert cannot be shown.");
  }
}

void detail::AdNetworkCore::Load(RewardedAd& ad, double answerAt) {
  auto fail = [&ad](const char* message) {
    ad.PostEvent(&RewardedAd::OnAdFailedToLoad, AdErrorEventArgs{message});
  };
  if (!initialized) {
    engine::Debug::LogWarning("AdNetwork: an advert was requested before Initialize; it cannot load.");
    fail("The advert network is not initialized.");
    return;
  }
  if (ad.adUnitId_.empty()) {
    fail("The ad unit id is empty.");
    return;
  }
  if (ad.state_ == RewardedAd::State::Showing) {
    fail("The advert is being shown.");
    return;
  }
  ad.state_ = RewardedAd::State::Loading;
  const std::uint64_t generation = ++ad.loadGeneration_;
  const bool fill = settings.fill;
  ad.answerAt_ = answerAt >= 0 ? answerAt : loop.Now() + settings.loadSeconds;
  loop.PostAt(ad.answerAt_, [weak = ad.weak_from_this(), generation, fill] {
    const auto self = weak.lock();
    if (!self || self->loadGeneration_ != generation || self->state_ != RewardedAd::State::Loading) {
      return;
    }
    if (fill) {
      self->state_ = RewardedAd::State::Loaded;
      self->Fire(&RewardedAd::OnAdLoaded, AdEventArgs{});
    } else {
      self->state_ = RewardedAd::State::Failed;
      self->Fire(&RewardedAd::OnAdFailedToLoad, AdErrorEventArgs{"No fill"});
    }
  });
}

void detail::AdNetworkCore::Show(RewardedAd& ad) {
  if (ad.state_ != RewardedAd::State::Loaded) {
    ad.PostEvent(&RewardedAd::OnAdFailedToShow, AdErrorEventArgs{"The advert is not ready to be shown."});
    return;
  }
  if (visible) {
    ad.PostEvent(&RewardedAd::OnAdFailedToShow, AdErrorEventArgs{"Another advert is being shown."});
    return;
  }
  ad.state_ = RewardedAd::State::Showing;
  showing = ad.weak_from_this();
  visible = true;
  rewardEarned = false;
  endsAt = loop.Now() + settings.watchSeconds;
  showReward = settings.reward;
  const std::uint64_t id = ++showId;
  ++revision;
  ad.PostEvent(&RewardedAd::OnAdOpening, AdEventArgs{});
  loop.PostAt(endsAt, [weak = weak_from_this(), id] {
    if (const auto self = weak.lock()) {
      self->CompleteCountdown(id);
    }
  });
}

void detail::AdNetworkCore::CompleteCountdown(std::uint64_t id) {
  if (id != showId || !visible || rewardEarned) {
    return;
  }
  rewardEarned = true;
  ++revision;
  if (const auto ad = showing.lock()) {
    ad->Fire(&RewardedAd::OnUserEarnedReward, showReward);
  }
}

void detail::AdNetworkCore::Close() {
  if (!visible) {
    return;
  }
  visible = false;
  ++revision;
  // A countdown that ran out on the clock but whose timer has not been pumped yet still earns.
  const bool earnedNow = !rewardEarned && loop.Now() >= endsAt;
  if (earnedNow) {
    rewardEarned = true;
  }
  ++showId;  // the countdown of this showing is over either way
  const auto ad = showing.lock();
  showing.reset();
  if (!ad) {
    return;
  }
  ad->state_ = RewardedAd::State::Shown;
  if (earnedNow) {
    ad->PostEvent(&RewardedAd::OnUserEarnedReward, showReward);
  }
  ad->PostEvent(&RewardedAd::OnAdClosed, AdEventArgs{});
}

AdNetwork::AdNetwork(MainLoop& loop, AdNetworkSettings settings)
    : core_(std::make_shared<detail::AdNetworkCore>(loop, Sanitized(std::move(settings)))) {}

AdNetwork::~AdNetwork() = default;

void AdNetwork::Initialize(const std::string& appId,
                           std::function<void(const InitializationStatus&)> callback) {
  InitializationStatus status{true, {}};
  if (appId.empty()) {
    engine::Debug::LogError("AdNetwork: the app id is empty; the advert network is not initialized.");
    status = {false, "The app id is empty."};
  } else if (core_->initialized && appId != core_->appId) {
    engine::Debug::LogWarning("AdNetwork: already initialized with app id " + core_->appId + "; " + appId +
                              " is ignored.");
  } else {
    core_->initialized = true;
    core_->appId = appId;
  }
  core_->loop.Post(
      [weak = std::weak_ptr<detail::AdNetworkCore>(core_), callback = std::move(callback), status] {
        if (!weak.expired() && callback) {
          callback(status);
        }
      });
}

bool AdNetwork::IsInitialized() const {
  return core_->initialized;
}

std::shared_ptr<RewardedAd> AdNetwork::CreateRewardedAd(const std::string& adUnitId) {
  return std::make_shared<RewardedAd>(RewardedAd::Key{}, core_, adUnitId);
}

AdOverlayState AdNetwork::Overlay() const {
  const detail::AdNetworkCore& c = *core_;
  const double left = c.visible && !c.rewardEarned ? std::max(0.0, c.endsAt - c.loop.Now()) : 0.0;
  return AdOverlayState{c.visible, left, c.rewardEarned};
}

std::uint64_t AdNetwork::OverlayRevision() const {
  return core_->revision;
}

void AdNetwork::Close() {
  core_->Close();
}

const AdNetworkSettings& AdNetwork::Settings() const {
  return core_->settings;
}
void AdNetwork::SetSettings(const AdNetworkSettings& settings) {
  core_->settings = Sanitized(settings);
}

}  // namespace platform
