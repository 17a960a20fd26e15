/*
 * Checks that rewarded adverts load, show, pay out and close in the right order, with events
 * delivered by a pumped main loop rather than inside the call that caused them. The fixture owns
 * the loop, a game clock, one network and a journal. Handlers attached to each advert append a
 * line to the journal, and tests compare the whole list, so an extra, missing or misordered event
 * fails. A test sets up the network first, then creates an advert, and advances the clock to let
 * loads, watch time and callbacks happen.
 */
#include "platform/ads/AdNetwork.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Services.h"

namespace platform {
namespace {

using Journal = std::vector<std::string>;

class AdNetworkTest : public ::testing::Test {
 protected:
  // Must run before Advert() or LoadedAdvert(), which dereference network_. Tests that check
  // initialization itself build the network by hand instead.
  void SetUpNetwork(const AdNetworkSettings& settings = {}) {
    network_ = std::make_unique<AdNetwork>(loop_, settings);
    network_->Initialize("app-id", nullptr);
  }

  /// A new advert whose every event is written to the journal.
  std::shared_ptr<RewardedAd> Advert(const std::string& label = "ad") {
    auto ad = network_->CreateRewardedAd("unit-id");
    // The label is captured by copy because the parameter may refer to a temporary that is gone
    // when the event fires. Capturing this is what lets handlers reach the journal.
    ad->OnAdLoaded +=
        [this, label](RewardedAd&, const AdEventArgs&) { journal_.push_back(label + " loaded"); };
    ad->OnAdFailedToLoad += [this, label](RewardedAd&, const AdErrorEventArgs& e) {
      journal_.push_back(label + " failed to load: " + e.message);
    };
    ad->OnAdOpening +=
        [this, label](RewardedAd&, const AdEventArgs&) { journal_.push_back(label + " opening"); };
    ad->OnAdFailedToShow += [this, label](RewardedAd&, const AdErrorEventArgs& e) {
      journal_.push_back(label + " failed to show: " + e.message);
    };
    ad->OnUserEarnedReward += [this, label](RewardedAd&, const Reward& r) {
      // The text is compared exactly: an amount of 10 and the type "gems" give "ad reward 10
      // gems".
      std::ostringstream text;
      text << label << " reward " << r.amount << " " << r.type;
      journal_.push_back(text.str());
    };
    ad->OnAdClosed +=
        [this, label](RewardedAd&, const AdEventArgs&) { journal_.push_back(label + " closed"); };
    return ad;
  }

  /// Plays frames of 1/60 s until game time has advanced by seconds.
  void Advance(double seconds) {
    const double end = time_ + seconds;
    // The tolerance stops rounding error in the summed frames from adding a sliver of a frame at
    // the end. The last step is cut to land on end: 0.04 s from zero pumps at about 0.0167, 0.0333
    // and 0.04.
    while (time_ < end - 1e-9) {
      loop_.Pump(time_ = std::min(end, time_ + 1.0 / 60));
    }
  }
  void Frame() { Advance(1.0 / 60); }

  std::shared_ptr<RewardedAd> LoadedAdvert() {
    auto ad = Advert();
    ad->LoadAd();
    // Long enough only for load delays below about 2.1 s; a test with a longer loadSeconds must
    // load its advert itself.
    Advance(2.1);
    // An ASSERT macro cannot be used here, since it returns without a value and this function
    // returns the advert.
    EXPECT_TRUE(ad->IsLoaded());
    // Drops earlier lines, including those of other adverts, so expectations start from the show.
    journal_.clear();
    return ad;
  }

  // Declared before network_, which is built on it, so that it is destroyed after it.
  MainLoop loop_;
  double time_ = 0;
  std::unique_ptr<AdNetwork> network_;
  Journal journal_;
  CaptureSink log_;
  // Holds the address of log_, so it must stay declared after it and is destroyed first.
  ScopedServices installed_{{.log = &log_}};
};

TEST_F(AdNetworkTest, InitializeAnswersAtTheNextPump) {
  network_ = std::make_unique<AdNetwork>(loop_);
  std::optional<InitializationStatus> status;
  network_->Initialize("app-id", [&](const InitializationStatus& s) { status = s; });
  EXPECT_TRUE(network_->IsInitialized());
  EXPECT_FALSE(status.has_value());
  Frame();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->ready);

