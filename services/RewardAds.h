#pragma once
/// The rewarded-advert component: initialises the advert client on its first frame, keeps one rewarded
/// advert loaded, keeps the game-over panel's continue button enabled only while an advert is ready
/// (checked every 5 s by the routine "onReadyCheck"), shows the advert on request and continues the
/// game when the network reports the reward. A closed advert, watched or not, is replaced by a fresh
/// load; a failed load is not retried.
///
/// The advert client (platform::AdNetwork) delivers every event on the main loop, so the handlers act
/// on them directly. The preference key "ads" counts show requests; nothing decides by it.
///
/// Creation: the first component publishes itself in RA and survives scene loads; a copy brought by a
/// later load destroys its own object, so a loaded advert stays loaded through reloads.
#include <memory>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace platform {
class RewardedAd;
struct AdEventArgs;
struct AdErrorEventArgs;
struct Reward;
}  // namespace platform

namespace rg {

/// The game that a watched advert continues, and whose continue button follows the advert's readiness.
/// The game's controller lies in the layer above, so it implements this and registers itself in its
/// Awake (RewardAds::game); a controller that was destroyed reads empty.
class RewardedGame {
 public:
  /// Continues the lost game where it ended.
  virtual void OnContinueGame() = 0;
  /// Enables or disables the continue button (only its enabled state, not its object).
  virtual void ContinueButtonInteractable(bool interactable) = 0;

 protected:
  ~RewardedGame() = default;
};

class RewardAds : public engine::Component {
 public:
  static engine::Ref<RewardAds> RA;
  /// The game controller of the loaded game scene (a RewardedGame), set by it when it wakes.
  static engine::Ref<engine::Component> game;
  /// How often, in game seconds, the continue button follows the advert's readiness.
  static constexpr float kReadyCheckSeconds = 5.0f;

  RewardAds();
  void Awake() override;
  /// Calls VideoStart.
  void Start() override;

  /// Initialises the client with the app's identifier, loads the first advert, starts "onReadyCheck".
  void VideoStart();
  /// Makes a new advert for the ad unit (dropping the old one), attaches the handlers and loads it.
  void CreateAndLoadRewardedAd();
  void HandleRewardedAdLoaded(platform::RewardedAd& sender, const platform::AdEventArgs& args);
  void HandleUserEarnedReward(platform::RewardedAd& sender, const platform::Reward& args);
  void HandleRewardedAdClosed(platform::RewardedAd& sender, const platform::AdEventArgs& args);
  void HandleRewardedAdFailedToLoad(platform::RewardedAd& sender, const platform::AdErrorEventArgs& args);
  void HandleRewardedAdOpening(platform::RewardedAd& sender, const platform::AdEventArgs& args);
  void HandleRewardedAdFailedToShow(platform::RewardedAd& sender, const platform::AdErrorEventArgs& args);
  /// Continues the game of the current game controller.
  void savepoint();
  /// Shows the advert if it is loaded; raises "ads" by 1 in every case.
  void ShowRewardedVideo();
  bool isAdReady();
  bool isAdInitialized();
  /// Does nothing (a scene button may be bound to it).
  void ShowAds();

  /// Every 5 s of game time: the continue button is enabled exactly when an advert is ready.
  engine::Routine onReadyCheck();

  /// The advert being loaded or shown; nullptr before the first (a replay reads and restores it).
  platform::RewardedAd* advert() const { return rewardedAd.get(); }

 private:
  std::shared_ptr<platform::RewardedAd> rewardedAd;
};

}  // namespace rg
