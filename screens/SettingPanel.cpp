/*
 * Animates the settings panel through two named routines that share the fill amount of
 * imgFillSetting, and routes its buttons to stored switches, other screens and web links. Each
 * switch handler writes the stored value first and then redraws from it, so the picture follows
 * what DataManager reports.
 */
#include "screens/SettingPanel.h"

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/ui/Image.h"
#include "platform/Services.h"
#include "platform/system/SystemServices.h"
#include "screens/AchievementsScreen.h"
#include "screens/BoardsScreen.h"
#include "screens/DisplayNamePanel.h"
#include "services/BuildSettings.h"
#include "services/DataManager.h"
#include "services/GPGSManager.h"
#include "services/SoundManager.h"

namespace rg {

namespace {

// At 60 frames a second each step is about 0.17, so a full fill takes about six frames.
constexpr float kFillPerSecond = 10.0f;  // a full fill takes about 0.1 s of game time

void OpenLink(const std::string& url) {
  // Without a system service the tap does nothing.
  if (platform::SystemServices* system = platform::CurrentServices().system) system->OpenURL(url);
}

}  // namespace

SettingPanel::SettingPanel() {
  // The names must match the strings given to StartCoroutine and StopCoroutine below.
  RegisterRoutine("OpenSetting", &SettingPanel::OpenSetting);
  RegisterRoutine("CloseSetting", &SettingPanel::CloseSetting);
}

void SettingPanel::Awake() {
  CheckSoundOnOff();
  CheckMusicOnOff();
}

void SettingPanel::OnSettingButtonTap() {
  gameObject().SetActive(true);
  // A closing routine left running would pull the fill back down against the opening one and could
  // hide the panel at its end.
  StopCoroutine("CloseSetting");
  StartCoroutine("OpenSetting");
}

void SettingPanel::OnSettingCloseButtonTap() {
  StopCoroutine("OpenSetting");
  StartCoroutine("CloseSetting");
}

engine::Routine SettingPanel::OpenSetting() {
  // Starts from the present fill, so opening again at 0.4 during a close goes on from 0.4 without
  // a jump.
  while (imgFillSetting->fillAmount() < 1) {
    imgFillSetting->fillAmount(imgFillSetting->fillAmount() + kFillPerSecond * engine::Time::deltaTime());
    co_await engine::NextFrame();
  }
}

engine::Routine SettingPanel::CloseSetting() {
  while (imgFillSetting->fillAmount() > 0) {
    imgFillSetting->fillAmount(imgFillSetting->fillAmount() - kFillPerSecond * engine::Time::deltaTime());
    co_await engine::NextFrame();
  }
  // Hidden only once the fill has run out; OnSettingButtonTap prevents this by stopping the
  // routine earlier.
  gameObject().SetActive(false);
}

void SettingPanel::OnChangeSoundButtonTap() {
  DataManager::IsSoundEnabled(!DataManager::IsSoundEnabled());
  CheckSoundOnOff();
}

void SettingPanel::OnChangeMusicButtonTap() {
  DataManager::IsMusicEnabled(!DataManager::IsMusicEnabled());
  CheckMusicOnOff();
  // The music is started or stopped here as well, whereas Awake sets only the pictures.
  CheckMusicAudioOnOff();
}

void SettingPanel::CheckSoundOnOff() {
  imgSound->sprite(DataManager::IsSoundEnabled() ? imgSoundOn : imgSoundOff);
}

void SettingPanel::CheckMusicOnOff() {
  imgMusic->sprite(DataManager::IsMusicEnabled() ? imgMusicOn : imgMusicOff);
}

void SettingPanel::CheckMusicAudioOnOff() {
  if (DataManager::IsMusicEnabled()) {
    SoundManager::Instance->PlayBGMusic();
  } else {
    SoundManager::Instance->StopBGMusic();
  }
}

// The screens are the game's own; without them (a scene that has none) the service's screens open.
void SettingPanel::ShowAchievements() {
  if (achievementsScreen) {
    achievementsScreen->Open();
  } else {
    GPGSManager::Instance->ShowAchievements();
  }
}

void SettingPanel::ShowLeaderboard(const std::string& /*leaderboardId*/) {
  if (boardsScreen) {
    boardsScreen->Open();
  } else {
    GPGSManager::Instance->ShowLeaderboardAll();
  }
}

void SettingPanel::OnDisplayNameButtonTap() {
  if (displayNamePanel) displayNamePanel->Open();
}

void SettingPanel::OnAboutUsButtonTap() {
  OpenLink(BuildSettings::MakerWebAddress);
}

// The url argument is appended to the store page prefix, so it must be the package id and not a
// full address.
void SettingPanel::OnOtherGameButtonTap(const std::string& url) {
  OpenLink(std::string(BuildSettings::StorePagePrefix) + url);
}

}  // namespace rg