  AdNetwork other(loop_);
  other.Initialize("", [&](const InitializationStatus& s) { status = s; });
  Frame();
  // The first network left ready as true, so false here proves that the second callback ran as
  // well.
  EXPECT_FALSE(status->ready);
  EXPECT_FALSE(other.IsInitialized());
}

TEST_F(AdNetworkTest, AdvertLoadsAfterTheLoadDelay) {
  SetUpNetwork({.loadSeconds = 2});
  auto ad = Advert();
  ad->LoadAd();
  EXPECT_EQ(ad->GetState(), RewardedAd::State::Loading);
  Frame();
  // One frame plus 1.8 s is about 1.82 s, short of the 2 s delay; the next 0.2 s brings it to
  // about 2.02 s.
  Advance(1.8);
  EXPECT_TRUE(journal_.empty());
  EXPECT_FALSE(ad->IsLoaded());
  Advance(0.2);
  EXPECT_EQ(journal_, Journal{"ad loaded"});
  EXPECT_TRUE(ad->IsLoaded());
}

TEST_F(AdNetworkTest, NetworkWithoutFillNeverLoads) {
  SetUpNetwork({.fill = false});
  auto ad = Advert();
  ad->LoadAd();
  Advance(30);
  EXPECT_EQ(journal_, Journal{"ad failed to load: No fill"});
  EXPECT_FALSE(ad->IsLoaded());
  ad->Show();
  Frame();
  EXPECT_EQ(journal_.back(), "ad failed to show: The advert is not ready to be shown.");
  EXPECT_FALSE(network_->Overlay().visible);
}

TEST_F(AdNetworkTest, LoadFailsBeforeInitializeOrWithoutAdUnit) {
  network_ = std::make_unique<AdNetwork>(loop_);
  auto ad = Advert();
  ad->LoadAd();
  Advance(3);
  EXPECT_EQ(journal_, Journal{"ad failed to load: The advert network is not initialized."});

  network_->Initialize("app-id", nullptr);
  auto nameless = network_->CreateRewardedAd("");
  std::string message;
  // This handler replaces the journal for the advert and writes to a local, which outlives the
  // pumps below.
  nameless->OnAdFailedToLoad += [&](RewardedAd&, const AdErrorEventArgs& e) { message = e.message; };
  nameless->LoadAd();
  Advance(3);
  EXPECT_EQ(message, "The ad unit id is empty.");
}

TEST_F(AdNetworkTest, WatchingToTheEndEarnsTheRewardThenCloseReportsClosed) {
  SetUpNetwork({.watchSeconds = 5});
  auto ad = LoadedAdvert();
  ad->Show();
  EXPECT_FALSE(ad->IsLoaded());  // a shown advert is consumed
  EXPECT_TRUE(journal_.empty());
  AdOverlayState overlay = network_->Overlay();
  EXPECT_TRUE(overlay.visible);
  EXPECT_DOUBLE_EQ(overlay.secondsLeft, 5);
  EXPECT_FALSE(overlay.rewardEarned);

  Advance(2.5);
  EXPECT_EQ(journal_, Journal{"ad opening"});
  // The clock is a sum of frames, so the remaining time is compared with a tolerance.
  EXPECT_NEAR(network_->Overlay().secondsLeft, 2.5, 1e-6);
  // Brings the watch time to 4.9 s of 5, still without a reward; the next 0.2 s crosses the limit.
  Advance(2.4);
  EXPECT_EQ(journal_, Journal{"ad opening"});
  Advance(0.2);
  EXPECT_EQ(journal_, (Journal{"ad opening", "ad reward 1 coins"}));
  overlay = network_->Overlay();
  EXPECT_TRUE(overlay.visible);  // stays until closed
  EXPECT_TRUE(overlay.rewardEarned);
  EXPECT_DOUBLE_EQ(overlay.secondsLeft, 0);

  Advance(3);
  network_->Close();
  EXPECT_FALSE(network_->Overlay().visible);
  EXPECT_EQ(journal_.size(), 2u) << "closed inside Close()";
  Frame();
  EXPECT_EQ(journal_, (Journal{"ad opening", "ad reward 1 coins", "ad closed"}));
  EXPECT_EQ(ad->GetState(), RewardedAd::State::Shown);
}

TEST_F(AdNetworkTest, ClosingEarlyForfeitsTheReward) {
  SetUpNetwork({.watchSeconds = 5, .reward = {10, "gems"}});
  auto ad = LoadedAdvert();
  ad->Show();
  Advance(4.9);
  network_->Close();
  // Runs far past the 5 s watch time to show that the reward, forfeited at 4.9 s, does not arrive
  // late.
  Advance(20);
  EXPECT_EQ(journal_, (Journal{"ad opening", "ad closed"}));
  EXPECT_FALSE(network_->Overlay().rewardEarned);

  // The next advert earns its own reward as usual.
  auto next = LoadedAdvert();
  next->Show();
  Advance(5.1);
  EXPECT_EQ(journal_, (Journal{"ad opening", "ad reward 10 gems"}));
}

TEST_F(AdNetworkTest, ShowNeedsALoadedAdvertAndOneOverlayAtATime) {
  SetUpNetwork();
  auto first = LoadedAdvert();
  auto second = Advert("second");
  second->Show();  // not loaded
  second->LoadAd();
  Advance(2.1);
  ASSERT_TRUE(second->IsLoaded());
  // Removes the failure from showing too early as well as the loaded line.
  journal_.clear();

  first->Show();
  second->Show();
  Frame();
  EXPECT_EQ(journal_, (Journal{"ad opening", "second failed to show: Another advert is being shown."}));
  // A refused show does not consume the advert, unlike a successful one.
  EXPECT_TRUE(second->IsLoaded());
  first->LoadAd();  // an advert on screen cannot load again
  Frame();
  EXPECT_EQ(journal_.back(), "ad failed to load: The advert is being shown.");
}

TEST_F(AdNetworkTest, DroppedAdvertNeverFires) {
  SetUpNetwork();
  auto loading = Advert("loading");
  loading->LoadAd();
  Advance(1);
  // The assignment releases the only handle the test holds on the first advert, one second into
  // its load. Its "loading loaded" line must then never appear.
  loading = Advert("replacement");  // a new load replaces the handle
  loading->LoadAd();
  Advance(5);
  EXPECT_EQ(journal_, Journal{"replacement loaded"});

  journal_.clear();
  loading->Show();
  Frame();
  loading.reset();  // dropped while on screen: the overlay stays closable, nothing fires
  Advance(6);
  EXPECT_TRUE(network_->Overlay().visible);
  network_->Close();
  Advance(1);
  EXPECT_EQ(journal_, Journal{"replacement opening"});
  EXPECT_FALSE(network_->Overlay().visible);
}

TEST_F(AdNetworkTest, LoadingAgainRestartsTheWaitAndOnlyTheLastLoadAnswers) {
  SetUpNetwork({.loadSeconds = 2});
  auto ad = Advert();
  ad->LoadAd();
  Advance(1.5);
  ad->LoadAd();
  // Now 2.5 s after the first load, which would have answered at about 2 s. The second is due at
  // about 3.5 s and has answered by 3.6 s.
  Advance(1.0);
  EXPECT_TRUE(journal_.empty());
  Advance(1.1);
  EXPECT_EQ(journal_, Journal{"ad loaded"});
}

// The advert component's cycle: the closed handler replaces its own advert with a fresh one.
TEST_F(AdNetworkTest, ClosedHandlerMayReplaceItsOwnAdvert) {
  SetUpNetwork();
  std::shared_ptr<RewardedAd> current;
  int loads = 0;
  // A std::function captured by reference lets the closed handler call the very function that
  // created it. The locals must outlive the pumps that fire these handlers.
  std::function<void()> createAndLoad = [&] {
    current = network_->CreateRewardedAd("unit-id");
    current->OnAdLoaded += [&](RewardedAd&, const AdEventArgs&) { ++loads; };
    current->OnAdClosed += [&](RewardedAd& sender, const AdEventArgs&) {
      createAndLoad();  // drops the last outside handle of sender
      // Reads sender after its last outside handle is gone, so the network must keep an advert
      // alive until its handlers return.
      journal_.push_back(sender.AdUnitId() + " closed");
    };
    current->LoadAd();
  };
  createAndLoad();
  Advance(2.1);
  ASSERT_TRUE(current->IsLoaded());
  // Kept only to compare addresses; the advert may be gone by then, so it must not be
  // dereferenced.
  const RewardedAd* shown = current.get();
  current->Show();
  Advance(1);
  network_->Close();
  Frame();
  EXPECT_EQ(journal_, Journal{"unit-id closed"});
  EXPECT_NE(current.get(), shown);
  Advance(2.1);
  EXPECT_EQ(loads, 2);
  EXPECT_TRUE(current->IsLoaded());
}

TEST_F(AdNetworkTest, BadDelaysCountAsZero) {
  // Covers both kinds of bad delay: a negative number, and a NaN, which a plain "less than zero"
  // test would let through.
  SetUpNetwork({.loadSeconds = -3, .watchSeconds = std::nan("")});
  EXPECT_EQ(network_->Settings().loadSeconds, 0);
  EXPECT_EQ(network_->Settings().watchSeconds, 0);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "must be zero or more"));
  auto ad = Advert();
  ad->LoadAd();
  // Even a zero delay answers at the next pump, not inside LoadAd().
  EXPECT_TRUE(journal_.empty());
  Frame();
  EXPECT_EQ(journal_, Journal{"ad loaded"});
}

TEST_F(AdNetworkTest, AdvertOutlivingItsNetworkFailsSafely) {
  SetUpNetwork();
  auto ad = LoadedAdvert();
  // The advert is still held by the test, so both calls below reach a live object whose network is
  // gone. They must log an error and fire no events.
  network_.reset();
  ad->Show();
  ad->LoadAd();
  Advance(3);
  EXPECT_TRUE(journal_.empty());
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "shut down"));
}

}  // namespace
}  // namespace platform
