#pragma once
/// The settings panel (the component sits on the panel's own object, hidden while closed): opens and
/// closes with a fill animation of its background ("OpenSetting", "CloseSetting": 10 x frame time per
/// frame, so about 0.1 s), flips the sound and music switches, opens the game's own leaderboard,
/// achievements and display-name screens, the maker's web page and other apps' store pages. Starting one fill
/// routine stops the other, so a quick close-after-open never leaves the panel stuck half open.
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"

namespace engine::ui {
class Image;
}

namespace rg {

class AchievementsScreen;
class BoardsScreen;
class DisplayNamePanel;

class SettingPanel : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> imgFillSetting;  ///< background filled on opening, emptied on closing
  engine::Ref<engine::ui::Image> imgSound;        ///< sound switch button picture
  engine::Ref<engine::ui::Image> imgMusic;        ///< music switch button picture
  engine::Sprite imgSoundOn, imgSoundOff;
  engine::Sprite imgMusicOn, imgMusicOff;
  engine::Ref<BoardsScreen> boardsScreen;
  engine::Ref<AchievementsScreen> achievementsScreen;
  engine::Ref<DisplayNamePanel> displayNamePanel;

  SettingPanel();
  /// Shows the stored switches on their pictures.
  void Awake() override;

  void OnSettingButtonTap();
  void OnSettingCloseButtonTap();
  void OnChangeSoundButtonTap();
  void OnChangeMusicButtonTap();
  void ShowAchievements();
  /// Opens the leaderboard screen on the menu's level; the identifier does not narrow the view.
  void ShowLeaderboard(const std::string& leaderboardId);
  void OnDisplayNameButtonTap();
  void OnAboutUsButtonTap();
  /// Opens the store page of another app, given by its package id.
  void OnOtherGameButtonTap(const std::string& url);

  void CheckSoundOnOff();
  void CheckMusicOnOff();
  /// Starts or stops the music by the stored music switch.
  void CheckMusicAudioOnOff();

  engine::Routine OpenSetting();
  engine::Routine CloseSetting();
};

}  // namespace rg
