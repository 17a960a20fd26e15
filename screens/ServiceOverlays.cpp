/*
 * Copies the state of the advert and games services onto two overlay objects. Sync does all the
 * work by polling, so the services need not know about the screen. It runs once at creation, in
 * each LateUpdate, and straight after a close button, so that the result of closing shows without
 * waiting for the next frame.
 */
#include "screens/ServiceOverlays.h"

#include <cmath>
#include <string>

#include "engine/Runtime.h"
#include "engine/ui/Text.h"
#include "platform/Services.h"
#include "platform/ads/AdNetwork.h"
#include "platform/games/GamesService.h"

namespace rg {

engine::Ref<ServiceOverlays> ServiceOverlays::Instance;

namespace {

std::string CountdownText(const platform::AdOverlayState& state) {
  if (state.rewardEarned) return "Reward earned - close to continue";
  // Rounded up, so 4.2 seconds left reads as 5 and 0 does not appear while time remains.
  const int seconds = static_cast<int>(std::ceil(state.secondsLeft));
  return "Reward in " + std::to_string(seconds) + " s";
}

}  // namespace

void ServiceOverlays::Awake() {
  if (!engine::PublishSurvivor(Instance, *this)) return;  // the copy that a reload brings along
  Sync();
}

void ServiceOverlays::LateUpdate() {
  Sync();
}

void ServiceOverlays::Sync() {
  const platform::Services& services = platform::CurrentServices();

  // Without an advert service a default state is used, so the lines below need no null check.
  const platform::AdOverlayState ad = services.ads ? services.ads->Overlay() : platform::AdOverlayState{};
  // Switched only on a difference, so an overlay that stays as it is does not get a SetActive call
  // every frame.
  if (adOverlay->activeSelf() != ad.visible) adOverlay->SetActive(ad.visible);
  if (ad.visible) txtAdCountdown->text(CountdownText(ad));

  const bool gamesVisible = services.games && services.games->Overlay().visible;
  if (servicesOverlay->activeSelf() != gamesVisible) servicesOverlay->SetActive(gamesVisible);
  // The remembered revision starts at the largest 64-bit value, so a first revision of 0 still
  // counts as new. It is compared only while the overlay is visible; a change made while hidden is
  // picked up at the next showing.
  if (gamesVisible && services.games->OverlayRevision() != gamesRevision_) {
    gamesRevision_ = services.games->OverlayRevision();
    const platform::OverlayState& overlay = services.games->Overlay();
    std::string lines;
    for (const std::string& line : overlay.lines) {
      if (!lines.empty()) lines += '\n';
      lines += line;
    }
    txtServicesTitle->text(overlay.title);
    txtServicesLines->text(lines);
  }
}

void ServiceOverlays::OnCloseAdButtonTap() {
  if (platform::AdNetwork* ads = platform::CurrentServices().ads) ads->Close();
  Sync();
}

void ServiceOverlays::OnCloseServicesButtonTap() {
  if (platform::GamesService* games = platform::CurrentServices().games) games->CloseOverlay();
  Sync();
}

}  // namespace rg
