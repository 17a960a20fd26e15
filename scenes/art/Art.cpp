// The table from picture names to their makers. PictureNames.h's kPictures lists the names and sizes;
// the art tests check that every listed picture is registered and made at its listed size.
#include "scenes/art/Art.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Pictures.h"
#include "platform/PlayerPrefs.h"
#include "platform/Worker.h"
#include "scenes/art/ArtDrawings.h"
#include "scenes/art/SandboxArt.h"
#include "services/PrefKeys.h"

namespace rg {

namespace {

// Pairs a picture name with a plain function pointer, which can carry no state; any extra
// processing must therefore be built into the function itself, as Feathered does.
struct Entry {
  const char* name;
  engine::Image (*make)();
};

// A glow never quite reaches zero: without this its faint rim would end at the picture's edge and
// show the picture's square where it is drawn with plain blending (menus, buttons). The outer few
// pixels fade to fully transparent.
void FeatherEdges(engine::Image& image) {
  // The band is 1/24 of the shorter side, but at least 2 pixels: a 128x128 picture gets 128 / 24 =
  // 5, and anything under 48 pixels gets the minimum.
  const int band = std::max(2, std::min(image.width, image.height) / 24);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Distance in pixels to the nearest of the four sides, 0 on the border itself.
      const int edge = std::min({x, y, image.width - 1 - x, image.height - 1 - y});
      if (edge >= band) continue;
      const float t = static_cast<float>(edge) / static_cast<float>(band);
      // Pixels are rows of four bytes with alpha last, hence the + 3. Only alpha changes; the
      // colour bytes stay as drawn.
      std::uint8_t& alpha = image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
      // Smoothstep falloff, level at both ends so that the fade shows no seam. With a band of 5,
      // an alpha of 255 becomes 0 at edge 0, 90 at edge 2 (t = 0.4, factor 0.352) and 228 at edge
      // 4.
      alpha = static_cast<std::uint8_t>(std::lround(alpha * t * t * (3 - 2 * t)));
    }
  }
}

// Taking the maker as a template argument gives each wrapped maker its own ordinary function,
// whose address fits Entry::make.
template <engine::Image (*Make)()>
engine::Image Feathered() {
  engine::Image image = Make();
  FeatherEdges(image);
  return image;
}

// Entries without Feathered keep their alpha right up to the border. Names must be unique, since
// MakeArt stops at the first match.
constexpr Entry kMakers[] = {
    {art::kBackground, art::MakeBackground},
    {art::kEndRing, Feathered<art::MakeEndRing>},
    {art::kCenter, Feathered<art::MakeCenter>},
    {art::kGun, Feathered<art::MakeGun>},
    {art::kGunExtra, Feathered<art::MakeGunExtra>},
    {art::kBullet, Feathered<art::MakeBullet>},
    {art::kEnemyTheme0, Feathered<art::MakeEnemy0>},
    {art::kEnemyTheme1, Feathered<art::MakeEnemy1>},
    {art::kPowerupSlow, Feathered<art::MakePickupSlow>},
    {art::kPowerupSlowBullet, Feathered<art::MakePickupSlowBullet>},
    {art::kPowerupTriple, Feathered<art::MakePickupTriple>},
    {art::kSlowEffect, art::MakeSlowEffect},
    {art::kTripleEffect, art::MakeTripleEffect},
    {art::kParticle, Feathered<art::MakeParticle>},
    {art::kSpark, Feathered<art::MakeSpark>},
    {art::kBird, Feathered<art::MakeBird>},
    {art::kBalloon, Feathered<art::MakeBalloon>},
    {art::kCloud, Feathered<art::MakeCloud>},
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
    {art::kControlKnob, Feathered<art::MakeControlKnob>},
    {art::kBtnPause, Feathered<art::MakeBtnPause>},
    {art::kBtnMenu, Feathered<art::MakeBtnMenu>},
    {art::kBtnShowVideo, Feathered<art::MakeBtnShowVideo>},
    {art::kBtnRestart, Feathered<art::MakeBtnRestart>},
    {art::kBtnHome, Feathered<art::MakeBtnHome>},
    {art::kSlide0, art::MakeSlide0},
    {art::kSlide1, art::MakeSlide1},
    {art::kSlide2, art::MakeSlide2},
};
// This compares only the counts; the assert in RegisterArt checks that the names themselves are
// listed.
static_assert(std::size(kMakers) == std::size(art::kPictures), "every listed picture needs a maker");

}  // namespace

void RegisterArt() {
  static bool registered = false;
  if (registered) return;
  // The flag is a plain bool with no locking, which is enough because registration stays on the
  // main thread.
  registered = true;
  for (const Entry& entry : kMakers) {
    assert(art::FindPictureInfo(entry.name) != nullptr);
    engine::PictureLibrary::Register(entry.name, entry.make);
  }
}

std::vector<std::string> ArtAheadNames() {
  // The menu's field and buttons first, then the play screen's, its pickups and glows, the game-over
  // screen's. What only the settings, the popups and the services' screens draw (their panels and icons,
  // each made in a millisecond or two) is made at its first draw, so that a player who never opens them
  // holds none of it.
  static const char* const kOrder[] = {
      art::kBackground,    art::kEndRing,      art::kCenter,       art::kCloud,
      art::kBalloon,       art::kBird,         art::kSpark,        art::kParticle,
      art::kWhite,         art::kButton,       art::kButtonRound,  art::kIconPrev,
      art::kIconNext,      art::kIconSettings, art::kEnemyTheme0,  art::kEnemyTheme1,
      art::kGun,           art::kGunExtra,     art::kControlKnob,  art::kBtnMenu,
      art::kBtnPause,      art::kBullet,       art::kPowerupSlow,  art::kPowerupSlowBullet,
      art::kPowerupTriple, art::kSlowEffect,   art::kTripleEffect, art::kBtnShowVideo,
      art::kBtnRestart,    art::kBtnHome,      art::kIconClose};
  return {std::begin(kOrder), std::end(kOrder)};
}

void MakeArtAhead() {
  // A first launch shows the instructions over the menu: with the pictures made ahead held beside its
  // first slide and layers, its peak went from 36.2 to 40.2 MiB (a window at 1080x1920), past what a
  // phone's game may take. It makes each picture at its first draw, once; every later start makes them
  // ahead.
  if (!platform::PlayerPrefs::HasKey(PrefKeys::Instrution)) return;
  engine::PictureLibrary::MakeAhead(ArtAheadNames(), platform::RunOnWorker);
}

// Searches kMakers by text, not by pointer, and draws anew on each call, so the caller pays the
// full drawing cost every time.
engine::Image MakeArt(std::string_view name) {
  for (const Entry& entry : kMakers) {
    if (name == entry.name) return entry.make();
  }
  return {};
}

engine::Sprite ArtSprite(std::string_view name, float pixelsPerUnit) {
  const art::PictureInfo* info = art::FindPictureInfo(name);
  // The game's own table is asked first, so its entry wins if the sandbox lists the same name.
  if (!info) info = FindSandboxPictureInfo(name);
  assert(info != nullptr && "not one of the game's pictures");
  engine::Sprite sprite;
  sprite.name = std::string(name);
  sprite.width = info ? info->width : 0;
  sprite.height = info ? info->height : 0;
  sprite.pixelsPerUnit = pixelsPerUnit;
  return sprite;
}

}  // namespace rg
