/*
 * Keeps one rewarded advert in rewardedAd and carries its outcome to the game. VideoStart loads
 * the first advert, and each close event leads back to CreateAndLoadRewardedAd for the next. An
 * earned reward goes through savepoint to the controller held in game, and onReadyCheck regularly
 * passes the answer of isAdReady to that same controller. Scenes change while this component
 * survives, so the controller is looked up again at every use.
 */
#include "services/RewardAds.h"

#include <limits>
#include <string>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/ui/Button.h"
#include "foundation/NumberText.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "platform/ads/AdNetwork.h"
#include "services/BuildSettings.h"
#include "services/PrefKeys.h"

namespace rg {

engine::Ref<RewardAds> RewardAds::RA;
// Users cast it to RewardedGame each time; an empty reference and a component without that
// interface both count as no game.
engine::Ref<engine::Component> RewardAds::game;

namespace {

platform::AdNetwork* Network() {
  return platform::CurrentServices().ads;
}

}  // namespace

RewardAds::RewardAds() {
  // The name must match the one VideoStart passes to StartCoroutine.
  RegisterRoutine("onReadyCheck", &RewardAds::onReadyCheck);
}

void RewardAds::Awake() {
  if (!engine::PublishSurvivor(RA, *this)) return;  // the copy that a reload brings along
  // A missing counter starts at 1, so on a fresh store it holds 2 after the first show request.
  if (!platform::PlayerPrefs::HasKey(PrefKeys::Ads)) platform::PlayerPrefs::SetInt(PrefKeys::Ads, 1);
}

void RewardAds::Start() {
  VideoStart();
}

void RewardAds::VideoStart() {
  if (platform::AdNetwork* network = Network()) {
    network->Initialize(BuildSettings::AdAppId, [](const platform::InitializationStatus& status) {
      if (!status.ready) engine::Debug::LogWarning("Advert network not ready: " + status.message);
    });
    // Does not wait for the initialisation answer, which is only logged when the network is not
    // ready.
    CreateAndLoadRewardedAd();
  } else {
    engine::Debug::LogWarning("No advert network installed: rewarded adverts are off");
  }
  // Runs even without a network: isAdReady is then false, so the routine keeps the continue button
  // disabled.
  StartCoroutine("onReadyCheck");
}

void RewardAds::CreateAndLoadRewardedAd() {
  platform::AdNetwork* network = Network();
  if (!network) return;
  rewardedAd = network->CreateRewardedAd(BuildSettings::RewardedAdUnitId);
  // The advert's events may outlive this component (the runtime ends first): they check it is still here.
  engine::Ref<RewardAds> self(this);
  rewardedAd->OnAdLoaded += [self](platform::RewardedAd& s, const platform::AdEventArgs& a) {
    if (self) self->HandleRewardedAdLoaded(s, a);
  };
  rewardedAd->OnUserEarnedReward += [self](platform::RewardedAd& s, const platform::Reward& a) {
    if (self) self->HandleUserEarnedReward(s, a);
  };
  rewardedAd->OnAdClosed += [self](platform::RewardedAd& s, const platform::AdEventArgs& a) {
    if (self) self->HandleRewardedAdClosed(s, a);
  };
  // The three diagnostic handlers only write log lines.
  rewardedAd->OnAdFailedToLoad += [self](platform::RewardedAd& s, const platform::AdErrorEventArgs& a) {
    if (self) self->HandleRewardedAdFailedToLoad(s, a);
  };
  rewardedAd->OnAdOpening += [self](platform::RewardedAd& s, const platform::AdEventArgs& a) {
    if (self) self->HandleRewardedAdOpening(s, a);
  };
  rewardedAd->OnAdFailedToShow += [self](platform::RewardedAd& s, const platform::AdErrorEventArgs& a) {
    if (self) self->HandleRewardedAdFailedToShow(s, a);
  };
  // Loading comes last, after all handlers are attached, so that no event of this load can be
  // missed.
  rewardedAd->LoadAd(platform::AdRequest{});
}

void RewardAds::HandleRewardedAdLoaded(platform::RewardedAd&, const platform::AdEventArgs&) {
  engine::Debug::Log("HandleRewardedAdLoaded event received");
}

void RewardAds::HandleUserEarnedReward(platform::RewardedAd&, const platform::Reward& args) {
  engine::Debug::Log("HandleRewardedAdRewarded event received for " + FloatText(args.amount) + " " +
                     args.type);
  // The reward event alone continues the game. Closing the advert only loads the next one, so a
  // player who closes it without a reward gets no continuation.
  savepoint();
}

void RewardAds::HandleRewardedAdClosed(platform::RewardedAd&, const platform::AdEventArgs&) {
  engine::Debug::Log("HandleRewardedAdClosed event received");
  CreateAndLoadRewardedAd();  // drops the closed advert; the network allows that inside its handler
}

void RewardAds::HandleRewardedAdFailedToLoad(platform::RewardedAd&, const platform::AdErrorEventArgs& args) {
  engine::Debug::Log("HandleRewardedAdFailedToLoad event received with message: " + args.message);
}

void RewardAds::HandleRewardedAdOpening(platform::RewardedAd&, const platform::AdEventArgs&) {
  engine::Debug::Log("HandleRewardedAdOpening event received");
}

void RewardAds::HandleRewardedAdFailedToShow(platform::RewardedAd&, const platform::AdErrorEventArgs& args) {
  engine::Debug::Log("HandleRewardedAdFailedToShow event received with message: " + args.message);
}

void RewardAds::savepoint() {
  // A reward can come in while no game scene is loaded; there is no game to continue then.
  RewardedGame* rewarded = dynamic_cast<RewardedGame*>(game.Get());
  if (!rewarded) {
    engine::Debug::LogWarning("Reward earned without a game controller: nothing to continue");
    return;
  }
  rewarded->OnContinueGame();
}

void RewardAds::ShowRewardedVideo() {
  // Checked again at this moment, because the button's state can be up to one check interval old.
  if (isAdReady()) rewardedAd->Show();
  const int requests = platform::PlayerPrefs::GetInt(PrefKeys::Ads, 0);
  // Stops at the largest int, since adding 1 there would be signed overflow.
  platform::PlayerPrefs::SetInt(PrefKeys::Ads,
                                requests < std::numeric_limits<int>::max() ? requests + 1 : requests);
}

bool RewardAds::isAdReady() {
  // The pointer is tested first because it is null until the first advert is made, and stays so
  // without a network.
  return rewardedAd && rewardedAd->IsLoaded();
}

bool RewardAds::isAdInitialized() {
  return true;
}

void RewardAds::ShowAds() {}

engine::Routine RewardAds::onReadyCheck() {
  while (true) {
    // Only the enabled state: the end-of-game sequence shows and hides the button's object.
    if (auto* rewarded = dynamic_cast<RewardedGame*>(game.Get()))
      rewarded->ContinueButtonInteractable(isAdReady());
    // The first check comes before the first wait. If checks fall at 0, 5 and 10 seconds, an
    // advert loaded at 6 enables the button at 10.
    co_await engine::WaitForSeconds(kReadyCheckSeconds);
  }
}

}  // namespace rg
