#pragma once
/// The UI manager: the state that outlives scene reloads (chosen level, restart marker, score to
/// restore after a continue, continues taken, background colour index), the fourteen play messages,
/// the default picture and loader template of picture downloads, and the message panel.
///
/// Creation: the first manager publishes itself in Instance, survives scene loads and starts or stops
/// the music by the stored music switch (SoundManager::Instance must already be set). A copy brought
/// by a later load destroys its own object and touches nothing. First frame: the display never sleeps.
#include <string>
#include <utility>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Runtime.h"
#include "engine/Sprite.h"

namespace rg {

class UIManager : public engine::Component {
 public:
  static engine::Ref<UIManager> Instance;

  engine::Sprite spDefaultImage;               ///< given to an image whose download failed
  bool isRestart = false;                      ///< a reload that must start a game at once
  int score = 0;                               ///< score to restore after a continue
  int levelType = 0;                           ///< 0 easy, 1 medium, 2 hard
  int colorNo = 0;                             ///< index into the background colour list
  int continueCount = 0;                       ///< continues taken since the limit last struck
  engine::Prefab downloadImageLoaderTemplate;  ///< copied under an image while it downloads

  // Play messages, shown through GameManager::InfoTxtUpdate.
  std::string letsRoll = "Let's Roll!";
  std::string hereYouGo = "There you go!";
  std::string score250 = "First Quarter";
  std::string score500 = "Wohooo!";
  std::string score750 = "Fantastic!";
  std::string score1000 = "Howdy!";
  std::string score1250 = "Incredible!";
  std::string score1500 = "Invincible!";
  std::string slow = "Snailed It!";
  std::string bullet5 = "Fight with Five!";
  std::string bullet4 = "All Side!";
  std::string bullet3 = "Three Ways!";
  std::string bullet2 = "Double Trouble!";
  std::string slowBullet = "Hit'em Slow!";

  void Awake() override;
  void Start() override;

  /// Scene wiring of the message panel (a UtilityMessagePanel component).
  void WireMessagePanel(engine::Ref<engine::Component> panel) { messagePanel = std::move(panel); }

 private:
  /// The one message panel (UtilityMessagePanel); used by the message display operations.
  engine::Ref<engine::Component> messagePanel;
};

}  // namespace rg
