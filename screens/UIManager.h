#pragma once
/// The UI manager: the state that outlives scene reloads (chosen level, restart marker, score to
/// restore after a continue, continues taken, background colour index), the fourteen play messages,
/// the default picture and loader template of picture downloads, and the message panel.
///
/// Creation: the first manager publishes itself in Instance, survives scene loads and starts or stops
/// the music by the stored music switch (SoundManager::Instance must already be set). A copy brought
/// by a later load destroys its own object and touches nothing. First frame: the display never sleeps.
/// Every frame: the mute key (M, or a game controller's Y) switches sound and music together.
///
/// Message panel: the display operations fill in the one UtilityMessagePanel and show it, as a question
/// (two answers, the captions "Yes"/"No" or the given ones) or as a message (OK and close, the caption
/// "OK" or the given one). They clear and add only the code-added click actions of the buttons, so an
/// action given to one showing never runs for a later one; actions wired in the scene stay. Nothing here
/// closes the panel after a click: that is up to the given action or the scene's wiring.
#include <functional>
#include <string>
#include <utility>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Runtime.h"
#include "engine/Sprite.h"
#include "foundation/PictureLoaderStyle.h"
#include "screens/UtilityMessagePanel.h"

namespace rg {

class UIManager : public engine::Component, public PictureLoaderStyle {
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
  /// The mute key (M, pad Y) switches sound and music together, anywhere in the app.
  void Update() override;

  /// Switches sound and music off together when either is on, else both on; stored like the
  /// settings' switches, with the music started or stopped and the settings' pictures updated.
  void ToggleSoundAndMusic();

  const engine::Sprite& FallbackPicture() const override { return spDefaultImage; }
  const engine::Prefab& LoaderTemplate() const override { return downloadImageLoaderTemplate; }

  /// Shows `message` as a question with the captions "Yes" and "No". Both actions are required.
  void DisplayConfirmationPanel(const std::string& message, std::function<void()> affirmativeAction,
                                std::function<void()> negativeAction);
  /// The same with the given captions, for this showing only.
  void DisplayConfirmationPanel(const std::string& message, const std::string& positiveButtonTitle,
                                const std::string& negativeButtonTitle,
                                std::function<void()> affirmativeAction,
                                std::function<void()> negativeAction);
  /// Shows `message` with the caption "OK"; `playerAction` (if any) runs when OK is clicked.
  void DisplayMessagePanel(const std::string& message, std::function<void()> playerAction = {});
  /// The same with the given caption, for this showing only.
  void DisplayMessagePanel(const std::string& message, const std::string& okButtonTitle,
                           std::function<void()> playerAction = {});

  /// Scene wiring of the message panel.
  void WireMessagePanel(engine::Ref<UtilityMessagePanel> panel) { messagePanel = std::move(panel); }

 private:
  /// The one message panel; used by the display operations.
  engine::Ref<UtilityMessagePanel> messagePanel;
};

}  // namespace rg
