#pragma once
/// Draws the stand-in services' own screens: the advert overlay (full screen, a countdown, a close
/// button that closes the advert) and the games service's overlay (title, lines, a close button).
/// Each frame the two overlay objects follow the platform's overlay states; the texts are rebuilt
/// only when a state's revision changes (the countdown label every frame while visible).
///
/// Lives on the surviving overlay canvas; a copy brought by a later load destroys its own object.
#include <cstdint>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

namespace engine::ui {
class Text;
}

namespace rg {

class ServiceOverlays : public engine::Component {
 public:
  static engine::Ref<ServiceOverlays> Instance;

  engine::Ref<engine::GameObject> adOverlay;
  engine::Ref<engine::ui::Text> txtAdCountdown;
  engine::Ref<engine::GameObject> servicesOverlay;
  engine::Ref<engine::ui::Text> txtServicesTitle;
  engine::Ref<engine::ui::Text> txtServicesLines;

  void Awake() override;
  void LateUpdate() override;

  /// The close buttons.
  void OnCloseAdButtonTap();
  void OnCloseServicesButtonTap();

 private:
  void Sync();
  std::uint64_t gamesRevision_ = ~std::uint64_t{0};
};

}  // namespace rg
