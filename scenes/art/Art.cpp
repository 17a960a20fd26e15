// The table from picture names to their makers. PictureNames.h's kPictures lists the names and sizes;
// the art tests check that every listed picture is registered and made at its listed size.
#include "scenes/art/Art.h"

#include <cassert>
#include <iterator>
#include <string>

#include "engine/render/Pictures.h"
#include "scenes/art/ArtDrawings.h"

namespace rg {

namespace {

struct Entry {
  const char* name;
  engine::Image (*make)();
};

constexpr Entry kMakers[] = {
    {art::kBackground, art::MakeBackground},
    {art::kEndRing, art::MakeEndRing},
    {art::kCenter, art::MakeCenter},
    {art::kGun, art::MakeGun},
    {art::kGunExtra, art::MakeGunExtra},
    {art::kBullet, art::MakeBullet},
    {art::kEnemyTheme0, art::MakeEnemy0},
    {art::kEnemyTheme1, art::MakeEnemy1},
    {art::kPowerupSlow, art::MakePickupSlow},
    {art::kPowerupSlowBullet, art::MakePickupSlowBullet},
    {art::kPowerupTriple, art::MakePickupTriple},
    {art::kSlowEffect, art::MakeSlowEffect},
    {art::kTripleEffect, art::MakeTripleEffect},
    {art::kParticle, art::MakeParticle},
    {art::kSpark, art::MakeSpark},
    {art::kBird, art::MakeBird},
    {art::kBalloon, art::MakeBalloon},
    {art::kCloud, art::MakeCloud},
    {art::kWhite, art::MakeWhite},
    {art::kButton, art::MakeButton},
    {art::kButtonRound, art::MakeButtonRound},
    {art::kPanel, art::MakePanel},
    {art::kPanelWide, art::MakePanelWide},
    {art::kFillBar, art::MakeFillBar},
    {art::kIconPause, art::MakeIconPause},
    {art::kIconPlay, art::MakeIconPlay},
    {art::kIconSoundOn, art::MakeIconSoundOn},
    {art::kIconSoundOff, art::MakeIconSoundOff},
    {art::kIconMusicOn, art::MakeIconMusicOn},
    {art::kIconMusicOff, art::MakeIconMusicOff},
    {art::kIconHome, art::MakeIconHome},
    {art::kIconRestart, art::MakeIconRestart},
    {art::kIconAdvert, art::MakeIconAdvert},
    {art::kIconNext, art::MakeIconNext},
    {art::kIconPrev, art::MakeIconPrev},
    {art::kIconSettings, art::MakeIconSettings},
    {art::kIconClose, art::MakeIconClose},
    {art::kIconAchievements, art::MakeIconAchievements},
    {art::kIconLeaderboard, art::MakeIconLeaderboard},
    {art::kIconAbout, art::MakeIconAbout},
    {art::kIconOtherGame, art::MakeIconOtherGame},
    {art::kIconStar, art::MakeIconStar},
    {art::kIconImage, art::MakeIconImage},
    {art::kControlKnob, art::MakeControlKnob},
    {art::kBtnPause, art::MakeBtnPause},
    {art::kBtnMenu, art::MakeBtnMenu},
    {art::kBtnShowVideo, art::MakeBtnShowVideo},
    {art::kBtnRestart, art::MakeBtnRestart},
    {art::kBtnHome, art::MakeBtnHome},
    {art::kSlide0, art::MakeSlide0},
    {art::kSlide1, art::MakeSlide1},
    {art::kSlide2, art::MakeSlide2},
};
static_assert(std::size(kMakers) == std::size(art::kPictures), "every listed picture needs a maker");

}  // namespace

void RegisterArt() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (const Entry& entry : kMakers) {
    assert(art::FindPictureInfo(entry.name) != nullptr);
    engine::PictureLibrary::Register(entry.name, entry.make);
  }
}

engine::Image MakeArt(std::string_view name) {
  for (const Entry& entry : kMakers) {
    if (name == entry.name) return entry.make();
  }
  return {};
}

engine::Sprite ArtSprite(std::string_view name, float pixelsPerUnit) {
  const art::PictureInfo* info = art::FindPictureInfo(name);
  assert(info != nullptr && "not one of the game's pictures");
  engine::Sprite sprite;
  sprite.name = std::string(name);
  sprite.width = info ? info->width : 0;
  sprite.height = info ? info->height : 0;
  sprite.pixelsPerUnit = pixelsPerUnit;
  return sprite;
}

}  // namespace rg
