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

class RewardAds : public engine::Component {
 public:
  static engine::Ref<RewardAds> RA;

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

 private:
  std::shared_ptr<platform::RewardedAd> rewardedAd;
};

}  // namespace rg
