#pragma once
/// The advert network: a simulated network for rewarded video adverts, timed on game time.
///
/// Concepts: the network is initialised once with the app's identifier; each advert is a RewardedAd
/// made for an ad unit and owned by whoever holds its shared_ptr. An advert goes
///   Idle → Loading → Loaded → Showing → Shown, or Loading → Failed (no fill),
/// and may be loaded again from Idle, Failed or Shown. Only a loaded advert can be shown; showing
/// consumes it (IsLoaded is false from Show on).
///
/// Timing, all on the main loop's game time (MainLoop::Now, advanced by Pump):
///   - LoadAd: after settings.loadSeconds, OnAdLoaded, or OnAdFailedToLoad("No fill") when the
///     network does not fill. Loading again before that restarts the wait; only the last load answers.
///   - Show: OnAdOpening at the next Pump; the full-screen overlay appears with a countdown of
///     settings.watchSeconds. When the countdown completes the reward is earned: OnUserEarnedReward
///     fires at once and the overlay stays, showing that the reward was earned, until it is closed.
///   - Close (the overlay's close button): hides the overlay, then OnAdClosed at the next Pump.
///     Closing before the countdown completes forfeits the reward.
/// So a watched advert reports the reward before it reports being closed, and an advert closed early
/// reports only being closed. The overlay's seconds left are worked out from the loop's clock when
/// read; nothing needs updating per frame.
///
/// Events never fire inside the call that caused them; they run in a later MainLoop::Pump. An advert
/// whose last handle was dropped fires nothing more, and dropping the handle inside one of its own
/// handlers is safe (the usual "closed → load a new advert" step does it).
///
/// Use from the main loop only. The loop must outlive the network; adverts may outlive the network
/// (their requests then fail with an error logged).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainLoop.h"

namespace platform {

class RewardedAd;
namespace detail {
struct AdNetworkCore;
}

/// What the player earns by watching an advert to the end.
struct Reward {
  double amount = 0;
  std::string type;
};

struct AdNetworkSettings {
  bool fill = true;         ///< false: every load fails with "No fill"
  double loadSeconds = 2;   ///< game seconds from LoadAd to its answer
  double watchSeconds = 5;  ///< game seconds of the countdown that earns the reward
  Reward reward = {1, "coins"};
};

/// A load request. The simulated network takes no targeting, so the default request is the only one.
struct AdRequest {};
struct AdEventArgs {};
struct AdErrorEventArgs {
  std::string message;
};
struct InitializationStatus {
  bool ready = false;
  std::string message;  ///< why the network is not ready; empty when it is
};

/// What the advert overlay shows; drawn by the scene while visible.
struct AdOverlayState {
  bool visible = false;
  double secondsLeft = 0;     ///< of the countdown; 0 once the reward is earned
  bool rewardEarned = false;  ///< the countdown completed for the advert shown last
};

/// One event of an advert: handlers are called in the order they were added, once per event.
template <typename Args>
class AdEvent {
 public:
  using Handler = std::function<void(RewardedAd& sender, const Args& args)>;

  AdEvent& operator+=(Handler handler) {
    if (handler) {
      handlers_.push_back(std::move(handler));
    }
    return *this;
  }
  void Clear() { handlers_.clear(); }
  std::size_t Count() const { return handlers_.size(); }

 private:
  friend class RewardedAd;
  // Handlers run from a copy, so one may add or clear handlers of this event while it spreads.
  void Raise(RewardedAd& sender, const Args& args) const {
    const std::vector<Handler> handlers = handlers_;
    for (const Handler& h : handlers) {
      h(sender, args);
    }
  }

  std::vector<Handler> handlers_;
};

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
  struct Key {};  // only the network makes adverts

 public:
  enum class State { Idle, Loading, Loaded, Failed, Showing, Shown };

  RewardedAd(Key, std::weak_ptr<detail::AdNetworkCore> network, std::string adUnitId);

  AdEvent<AdEventArgs> OnAdLoaded;
  AdEvent<AdErrorEventArgs> OnAdFailedToLoad;
  AdEvent<AdEventArgs> OnAdOpening;
  AdEvent<AdErrorEventArgs> OnAdFailedToShow;
  AdEvent<Reward> OnUserEarnedReward;
  AdEvent<AdEventArgs> OnAdClosed;

  /// Requests an advert; the answer is OnAdLoaded or OnAdFailedToLoad (also for a network that is
  /// not initialised, an empty ad unit, or an advert being shown).
  void LoadAd(const AdRequest& request = {});
  /// True while the advert can be shown.
  bool IsLoaded() const { return state_ == State::Loaded; }
  /// While Loading: the game time its load answers at; -1 otherwise.
  double LoadAnswersAt() const { return state_ == State::Loading ? answerAt_ : -1; }
  /// Loads again, answering at game time `gameTime` (at the next Pump when that has passed) instead
  /// of after the network's load time: a replay puts the advert back where it stood.
  void LoadAnsweringAt(double gameTime);
  /// Shows a loaded advert; otherwise (or while another advert is shown) OnAdFailedToShow.
  void Show();

  State GetState() const { return state_; }
  const std::string& AdUnitId() const { return adUnitId_; }

 private:
  friend struct detail::AdNetworkCore;
  friend class AdNetwork;

  // Queues one of this advert's events for the next Pump; dropped if the advert is gone by then.
  template <typename Args>
  void PostEvent(AdEvent<Args> RewardedAd::*event, Args args);
  template <typename Args>
  void Fire(AdEvent<Args> RewardedAd::*event, const Args& args) {
    (this->*event).Raise(*this, args);
  }

  std::weak_ptr<detail::AdNetworkCore> network_;
  std::string adUnitId_;
  State state_ = State::Idle;
  std::uint64_t loadGeneration_ = 0;  // a load answers only if no later load started
  double answerAt_ = -1;
};

class AdNetwork {
 public:
  explicit AdNetwork(MainLoop& loop, AdNetworkSettings settings = {});
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  /// Initialises the network with the app's identifier; the callback runs at the next Pump. Adverts
  /// load only after this call (not after its answer). An empty identifier leaves the network
  /// uninitialised; a second call keeps the first identifier.
  void Initialize(const std::string& appId, std::function<void(const InitializationStatus&)> callback);
  bool IsInitialized() const;

  /// Makes an advert for the ad unit; returned at once, Idle until LoadAd.
  std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId);

  /// The overlay of the advert being shown.
  AdOverlayState Overlay() const;
  /// Changes when the overlay opens, earns its reward or closes (not with every tick of the countdown).
  std::uint64_t OverlayRevision() const;
  /// The overlay's close button: hides it and reports the advert closed. Does nothing when hidden.
  void Close();

  const AdNetworkSettings& Settings() const;
  /// New settings apply to loads and shows requested from now on.
  void SetSettings(const AdNetworkSettings& settings);

 private:
  std::shared_ptr<detail::AdNetworkCore> core_;
};

}  // namespace platform
