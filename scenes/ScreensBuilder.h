#pragma once
/// Scene parts of the services and the menu side: the managers that survive scene loads (with the
/// overlays of the stand-in games service and advert network), and the menu, settings, instructions
/// and rate popups under the game scene's canvas. Geometry is a portrait 1080x1920 reference layout.
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Runtime.h"
#include "engine/Transform.h"

namespace engine::ui {
class Text;
}

namespace rg {

class GameManager;
class LevelsType;
class RateUs;

/// Builds the objects that survive scene loads: SoundManager (with its music AudioSource child, clips),
/// UIManager, GPGSManager, RewardAds, and the services' overlay canvas (adOverlay, servicesOverlay).
/// Called first by every scene builder that holds them (duplicates of a reload destroy themselves at
/// creation).
void BuildSurvivingManagers(engine::Runtime& rt);

struct ScreensContext {
  engine::Transform* canvas;  ///< the main UI canvas object's transform (1080x1920 reference, screen-space)
  engine::Ref<GameManager> gameManager;  ///< created, object inactive
};

struct ScreensParts {
  engine::Ref<engine::GameObject> panelMenu;  ///< the menu panel (active)
  engine::Ref<LevelsType> levelsType;         ///< on the menu; also writes txtLevelGamePlay
  engine::Ref<RateUs> rateUs;
  engine::Ref<engine::GameObject> menuPartcleEffect;  ///< empty: the game scene builds it
};

/// Builds the menu (title, level selector btnNext/btnPrev/txtLevel, btnStart, btnTheme0/1, btnSetting),
/// the settings panel, the instructions (panelInstrution with ImageSlide) and the two rate popups under
/// `canvas`. `txtLevelGamePlay` is the play screen's level label.
ScreensParts BuildScreens(const ScreensContext& ctx, const engine::Ref<engine::ui::Text>& txtLevelGamePlay);

}  // namespace rg
