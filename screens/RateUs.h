#pragma once
/// The rate-the-app prompt: at every fifth game over (counter "rateUsCount") asks whether the player
/// likes the game, and leads those who do to the app's store page. Once the player has rated or said
/// no ("rateUs" = 1) it never shows again on that installation.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

namespace rg {

class RateUs : public engine::Component {
 public:
  /// The prompt comes at every this many game overs.
  static constexpr int kPromptEvery = 5;

  engine::Ref<engine::GameObject> LikeGamePopUp;  ///< "do you like the game?"
  engine::Ref<engine::GameObject> RateUsPopUp;    ///< "rate now or later?"

  /// Writes the missing counters: "rateUs" 0, "rateUsCount" 1.
  void Start() override;
  /// Called at every game over: may show the first popup, always advances the counter.
  void CheckForRateUs();
  void OnLikeYesButtonTap();
  void OnLikeNoButtonTap();
  void OnRateUsButtonTap();
  /// Hides both popups; the prompt comes back five game overs later.
  void OnLaterButtonTap();
};

}  // namespace rg
